// Projects with particles for the renderer's tests: a soft round dot as the one project
// shape, a template per emitter and one layer holding the emitters, made with the core's
// classes and saved by the project document.
#pragma once

#include "CLvObArray.h"
#include "support_ProjectFile.h"

#include <filesystem>
#include <memory>

struct SSceneSpec
{
    int nEmitters = 2;
    float fParticlesPerSecond = 40.0f; // each emitter's
    float fLifeSeconds = 1.0f;
    float fVelocity = 30.0f; // pixels a second
    float fSize = 10.0f;     // pixels
    int nPreRun = 0;         // frames each emitter runs ahead when it starts
    int nStageWidth = 64;    // the emitters sit on the stage's middle row
    bool bLayerShown = true;
    bool bSecondAdditive = false; // the second emitter's particles are drawn additively
    bool bFirstAdditive = false;  // so are the first's, which are drawn under the second's
};

// Builds the scene in m_app's project arrays (creating m_app when there is none) and takes
// it down again when it goes.
class CSceneProject
{
public:
    explicit CSceneProject(const SSceneSpec& spec = {});
    ~CSceneProject();
    CSceneProject(const CSceneProject&) = delete;
    CSceneProject& operator=(const CSceneProject&) = delete;

    // Saves the scene with the fixture's project values (the fixture's version, thumbnail and
    // unknown-layer choices do not apply: a save writes the current version). False when the
    // save failed.
    bool Write(const std::filesystem::path& path, const SProjectFixture& fixture);

    CLvObArray m_arrLayers;

private:
    bool m_bOwnGlobal = false;
};
