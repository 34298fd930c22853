/*
 * Runs the renderer's window: it keeps the render settings and the panes in step, loads projects
 * and settings files, and carries out the render. Pane messages enter through ListenToMessage and
 * change m_settings directly, through a dialog or through the model; UpdateButtons then derives
 * what is shown and enabled. Render blocks the window's thread inside RenderProjectFile, whose
 * progress hooks process events, so Cancel and the close box arrive nested within it and only set
 * m_bExit, which the cancelled hook reports. Preview pictures come from encoding threads and are
 * shared under m_frameMutex.
 */
#include "CLVRender.h"

#include "CMessageDlg.h"
#include "CMovieCodecDlg.h"
#include "COpenGLDC.h"
#include "CRenderPrefs.h"
#include "CRenderProgress.h"
#include "CRenderSettingsFile.h"
#include "CompressorSettings.h"
#include "LControls.h"
#include "LFileDialogs.h"
#include "LMenu.h"
#include "LProgressBar.h"
#include "LvGL.h"
#include "LvProjectFilePreview.h"
#include "RenderDialogs.h"
#include "RenderLayouts.h"
#include "ImageWriter.h"
#include "RenderOutput.h"
#include "UReanimator.h"
#include "UTextTraits.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fs = std::filesystem;

namespace
{
// Every pane the window needs; building fails ("nilP") when one is missing.
constexpr PaneIDT WINDOW_PANES[] = {
    kProjectText,    kOutputText,   kFirstField,   kLastField,     kFirstSpin,      kLastSpin,
    kProjectButton,  kOutputButton, kCodecButton,  kOptionsButton, kRenderButton,   kLoadButton,
    kSaveButton,     kClearButton,  kTypePopup,    kAlphaBox,      kRemoveBlackBox, kShrinkBox,
    kShrinkSlider,   kShrinkText,   kAlphaOverBox, kPreviewBox,    kLogBox,         kRestoreLastBox,
    kFieldsOff,      kFieldsUpper,  kFieldsLower,  kBlurOff,       kBlurRegular,    kBlurHQ,
    kAlphaGroup,     kFieldsGroup,  kBlurGroup,    kSettingsGroup, kFramesGroup,    kElapsedLabel,
    kRemainingLabel, kFrameText,    kElapsedText,  kRemainingText, kPercentText,    kProgressBar,
    kPreviewPane,    kGLModeText,
};
// Adding or removing a pane stops the build until the count here is changed too, so the list
// cannot drift unnoticed.
static_assert(std::size(WINDOW_PANES) == 44);
static_assert(std::size(RENDER_WINDOW_CONTROLS) == 27);

// Shown only while a render runs; UpdateButtons hides them otherwise.
constexpr PaneIDT READOUTS[] = {kElapsedLabel, kRemainingLabel, kElapsedText, kRemainingText,
                                kPercentText,  kFrameText,      kProgressBar};

// Both radio groups together, so that ListenToMessage can drop the zero value of a button being
// turned off.
constexpr PaneIDT RADIOS[] = {kFieldsOff, kFieldsUpper, kFieldsLower, kBlurOff, kBlurRegular, kBlurHQ};

// CreateView passes the constructor only a pane description, so Create leaves the context here for
// it. The pointer is set only while Create runs; code that runs later must use the members the
// constructor filled.
const CLVRender::SContext* gPendingContext = nullptr;

// Negative times, which an estimate can produce, are shown as zero. 3725 seconds give 01:02:05;
// the hours are not wrapped at 24, so a day reads 24:00:00.
std::string Clock(long nSeconds)
{
    nSeconds = std::max(0L, nSeconds);
    char text[32];
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", nSeconds / 3600, nSeconds / 60 % 60, nSeconds % 60);
    return text;
}

// Whether the drawing context the renders get is a software one (the EGL renderer's name).
bool RendersInSoftware()
{
    StContextSwitch keepCurrent;
    COpenGLDC dc;
    // With no context at all the answer is software, the same as for a renderer that reports no
    // name below.
    if (!dc.CreateGLDC(16, 16))
        return true;
    dc.MakeCurrent();
    // glGetString may return null, which must not reach the std::string constructor; the empty
    // name then counts as software.
    const auto* pName = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::string strName = pName ? pName : "";
    // Lower case first, so that the searches below match the driver's name however it is
    // capitalised.
    std::transform(strName.begin(), strName.end(), strName.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    dc.DestroyDC();
    return strName.empty() || strName.find("llvmpipe") != std::string::npos ||
           strName.find("softpipe") != std::string::npos || strName.find("software") != std::string::npos;
}

// Runs either kind of file dialog and returns the chosen path, or nothing when the user cancels or
// the path is empty. bSave must match the real type of the dialog, a designator for true and a
// chooser for false, because the casts are unchecked.
std::optional<std::string> AskFile(LFileDialogBase& dialog, bool bSave,
                                   const std::string& strDefaultName = {})
{
    const bool bChosen = bSave ? static_cast<LFileDesignator&>(dialog).AskDesignateFile(strDefaultName)
                               : static_cast<LFileChooser&>(dialog).AskChooseOneFile();
    if (!bChosen || dialog.GetFilePath().empty())
        return std::nullopt;
    return dialog.GetFilePath();
}
} // namespace

// ---- preview pane

CRenderPreviewPane::CRenderPreviewPane(const SPaneSpec& spec, LView* super) : LView(spec, super) {}

// Largest size of the frame's proportions that fits the pane. A 1920 x 1080 frame in a 200 x 100
// pane first becomes 200 x 112, which is too tall, and is then refitted by height to 177 x 100. A
// frame without a valid size gives 1 x 1.
QSize CRenderPreviewPane::FitSize(int nWidth, int nHeight) const
{
    const QSize pane = GetFrameSize();
    if (nWidth < 1 || nHeight < 1)
        return {1, 1};
    const double a = double(nWidth) / nHeight;
    QSize size =
        a > 1 ? QSize(pane.width(), int(pane.width() / a)) : QSize(int(pane.height() * a), pane.height());
    // A wide stage in a tall pane (or the reverse) keeps the other side so the whole frame shows.
    if (size.height() > pane.height())
        size = QSize(int(pane.height() * a), pane.height());
    // Needed for a square or upright frame in a narrow pane: a square one in a 100 x 200 pane
    // starts as 200 x 200 and ends as 100 x 100.
    if (size.width() > pane.width())
        size = QSize(pane.width(), int(pane.width() / a));
    // A very long, thin frame can have its short side truncated to 0, which would leave no picture
    // to scale to.
    return size.expandedTo(QSize(1, 1));
}

void CRenderPreviewPane::ShowFrame(const QImage& frame)
{
    // The render's frame hook has already shrunk its pictures on another thread, so the scaling
    // here is skipped whenever the size agrees.
    const QSize size = FitSize(frame.width(), frame.height());
    m_picture =
        frame.size() == size ? frame : frame.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    GetWidget()->update();
}

void CRenderPreviewPane::Clear()
{
    m_picture = QImage();
    GetWidget()->update();
}

// The grey is painted first because the picture sits at the top left corner and may leave a strip
// of the pane uncovered to its right or below it.
void CRenderPreviewPane::DrawSelf(QPainter& painter)
{
    const QSize pane = GetFrameSize();
    painter.fillRect(QRect(QPoint(0, 0), pane), QColor(60, 60, 60));
    if (!m_picture.isNull())
        painter.drawImage(QPoint(0, 0), m_picture);
}

// ---- window

CLVRender* CLVRender::Create(const SContext& context)
{
    gPendingContext = &context;
    // A destructor does the clearing so that the pointer to the caller's context is dropped even
    // when CreateView throws.
    struct StClear
    {
        ~StClear() { gPendingContext = nullptr; }
    } clear;
    return UReanimator::CreateView<CLVRender>(kRenderWindowID, nullptr);
}

namespace
{
const CLVRender::SContext& PendingContext()
{
    // The constructor dereferences the settings and the log, so a missing one is raised as an
    // exception here. The other context entries are optional: no source, an empty preferences path
    // and no stop flag are all handled.
    if (!gPendingContext || !gPendingContext->pSettings || !gPendingContext->pLog)
        throw LException(err_NilPointer, "the renderer window's state");
    return *gPendingContext;
}
} // namespace

CLVRender::CLVRender(const SPaneSpec& spec)
    : LWindow(spec), m_settings(*PendingContext().pSettings), m_log(*PendingContext().pLog),
      m_makeSource(PendingContext().makeSource), m_strPrefsPath(PendingContext().strPrefsPath),
      m_pStop(PendingContext().pStop), m_model(m_settings)
{
    // Without a source maker in the context, renders draw through the project's own frame source.
    if (!m_makeSource)
        m_makeSource = MakeProjectFrameSource;
}

// The preferences are written on every way out that destroys the window, whatever status it quits
// with; an empty path turns that off.
CLVRender::~CLVRender()
{
    if (m_settings.m_bLog)
        m_log.CloseLog();
    std::string strError;
    if (!m_strPrefsPath.empty())
        SaveRenderPrefs(m_strPrefsPath, m_settings, strError);
    m_doc.DeleteContents();
}

void CLVRender::FinishCreateSelf()
{
    // The base class completes its part before DoInit looks up panes and attaches listeners to
    // them.
    LWindow::FinishCreateSelf();
    DoInit();
}

// Sets the window up in dependency order: panes are checked first, then listeners attached,
// preferences read, controls filled from them, and only then the OpenGL abilities tested. The
// timer comes last, when the window is complete enough to quit.
void CLVRender::DoInit()
{
    for (PaneIDT id : WINDOW_PANES)
        FindRequiredPane(id);
    for (PaneIDT id : RENDER_WINDOW_CONTROLS)
        Control(id)->AddListener(this);
    if (!m_strPrefsPath.empty())
    {
        std::string strError;
        if (!LoadRenderPrefs(m_strPrefsPath, m_settings, strError))
            std::fprintf(stderr, "LvRender: %s; the default preferences are used\n", strError.c_str());
    }
    SetControls();
    // SetControls has already updated the buttons once, but without these two results. They decide
    // whether high-quality blur can be chosen and which OpenGL text is shown, hence the second
    // UpdateButtons below.
    m_bAccumTooShallow = COpenGLDC::CheckOpenGLWindow();
    m_bSoftwareGL = RendersInSoftware();
    SetMenuBar(LMenuBar({kRenderMenuID}).BuildQMenuBar());
    UpdateButtons();

    m_pStopTimer = new QTimer(GetContentWidget());
    m_pStopTimer->setObjectName("lvStopSignalTimer");
    QObject::connect(m_pStopTimer, &QTimer::timeout, GetContentWidget(), [this] { CheckStopSignal(); });
    // The stop flag is polled five times a second, so an idle window notices it within about 200
    // ms.
    m_pStopTimer->start(200);
}

LControl* CLVRender::Control(PaneIDT id)
{
    return FindRequiredPane<LControl>(id);
}

CRenderPreviewPane* CLVRender::PreviewPane()
{
    return FindRequiredPane<CRenderPreviewPane>(kPreviewPane);
}

void CLVRender::SetText(PaneIDT id, const std::string& text)
{
    FindRequiredPane(id)->SetDescriptor(text);
}

void CLVRender::ShowPaths()
{
    SetText(kProjectText,
            m_settings.m_strProjectPath.empty() ? "(no project chosen)" : m_settings.m_strProjectPath);
    SetText(kOutputText,
            m_settings.m_strOutputPath.empty() ? "(no output chosen)" : m_settings.m_strOutputPath);
}

void CLVRender::ShowFrameRange()
{
    // Settings count frames from 0 and the panes from 1, so frame 0 appears as 1. The guard keeps
    // these SetValue calls from coming back as if the user had typed them.
    StStopListening quiet(this);
    Control(kFirstSpin)->SetValue(m_settings.m_nPlayFirst + 1);
    Control(kLastSpin)->SetValue(m_settings.m_nPlayLast + 1);
    Control(kFirstField)->SetValue(m_settings.m_nPlayFirst + 1);
    Control(kLastField)->SetValue(m_settings.m_nPlayLast + 1);
}

void CLVRender::ShowShrinkAmount()
{
    StStopListening quiet(this);
    m_model.ShowThreshold();
    Control(kShrinkSlider)->SetValue(m_settings.m_nShrinkAmount);
    SetText(kShrinkText, std::to_string(m_settings.m_nShrinkAmount) + "%");
}

// Pushes the whole of m_settings out to the window; called after anything that replaces many
// settings at once, such as loading or clearing. It also opens the log when logging is on, because
// the guarded SetValue on the log box does not do it.
void CLVRender::SetControls()
{
    {
        StStopListening quiet(this);
        ShowPaths();
        Control(kTypePopup)->SetValue(m_settings.m_nOutputType);
        Control(kAlphaBox)->SetValue(m_settings.m_bSaveAlpha ? 1 : 0);
        // The box says the opposite of the setting: it is ticked when black is not kept.
        Control(kRemoveBlackBox)->SetValue(m_settings.m_nKeepBlack ? 0 : 1);
        Control(kAlphaOverBox)->SetValue(m_settings.m_bAlphaOver ? 1 : 0);
        Control(kShrinkBox)->SetValue(m_settings.m_bShrink ? 1 : 0);
        Control(kLogBox)->SetValue(m_settings.m_bLog ? 1 : 0);
        Control(kPreviewBox)->SetValue(m_settings.m_bPreview ? 1 : 0);
        Control(kRestoreLastBox)->SetValue(m_settings.m_bRestoreLast ? 1 : 0);
    }
    ShowFrameRange();
    ShowShrinkAmount();
    // The type is taken as if the user chose it (a movie's alpha follows its codec).
    m_model.HandleMessage(kTypePopup, m_settings.m_nOutputType);
    // Must follow the type message, since whether alpha is possible is worked out from the file
    // type and the codec.
    UpdateAlphaPossible();
    if (m_settings.m_bLog)
        m_log.OpenLog();
    UpdateButtons();
}

// Derives visibility, enabled state, radio buttons and the Render caption from m_settings and
// m_bRendering. It can be called at any time and repeatedly; code that changes either of the two
// calls it afterwards rather than touching single panes.
void CLVRender::UpdateButtons()
{
    m_model.UpdateButtons();
    const CRenderSettings& s = m_settings;
    const bool bReady = m_model.ReadyToRender();
    auto show = [this](PaneIDT id, bool bShown) {
        LPane* pane = FindRequiredPane(id);
        bShown ? pane->Show() : pane->Hide();
    };
    auto able = [this](PaneIDT id, bool bEnabled) {
        LPane* pane = FindRequiredPane(id);
        bEnabled ? pane->Enable() : pane->Disable();
    };

    show(kAlphaBox, s.m_bAlphaPossible);
    show(kAlphaGroup, s.m_bAlphaPossible);
    // The alpha options depend on one another: these need alpha to be both possible and saved, and
    // the shrink slider and its text need the shrink box ticked as well.
    for (PaneIDT id : {kRemoveBlackBox, kShrinkBox, kAlphaOverBox})
        show(id, s.m_bAlphaPossible && s.m_bSaveAlpha);
    for (PaneIDT id : {kShrinkSlider, kShrinkText})
        show(id, s.m_bAlphaPossible && s.m_bSaveAlpha && s.m_bShrink);
    // Field, blur, preview and log choices stay hidden until the model has all it needs for a
    // render.
    for (PaneIDT id : {kFieldsGroup, kFieldsOff, kFieldsUpper, kFieldsLower, kBlurGroup, kBlurOff,
                       kBlurRegular, kBlurHQ, kPreviewBox, kLogBox})
        show(id, bReady);
    show(kPreviewPane, true);
    for (PaneIDT id : READOUTS)
        show(id, m_bRendering);

    {
        // The radio buttons are set by code here, and their messages must not be handled as
        // choices, which would call this method again.
        StStopListening quiet(this);
        Control(kAlphaBox)->SetValue(s.m_bSaveAlpha ? 1 : 0);
        // High-quality blur that this machine's accumulation buffer cannot carry is displayed as
        // regular blur. Only the display changes: m_nHQBlur keeps its value, so the preference is
        // not lost.
        const bool bHQShown = s.m_nHQBlur && !m_bAccumTooShallow;
        const PaneIDT blur = !s.m_nMotionBlur ? kBlurOff : bHQShown ? kBlurHQ : kBlurRegular;
        const PaneIDT fields = !s.m_nFieldRender ? kFieldsOff : s.m_nUpperFirst ? kFieldsUpper : kFieldsLower;
        for (PaneIDT id : {kBlurOff, kBlurRegular, kBlurHQ})
            Control(id)->SetValue(id == blur ? 1 : 0);
        for (PaneIDT id : {kFieldsOff, kFieldsUpper, kFieldsLower})
            Control(id)->SetValue(id == fields ? 1 : 0);
    }

    // While rendering only Render (now Cancel) answers.
    for (PaneIDT id : RENDER_WINDOW_CONTROLS)
        able(id, !m_bRendering);
    // Has to come after the loop, which disables Render along with the rest during a render;
    // otherwise nobody could cancel.
    able(kRenderButton, m_bRendering || bReady);
    if (!m_bRendering)
    {
        // These conditions narrow what the loop above has just enabled, so they must also come
        // after it. During a render they are skipped, as they could switch a control back on.
        able(kSaveButton, bReady);
        able(kBlurHQ, !m_bAccumTooShallow);
        able(kRestoreLastBox, !s.m_bBatch);
    }
    SetText(kRenderButton, m_bRendering ? "Cancel" : "Render");

    auto* glMode = FindRequiredPane<LStaticText>(kGLModeText);
    glMode->SetDescriptor(m_bSoftwareGL ? "using software rendering" : "using hardware acceleration");
    const STextTraits traits = UTextTraits::Get(m_bSoftwareGL ? kSoftwareTextTraits : kHardwareTextTraits);
    QPalette palette = glMode->GetWidget()->palette();
    palette.setColor(QPalette::WindowText, traits.color);
    glMode->GetWidget()->setPalette(palette);
}

void CLVRender::UpdateAlphaPossible()
{
    // For a movie with codec settings the codec decides whether alpha can be saved. In other
    // cases, including a movie whose codec is not chosen yet, no answer is passed and the model
    // decides by itself.
    const bool bMovie = m_settings.m_nFileType == kFileTypeMovie;
    m_model.UpdateAlphaPossible(
        bMovie && !m_settings.m_arrCompressorSettings.empty()
            ? std::optional<bool>(CompressorCarriesAlpha(m_settings.m_arrCompressorSettings))
            : std::nullopt);
}

// Shows the error itself, so a caller only has to stop. A path of exactly the maximum length is
// still accepted; the length is counted in bytes, so accented letters may take more than one.
bool CLVRender::PathFits(const std::string& strPath)
{
    if (strPath.size() <= kMaxSettingsPathLength)
        return true;
    ShowError("The path is longer than " + std::to_string(kMaxSettingsPathLength) +
              " bytes, which a render-settings file cannot keep. Please choose a shorter one.");
    return false;
}

void CLVRender::ShowError(const std::string& strMessage)
{
    AfxMessageBox(strMessage.c_str(), 0);
}

// ---- messages

void CLVRender::ListenToMessage(MessageT message, void* ioParam)
{
    // A message without a parameter counts as value 0.
    const int nValue = ioParam ? *static_cast<const std::int32_t*>(ioParam) : 0;
    // Events are processed in the middle of a render, so clicks can arrive here while
    // RenderProjectFile is using m_settings and m_doc. Letting another message through would
    // change them under it.
    if (m_bRendering && message != kRenderButton)
        return;
    // A radio button turned off by its group says nothing of its own; the one turned on does.
    const bool bRadio = std::find(std::begin(RADIOS), std::end(RADIOS), message) != std::end(RADIOS);
    if (bRadio && nValue == 0)
        return;
    switch (message)
    {
    case kProjectButton:
        OnButtonLPF();
        break;
    case kOutputButton:
        OnButtonOutput();
        break;
    case kCodecButton:
        // Order matters: the codec determines whether alpha is possible, and UpdateButtons reads
        // that result.
        AdjustMovieSettings(true);
        UpdateAlphaPossible();
        UpdateButtons();
        break;
    case kOptionsButton:
        DoOptionsDlg(this, m_settings);
        UpdateButtons();
        break;
    case kRenderButton:
        // During a render this click is handled from within the Render call of an earlier click.
        // Cancel therefore only asks and sets a flag, and the outer call returns once the render
        // has stopped.
        if (m_bRendering)
            Cancel();
        else if (m_model.ReadyToRender())
        {
            // Does not return before the render has ended. Success and cancelling both close the
            // program with their status.
            const int nStatus = Render();
            // A failure, or an output it may not write, was shown: the window stays for
            // another choice.
            if (nStatus != kExitFailed && nStatus != kExitBadPath)
                Quit(nStatus);
        }
        break;
    case kLoadButton: {
        LFileChooser chooser;
        chooser.SetTitle("Select A LvRender Settings File");
        chooser.SetObjectFilter(LvSuffixFilter({".ps3"}));
        chooser.SetDefaultLocation(m_settings.m_strSettingsPath);
        if (const auto path = AskFile(chooser, false))
        {
            // LoadSettings(false) takes its path from the settings, so the choice is stored first.
            m_settings.m_strSettingsPath = *path;
            LoadSettings(false);
        }
        break;
    }
    case kSaveButton: {
        LFileDesignator designator;
        designator.SetTitle("Save A LvRender Settings File");
        designator.SetDefaultLocation(m_settings.m_strSettingsPath);
        // Load lists only settings files.
        if (m_settings.m_bAppendExtension)
            designator.SetFileExtension(".ps3");
        if (const auto path = AskFile(designator, true, "project_settings.ps3"))
        {
            m_settings.m_strSettingsPath = *path;
            SaveSettings(false);
        }
        break;
    }
    case kClearButton:
        if (AfxMessageBox("Clear all settings?", 1) == kDialogOK)
        {
            // Four places remember the old choices: the settings, their overrides, a range waiting
            // for its project, and the two path members. One left behind would reappear with the
            // next project or render.
            m_settings.ResetVars();
            m_settings.ClearOverrides();
            m_model.ForgetAwaitingRange();
            m_project.clear();
            m_output.clear();
            PreviewPane()->Clear();
            SetControls();
            UpdateButtons();
        }
        break;
    default:
        HandleModelMessage(message, nValue);
        break;
    }
}

void CLVRender::HandleModelMessage(MessageT message, int nValue)
{
    switch (message)
    {
    case kFirstSpin:
    case kLastSpin:
        m_model.HandleMessage(message, nValue);
        // When the spin moved because the user is typing in the field, writing the number back
        // would disturb the typing.
        if (!m_bFrameEcho)
        {
            StStopListening quiet(this);
            Control(message == kFirstSpin ? kFirstField : kLastField)->SetValue(nValue);
        }
        break;
    case kFirstField:
    case kLastField: {
        // The spin holds the range; its broadcast stores the value, and the field keeps what
        // is being typed.
        auto* field = FindRequiredPane<LEditText>(message);
        LControl* spin = Control(message == kFirstField ? kFirstSpin : kLastSpin);
        // The flag covers just this SetValue, whose broadcast re-enters this method by the spin
        // case above. The model is then given the value read back from the spin, not the text
        // typed.
        m_bFrameEcho = true;
        spin->SetValue(field->GetValue());
        m_bFrameEcho = false;
        m_model.HandleMessage(message, spin->GetValue());
        TypeEditValue(field);
        break;
    }
    case kShrinkSlider:
        m_model.HandleMessage(message, nValue);
        SetText(kShrinkText, std::to_string(m_settings.m_nShrinkAmount) + "%");
        break;
    case kLogBox:
        m_model.HandleMessage(message, nValue);
        nValue ? m_log.OpenLog() : m_log.CloseLog();
        break;
    case kTypePopup:
        // The model turns the chosen type into the file type, which UpdateAlphaPossible reads
        // next.
        m_model.HandleMessage(message, nValue);
        UpdateAlphaPossible();
        UpdateButtons();
        break;
    default:
        // The model's return value says whether the buttons need refreshing.
        if (m_model.HandleMessage(message, nValue))
            UpdateButtons();
        break;
    }
}

bool CLVRender::ObeyCommand(CommandT command, void* ioParam)
{
    switch (command)
    {
    case kCmdAbout:
        ShowAboutBox(this);
        return true;
    case kCmdQuit:
        AttemptClose();
        return true;
    default:
        return LWindow::ObeyCommand(command, ioParam);
    }
}

void CLVRender::FindCommandStatus(CommandT command, SCommandStatus& status)
{
    // Both commands stay available during a render, where Quit leads to the question whether to
    // cancel.
    if (command == kCmdAbout || command == kCmdQuit)
        status.bEnabled = true;
    else
        LWindow::FindCommandStatus(command, status);
}

// Closing during a render only requests a cancel. The window must outlive the running Render call,
// which then quits with the render's own status.
void CLVRender::AttemptClose()
{
    if (m_bRendering)
        Cancel();
    else
        Quit(kExitRendered);
}

// The status is stored as well as passed to Qt, because RunInteractive prefers the stored one to
// what exec returns.
void CLVRender::Quit(int nStatus)
{
    m_nQuitStatus = nStatus;
    QCoreApplication::exit(nStatus);
}

void CLVRender::CheckStopSignal()
{
    // During a render the loop asks for the signal after each frame.
    if (!m_bRendering && m_pStop && *m_pStop && m_nQuitStatus < 0)
        Quit(kExitCancelled);
}

// ---- project, output, settings

void CLVRender::OnButtonLPF()
{
    // Cancelling the dialog, or choosing a path that is too long, leaves the present project and
    // its settings untouched.
    LFileChooser chooser;
    chooser.SetTitle("Select A Lumivora Project File");
    chooser.SetObjectFilter(LvSuffixFilter({".lpf", ".lp3"}));
    chooser.SetPreview(Lv_ProjectFilePreview);
    chooser.SetDefaultLocation(m_settings.m_strProjectPath);
    const auto path = AskFile(chooser, false);
    if (!path || !PathFits(*path))
        return;
    m_settings.m_strProjectPath = *path;
    LoadProjectFile(*path);
}

// Reads a project to check it and to learn its settings, then drops the scene again. On success
// the frame range shown is the project's own or a restored one; on failure the project path is
// cleared and the error shown. It also serves as the callback with which LoadSettings opens the
// project a settings file names.
bool CLVRender::LoadProjectFile(const fs::path& project)
{
    m_project = project;
    m_settings.m_strProjectPath = project.string();
    // A range restored from settings whose project could not be read was the user's choice for
    // the project chosen now; any other project brings its own range.
    const bool bKeepRange = m_model.RangeAwaitsProject();
    // Copied before Load, which puts the project's own range into the same settings. If 10 to 50
    // was restored and the project ends at frame 99, the range is kept; 10 to 120 would give way
    // to the project's range.
    const int nKeptFirst = m_settings.m_nOutputFirst, nKeptLast = m_settings.m_nOutputLast;
    m_model.ForgetAwaitingRange();
    m_settings.ClearProjectOverrides();
    std::string strError;
    const bool bRead = m_doc.Load(project.string(), m_settings, strError) == EProjectRead::kRead;
    // Kept only inside the project's own frames: a range past its end came from another project.
    if (bRead && bKeepRange && nKeptFirst >= 0 && nKeptFirst <= nKeptLast &&
        nKeptLast <= m_settings.m_nOutputLast)
    {
        m_settings.m_nOutputFirst = nKeptFirst;
        m_settings.m_nOutputLast = nKeptLast;
        // Marks both ends as chosen by the user, so they count as overrides of the project's
        // values. This follows ClearProjectOverrides, which would otherwise remove the marks.
        m_settings.SetOverride(kOverrideFirstFrame);
        m_settings.SetOverride(kOverrideLastFrame);
    }
    // The render reads the project again; the scene is not kept in between.
    m_doc.DeleteContents();
    m_settings.m_bProjectLoaded = bRead;
    if (!bRead)
    {
        // Both copies of the path are emptied, so a project that could not be read does not remain
        // on display or as the render's input.
        m_settings.m_strProjectPath.clear();
        m_project.clear();
        ShowError(strError);
    }
    else
    {
        // A newly read project starts with its play range equal to the range it will output; the
        // spins and fields show the play range.
        m_settings.m_nPlayFirst = m_settings.m_nOutputFirst;
        m_settings.m_nPlayLast = m_settings.m_nOutputLast;
        ShowFrameRange();
        ShowShrinkAmount();
    }
    ShowPaths();
    UpdateButtons();
    return bRead;
}

void CLVRender::OnButtonOutput()
{
    const bool bMovie = m_settings.m_nFileType == kFileTypeMovie;
    LFileDesignator designator;
    designator.SetTitle(bMovie ? "Save Rendered Output (Movie)" : "Save Rendered Output (Image Sequence)");
    designator.SetDefaultLocation(m_settings.m_strOutputPath);
    // The name the render writes, so that the dialog asks about that file.
    if (m_settings.m_bAppendExtension)
    {
        // FindStillType may find nothing for the type, in which case the dialog gets an empty
        // extension.
        const lvmedia::StillTypeInfo* still =
            lvmedia::ImageWriter::FindStillType(RenderOutputType(m_settings.m_nFileType));
        designator.SetFileExtension(bMovie ? ".mov" : still != nullptr ? still->m_pszExtension : "");
    }
    designator.SetNumberedFiles(!bMovie);
    // The present output's file name is offered again; it is empty when none was chosen.
    const auto path = AskFile(designator, true, m_output.filename().string());
    if (!path || !PathFits(*path))
        return;
    if (!bMovie)
    {
        // A sequence writes many numbered files, not the one name picked in the dialog, so those
        // that already exist are looked up and asked about here. Refusing keeps the previous
        // output.
        SOutputSpec spec;
        spec.strPath = *path;
        spec.nFileType = m_settings.m_nFileType;
        spec.bAppendExtension = m_settings.m_bAppendExtension;
        // File numbers start at 1 while the range starts at 0. Widening before the addition keeps
        // a last frame of 2147483647 from overflowing an int.
        if (!LvAskReplaceNumberedFiles(ExistingOutputFiles(spec, int64_t(m_settings.m_nOutputFirst) + 1,
                                                           int64_t(m_settings.m_nOutputLast) + 1)))
            return;
    }
    ChangeOutputFileName(*path);
}

bool CLVRender::ChangeOutputFileName(const fs::path& output)
{
    m_output = output;
    m_settings.m_strOutputPath = output.string();
    m_settings.m_bOutputChosen = true;
    // The first movie output asks for a codec at once; later ones keep the codec already set. It
    // comes before UpdateAlphaPossible, which depends on the codec.
    if (m_settings.m_nFileType == kFileTypeMovie && m_settings.m_arrCompressorSettings.empty())
        AdjustMovieSettings(true);
    UpdateAlphaPossible();
    ShowPaths();
    UpdateButtons();
    return true;
}

// Unpacks the stored codec settings, lets the user edit them if asked, and packs them again. With
// nothing stored, the defaults of SCompressorSettings are the starting point.
void CLVRender::AdjustMovieSettings(bool bAsk)
{
    SCompressorSettings settings;
    std::string strError;
    if (!m_settings.m_arrCompressorSettings.empty())
        DecodeCompressorSettings(m_settings.m_arrCompressorSettings, settings, strError);
    // Cancel keeps the settings as they were.
    if (bAsk)
        CMovieCodecDlg::Ask(this, settings);
    // Runs after a cancelled dialog too, so a movie that had no settings yet is given the
    // defaults.
    m_settings.m_arrCompressorSettings = EncodeCompressorSettings(settings);
}

// Saves to the chosen path or to the default one, which then becomes the current settings path. A
// failed default save is reported only by the return value, without a message box.
bool CLVRender::SaveSettings(bool bToDefault)
{
    const std::string strPath = bToDefault ? DefaultRenderSettingsPath() : m_settings.m_strSettingsPath;
    if (bToDefault)
        m_settings.m_strSettingsPath = strPath;
    if (strPath.empty())
        return false;
    std::string strError;
    if (m_model.SaveSettings(strPath, strError))
        return true;
    // A file the user asked for and did not get is said so.
    if (!bToDefault)
        ShowError("The settings were not saved: " + strError);
    return false;
}

bool CLVRender::LoadSettings(bool bFromDefault)
{
    const std::string strPath = bFromDefault ? DefaultRenderSettingsPath() : m_settings.m_strSettingsPath;
    if (bFromDefault)
        m_settings.m_strSettingsPath = strPath;
    if (strPath.empty())
        return false;
    std::string strError;
    // The model calls back into LoadProjectFile, so the project named in the file is read, and its
    // errors shown, before this returns.
    const bool bRead = m_model.LoadSettings(
        strPath, [this](const fs::path& p) { return LoadProjectFile(p); }, strError);
    if (!bRead)
    {
        if (!bFromDefault)
            ShowError("The settings file cannot be read: " + strError);
        return false;
    }
    // m_output and m_project repeat paths held in the settings and are what Render passes on, so
    // both are brought into line with the loaded file before the controls are refreshed.
    m_output = m_settings.m_bOutputChosen ? fs::path(m_settings.m_strOutputPath) : fs::path();
    if (!m_settings.m_bProjectLoaded)
        m_project.clear();
    SetControls();
    UpdateButtons();
    return true;
}

void CLVRender::LoadDefaultSettings()
{
    LoadSettings(true);
}

int CLVRender::RunInteractive()
{
    Select();
    const int nStatus = QCoreApplication::exec();
    // A negative m_nQuitStatus means Quit was not called, and only then does the event loop's own
    // result count.
    return m_nQuitStatus >= 0 ? m_nQuitStatus : nStatus;
}

// ---- the render

void CLVRender::Cancel()
{
    // After a confirmed cancel the render may still need a moment to stop; further clicks in that
    // time do not ask again.
    if (m_bExit)
        return;
    if (AfxMessageBox("Cancel rendering and exit?", 1) == kDialogOK)
        m_bExit = true;
}

// Called on the window's thread through the progress hook. Updates the readouts and the preview,
// then lets the window handle its events.
void CLVRender::FrameWritten(int nDone, int nTotal)
{
    const auto tNow = std::chrono::steady_clock::now();
    const long nElapsed = long(std::chrono::duration_cast<std::chrono::seconds>(tNow - m_tStart).count());
    const long nOnFrames =
        long(std::chrono::duration_cast<std::chrono::seconds>(tNow - m_tFramesStart).count());
    // The estimate uses only the time spent on frames. With 60 seconds of stepping and then 5 of
    // 20 frames in 10 seconds, the elapsed time reads 00:01:10 and the remaining time 20 x 10 / 5
    // - 10 = 30 seconds. Before the first frame it is 0.
    const long nRemaining = nDone > 0 ? long(double(nTotal) * nOnFrames / nDone) - nOnFrames : 0;
    char text[64];
    std::snprintf(text, sizeof text, "Frame %d of %d", nDone, nTotal);
    SetText(kFrameText, text);
    // The product is computed in long long, as 100 times a large frame count does not fit an int.
    // The division truncates: 199 of 200 shows 99%, and 100% appears only with the last frame.
    std::snprintf(text, sizeof text, "%d%%", nTotal > 0 ? int(100LL * nDone / nTotal) : 0);
    SetText(kPercentText, text);
    SetText(kElapsedText, Clock(nElapsed));
    SetText(kRemainingText, Clock(nRemaining));
    auto* bar = FindRequiredPane<LProgressBar>(kProgressBar);
    // The upper end is kept at 1 or more, so that a total of 0 does not make an empty range.
    bar->SetRange(0, std::max(1, nTotal));
    bar->SetValue(nDone);

    if (m_settings.m_bPreview)
    {
        // Encoding threads replace m_lastFrame at the same time. The lock ends with this block,
        // before events are processed, so those threads do not wait on the user.
        std::lock_guard lock(m_frameMutex);
        if (m_nLastFrame != m_nShownFrame && !m_lastFrame.isNull())
        {
            PreviewPane()->ShowFrame(m_lastFrame);
            m_nShownFrame = m_nLastFrame;
        }
    }
    if (m_frameWatcher)
        m_frameWatcher(nDone, nTotal);
    // Repaint and answer Cancel (or the close box) between frames.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Resets the readouts, sets up the hooks and runs the whole render on the calling thread. Returns
// the status from RenderProjectFile, or kExitFailed when the settings are not ready.
int CLVRender::Render()
{
    if (!m_model.ReadyToRender())
        return kExitFailed;
    // Set before UpdateButtons and the first event processing, so that the readouts appear, Render
    // turns into Cancel, and other controls are already locked when clicks come in.
    m_bRendering = true;
    m_bExit = false;
    m_tStart = m_tFramesStart = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(m_frameMutex);
        m_lastFrame = QImage();
        // Frame numbers must be above 0 to be taken by the frame hook, which ignores a number not
        // greater than the last one.
        m_nLastFrame = m_nShownFrame = 0;
    }
    PreviewPane()->Clear();
    SetText(kFrameText, "");
    SetText(kPercentText, "0%");
    SetText(kElapsedText, Clock(0));
    SetText(kRemainingText, Clock(0));
    FindRequiredPane<LProgressBar>(kProgressBar)->SetValue(0);
    UpdateButtons();
    // Paints the reset window now, since nothing else handles events until the first hook that
    // does.
    QCoreApplication::processEvents(QEventLoop::AllEvents);

    SRenderHooks hooks;
    hooks.progress = [this](int nDone, int nTotal) { FrameWritten(nDone, nTotal); };
    // A late first frame is stepped towards first: Cancel must still be answered meanwhile.
    hooks.stepping = [this](int nStepped, int nToStep) {
        // Each stepping report moves the start of the frame time forward, so the estimate in
        // FrameWritten leaves the stepping out.
        m_tFramesStart = std::chrono::steady_clock::now();
        const long nElapsed =
            long(std::chrono::duration_cast<std::chrono::seconds>(m_tFramesStart - m_tStart).count());
        SetText(kFrameText, "Stepping to frame " + std::to_string(int64_t(nToStep) + 1) + ": " +
                                std::to_string(nStepped) + " of " + std::to_string(nToStep));
        SetText(kElapsedText, CRenderProgress::LongDuration(nElapsed));
        // The stepping's own remaining time, once its pace is known; a start weeks away says so.
        const long nRemaining = CRenderProgress::SteppingRemaining(nStepped, nToStep, nElapsed);
        // A negative result means there is no estimate yet or nothing left to step; the readout is
        // then blank, not zero.
        SetText(kRemainingText, nRemaining >= 0 ? CRenderProgress::LongDuration(nRemaining) : std::string());
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    };
    // Joins the user's answer in the window with the outside stop flag, which may be absent.
    hooks.cancelled = [this] { return m_bExit || (m_pStop && *m_pStop); };
    hooks.error = [this](const std::string& strMessage) { ShowError(strMessage); };
    // The warnings went to standard error and the log, which a person at the window does not
    // see: the box names the files itself.
    hooks.footageMissing = [this](const std::vector<std::string>& arrDropped) {
        std::string strMessage = "The render is finished, but without footage that could not be read.";
        for (const std::string& strDropped : arrDropped)
            strMessage += "\r\r" + strDropped;
        AfxMessageBox(strMessage.c_str(), kMessageOKOnly);
    };
    if (m_settings.m_bPreview)
    {
        // The preview's size is known once the project is read again.
        hooks.started = [this] {
            // The size is written here and read by the encoding threads, hence the lock.
            std::lock_guard lock(m_frameMutex);
            m_previewSize = PreviewPane()->FitSize(m_settings.m_nStageWidth, m_settings.m_nStageHeight);
        };
        // Each encoding thread shrinks its own frame, so the window only paints a small picture.
        hooks.frame = [this](const lvmedia::RgbaView& frame, int nNumber) {
            QSize size;
            {
                // This first look saves shrinking a frame that is already out of date. The lock is
                // released before the scaling, so that several threads can shrink their frames at
                // once.
                std::lock_guard lock(m_frameMutex);
                if (nNumber <= m_nLastFrame)
                    return;
                size = m_previewSize;
            }
            // The size is empty when none has been worked out, and a stride of 0 describes no
            // usable rows.
            if (size.isEmpty() || frame.m_nStride == 0)
                return;
            // The frame as stored, bottom row first when its stride runs backwards.
            const bool bBottomUp = frame.m_nStride < 0;
            // With a negative stride m_pPixels points at the top row, which lies last in memory.
            // QImage is given the lowest address and a positive stride instead: at stride -400 and
            // 3 rows, the start is 800 bytes earlier.
            const uint8_t* pStart =
                bBottomUp ? frame.m_pPixels + frame.m_nStride * (frame.m_nHeight - 1) : frame.m_pPixels;
            const QImage stored(pStart, frame.m_nWidth, frame.m_nHeight, qsizetype(std::abs(frame.m_nStride)),
                                QImage::Format_RGBA8888);
            QImage small = stored.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            // Turns the picture upright; doing so after the shrinking means fewer pixels to move.
            if (bBottomUp)
                small = small.mirrored(false, true);
            std::lock_guard lock(m_frameMutex);
            // Asked again because a newer frame may have been stored during the scaling. If frames
            // 7 and 8 are shrunk together and 8 finishes first, 7 is dropped here and the preview
            // does not step back.
            if (nNumber <= m_nLastFrame)
                return;
            m_lastFrame = std::move(small);
            m_nLastFrame = nNumber;
        };
    }

    // The hooks capture this window and the locals of this call, so they are meant to be used only
    // until it returns.
    const int nStatus =
        RenderProjectFile({m_project, m_output, m_makeSource}, m_doc, m_settings, m_log, hooks);

    // Every write has ended: the preview shows the last frame written.
    if (m_settings.m_bPreview)
    {
        // Frames can finish encoding after the last progress report, so the newest picture may not
        // have been shown yet.
        std::lock_guard lock(m_frameMutex);
        if (m_nLastFrame != m_nShownFrame && !m_lastFrame.isNull())
            PreviewPane()->ShowFrame(m_lastFrame);
        m_nShownFrame = m_nLastFrame;
    }
    // Cleared before UpdateButtons, which then hides the readouts, unlocks the controls and
    // restores the Render caption for another attempt.
    m_bRendering = false;
    UpdateButtons();
    return nStatus;
}
