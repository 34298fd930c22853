// The render output: set-up through the output-type, file, codec and options dialogs, then one
// frame a timer tick drawn by the frame composer into the pane's drawable, read back over the
// stage's rectangle and written by the media layer; or, when the stage cannot draw the output
// in the pane, the render handed to LvRender.
#include "CStageView.h"

#include "CDialog.h"
#include "CGlowmoteDoc.h"
#include "CHostServices.h"
#include "CMainFrame.h"
#include "CMovieCodecDlg.h"
#include "COutputDlg.h"
#include "CRenameDlg.h"
#include "CRenderHandOff.h"
#include "CompressorSettings.h"
#include "Folders.h"
#include "ImageWriter.h"
#include "LFileDialogs.h"
#include "LvAppLinks.h"
#include "LvGL.h"
#include "LvGlobalRef.h"
#include "LvPixelDrawing.h"
#include "LvRenderOutput.h"
#include "LvSettings.h"
#include "MovieWriter.h"
#include "StillSequenceWriter.h"
#include "UModifiers.h"
#include "URenderProgram.h"
#include "GLPaneWidget.h"

#include <QRect>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
constexpr ResIDT kSaveTypeDialog = 152;
constexpr int kLayoutForOutput = 10;
constexpr int kLayoutBeforeOutput = 11;
// The title shows at most this much of the progress text.
constexpr size_t kMaxProgressTitle = 32;

const char* const kZoomQuestion =
    "Stage zoom is not 100%, so output will not be full-size.    \n\nSet zoom to 100% ?";

// An output frame in a pane of the given size at zoom, unscrolled: the stage's picture with its
// bottom-left corner (where its pictures are drawn from) on the whole pixel nearest to where
// the pane shows it, one stage unit exactly zoom pixels, and the frame's rows and columns in
// it. The stage's own projection takes the pane over its size divided by the zoom truncated to
// whole units, which stretches the scale of an odd pane at 200 % and moves the stage by parts
// of a pixel with the pane's parity; a frame read from there would hold other pixels than the
// stage's own, one row or column off or a background row in it. The frame holds the stage's
// top-left pixel; a frame smaller than the stage loses its right columns and bottom rows.
struct SOutputFrame
{
    QRect rect; // the pixels read, in window rows from the bottom
    double fScale = 0;
    QSize device;
    int nPictureBottom = 0; // the window row of the picture's bottom edge
};

SOutputFrame OutputFrame(QSize pane, float zoom, float dpr, int stageWidth, int stageHeight, int outWidth,
                         int outHeight)
{
    SOutputFrame frame;
    const QSize device(static_cast<int>(pane.width() * dpr), static_cast<int>(pane.height() * dpr));
    const double scale = static_cast<double>(zoom) * dpr;
    if (scale <= 0 || device.isEmpty())
        return frame;
    // The stage's units as the pane's own projection lays them out.
    const int viewWidth = static_cast<int>(static_cast<float>(pane.width()) / zoom);
    const int viewHeight = static_cast<int>(static_cast<float>(pane.height()) / zoom);
    if (viewWidth <= 0 || viewHeight <= 0)
        return frame;
    const SStageGeometry g =
        SStageGeometry::Compute(viewWidth, viewHeight, stageWidth, stageHeight, zoom, 0.0f, 0.0f, dpr);
    // The picture's bottom-left corner is where its pixels are drawn from (the raster
    // position), which the rasterizer takes to a whole pixel: that corner is put on one.
    const int x = static_cast<int>(std::lround(double(g.nStageLeft) * device.width() / viewWidth));
    const int bottom =
        static_cast<int>(std::lround(double(viewHeight - g.nStageBottom) * device.height() / viewHeight));
    // The whole rows the picture covers from its bottom: a frame of fewer rows starts as many
    // rows higher, so that it ends at the picture's top row.
    const int rows = static_cast<int>(stageHeight * scale);
    frame.rect = QRect(x, bottom + std::max(0, rows - outHeight), outWidth, outHeight);
    frame.nPictureBottom = bottom;
    frame.fScale = scale;
    frame.device = device;
    return frame;
}

