#pragma once
// The shipped demo project loaded into the real main window, for the scenarios that drive the
// stage, its dialogs and the edit commands. What they differ in is chosen by options; each
// scenario adds its own set-up after the fixture's.

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "CGlowmoteApp.h"
#include "support_app.h"

class CEmitter;
class CLayer;
class CStageModel;
class CStageView;

struct SDemoWindowOptions
{
    // The main window shown and exposed before the test starts.
    bool bShow = false;
    // The first layer holding two emitters or more made current.
    bool bEmitterLayer = false;
    // The stage made the target of commands and keys.
    bool bStageTarget = false;
    // The stage put on frame 0 after loading.
    bool bFrameZero = false;
    // The undo steps cleared after loading.
    bool bClearUndo = false;
    // The stage drawn once after loading.
    bool bDrawNow = false;
};

class DemoWindowTest : public ::testing::Test
{
protected:
    explicit DemoWindowTest(SDemoWindowOptions options = {}) : m_options(options) {}
    void SetUp() override;
    void TearDown() override;

    CStageView& Stage() { return *stage; }
    CStageModel& Model();
    CLayer* Layer();
    CEmitter* Emitter(int i);
    // Selects one emitter of the current layer alone, as a click on it would.
    void SelectEmitter(int i);
    std::string UndoText();
    std::string RedoText();
    // The main window with the whole stage in view, so that pictures of different stage
    // sizes compare, saved and checked as a dialog picture is.
    void ShootWholeStage(const char* fileName);
    // A new scratch folder in folder, named from prefix; it goes when the test ends.
    void MakeScratchFolder(const char* prefix);

    CAppTestState m_state;
    std::unique_ptr<CGlowmoteApp> m_pApp;
    CStageView* stage = nullptr;
    std::filesystem::path folder;

private:
    SDemoWindowOptions m_options;
};
