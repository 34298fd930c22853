#include "CProjectFrameSource.h"

#include "CHostServices.h"
#include "CLayer.h"
#include "LvGL.h"
#include "LvPixelDrawing.h"

#include <cstdint>
#include <utility>
#include "LvSettings.h"
#include "LvTextureNames.h"

CProjectFrameSource::CProjectFrameSource(CLvObArray& layers, const SProjectLook& look)
    : m_layers(layers), m_look(look), m_nSavedFields(m_appSettings.m_nFields),
      m_bSavedHalfFrame(m_appSettings.m_bHalfFrame), m_bSavedCnia(m_appSettings.m_bCnia)
{
}

CProjectFrameSource::~CProjectFrameSource()
{
    m_appSettings.m_nFields = m_nSavedFields;
    m_appSettings.m_bHalfFrame = m_bSavedHalfFrame;
    m_appSettings.m_bCnia = m_bSavedCnia;
    if (m_bPrepared)
        m_appTextures.DestroyLocalTextures();
}

void CProjectFrameSource::StepToStart(int nWidth, int nHeight, const SFramePass& first)
{
    TakeStageSize(nWidth, nHeight);
    const SFrameSettings settings = SettingsFor(first);
    SetPassState(first);
    m_composer.RequestResimulation();
    m_composer.StepFrame(settings, first.nFrame);
    m_bSteppedAhead = true;
    m_bStartStepped = true;
    m_startStepped = first;
}