// The whole stage's picture must lie in the pane: its footage is drawn from its bottom-left
// pixel, which draws nothing outside the window.
bool FrameFitsPane(QSize pane, float zoom, float dpr, int stageWidth, int stageHeight, int outWidth,
                   int outHeight)
{
    const SOutputFrame frame = OutputFrame(pane, zoom, dpr, stageWidth, stageHeight, outWidth, outHeight);
    if (frame.rect.isEmpty() || !QRect(QPoint(0, 0), frame.device).contains(frame.rect))
        return false;
    const double pictureTop = frame.nPictureBottom + stageHeight * frame.fScale;
    const double pictureRight = frame.rect.x() + stageWidth * frame.fScale;
    return frame.nPictureBottom >= 0 && pictureTop <= frame.device.height() &&
           pictureRight <= frame.device.width();
}

// The output-type dialog: the file type, or none after Cancel.
std::optional<FourCharCode> AskOutputType(LCommander* commander)
{
    StDialogHandler handler(kSaveTypeDialog, commander);
    LDialogBox& dialog = *handler.GetDialog();
    CSaveTypeDlg::DoInit(dialog, std::max(1, m_appSettings.m_nOutputType));
    // Shown over the window it belongs to, and given the keyboard.
    dialog.Select();
    gFocusLocked = true;
    MessageT message = msg_Nothing;
    while (message != msg_OK && message != msg_Cancel)
        message = handler.DoDialog();
    gFocusLocked = false;
    if (message != msg_OK)
        return std::nullopt;
    return CSaveTypeDlg::GetFileType(dialog, m_appSettings.m_nOutputType);
}

// The remembered output is the last file written, or on a new install the documents folder
// itself: a folder is proposed as it is, not its parent.
std::string DefaultOutputFolder(const std::string& remembered)
{
    std::error_code error;
    if (!remembered.empty())
    {
        if (fs::is_directory(remembered, error))
            return remembered;
        const fs::path folder = fs::path(remembered).parent_path();
        if (fs::is_directory(folder, error))
            return folder.string();
    }
    std::string documents;
    if (FindFolder(LvFolder::kDocuments, documents, false))
        return documents;
    return {};
}

// The temporary file's descriptor is closed at once: the document writes the file by its
// name, through a file of its own beside it.
std::optional<std::string> MakeTempPath(const std::string& stem, const std::string& suffix)
{
    std::string path;
    UniqueFd fd = MakeTempFile(stem, suffix, path);
    if (!fd.IsValid())
        return std::nullopt;
    return path;
}

class StRemoveFile
{
public:
    explicit StRemoveFile(std::string path) : m_strPath(std::move(path)) {}
    ~StRemoveFile()
    {
        if (!m_strPath.empty())
            ::unlink(m_strPath.c_str());
    }
    StRemoveFile(const StRemoveFile&) = delete;
    StRemoveFile& operator=(const StRemoveFile&) = delete;

private:
    std::string m_strPath;
};
} // namespace

struct CStageView::SOutputState
{
    lvmedia::OutputType eType = lvmedia::OutputType::Png;
    bool bSingle = false;
    bool bFirstFrame = true;
    int nFrames = 0;
    int nWritten = 0;
    std::unique_ptr<lvmedia::MovieWriter> pMovie;
    // A still is encoded on the window's thread and synced and named on the writer's own, as
    // LvRender's are: two syncs a frame waited on here cost the output 1.16-1.29x its time.
    std::unique_ptr<lvmedia::StillSequenceWriter> pStills;
    lvmedia::ImageWriteOptions imageOptions;
    std::vector<uint8_t> arrRgba;
    bool bStopping = false;
    // A frame failed and that was said: stopping says nothing more.
    bool bFailed = false;

    // An output the stage never stopped (the program ended during it) still keeps every frame
    // it counted as written.
    ~SOutputState()
    {
        if (!pStills)
            return;
        try
        {
            pStills->Finish();
        }
        catch (const lvmedia::MediaError&)
        {
            // Nobody is left to tell: the stills before the one that failed have their names.
        }
    }
};

void CStageView::SaveOutput(bool ask)
{
    if (m_bOutputting)
    {
        if (ask)
        {
            StopAnimating();
            const int answer = AfxMessageBox("Stop the output?", kMsgBoxYesNo);
            if (m_bOutputting)
                StartRepeating(0.001);
            if (answer != kMsgBoxOK)
                return;
        }
        StopOutput();
        return;
    }
    SetUpOutput(UModifiers::IsPressed(kControlKey));
}

void CStageView::SaveOutputWithRenderer()
{
    if (!m_bOutputting)
        SetUpOutput(true);
}

bool CStageView::FailOutput(const std::string& message)
{
    AfxMessageBox(message, kMsgBoxOKOnly);
    if (m_bOutputting)
        StopOutput();
    else
        m_pOutput.reset();
    return false;
}

