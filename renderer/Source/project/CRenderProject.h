// The renderer's project: the core's document and the stage model it reads into, used
// read-only. A read takes the project's scene and settings and then lets every choice made
// on the command line, in the window or in a settings file win through the override bytes.
#pragma once

#include "CGlowmoteDoc.h"
#include "CHostServices.h"
#include "CRenderSettings.h"
#include "CStageModel.h"

#include <memory>
#include <string>
#include <vector>

// The project's values that the render settings do not hold, as read.
struct SProjectValues
{
    int nVersion = 0; // 9..16
    int nBgRed = 0, nBgGreen = 0, nBgBlue = 0;
    int nFps = 30;
    int nFpsHundredths = 0;
    float fBlurLength = 0.0f;
    float fBlurAlpha = 0.0f;
    int nStageBlur = 0;
    int nNoErase = 0; // trails: frames are drawn over the previous one
    int nThumbWidth = 0;
    int nThumbHeight = 0;
};

using EProjectRead = LvProjectRead;

class CRenderProject
{
public:
    CRenderProject();
    CRenderProject(const CRenderProject&) = delete;
    CRenderProject& operator=(const CRenderProject&) = delete;

    // Reads the project file into the model, the global state and the settings, then applies
    // the settings' override bytes. Fields an older file lacks keep the values the settings
    // hold. Only a whole read changes the settings; strError gets the reason for every result
    // but kRead (a file that is not a project or fails part-way leaves an empty project).
    EProjectRead Load(const std::string& strPath, CRenderSettings& settings, std::string& strError);

    // Whether the last read left out footage the project names: a file that was not found (or
    // is no file) was dropped, or footage was not opened.
    bool FootageLeftOut() const;
    // For the length of the frames' drawing: what the core says of a file the project names
    // that it gives up then (a mask image not there when its frame comes) joins DroppedFiles,
    // and FootageLeftOut tells it.
    class StDrawing
    {
    public:
        explicit StDrawing(CRenderProject& doc);
        ~StDrawing();
        StDrawing(const StDrawing&) = delete;
        StDrawing& operator=(const StDrawing&) = delete;

    private:
        std::unique_ptr<CHostServices> m_pWatch;
    };
    // What the core said of the files the last read (and the drawing after it) dropped, as it
    // said it.
    const std::vector<std::string>& DroppedFiles() const { return m_arrDropped; }
    // The layers whose footage is in use now; a layer whose footage cannot be read while the
    // frames are drawn gives it up.
    int LayersWithFootage() const;

    // Frees the scene: the project's layers, shapes and templates (an empty project remains).
    void DeleteContents();

    const SProjectValues& Values() const { return m_values; }
    CStageModel& Model() { return m_model; }
    const CStageModel& Model() const { return m_model; }
    CGlowmoteDoc& Document() { return m_doc; }

private:
    void WarnIfPastLastFrame(const std::string& strPath, const CRenderSettings& settings, int nProjectLast);

    CStageModel m_model;
    CGlowmoteDoc m_doc;
    SProjectValues m_values;
    std::string m_strEndWarned; // the project and last frame already warned about
    std::vector<std::string> m_arrDropped;
};
