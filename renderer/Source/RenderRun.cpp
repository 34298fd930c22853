#include "RenderRun.h"

#include "COffscreenContext.h"
#include "COpenGLDC.h"
#include "CProjectFrameSource.h"
#include "CRenderLoop.h"
#include "CRenderSettingsFile.h"
#include "RenderOutput.h"
#include "RenderStartUp.h"
#include "RenderSwitches.h"

#include <atomic>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <thread>

std::unique_ptr<IFrameSource> MakeProjectFrameSource(CRenderProject& project, const CRenderSettings& settings)
{
    const SProjectValues& values = project.Values();
    SProjectLook look;
    look.nBgRed = values.nBgRed;
    look.nBgGreen = values.nBgGreen;
    look.nBgBlue = values.nBgBlue;
    look.bNoErase = values.nNoErase != 0;
    look.bMotionBlur = settings.m_nMotionBlur != 0;
    look.bHQBlur = settings.m_nHQBlur != 0;
    look.nBlurSubFrames = settings.m_nBlurSubFrames;
    look.fBlurLength = values.fBlurLength;
    look.fAlphaThreshold = settings.m_fAlphaThreshold;
    look.bAlphaOver = settings.m_bAlphaOver;
    return std::make_unique<CProjectFrameSource>(project.Model().m_layers, look);
}

namespace
{
// Lets the caller see each frame on its way to the output; everything else is the output's.
class CWatchedSink : public IFrameSink
{
public:
    CWatchedSink(IFrameSink& sink, std::function<void(const lvmedia::RgbaView&, int)> watch)
        : m_sink(sink), m_watch(std::move(watch))
    {
    }
    void WriteFrame(const lvmedia::RgbaView& frame, int nNumber) override
    {
        m_watch(frame, nNumber);
        m_sink.WriteFrame(frame, nNumber);
    }
    void Finish() override { m_sink.Finish(); }
    std::string FinishStopped() override { return m_sink.FinishStopped(); }
    // The watcher sees the frame as a picture with its alpha.
    bool ReadsAlpha() const override { return true; }
    int EncodeThreads() const override { return m_sink.EncodeThreads(); }
    std::unique_ptr<IEncodedFrame> EncodeFrame(const lvmedia::RgbaView& frame, int nNumber) override
    {
        m_watch(frame, nNumber);
        return m_sink.EncodeFrame(frame, nNumber);
    }
    // Not a frame of the render: the watcher does not see it.
    void WarmEncoder(const lvmedia::RgbaView& blank) noexcept override { m_sink.WarmEncoder(blank); }
    void StoreFrame(IEncodedFrame& encoded, int nNumber) override { m_sink.StoreFrame(encoded, nNumber); }

private:
    IFrameSink& m_sink;
    std::function<void(const lvmedia::RgbaView&, int)> m_watch;
};

int Failed(const SRenderHooks& hooks, const std::string& strMessage)
{
    if (hooks.error)
        hooks.error(strMessage);
    return 2;
}

// The output is completed whatever ended the loop: the frames written so far stay and a movie
// plays up to there, unless a stop would put it in the place of a whole one. Only the first
// failure is reported.
bool FinishOutput(IFrameSink& sink, const SRenderHooks& hooks, bool bReport, bool bStopped = false)
{
    try
    {
        if (!bStopped)
        {
            sink.Finish();
            return true;
        }
        const std::string strKept = sink.FinishStopped();
        if (strKept.empty())
            return true;
        if (hooks.stopped)
            hooks.stopped(strKept);
        else
        {
            std::fprintf(stderr, "%s\n", strKept.c_str());
            std::fflush(stderr);
        }
        return true;
    }
    catch (const std::exception& e)
    {
        if (bReport)
            Failed(hooks, e.what());
        return false;
    }
}
} // namespace

namespace
{
std::atomic<bool> gContextLeftToExit{false};
} // namespace

void RenderLeavesContextToExit()
{
    gContextLeftToExit = true;
}

