#include "CRenderProject.h"

#include "CLvGlobal.h"

namespace
{
// The project values the render settings hold, in both directions: into the project before a
// read (so that a file older than a field leaves the setting as it was) and back after it.
void SettingsToProject(const CRenderSettings& s, CLvGlobal& g, CStageModel& m)
{
    g.m_nPlayStart = s.m_nPlayFirst;
    g.m_nPlayEnd = s.m_nPlayLast;
    g.m_nOutputStart = s.m_nOutputFirst;
    g.m_nOutputEnd = s.m_nOutputLast;
    g.m_fAlphaThreshold = s.m_fAlphaThreshold;
    g.m_nFields = s.m_nFieldRender;
    m.m_nStageWidth = s.m_nStageWidth;
    m.m_nStageHeight = s.m_nStageHeight;
    m.m_nBlurFrames = s.m_nBlurSubFrames;
    m.m_bBlur = s.m_nMotionBlur;
    m.m_bHQBlur = s.m_nHQBlur;
    m.m_bUpperFieldFirst = s.m_nUpperFirst;
}

void ProjectToSettings(const CLvGlobal& g, const CStageModel& m, CRenderSettings& s)
{
    s.m_nPlayFirst = g.m_nPlayStart;
    s.m_nPlayLast = g.m_nPlayEnd;
    s.m_nOutputFirst = g.m_nOutputStart;
    s.m_nOutputLast = g.m_nOutputEnd;
    s.m_fAlphaThreshold = g.m_fAlphaThreshold;
    s.m_nFieldRender = g.m_nFields;
    s.m_nStageWidth = m.m_nStageWidth;
    s.m_nStageHeight = m.m_nStageHeight;
    s.m_nBlurSubFrames = m.m_nBlurFrames;
    s.m_nMotionBlur = m.m_bBlur;
    s.m_nHQBlur = m.m_bHQBlur;
    s.m_nUpperFirst = m.m_bUpperFieldFirst;
}
} // namespace

CRenderProject::CRenderProject()
{
    m_doc.SetModel(&m_model);
}

void CRenderProject::DeleteContents()
{
    m_doc.DeleteContents();
}

EProjectRead CRenderProject::Load(const std::string& strPath, CRenderSettings& settings, std::string& strError)
{
    CLvGlobal& g = m_app;
    m_doc.DeleteContents();
    // The renderer never captures a picture; only the file's own counts.
    m_model.SetThumbnail(0, 0, {});
    SettingsToProject(settings, g, m_model);
    if (!m_doc.Load(strPath))
    {
        switch (m_doc.GetLastRead())
        {
        case EProjectRead::kNotProject:
            strError = kNotProjectMessage;
            break;
        case EProjectRead::kDamaged:
            strError = "the project " + strPath +
                       " is damaged or holds objects this renderer does not know (archive error " +
                       std::to_string(m_doc.GetLastCause()) + ")";
            break;
        default:
            strError = "cannot read the project " + strPath;
            break;
        }
        return m_doc.GetLastRead();
    }

    const CRenderSettings remembered = settings;
    ProjectToSettings(g, m_model, settings);
    settings.m_nOutputFirst = settings.m_nPlayFirst;
    settings.m_nOutputLast = settings.m_nPlayLast;
    settings.ApplyOverrides(remembered);
    // The scene follows what the render will use.
    SettingsToProject(settings, g, m_model);

    m_values = SProjectValues();
    m_values.nVersion = m_doc.GetVersionRead();
    m_values.nBgRed = g.m_nBgRed;
    m_values.nBgGreen = g.m_nBgGreen;
    m_values.nBgBlue = g.m_nBgBlue;
    m_values.nFps = g.m_nFps;
    m_values.nFpsHundredths = g.m_nFpsHundredths;
    m_values.fBlurLength = g.m_fBlurLength;
    m_values.fBlurAlpha = g.m_fBlurAlpha;
    m_values.nStageBlur = m_model.m_bBlurPreview;
    m_values.nNoErase = m_model.m_bTrails;
    m_values.nThumbWidth = m_model.m_nThumbWidth;
    m_values.nThumbHeight = m_model.m_nThumbHeight;
    return EProjectRead::kRead;
}
