#include "CRenderProject.h"

#include "CHostServices.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "RenderSwitches.h"

#include <algorithm>
#include <cstdint>

namespace
{
// While a project is read, the core's "not a project" message box is held back: the
// caller reports that failure itself, and a headless run would print it twice. It also notes
// whether the read dropped files the project names: the core flags that only until the end of
// the read, and says so through the host while the flag stands.
// While the frames are drawn (bDrawing), it notes what the core says of a file it gives up then
// (a mask image not there when its frame comes): the flag is set for that message, and taken
// down again so that only the drop's own message is kept.
class CReportedByCaller : public CHostServicesRelay
{
public:
    CReportedByCaller(std::vector<std::string>& arrDropped, bool bDrawing)
        : m_arrDropped(arrDropped), m_bDrawing(bDrawing)
    {
    }

    int MessageBox(const std::string& text, int type) override
    {
        if (text == kNotProjectMessage)
            return kMsgBoxOK;
        return Next().MessageBox(text, type);
    }
    void Log(LvLogLevel level, const std::string& text) override
    {
        if (m_appLinks.m_bFilesChanged)
            m_arrDropped.push_back(text);
        if (m_bDrawing)
            m_appLinks.m_bFilesChanged = 0;
        Next().Log(level, text);
    }

private:
    std::vector<std::string>& m_arrDropped;
    bool m_bDrawing;
};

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

void CRenderProject::WarnIfPastLastFrame(const std::string& strPath, const CRenderSettings& settings,
                                         int nProjectLast)
{
    // A last frame typed past the project's end renders frames nobody may have meant: it is
    // rendered as asked, but said once (the project is read again before the render), naming
    // the frames past the end that are written.
    const SRenderRange range =
        RenderRangeOf(settings.m_nOutputFirst, settings.m_nOutputLast, settings.m_bBatch);
    if (!settings.HasOverride(kOverrideLastFrame) || range.nLast <= nProjectLast)
        return;
    const std::string key =
        strPath + "\n" + std::to_string(range.nFirst) + "\n" + std::to_string(range.nLast);
    if (key == m_strEndWarned)
        return;
    m_strEndWarned = key;
    const int64_t nFirstPast = std::max<int64_t>(range.nFirst, int64_t(nProjectLast) + 1) + 1;
    const int64_t nLast = int64_t(range.nLast) + 1;
    const std::string strFrames = nFirstPast == nLast ? "frame " + std::to_string(nLast) + " is"
                                                      : "frames " + std::to_string(nFirstPast) + " to " +
                                                            std::to_string(nLast) + " are";
    Lv_GetHostServices().Log(LvLogLevel::kWarning, "the last frame to render, " + std::to_string(nLast) +
                                                       ", is past the project's last frame, " +
                                                       std::to_string(int64_t(nProjectLast) + 1) + "; " +
                                                       strFrames + " rendered as well");
}

CRenderProject::StDrawing::StDrawing(CRenderProject& doc)
    : m_pWatch(std::make_unique<CReportedByCaller>(doc.m_arrDropped, true))
{
}

CRenderProject::StDrawing::~StDrawing() = default;

bool CRenderProject::FootageLeftOut() const
{
    if (!m_arrDropped.empty())
        return true;
    // Footage that is named but was not opened (a movie that cannot be read) is kept in the
    // layer's list with no file counted.
    for (int i = 0; i < m_model.m_layers.GetSize(); ++i)
        if (const auto* pLayer = dynamic_cast<const CLayer*>(m_model.m_layers[i]);
            pLayer && pLayer->m_arrBgFiles.GetSize() > 0 && pLayer->m_nBgFileCount <= 0)
            return true;
    return false;
}

int CRenderProject::LayersWithFootage() const
{
    int n = 0;
    for (int i = 0; i < m_model.m_layers.GetSize(); ++i)
        if (const auto* pLayer = dynamic_cast<const CLayer*>(m_model.m_layers[i]);
            pLayer && pLayer->m_nBgFileCount > 0)
            ++n;
    return n;
}

CRenderProject::CRenderProject()
{
    m_doc.SetModel(&m_model);
}

void CRenderProject::DeleteContents()
{
    m_doc.DeleteContents();
}

EProjectRead CRenderProject::Load(const std::string& strPath, CRenderSettings& settings,
                                  std::string& strError)
{
    CLvGlobal& g = m_app;
    m_doc.DeleteContents();
    // The renderer never captures a picture; only the file's own counts.
    m_model.SetThumbnail(0, 0, {});
    SettingsToProject(settings, g, m_model);
    bool bRead = false;
    m_arrDropped.clear();
    {
        CReportedByCaller quiet(m_arrDropped, false);
        bRead = m_doc.Load(strPath);
    }
    if (!bRead)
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
    const int nProjectLast = settings.m_nPlayLast;
    settings.ApplyOverrides(remembered);
    WarnIfPastLastFrame(strPath, settings, nProjectLast);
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
