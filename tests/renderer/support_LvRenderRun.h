// The fixture of the tests that run the built LvRender as a user or a script does: its logs and
// preferences go to scratch folders, its standard output and error to files beside them and its
// output into a folder of its own; each test writes the project it renders.
#pragma once

#include "CLayer.h"
#include "PathForms.h"
#include "support_ProjectScene.h"
#include "support_RenderTest.h"
#include "support_Spawn.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class CLvRenderRunTest : public ::testing::Test
{
protected:
    CLvRenderRunTest() { std::filesystem::create_directory(m_out); }

    // Starts LvRender with the arguments that follow its name.
    SSpawned Start(const std::vector<std::string>& args) const
    {
        std::vector<std::string> argv = {LVRENDER_EXE};
        argv.insert(argv.end(), args.begin(), args.end());
        return SpawnProgram(argv, m_home.Root() / "stdout.txt", m_home.Root() / "stderr.txt");
    }
    // Runs it to its end; its exit status.
    int Run(const std::vector<std::string>& args) const { return WaitProgram(Start(args)); }

    std::string Stdout() const { return ReadWholeFile(m_home.Root() / "stdout.txt"); }
    std::string Stderr() const { return ReadWholeFile(m_home.Root() / "stderr.txt"); }
    std::vector<std::string> OutputFiles() const { return FileNamesIn(m_out); }

    // Writes the project: the scene with the footage file, in the state folder, shown on its
    // layer and set up further by setUp. False when the save failed.
    bool WriteFootageProject(const std::string& strFile, const std::function<void(CLayer&)>& setUp = {},
                             const SSceneSpec& spec = {})
    {
        CSceneProject scene{spec};
        auto* layer = static_cast<CLayer*>(scene.m_arrLayers[0]);
        layer->m_strBgFolder = PathToFolderText(m_home.Root().string()).c_str();
        layer->m_arrBgFiles.Add(CLvString(strFile.c_str()));
        layer->m_bShowBg = 1;
        if (setUp)
            setUp(*layer);
        return scene.Write(m_project, m_fixture);
    }

    CTempStateHome m_home;
    // LvRender reads and writes its preferences in a scratch folder, never the user's.
    StTempXdgHome m_config{"XDG_CONFIG_HOME", "lvrender-config"};
    const std::filesystem::path m_out = m_home.Root() / "o";
    const std::filesystem::path m_project = m_home.Root() / "p.lp3";
    SProjectFixture m_fixture;
};