namespace
{
// Says a range past the project's last frame and ends it there.
void ClampOutputRangeToProject()
{
    // A frame past the project's end is most often a typing slip (1200 for 120): the output ends
    // at the project's last frame, and the project's own range stays as it was.
    const int last = m_appSettings.m_nPlayEnd;
    const int start = m_appSettings.m_nOutputStart, end = m_appSettings.m_nOutputEnd;
    if (end <= last)
        return;
    m_appSettings.m_nOutputEnd = last;
    m_appSettings.m_nOutputStart = std::min(start, last);
    const std::string lastText = std::to_string(last + 1);
    std::string said = start > last ? "The start frame, " + std::to_string(start + 1) +
                                          ", and the end frame, " + std::to_string(end + 1) + ", are"
                                    : "The end frame, " + std::to_string(end + 1) + ", is";
    said += " past the project's last frame, " + lastText + "; ";
    said += start >= last ? "frame " + lastText + " is written."
                          : "frames " + std::to_string(start + 1) + " to " + lastText + " are written.";
    AfxMessageBox(said, kMsgBoxOKOnly);
}
} // namespace

bool CStageView::SetUpOutput(bool forceHandOff)
{
    if (m_appSettings.m_bPlaying)
        TogglePlayback(true);
    bool handOff = forceHandOff;
    // Empty while the hand-off is only the user's choice.
    std::string handOffWhy;
    // LvRender writes the stage's full size whatever the zoom: the question is only for the
    // stage's own output, whose size the zoom sets.
    if (!forceHandOff && m_fStageZoom != 1.0f && AfxMessageBox(kZoomQuestion, kMsgBoxYesNo) == kMsgBoxOK)
        m_fStageZoom = 1.0f;
    m_fScrollX = m_fScrollY = 0;
    AdjustOpenGLWindowSize();
    RedrawOverlays();
    ZoomChanged();

    FourCharCode fileType = 0;
    std::string outputPath;
    COutputDlg options;
    SCompressorSettings compressor{m_eMovieCodec, m_nMovieQuality};
    for (;;)
    {
        m_bLayoutSaved = 0;
        const std::optional<FourCharCode> type = AskOutputType(this);
        if (!type)
            return false;
        fileType = *type;
        const SOutputTypeInfo* info = Lv_FindOutputType(fileType);
        if (info == nullptr)
            return false;
        const bool movie = info->eType == lvmedia::OutputType::Movie;

        LFileDesignator designator;
        designator.SetTitle(movie ? "Save Rendered Output (Movie)" : "Save Rendered Output (Image Sequence)");
        const std::string remembered = static_cast<const char*>(m_appSettings.m_strFolder6);
        designator.SetDefaultLocation(DefaultOutputFolder(remembered));
        if (m_appSettings.m_bAppendExtension)
            designator.SetFileExtension(movie ? ".mov" : info->pszExtension);
        // The stills' own names are asked about once the range and the single-image choice
        // are known.
        designator.SetNumberedFiles(!movie);
        std::error_code error;
        const std::string rememberedName =
            fs::is_directory(remembered, error) ? std::string() : fs::path(remembered).filename().string();
        // The last name is offered for this type: going Back to another type, "rwl.png" as a
        // TIFF sequence is offered as rwl.tif, not as a name the dialog makes rwl.png.tif.
        if (!designator.AskDesignateFile(
                Lv_OutputNameForType(rememberedName, movie ? ".mov" : info->pszExtension)))
            return false;
        outputPath = designator.GetFilePath();
        m_appSettings.m_strFolder6 = outputPath.c_str();

        m_appSettings.m_nOutputStart = m_appSettings.m_nPlayStart;
        m_appSettings.m_nOutputEnd = m_appSettings.m_nPlayEnd;
        const QSize pane = GetFrameSize();
        const QSize shown = pane;
        const int outWidth =
            static_cast<int>(static_cast<float>(m_model.m_nStageWidth) * m_fStageZoom + 0.5f);
        const int outHeight =
            static_cast<int>(static_cast<float>(m_model.m_nStageHeight) * m_fStageZoom + 0.5f);
        // The frame lies one unit above the pane's centre: a pane just the output's size
        // leaves its top row out.
        const auto fits = [&](QSize size) {
            return FrameFitsPane(size, m_fStageZoom, DevicePixelRatio(), m_model.m_nStageWidth,
                                 m_model.m_nStageHeight, outWidth, outHeight);
        };
        if (!handOff && !fits(pane))
        {
            if (m_pMainFrame != nullptr)
            {
                m_bLayoutSaved = 1;
                m_pMainFrame->SaveLayout(kLayoutBeforeOutput);
                m_pMainFrame->LoadLayout(kLayoutForOutput);
            }
            if (!fits(GetFrameSize()))
            {
                // Said in the pane's own units, as the window shows it: first the pane on the
                // screen, then the largest the output's layout made of it, which is taken
                // back at once.
                const QSize largest = GetFrameSize();
                const auto sizeText = [](QSize size) {
                    return std::to_string(size.width()) + " x " + std::to_string(size.height());
                };
                handOffWhy = "the " + std::to_string(m_model.m_nStageWidth) + " x " +
                             std::to_string(m_model.m_nStageHeight) + " stage at " +
                             std::to_string(static_cast<int>(100.0f * m_fStageZoom + 0.5f)) +
                             "% zoom does not fit in the stage pane (" + sizeText(shown) + ")";
                if (largest != shown)
                    handOffWhy += ", nor in the largest the window gives it (" + sizeText(largest) + ")";
                if (m_bLayoutSaved && m_pMainFrame != nullptr)
                    m_pMainFrame->LoadLayout(kLayoutBeforeOutput);
                m_bLayoutSaved = 0;
                handOff = true;
            }
        }

        if (movie && !CMovieCodecDlg::Ask(this, compressor))
        {
            if (m_bLayoutSaved && m_pMainFrame != nullptr)
                m_pMainFrame->LoadLayout(kLayoutBeforeOutput);
            return false;
        }

        COutputDlg dlg;
        dlg.m_strTitle = "Output Options -- " + fs::path(outputPath).filename().string();
        const QSize view = GetFrameSize();
        dlg.m_nMaxWidth = view.width();
        dlg.m_nMaxHeight = view.height();
        dlg.m_nStageWidth = m_model.m_nStageWidth;
        dlg.m_nStageHeight = m_model.m_nStageHeight;
        dlg.m_nSizePercent = static_cast<int>(100.0f * m_fStageZoom + 0.5f);
        dlg.m_bHandOff = handOff ? 1 : 0;
        dlg.m_strHandOffWhy = handOffWhy;
        // LvRender writes alpha only into the types its command line accepts it for.
        const bool handOffAlpha = info->eType != lvmedia::OutputType::Pict;
        dlg.m_bAlphaAllowed = (movie ? CMovieCodecDlg::KeepsAlpha(compressor.eCodec) : info->bAlpha) &&
                              (!handOff || handOffAlpha);
        dlg.m_bQualityAllowed = info->bQuality;
        dlg.m_bCompressAllowed = info->bCompress;
        dlg.m_nQuality = m_nJpegQuality;
        dlg.m_bSaveAlpha = m_bSaveAlpha;
        dlg.m_bMovie = movie ? 1 : 0;
        if (const lvmedia::MovieCodecInfo* codec = lvmedia::FindMovieCodec(compressor.eCodec);
            movie && codec != nullptr && codec->m_bEvenSize)
            dlg.m_strEvenSizeCodec = codec->m_pszName;
        dlg.m_bRemoveBlack = m_bKeepBlack ? 0 : 1;
        COutputDlg::RegisterLayout();
        if (dlg.DoModal(this, COutputDlg::kResID) != kDialogOK)
        {
            if (m_bLayoutSaved && m_pMainFrame != nullptr)
                m_pMainFrame->LoadLayout(kLayoutBeforeOutput);
            if (dlg.m_bBack)
                continue;
            m_fZoomAtDrag = m_fStageZoom;
            return false;
        }
        options.m_nSizePercent = dlg.m_nSizePercent;
        options.m_nQuality = dlg.m_nQuality;
        options.m_bQualityAllowed = dlg.m_bQualityAllowed;
        options.m_bRemoveBlack = dlg.m_bRemoveBlack;
        options.m_bSaveAlpha = dlg.m_bSaveAlpha;
        options.m_nThreshold = dlg.m_nThreshold;
        options.m_nOutWidth = dlg.m_nOutWidth;
        options.m_nOutHeight = dlg.m_nOutHeight;
        options.m_bCompress = dlg.m_bCompress;
        break;
    }

    const SOutputTypeInfo& info = *Lv_FindOutputType(fileType);
    const bool movie = info.eType == lvmedia::OutputType::Movie;
    m_eMovieCodec = compressor.eCodec;
    m_nMovieQuality = compressor.nQuality;
    ClampOutputRangeToProject();
    if (options.m_bQualityAllowed)
        m_nJpegQuality = options.m_nQuality;
    m_bKeepBlack = options.m_bRemoveBlack ? 0 : 1;
    m_bSaveAlpha = options.m_bSaveAlpha;

    // LvRender tells the type by the extension as written: a handed-off name may differ in case
    // from the one chosen, and the question is about the names written.
    if (handOff && (movie || m_appSettings.m_bAppendExtension))
        outputPath = Lv_HandOffOutputPath(outputPath, info.pszExtension);
    if (!movie)
    {
        const fs::path path(outputPath);
        const SOutputName name = Lv_SplitOutputName(path.filename().string());
        if (!LvAskReplaceNumberedFiles(
                Lv_ExistingOutputFiles(path.parent_path().string(), name, m_appSettings.m_nOutputStart + 1,
                                       m_appSettings.m_nOutputEnd + 1, m_appSettings.m_bSingleImage != 0)))
        {
            if (m_bLayoutSaved && m_pMainFrame != nullptr)
                m_pMainFrame->LoadLayout(kLayoutBeforeOutput);
            m_bLayoutSaved = 0;
            m_bSaveAlpha = 0;
            RedrawOverlays();
            return false;
        }
    }

    if (handOff)
    {
        m_appSettings.m_nCurrentFrame = m_appSettings.m_nOutputStart;
        m_fZoomAtDrag = m_fStageZoom;
        HandOff(fileType, outputPath, options.m_nThreshold);
        m_bSaveAlpha = 0;
        // The current frame moved to the output's start: the frame field and the graph's frame
        // line say so too, as after an output the stage writes itself.
        if (m_fnShowFrame)
            m_fnShowFrame(m_appSettings.m_nCurrentFrame);
        if (m_fnFrameLine)
            m_fnFrameLine(m_appSettings.m_nCurrentFrame);
        RedrawOverlays();
        return false;
    }

    // The frames are drawn at the output's size and nothing may move the stage meanwhile.
    m_fStageZoom = static_cast<float>(options.m_nSizePercent) / 100.0f;
    m_fZoomAtDrag = m_fStageZoom;
    m_fScrollX = m_fScrollY = 0;
    AdjustOpenGLWindowSize();
    ZoomChanged();

    auto state = std::make_shared<SOutputState>();
    state->eType = info.eType;
    state->bSingle = !movie && m_appSettings.m_bSingleImage;
    state->nFrames = m_appSettings.m_nOutputEnd - m_appSettings.m_nOutputStart + 1;
    m_nOutputWidth = options.m_nOutWidth;
    m_nOutputHeight = options.m_nOutHeight;
    m_nOutputFileType = fileType;
    m_bMovieOutput = movie ? 1 : 0;

    if (movie)
    {
        m_strMoviePath = outputPath;
        lvmedia::MovieSettings settings;
        // The options' size is already what the codec takes.
        settings.m_nWidth = m_nOutputWidth;
        settings.m_nHeight = m_nOutputHeight;
        settings.m_nFps = std::clamp(m_appSettings.m_nFps, 1, 1000);
        settings.m_nHundredths = std::clamp(m_appSettings.m_nFpsHundredths, 0, 99);
        settings.m_eCodec = compressor.eCodec;
        settings.m_nQuality = compressor.nQuality;
        settings.m_bAlpha = m_bSaveAlpha != 0;
        try
        {
            state->pMovie = std::make_unique<lvmedia::MovieWriter>(outputPath, settings);
        }
        catch (const lvmedia::MediaError& error)
        {
            m_bSaveAlpha = 0;
            return FailOutput(std::string("Error creating movie.\n\n") + error.what());
        }
    }
    else
    {
        const fs::path path(outputPath);
        const SOutputName name = Lv_SplitOutputName(path.filename().string());
        m_strOutputFolder = path.parent_path().string();
        m_strOutputBase = name.strBase;
        m_strOutputExt = name.strExt;
        if (const auto problem =
                Lv_CheckOutputNames(m_strOutputFolder, name, m_appSettings.m_nOutputEnd + 1, state->bSingle))
        {
            m_bSaveAlpha = 0;
            return FailOutput(*problem);
        }
        state->imageOptions.m_bAlpha = m_bSaveAlpha != 0;
        state->imageOptions.m_nJpegQuality =
            std::clamp(m_nJpegQuality, lvmedia::kJpegQualityMin, lvmedia::kJpegQualityMax);
        state->imageOptions.m_bCompress = options.m_bCompress != 0;
        state->pStills = std::make_unique<lvmedia::StillSequenceWriter>();
        if (!state->bSingle &&
            AfxMessageBox("Filenames will be in the format:\n\n" + m_strOutputBase + "xxxx" + m_strOutputExt,
                          kMsgBoxOKCancel) != kMsgBoxOK)
        {
            m_bSaveAlpha = 0;
            RedrawOverlays();
            return false;
        }
    }

    // Only now: while the file names' notice was read the stage drew its frame, and drawn at
    // the output's start it would have simulated there, so that the output replayed every
    // frame before the start once more. A cancelled output leaves the stage where it was.
    m_appSettings.m_nCurrentFrame = m_appSettings.m_nOutputStart;
    m_pOutput = std::move(state);
    m_bOutputting = 1;
    if (!m_appSettings.m_bPlaying)
        TogglePlayback(true);
    // Output frames are written as fast as they draw, not at the project's frame rate.
    StartRepeating(0.001);
    return true;
}