void CProjectFrameSource::Prepare(int nWidth, int nHeight)
{
    // Stage pixels with y growing downward, the stage's top-left corner at the origin.
    glViewport(0, 0, nWidth, nHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, nWidth, nHeight, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The stage edges, for what a blocker switches on: y from the top to the bottom, x from
    // one pixel left of the stage to one pixel left of its right edge.
    const GLdouble planes[4][4] = {
        {0.0, 1.0, 0.0, 0.0},
        {0.0, -1.0, 0.0, double(nHeight)},
        {1.0, 0.0, 0.0, 1.0},
        {-1.0, 0.0, 0.0, double(nWidth - 1)},
    };
    for (int i = 0; i < 4; ++i)
        glClipPlane(GLenum(GL_CLIP_PLANE0 + i), planes[i]);

    m_appTextures.BuildLocalTextures();
    m_bPrepared = true;
    TakeStageSize(nWidth, nHeight);
}

void CProjectFrameSource::TakeStageSize(int nWidth, int nHeight)
{
    m_appSettings.m_nCurrentFrame = 0;
    m_appSettings.m_bCnia = m_look.bAlphaOver ? 1 : 0;
    m_appSettings.m_fAlphaThreshold = m_look.fAlphaThreshold;

    SFrameSettings& s = m_settings;
    s.nCenterX = nWidth / 2;
    // The drawable is the frame: a stage-sized picture fills it, as it fills the stage's.
    s.nCenterY = Lv_FrameCenterY(nHeight);
    s.nHalfWidth = nWidth / 2;
    s.nHalfHeight = nHeight / 2;
    s.nBgRed = m_look.nBgRed;
    s.nBgGreen = m_look.nBgGreen;
    s.nBgBlue = m_look.nBgBlue;
    s.eBlur = !m_look.bMotionBlur ? LvBlur::kOff : m_look.bHQBlur ? LvBlur::kHighQuality : LvBlur::kSimple;
    s.nBlurFrames = m_look.nBlurSubFrames;
    s.fBlurLength = m_look.fBlurLength;
    s.fAlphaThreshold = m_look.fAlphaThreshold;
    s.nReadWidth = nWidth;
    s.nReadHeight = nHeight;
}

SFrameSettings CProjectFrameSource::SettingsFor(const SFramePass& pass) const
{
    SFrameSettings settings = m_settings;
    settings.bSaveAlpha = pass.bAlphaPass || pass.bBothPictures;
    settings.bFields = pass.bFields;
    return settings;
}

SFramePictures CProjectFrameSource::DrawFrame(const SFramePass& pass)
{
    SFrameSettings settings = SettingsFor(pass);
    if (pass.bFirstCall)
    {
        // A first call other than the one stepped before the drawable was made re-simulates.
        const SFramePass& was = m_startStepped;
        if (!m_bStartStepped || pass.nFrame != was.nFrame || pass.bFields != was.bFields ||
            pass.bSecondField != was.bSecondField || pass.bAlphaPass || was.bAlphaPass ||
            pass.bBeforeStart != was.bBeforeStart)
        {
            m_composer.RequestResimulation();
            m_bSteppedAhead = false;
        }
        m_bStartStepped = false;
        // Trails start from the background and an empty matte; the first picture is cleared
        // whether or not the project draws over its frames.
        LvDrawBuffer(GL_FRONT);
        glClearColor(float(m_look.nBgRed) / 255.0f, float(m_look.nBgGreen) / 255.0f,
                     float(m_look.nBgBlue) / 255.0f, 0.0f);
        LvClear(GL_COLOR_BUFFER_BIT);
        LvDrawBuffer(GL_BACK);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        LvClear(GL_COLOR_BUFFER_BIT);
    }
    else
    {
        settings.bNoErase = m_look.bNoErase;
    }
    SetPassState(pass);
    // Unblurred fields each step half a frame; a blurred frame steps once, at its first
    // field, and each field draws its half of the movement. The alpha picture is drawn from
    // the particles the colour picture left.
    const bool bStep = !pass.bAlphaPass && !m_bSteppedAhead && StepsAt(settings, pass);
    if (!pass.bAlphaPass)
        m_bSteppedAhead = false;

    SFramePictures pictures;
    if (pass.bBeforeStart)
    {
        if (bStep)
            m_composer.StepFrame(settings, pass.nFrame);
        return pictures;
    }
    if (!pass.bAlphaPass)
    {
        LvDrawBuffer(pass.eColourBuffer);
        m_composer.DrawPicture(settings, LvPass::kColor, pass.nFrame, bStep);
        pictures.eColour = pass.eColourBuffer;
    }
    if (pass.bAlphaPass || pass.bBothPictures)
    {
        LvDrawBuffer(GL_BACK);
        m_composer.DrawPicture(settings, LvPass::kAlpha, pass.nFrame, false);
        pictures.eAlpha = GL_BACK;
    }
    return pictures;
}

void CProjectFrameSource::SetPassState(const SFramePass& pass)
{
    m_appSettings.m_nFields = pass.bFields ? 1 : 0;
    m_appSettings.m_bHalfFrame = pass.bSecondField ? 1 : 0;
    m_appSettings.m_nCurrentFrame = pass.nFrame;
}

bool CProjectFrameSource::StepsAt(const SFrameSettings& settings, const SFramePass& pass)
{
    return settings.eBlur == LvBlur::kOff || !pass.bSecondField;
}

void CProjectFrameSource::StepAhead(const SFramePass& next)
{
    // The first call re-simulates from frame 0 and clears the pictures: it stays as it is.
    if (next.bFirstCall || next.bAlphaPass || next.bBeforeStart || !StepsAt(m_settings, next))
        return;
    SFrameSettings settings = m_settings;
    settings.bFields = next.bFields;
    // The blur's share of a frame is left as the picture just drawn set it, the same for every
    // picture.
    SetPassState(next);
    m_composer.StepFrame(settings, next.nFrame);
    m_bSteppedAhead = true;
}

bool CProjectFrameSource::DrawsColourIntoAnyBuffer() const
{
    // Trails draw over the picture before, and the high-quality blur adds up sub-frames in
    // the buffer drawn into.
    return !m_look.bNoErase && !(m_look.bMotionBlur && m_look.bHQBlur);
}

int CProjectFrameSource::GetLayerCount()
{
    return m_layers.GetSize();
}

CLayer* CProjectFrameSource::GetLayer(int index)
{
    return static_cast<CLayer*>(m_layers[index]);
}

bool CProjectFrameSource::IsLayerVisible(CLayer& layer)
{
    return layer.m_bShowObjects != 0;
}

namespace
{
// While a layer's footage is brought to a frame: what the core says of it goes on as it is,
// except that a layer's footage failing again (a movie whose later frames cannot be decoded
// fails at every frame, each time naming its frame) is said only the first time.
class CFootageWatch : public CHostServicesRelay
{
public:
    // strHeld: what is added to the first failure (what the render shows instead).
    CFootageWatch(bool bSaidBefore, std::vector<std::string>& arrSaid, std::string strHeld)
        : m_bSaidBefore(bSaidBefore), m_arrSaid(arrSaid), m_strHeld(std::move(strHeld))
    {
    }

    bool Failed() const { return m_bFailed; }

    void Log(LvLogLevel level, const std::string& text) override
    {
        if (level == LvLogLevel::kInfo)
        {
            Next().Log(level, text);
            return;
        }
        m_bFailed = true;
        if (m_bSaidBefore)
            return;
        m_bSaidBefore = true;
        m_arrSaid.push_back(text + m_strHeld);
        Next().Log(level, m_arrSaid.back());
    }

private:
    bool m_bSaidBefore;
    bool m_bFailed = false;
    std::vector<std::string>& m_arrSaid;
    std::string m_strHeld;
};
} // namespace

// Footage and blockers are drawn at 100 % from the stage centre; what reaches past the
// stage's left edge or below its bottom row is skipped. A raster position on the drawable's
// bottom edge is inside it: the picture's last row is the frame's.
int CProjectFrameSource::BelowFrame() const
{
    return m_settings.nReadHeight + 1;
}

void CProjectFrameSource::ShowFootage(CLayer& layer, int subFrame)
{
    CFootageWatch watch(m_setFailedLayers.count(&layer) != 0, m_arrFilesFailed,
                        layer.m_hMovie
                            ? "; the last frame that could be read is shown in place of those that "
                              "cannot, from frame " +
                                  std::to_string(int64_t(m_appSettings.m_nCurrentFrame) + 1)
                            : std::string());
    layer.ShowBgImage(subFrame, m_settings.nCenterX, m_settings.nCenterY, 1.0f, -1, BelowFrame());
    if (watch.Failed())
        m_setFailedLayers.insert(&layer);
}

std::vector<std::string> CProjectFrameSource::FilesFailed() const
{
    return m_arrFilesFailed;
}

void CProjectFrameSource::MoveBlockers(CLayer& layer, int frame)
{
    layer.MoveBlockers(frame);
}

void CProjectFrameSource::DrawBlockers(CLayer& layer, int mode)
{
    layer.DrawBlockers(m_settings.nCenterX, m_settings.nCenterY, 1.0f, -1, BelowFrame(), mode);
}
