// What the renderer window's controls, its settings buttons and its readiness rules do to the
// shared render settings, without any widgets: the window (when it comes) turns each control's
// message into HandleMessage, and a command-line run uses the same rules for the output type,
// the alpha choices and the settings files.
#pragma once

#include "CRenderSettings.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// A window control's message is its four-character pane ID.
constexpr uint32_t PaneCode(const char (&code)[5])
{
    return OutputTypeCode(code);
}

class CRenderWindowModel
{
public:
    // Reads a project for LoadSettings (the window's LoadProjectFile); false when it is not one.
    using ProjectLoader = std::function<bool(const std::filesystem::path&)>;

    explicit CRenderWindowModel(CRenderSettings& settings) : m_settings(settings) {}

    // One control message with the control's new value (check box 0/1, radio 1 when chosen,
    // spin or field value 1-based, slider percent, pop-up item 1..9). False for a message
    // that is not one of the window's.
    bool HandleMessage(uint32_t nMessage, int nValue);

    // Whether the chosen output can carry alpha. For a movie it follows the codec
    // (nullopt: no compressor yet, the byte stays as it is).
    void UpdateAlphaPossible(std::optional<bool> bMovieCodecAlpha);
    // The state half of the window's button update: without alpha, save alpha goes off.
    void UpdateButtons();
    bool ReadyToRender() const { return m_settings.m_bProjectLoaded && m_settings.m_bOutputChosen; }

    // The shrink slider's view of a threshold: 100 - trunc(100 x threshold + 0.5).
    static int ShrinkAmountOf(float fThreshold);
    // Puts the shrink amount in step with the threshold (after a project read or SetControls).
    void ShowThreshold();

    // The settings file. Saving changes nothing in the state. Loading takes every value of a
    // readable file: a path that no longer resolves gives "Invalid project file." or
    // "Invalid output path." (the rest is still read) and leaves that half not chosen, a
    // project path that resolves is read with loadProject, the output range becomes the play
    // range and all nine override bytes are set. A file that cannot be read changes nothing
    // (the reason goes to strError).
    bool SaveSettings(const std::string& strPath, std::string& strError) const;
    bool LoadSettings(const std::string& strPath, const ProjectLoader& loadProject, std::string& strError);
    // Set by LoadSettings when the file's project could not be read: the frame range it gave
    // waits for the project the user chooses next, and is kept where that project has its frames.
    bool RangeAwaitsProject() const { return m_bRangeAwaitsProject; }
    void ForgetAwaitingRange() { m_bRangeAwaitsProject = false; }
    // What LoadSettings says of a project or output path (strWhat) it cannot use, and why.
    static std::string SettingsPathMessage(const std::string& strPath, const std::string& strWhy,
                                           const std::string& strWhat);

private:
    // With save alpha on, the threshold is what the shrink controls show.
    void SyncThreshold();
    void SetOutputType(int nIndex);

    CRenderSettings& m_settings;
    bool m_bRangeAwaitsProject = false;

    friend struct SWindowMessages;
};
