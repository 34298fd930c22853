#include "CCommandLineRender.h"

#include "COpenGLDC.h"
#include "CRenderLoop.h"
#include "CRenderProgress.h"
#include "CRenderSettingsFile.h"
#include "CompressorSettings.h"
#include "RenderOutput.h"

#include <stdexcept>
#include <unistd.h>

const char* const kRenderUsage =
    "usage: LvRender -in PROJECT -out OUTPUT [-start N] [-end N] [-alpha N|lp3] [-remove] [-cnia] "
    "[-upper|-lower|-nofields] [-noblur|-blur|-blurhq] [-log] [-loadcompressorsettings FILE] "
    "[-savecompressorsettings FILE] [-fromLV]";

CCommandLineRender::CCommandLineRender(CRenderSettings& settings, CRenderLog& log,
                                       FrameSourceFactory makeSource, std::FILE* pErr)
    : m_settings(settings), m_log(log), m_model(settings), m_makeSource(std::move(makeSource)), m_pErr(pErr)
{
}

int CCommandLineRender::Fail(const std::string& strMessage)
{
    std::fprintf(m_pErr, "LvRender: %s\n", strMessage.c_str());
    std::fflush(m_pErr);
    m_log.LogText(strMessage);
    return kExitFailed;
}

bool CCommandLineRender::ReadProject()
{
    std::string strError;
    if (m_doc.Load(m_project.string(), m_settings, strError) != EProjectRead::kRead)
    {
        Fail(strError);
        return false;
    }
    return true;
}

bool CCommandLineRender::LoadProjectFile(const std::filesystem::path& project)
{
    m_project = project;
    m_settings.ClearProjectOverrides();
    if (!ReadProject())
        return false;
    // The render reads the project again; the scene is not kept in between.
    m_doc.DeleteContents();
    m_model.ShowThreshold();
    m_settings.m_bProjectLoaded = true;
    m_model.UpdateButtons();
    return true;
}

bool CCommandLineRender::ChangeOutputFileName(const std::filesystem::path& output)
{
    m_output = output;
    m_settings.m_bOutputChosen = true;
    const bool bMovie = m_settings.m_nFileType == kFileTypeMovie;
    if (bMovie && m_settings.m_arrCompressorSettings.empty())
    {
        std::string strError;
        // No codec dialog in a command-line run: settings that cannot be read leave the
        // defaults, which the dialog would have offered.
        if (m_settings.m_bCompressorLoad &&
            !LoadCompressorSettingsFile(m_settings.m_strCompressorLoadPath,
                                        m_settings.m_arrCompressorSettings, strError))
            std::fprintf(m_pErr, "LvRender: %s; the default compressor settings are used\n",
                         strError.c_str());
        if (m_settings.m_arrCompressorSettings.empty())
            m_settings.m_arrCompressorSettings = EncodeCompressorSettings(SCompressorSettings());
        if (m_settings.m_bCompressorSave)
            SaveCompressorSettingsFile(m_settings.m_strCompressorSavePath, m_settings.m_arrCompressorSettings,
                                       strError);
    }
    m_model.UpdateAlphaPossible(
        bMovie ? std::optional<bool>(CompressorCarriesAlpha(m_settings.m_arrCompressorSettings))
               : std::nullopt);
    return true;
}

void CCommandLineRender::LoadDefaultSettings()
{
    std::string strError;
    m_model.LoadSettings(
        DefaultRenderSettingsPath(), [this](const std::filesystem::path& p) { return LoadProjectFile(p); },
        strError);
}

int CCommandLineRender::RunInteractive()
{
    std::fprintf(m_pErr, "%s\n", kRenderUsage);
    return kExitRendered;
}

int CCommandLineRender::Render()
{
    if (!ReadProject())
        return kExitFailed;
    std::string strError;
    const std::string strDefault = DefaultRenderSettingsPath();
    if (!strDefault.empty())
        m_model.SaveSettings(strDefault, strError);

    CRenderSettings& s = m_settings;
    if (s.m_bBatch)
    {
        if (s.m_nOutputFirst < 0)
        {
            s.m_nOutputFirst = 0;
            m_log.Log(kLogBadStartFrame);
        }
        if (s.m_nOutputLast < s.m_nOutputFirst)
        {
            s.m_nOutputLast = s.m_nOutputFirst + 1;
            m_log.Log(kLogBadEndFrame);
        }
    }
    RenderFrameRange(s.m_nOutputFirst, s.m_nOutputLast);
    s.m_nPlayFirst = s.m_nOutputFirst;
    s.m_nPlayLast = s.m_nOutputLast;

    const int nWidth = s.m_nStageWidth;
    const int nHeight = s.m_nStageHeight;
    if (nWidth < 1 || nHeight < 1 || nWidth > lvmedia::kMaxImageSide || nHeight > lvmedia::kMaxImageSide)
        return Fail("the project's stage of " + std::to_string(nWidth) + " x " + std::to_string(nHeight) +
                    " cannot be rendered");

    COpenGLDC dc;
    if (!dc.CreateGLDC(nWidth, nHeight))
        return Fail("no OpenGL context of the stage size: " + dc.LastError());
    dc.MakeCurrent();
    std::unique_ptr<IFrameSource> pSource = m_makeSource(m_doc, s);

    SOutputSpec spec;
    spec.strPath = m_output.string();
    spec.nFileType = s.m_nFileType;
    spec.bAppendExtension = s.m_bAppendExtension;
    spec.bAlpha = s.m_bSaveAlpha;
    spec.nImageQuality = s.m_nImageQuality;
    spec.nWidth = nWidth;
    spec.nHeight = nHeight;
    spec.nFps = m_doc.Values().nFps;
    spec.nHundredths = m_doc.Values().nFpsHundredths;
    spec.arrCompressor = s.m_arrCompressorSettings;
    std::unique_ptr<IFrameSink> pSink;
    try
    {
        pSink = OpenFrameSink(spec);
    }
    catch (const std::exception& e)
    {
        return Fail(std::string(s.m_nFileType == kFileTypeMovie ? "Error creating movie. " : "") + e.what());
    }

    if (!s.m_bBatch)
        m_log.Log(kLogRenderStarted);
    m_log.Log(kLogRenderFacts);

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

    CRenderProgress progress(m_pErr, isatty(fileno(m_pErr)) != 0);
    CRenderLoop loop(loopSpec, *pSource, *pSink);
    SRenderLoopResult result;
    try
    {
        result = loop.Run([&progress](int nDone, int nTotal) { progress.Frame(nDone, nTotal); },
                          [this] { return m_pCancel && *m_pCancel != 0; });
    }
    catch (const std::exception& e)
    {
        progress.End();
        // The frames written so far stay; a movie is completed so that it plays up to there.
        try
        {
            pSink->Finish();
        }
        catch (const std::exception&)
        {
        }
        m_doc.DeleteContents();
        return Fail(e.what());
    }
    progress.End();
    if (result.bCancelled)
    {
        s.m_nOutputLast = result.nCancelFrame;
        m_log.Log(kLogCancelled);
    }
    m_log.Log(kLogRenderFinished);
    m_log.Log(kLogTotalTime);
    pSource.reset();
    m_doc.DeleteContents();
    try
    {
        pSink->Finish();
    }
    catch (const std::exception& e)
    {
        return Fail(e.what());
    }
    return result.bCancelled ? kExitCancelled : kExitRendered;
}