int RenderProjectFile(const SRenderJob& job, CRenderProject& doc, CRenderSettings& s, CRenderLog& log,
                      const SRenderHooks& hooks)
{
    // The context outlives the scene: freeing the scene may free its textures.
    auto pDc = std::make_unique<COpenGLDC>();
    COpenGLDC& dc = *pDc;
    struct StContextLeft
    {
        std::unique_ptr<COpenGLDC>& pDc;
        ~StContextLeft()
        {
            if (gContextLeftToExit)
                static_cast<void>(pDc.release());
        }
    } contextLeft{pDc};
    std::string strError;
    if (doc.Load(job.project.string(), s, strError) != EProjectRead::kRead)
        return Failed(hooks, strError);
    // The rasterizer takes its thread count when the GL driver is loaded, and the output's
    // type is known now; no thread of this render has started yet to read the environment.
    RenderSharesCores(RenderOutputType(s.m_nFileType));
    // The project's scene is not kept once the render is over, however it ends.
    struct StSceneFreed
    {
        CRenderProject& doc;
        ~StSceneFreed() { doc.DeleteContents(); }
    } sceneFreed{doc};

    // The default settings are saved while the drawing context is made: a changed file is
    // flushed to the disk, which takes as long as a frame. Done before the render returns.
    struct StSettingsSaved
    {
        std::thread saver;
        ~StSettingsSaved()
        {
            if (saver.joinable())
                saver.join();
        }
    } settingsSaved;
    // Only a render the window's user set up is kept for "Restore last settings": a run from a
    // command line (a queue job) or a hand-off from the authoring application keeps its own
    // choices to itself.
    if (std::string strDefault = s.m_bBatch || s.m_bFromLV ? std::string() : DefaultRenderSettingsPath();
        !strDefault.empty())
        settingsSaved.saver = std::thread([strDefault = std::move(strDefault), settings = s] {
            std::string strIgnored;
            WriteRenderSettingsFile(strDefault, settings, strIgnored);
        });

    SRenderRange range = RenderRangeOf(s.m_nOutputFirst, s.m_nOutputLast, s.m_bBatch);
    // One still has no frame after its first: an -end before the -start is said as the one
    // frame rendered, not as the two a sequence would get.
    if (s.m_bSingleImage && range.bLastMoved)
        range.nLast = range.nFirst;
    std::vector<std::string> arrRangeSaid = RangeWarnings(range, s.m_nOutputFirst, s.m_nOutputLast, s);
    if (s.m_bSingleImage)
    {
        const std::string strSingle = SingleStillWarning(range, s.m_nOutputFirst, s.m_nOutputLast, s);
        if (!strSingle.empty())
        {
            arrRangeSaid.push_back(strSingle);
            log.LogText("warning: " + strSingle);
        }
        range.nLast = range.nFirst;
    }
    s.m_nOutputFirst = range.nFirst;
    s.m_nOutputLast = range.nLast;
    if (s.m_bBatch && range.bFirstMoved)
        log.Log(kLogBadStartFrame);
    if (s.m_bBatch && range.bLastMoved)
        log.Log(kLogBadEndFrame);
    if (hooks.warning)
        for (const std::string& strLine : arrRangeSaid)
            hooks.warning(strLine);
    RenderFrameRange(s.m_nOutputFirst, s.m_nOutputLast);
    s.m_nPlayFirst = s.m_nOutputFirst;
    s.m_nPlayLast = s.m_nOutputLast;

    const int nWidth = s.m_nStageWidth;
    const int nHeight = s.m_nStageHeight;
    SOutputSpec spec;
    spec.strPath = job.output.string();
    spec.nFileType = s.m_nFileType;
    spec.bAppendExtension = s.m_bAppendExtension;
    spec.bSingle = s.m_bSingleImage;
    spec.bAlpha = s.m_bSaveAlpha;
    spec.nImageQuality = s.m_nImageQuality;
    spec.nWidth = nWidth;
    spec.nHeight = nHeight;
    spec.nFps = doc.Values().nFps;
    spec.nHundredths = doc.Values().nFpsHundredths;
    spec.arrCompressor = s.m_arrCompressorSettings;
    // Every name the render writes is known now: a name that cannot be made, or a file it may
    // not replace, is said before the project is stepped to the first frame, and nothing is
    // written.
    std::string strRefused = OutputNameTooLong(spec, int64_t(s.m_nOutputLast) + 1);
    if (strRefused.empty())
        strRefused = RefusedOutputFiles(spec, int64_t(s.m_nOutputFirst) + 1, int64_t(s.m_nOutputLast) + 1);
    if (!strRefused.empty())
    {
        Failed(hooks, strRefused);
        return kExitBadPath;
    }
    if (nWidth < 1 || nHeight < 1 || nWidth > lvmedia::kMaxImageSide || nHeight > lvmedia::kMaxImageSide)
        return Failed(hooks, "the project's stage of " + std::to_string(nWidth) + " x " +
                                 std::to_string(nHeight) + " cannot be rendered");

    // The output can be written: the driver loads on a thread of its own (most of the time it
    // takes to make the first context) while the project is stepped to its first frame here.
    struct StDisplayStarted
    {
        std::thread starter{COffscreenContext::StartDisplay};
        ~StDisplayStarted() { starter.join(); }
    } displayStarted;
    std::unique_ptr<IFrameSource> pSource = job.makeSource(doc, s);
    try
    {
        CRenderProject::StDrawing drawing(doc);
        SFramePass first;
        first.bFirstCall = true;
        first.bFields = s.m_nFieldRender != 0;
        first.bBeforeStart = s.m_nOutputFirst > 0;
        pSource->StepToStart(nWidth, nHeight, first);
    }
    catch (const std::exception& e)
    {
        return Failed(hooks, e.what());
    }
    // Its colour buffers in memory of our own where the GL allows: the render loop then reads
    // each picture without waiting for the pictures drawn after it.
    if (!dc.CreateGLDC(nWidth, nHeight, true))
        return Failed(hooks, "no OpenGL context of the stage size: " + dc.LastError());
    dc.MakeCurrent();

    std::unique_ptr<IFrameSink> pOutput;
    try
    {
        pOutput = OpenFrameSink(spec);
    }
    catch (const std::exception& e)
    {
        return Failed(hooks, std::string(s.m_nFileType == kFileTypeMovie ? "Error creating movie. " : "") +
                                 e.what());
    }
    std::unique_ptr<IFrameSink> pWatched;
    if (hooks.frame)
        pWatched = std::make_unique<CWatchedSink>(*pOutput, hooks.frame);
    IFrameSink& sink = pWatched ? *pWatched : *pOutput;

    if (!s.m_bBatch)
        log.Log(kLogRenderStarted);
    log.Log(kLogRenderFacts);

    SRenderLoopSpec loopSpec;
    loopSpec.nWidth = nWidth;
    loopSpec.nHeight = nHeight;
    loopSpec.nFirst = s.m_nOutputFirst;
    loopSpec.nLast = s.m_nOutputLast;
    loopSpec.bSaveAlpha = s.m_bSaveAlpha;
    loopSpec.bKeepBlack = s.m_nKeepBlack != 0;
    loopSpec.bFields = s.m_nFieldRender != 0;
    loopSpec.bUpperFirst = s.m_nUpperFirst != 0;
    loopSpec.bMotionBlur = s.m_nMotionBlur != 0;
    loopSpec.bHQBlur = s.m_nHQBlur != 0;
    loopSpec.nReadOffsetX = s.m_nReadOffsetX;
    loopSpec.nReadOffsetY = s.m_nReadOffsetY;

    const int nFootageLayers = doc.LayersWithFootage();
    if (hooks.started)
        hooks.started();
    CRenderLoop loop(loopSpec, *pSource, sink);
    SRenderLoopResult result;
    try
    {
        CRenderProject::StDrawing drawing(doc);
        result = loop.Run(hooks.progress, hooks.cancelled, hooks.stepping);
    }
    catch (const std::exception& e)
    {
        const int nStatus = Failed(hooks, e.what());
        FinishOutput(sink, hooks, false);
        return nStatus;
    }
    if (result.bCancelled)
    {
        s.m_nOutputLast = result.nCancelFrame;
        log.Log(kLogCancelled);
    }
    log.Log(kLogRenderFinished);
    log.Log(kLogTotalTime);
    // Footage given up while the frames were drawn (a file of a sequence that cannot be read, a
    // mask image gone) is said by the core as it happens, and a movie's frames that cannot be
    // decoded by the source, once; the layers are looked at before the scene goes.
    std::vector<std::string> arrFailed = doc.DroppedFiles();
    const std::vector<std::string> arrFailedWhileDrawn = pSource->FilesFailed();
    arrFailed.insert(arrFailed.end(), arrFailedWhileDrawn.begin(), arrFailedWhileDrawn.end());
    const bool bFootageLeftOut =
        doc.FootageLeftOut() || doc.LayersWithFootage() < nFootageLayers || !arrFailedWhileDrawn.empty();
    pSource.reset();
    if (!FinishOutput(sink, hooks, true, result.bCancelled))
        return kExitFailed;
    if (result.bCancelled)
        return kExitCancelled;
    // The frames are all there, but not as the project describes them: a script or the batch
    // queue must not take them for a finished render.
    if (bFootageLeftOut)
    {
        if (hooks.footageMissing)
            hooks.footageMissing(arrFailed);
        else
            Failed(hooks, "every frame was rendered, but without the footage that could not be read");
        return kExitFootageMissing;
    }
    return kExitRendered;
}