float CStageView::DevicePixelRatio() const
{
    return GetGLWidget() != nullptr ? static_cast<float>(GetGLWidget()->devicePixelRatioF()) : 1.0f;
}

void CStageView::DrawOutputFrame()
{
    SOutputState& out = *m_pOutput;
    if (out.bStopping)
        return;
    const int frame = m_appSettings.m_nCurrentFrame;
    SFrameSettings settings = MakeSettings(true);
    settings.bNoErase = m_model.m_bTrails && !out.bFirstFrame;
    settings.bAlphaView = false;
    settings.bSaveAlpha = m_bSaveAlpha != 0;
    settings.bKeepBlack = m_bKeepBlack != 0;
    settings.bFields = m_appSettings.m_nFields != 0;

    // The frame's rectangle in the drawable, moved by the line adjustment. The picture is
    // drawn at the drawable's corner, as LvRender's drawable holds it: moved anywhere else the
    // same vertices land on window coordinates whose float sums round otherwise, and a few
    // pixels of a frame came out a level apart from LvRender's. Only a line adjustment that
    // reads left of or below the picture moves it in by the pixels it reads there.
    SOutputFrame placed = OutputFrame(GetFrameSize(), m_fStageZoom, DevicePixelRatio(), m_model.m_nStageWidth,
                                      m_model.m_nStageHeight, m_nOutputWidth, m_nOutputHeight);
    {
        const int originX = m_appSettings.m_bOutputAdjustW ? std::max(0, -m_appSettings.m_nOutputAdjustX) : 0;
        const int originY = m_appSettings.m_bOutputAdjustH ? std::max(0, -m_appSettings.m_nOutputAdjustY) : 0;
        placed.rect.translate(originX - placed.rect.x(), originY - placed.nPictureBottom);
        placed.nPictureBottom = originY;
    }
    const QRect rect = placed.rect;
    int readX = rect.x();
    int readY = rect.y();
    if (m_appSettings.m_bOutputAdjustW)
        readX += m_appSettings.m_nOutputAdjustX;
    // Window rows count upward: a vertical shift of +1 reads the frame a row higher, as the
    // dialog says, and the picture in it moves down.
    if (m_appSettings.m_bOutputAdjustH)
        readY += m_appSettings.m_nOutputAdjustY;
    settings.nReadX = readX;
    settings.nReadY = readY;
    settings.nReadWidth = m_nOutputWidth;
    settings.nReadHeight = m_nOutputHeight;

    // Whatever the editing draw left around the stage (border, handles) must not be read by a
    // line adjustment: both pictures start clear.
    glDisable(GL_SCISSOR_TEST);
    LvDrawBuffer(GL_BACK);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    LvDrawBuffer(GL_FRONT);
    // As LvRender starts its picture: the background with an alpha of 0.
    glClearColor(settings.nBgRed / 255.0f, settings.nBgGreen / 255.0f, settings.nBgBlue / 255.0f, 0.0f);
    if (out.bFirstFrame || !settings.bNoErase)
        glClear(GL_COLOR_BUFFER_BIT);
    // Only the rectangle read is drawn, as LvRender's drawable holds no more than the frame.
    glScissor(readX, readY, m_nOutputWidth, m_nOutputHeight);
    glEnable(GL_SCISSOR_TEST);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The frames before the first one written are stepped one by one, as LvRender steps them
    // and the stage replays them for a jump: a re-simulation straight to the frame writes
    // other particles than both show for it. The stage's timer has usually replayed them
    // before this draw; only a draw that comes first replays them here.
    const bool replayed = frame > 0 && m_nSimulatedFrame == frame - 1;
    if (m_bResimulate || (out.bFirstFrame && !replayed))
    {
        if (frame > 0)
            ReplayTo(frame - 1, false);
        else
            StartFromFrameZero();
    }
    m_bResimulate = 0;
    out.bFirstFrame = false;
    // The frame is drawn in LvRender's own numbers: the stage centred on the frame's own
    // centre and a projection of the frame's size, on a viewport that starts at the picture's
    // corner. Centred on the pane's centre the same particles lie at other coordinates, whose
    // float sums round otherwise, and the frames differed from LvRender's by a level here and
    // there.
    const int savedCenterX = m_nCenterX, savedCenterY = m_nCenterY;
    m_nCenterX = settings.nCenterX = m_model.m_nStageWidth / 2;
    m_nCenterY = settings.nCenterY = Lv_FrameCenterY(m_model.m_nStageHeight);
    const double scale = placed.fScale;
    const int viewportWidth = static_cast<int>(std::ceil(m_model.m_nStageWidth * scale));
    const int viewportHeight = static_cast<int>(std::ceil(m_model.m_nStageHeight * scale));
    glViewport(rect.x(), placed.nPictureBottom, viewportWidth, viewportHeight);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, viewportWidth / scale, m_model.m_nStageHeight,
            m_model.m_nStageHeight - viewportHeight / scale, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    m_composer.ComposeFrame(settings, frame, out.arrRgba);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glViewport(0, 0, placed.device.width(), placed.device.height());
    m_nCenterX = savedCenterX;
    m_nCenterY = savedCenterY;
    glDisable(GL_SCISSOR_TEST);
    m_nSimulatedFrame = frame;
    ++m_nFramesDrawn;

    const lvmedia::RgbaView picture =
        lvmedia::RgbaView::BottomUp(out.arrRgba.data(), m_nOutputWidth, m_nOutputHeight);
    try
    {
        if (out.pMovie)
        {
            out.pMovie->WriteFrame(picture);
        }
        else
        {
            const std::string name =
                Lv_OutputFrameName({m_strOutputBase, m_strOutputExt}, frame + 1, out.bSingle);
            out.pStills->Write((fs::path(m_strOutputFolder) / name).string(), out.eType, picture,
                               out.imageOptions);
        }
    }
    catch (const lvmedia::MediaError& error)
    {
        out.bStopping = true;
        out.bFailed = true;
        const std::string message = std::string("The output stopped: ") + error.what();
        QTimer::singleShot(0, GetGLWidget(), [this, message] { FailOutput(message); });
        return;
    }
    ++out.nWritten;

    if (m_fnSetTitle)
    {
        char title[64];
        std::snprintf(title, sizeof title, "Writing frame %d of %d", out.nWritten, out.nFrames);
        m_fnSetTitle(std::string(title).substr(0, kMaxProgressTitle));
    }
    if (m_fnShowFrame)
        m_fnShowFrame(frame);
    if (frame >= m_appSettings.m_nOutputEnd || out.bSingle)
    {
        out.bStopping = true;
        // Stopping redraws the pane, which must not happen inside this draw.
        QTimer::singleShot(0, GetGLWidget(), [this] {
            if (m_bOutputting)
                SaveOutput(false);
        });
        return;
    }
    m_appSettings.m_nCurrentFrame = frame + 1;
}

