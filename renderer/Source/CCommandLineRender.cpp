#include "CCommandLineRender.h"

#include "CRenderProgress.h"
#include "CRenderSettingsFile.h"
#include "CompressorSettings.h"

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
        // A script that asked for the settings file relies on it: not writing it is a failure,
        // found before any frame is rendered.
        if (m_settings.m_bCompressorSave &&
            !SaveCompressorSettingsFile(m_settings.m_strCompressorSavePath,
                                        m_settings.m_arrCompressorSettings, strError))
        {
            Fail("the compressor settings could not be saved: " + strError);
            return false;
        }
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
    CRenderProgress progress(m_pErr, isatty(fileno(m_pErr)) != 0);
    SRenderHooks hooks;
    hooks.progress = [&progress](int nDone, int nTotal) { progress.Frame(nDone, nTotal); };
    hooks.cancelled = [this] { return m_pCancel && *m_pCancel != 0; };
    hooks.error = [this, &progress](const std::string& strMessage) {
        progress.End();
        Fail(strMessage);
    };
    const int nStatus =
        RenderProjectFile({m_project, m_output, m_makeSource}, m_doc, m_settings, m_log, hooks);
    progress.End();
    return nStatus;
}
