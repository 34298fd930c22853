// LvRender's window: the project, the output and the render settings chosen with controls,
// the settings files behind buttons, and the render with its readouts, preview and Cancel.
// The state lives in the shared render settings; CRenderWindowModel turns each control's
// message into its change there, and this class keeps the widgets in step with it.
#pragma once

#include "CRenderLog.h"
#include "CRenderProject.h"
#include "CRenderSettings.h"
#include "CRenderWindowModel.h"
#include "LListener.h"
#include "LView.h"
#include "LWindow.h"
#include "RenderRun.h"
#include "RenderStartUp.h"

#include <QImage>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <string>

class LControl;

// The preview area: the last written frame, fitted to the stage's aspect at its top left.
class CRenderPreviewPane : public LView
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("rpvw");
    explicit CRenderPreviewPane(const SPaneSpec& spec, LView* super = LPane::GetDefaultView());

    // The picture's size inside the pane for a stage of nWidth x nHeight.
    QSize FitSize(int nWidth, int nHeight) const;
    void ShowFrame(const QImage& frame);
    void Clear();
    const QImage& Shown() const { return m_picture; }
    void DrawSelf(QPainter& painter) override;

private:
    QImage m_picture;
};

class CLVRender : public LWindow, public LListener, public IRenderWindow
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("lvrw");

    struct SContext
    {
        CRenderSettings* pSettings = nullptr;
        CRenderLog* pLog = nullptr;
        FrameSourceFactory makeSource;
        std::string strPrefsPath; // empty: no preferences file
        // Set by a stop signal (SIGINT, SIGTERM); may be null.
        const volatile std::sig_atomic_t* pStop = nullptr;
    };

    // Builds the window from its layout over the context (which must outlive it).
    static CLVRender* Create(const SContext& context);
    explicit CLVRender(const SPaneSpec& spec);
    ~CLVRender() override;

    // IRenderWindow
    bool LoadProjectFile(const std::filesystem::path& project) override;
    bool ChangeOutputFileName(const std::filesystem::path& output) override;
    void LoadDefaultSettings() override;
    int RunInteractive() override;
    int Render() override;

    void ListenToMessage(MessageT message, void* ioParam) override;
    bool ObeyCommand(CommandT command, void* ioParam) override;
    void FindCommandStatus(CommandT command, SCommandStatus& status) override;
    // The close box and Quit: during a render they ask the Cancel question, else they quit.
    void AttemptClose() override;

    void SetControls();
    void UpdateButtons();
    void OnButtonLPF();
    void OnButtonOutput();
    // The codec dialog (bAsk) over the kept compressor settings; alpha-possible follows them.
    void AdjustMovieSettings(bool bAsk);
    void UpdateAlphaPossible();
    bool SaveSettings(bool bToDefault);
    bool LoadSettings(bool bFromDefault);
    // "Cancel rendering and exit?"; Yes ends the render after the current frame.
    void Cancel();

    bool IsRendering() const { return m_bRendering; }
    // The status the run ends with once the window asked to quit; -1 before.
    int QuitStatus() const { return m_nQuitStatus; }
    bool AccumulationTooShallow() const { return m_bAccumTooShallow; }
    bool SoftwareGL() const { return m_bSoftwareGL; }
    CRenderSettings& Settings() { return m_settings; }
    CRenderPreviewPane* PreviewPane();
    // Called after each written frame of a render, once the readouts show it (tests).
    void SetFrameWatcher(std::function<void(int nDone, int nTotal)> watcher)
    {
        m_frameWatcher = std::move(watcher);
    }

protected:
    void FinishCreateSelf() override;

private:
    void DoInit();
    LControl* Control(PaneIDT id);
    void SetText(PaneIDT id, const std::string& text);
    void ShowFrameRange();
    void ShowShrinkAmount();
    void ShowPaths();
    // A chosen path the settings file could not store again is refused with a message.
    bool PathFits(const std::string& strPath);
    void HandleModelMessage(MessageT message, int nValue);
    void FrameWritten(int nDone, int nTotal);
    void Quit(int nStatus);
    void ShowError(const std::string& strMessage);
    void CheckStopSignal();

    CRenderSettings& m_settings;
    CRenderLog& m_log;
    FrameSourceFactory m_makeSource;
    std::string m_strPrefsPath;
    const volatile std::sig_atomic_t* m_pStop;
    CRenderWindowModel m_model;
    CRenderProject m_doc;
    std::filesystem::path m_project;
    std::filesystem::path m_output;

    bool m_bRendering = false;
    bool m_bExit = false;
    bool m_bAccumTooShallow = false;
    bool m_bSoftwareGL = false;
    bool m_bFrameEcho = false; // a frame field is passing its value to its spin
    int m_nQuitStatus = -1;
    std::chrono::steady_clock::time_point m_tStart;
    // When the stepping to a late first frame ended: the time left counts the frames' own time.
    std::chrono::steady_clock::time_point m_tFramesStart;
    std::function<void(int, int)> m_frameWatcher;
    class QTimer* m_pStopTimer = nullptr;

    // The newest frame handed to the output, shrunk to the preview's size by the encoding threads.
    std::mutex m_frameMutex;
    QSize m_previewSize;
    QImage m_lastFrame;
    int m_nLastFrame = 0;
    int m_nShownFrame = 0;
};