void CStageView::StopOutput()
{
    std::shared_ptr<SOutputState> out = std::move(m_pOutput);
    m_bOutputting = 0;
    const int lastFrame = m_appSettings.m_nCurrentFrame;
    StopAnimating();
    std::string error;
    if (out && out->pMovie)
    {
        try
        {
            out->pMovie->Finish();
        }
        catch (const lvmedia::MediaError& e)
        {
            error = std::string("The movie could not be finished: ") + e.what();
        }
    }
    // The stills handed over so far take their names, a stopped output's too.
    if (out && out->pStills)
    {
        try
        {
            out->pStills->Finish();
        }
        catch (const lvmedia::MediaError& e)
        {
            if (!out->bFailed)
                error = std::string("The output stopped: ") + e.what();
        }
    }
    m_bMovieOutput = 0;
    m_bSaveAlpha = 0;
    // The frame shown is the last one written.
    m_appSettings.m_nCurrentFrame = lastFrame;
    if (m_bLayoutSaved && m_pMainFrame != nullptr)
    {
        m_bLayoutSaved = 0;
        m_pMainFrame->LoadLayout(kLayoutBeforeOutput);
    }
    // Stopping the playback replays the frames up to the one shown and draws it; a redraw
    // after it would replay them all once more.
    if (m_appSettings.m_bPlaying)
        TogglePlayback(true);
    else
        RedrawWindow();
    if (m_fnShowFrame)
        m_fnShowFrame(m_appSettings.m_nCurrentFrame);
    // An output that ends by itself leaves the window as the output set it otherwise: the
    // button showing "stop", the frame fields and tools locked, the preview still.
    if (m_pMainFrame != nullptr)
        m_pMainFrame->OutputEnded();
    if (!error.empty())
        AfxMessageBox(error, kMsgBoxOKOnly);
}

bool CStageView::HandOff(FourCharCode fileType, const std::string& outputPath, int alphaStep)
{
    const fs::path program = m_fnRenderProgram ? fs::path(m_fnRenderProgram()) : FindRenderProgram();
    if (program.empty())
        return FailOutput("LvRender was not found beside Lumivora.");
    const SOutputTypeInfo& info = *Lv_FindOutputType(fileType);
    const bool movie = info.eType == lvmedia::OutputType::Movie;
    const bool single = !movie && m_appSettings.m_bSingleImage != 0;
    {
        const fs::path path(outputPath);
        const SOutputName name = Lv_SplitOutputName(path.filename().string());
        if (const auto problem = Lv_CheckOutputNames(path.parent_path().string(), name,
                                                     m_appSettings.m_nOutputEnd + 1, movie || single))
            return FailOutput(*problem);
    }

    // The project as it stands now, in a file of its own that no other render shares; the
    // user's modified mark stays as it was.
    const std::optional<std::string> project = MakeTempPath("lvrender_project", ".lp3");
    if (!project)
        return FailOutput("A temporary project for LvRender could not be made.");
    StRemoveFile removeProject(*project);
    CGlowmoteDoc* doc = Lv_GlobalExists() ? m_appLinks.m_pDoc : nullptr;
    if (doc == nullptr)
        return FailOutput("There is no project to render.");
    if (!doc->SaveCopy(*project))
        return FailOutput("The project could not be saved for LvRender.\n\n" + doc->GetLastError());

    SHandOffRequest request;
    request.strProject = *project;
    request.strOutput = outputPath;
    request.nStart = m_appSettings.m_nOutputStart;
    request.nEnd = m_appSettings.m_nOutputEnd;
    request.bSaveAlpha = m_bSaveAlpha != 0;
    request.nAlphaStep = alphaStep;
    request.bKeepBlack = m_bKeepBlack != 0;
    request.bAdditiveAlpha = m_appSettings.m_bCnia != 0;
    request.bFields = m_appSettings.m_nFields != 0;
    request.bUpperFieldFirst = m_model.m_bUpperFieldFirst != 0;
    request.bBlur = m_model.m_bBlur != 0;
    request.bHQBlur = m_model.m_bHQBlur != 0;
    request.bSingle = single;

    std::string compressorPath;
    if (movie)
    {
        const std::optional<std::string> path = MakeTempPath("lvrender_codec", ".lvcs");
        if (!path)
            return FailOutput("A temporary file for the movie settings could not be made.");
        compressorPath = *path;
        std::string error;
        if (!SaveCompressorSettingsFile(compressorPath,
                                        EncodeCompressorSettings({m_eMovieCodec, m_nMovieQuality}), error))
        {
            ::unlink(compressorPath.c_str());
            return FailOutput("The movie settings could not be written for LvRender.\n\n" + error);
        }
        request.strCompressorFile = compressorPath;
    }
    StRemoveFile removeCompressor(compressorPath);

    const CRenderHandOff::SOutcome outcome =
        CRenderHandOff::Run(program, Lv_HandOffArguments(request), request.nEnd - request.nStart + 1,
                            GetGLWidget() != nullptr ? GetGLWidget()->window() : nullptr);
    const std::string message = CRenderHandOff::Describe(outcome);
    if (!message.empty())
        AfxMessageBox(message, kMsgBoxOKOnly);
    return outcome.bStarted && !outcome.bCrashed && outcome.nExitStatus == 0;
}
