/*
 * Places copies of library templates on layers and composes them into pixels on an off-screen GL
 * context. Place fills the layers and the project's template list and marks the textures stale;
 * Render rebuilds those, then runs the composer, which reaches the layers through the IFrameScene
 * overrides. The project and its textures are shared by the whole process, and the destructor
 * empties them, so two stages should not be alive at once.
 */
#include "CStarterStage.h"

#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CEmitterType.h"
#include "CLayer.h"
#include "LvGL.h"
#include "LvKeyArrays.h"
#include "LvPixelDrawing.h"
#include "LvProjectStore.h"
#include "LvRandom.h"
#include "LvSettings.h"
#include "LvTextureNames.h"
#include "StarterLibrary.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

CStarterStage::CStarterStage(int width, int height)
{
    // A display in the environment would make EGL pick a platform that needs it.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // Every GL call below needs the context this makes current.
    if (!m_dc.CreateGLDC(width, height))
        throw std::runtime_error("no off-screen OpenGL context: " + m_dc.LastError());
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit a pixel with y running down: on a 1280 x 720 stage (0, 0) is the top left corner
    // and (1280, 720) the bottom right.
    glOrtho(0, width, height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    LvDrawBuffer(GL_FRONT);
    LvReadBuffer(GL_FRONT);
    m_settings.nCenterX = width / 2;
    // Placed in the drawable as LvRender places its frame.
    m_settings.nCenterY = Lv_FrameCenterY(height);
    m_settings.nHalfWidth = width / 2;
    m_settings.nHalfHeight = height / 2;
    m_settings.nReadWidth = width;
    m_settings.nReadHeight = height;
}

// The order matters: textures need the current context, and emitters point at their templates, so
// layers go before templates. Layers handed over with ReleaseLayers are not deleted here but their
// templates are, so whoever took them must delete them before the stage goes.
CStarterStage::~CStarterStage()
{
    m_dc.MakeCurrent();
    Lv_DeleteObjects(m_arrLayers);
    Lv_DeleteObjects(m_appProject.m_arrProjEmitterTypes);
    m_appTextures.DestroyLocalTextures();
    Lv_DeleteObjects(m_appProject.m_arrProjShapes);
}

CLayer& CStarterStage::AddLayer(const char* name)
{
    auto* layer = new CLayer;
    layer->m_strName = name;
    m_arrLayers.Add(layer);
    return *layer;
}

namespace
{
// Each call makes a new copy, even of a template already placed, so changing one placed emitter's
// template leaves the others alone.
CEmitterType* ProjectCopy(CEmitterType* src)
{
    auto* copy = new CEmitterType(src, 0);
    m_appProject.m_arrProjEmitterTypes.Add(copy);
    // The id is the copy's index in the project's list, the first being 0, so it is read after the
    // copy is added.
    copy->m_nID = static_cast<uint32_t>(m_appProject.m_arrProjEmitterTypes.GetSize() - 1);
    m_appProject.AdjustLocalTextures(copy);
    return copy;
}
} // namespace

CEmitter& CStarterStage::Place(CLayer& layer, const std::string& templateName, float x, float y)
{
    const SStarterEntry entry = Lv_FindStarterTemplate(templateName);
    // Checked before anything is allocated, so an unknown name leaves the stage unchanged.
    if (entry.pFolder == nullptr)
        throw std::invalid_argument("no template named " + templateName);
    CEmitter* src = entry.pFolder->GetEmitter(entry.nIndex);
    auto* emitter = new CEmitter;
    emitter->SetPropsEqual(src);
    emitter->SetDataKeysEqual(src, kEmCopyAll);
    emitter->m_pEmitterType = ProjectCopy(entry.pFolder->GetEmitterType(entry.nIndex));
    if (emitter->m_bSuperEmitter)
    {
        // Drawn from the shared generator, so the seed depends on what was placed before; Lv_srand
        // with a fixed seed and a fixed order of placing repeat it.
        emitter->m_nSeed = static_cast<uint32_t>(Lv_random(13711));
        emitter->SeedRand(emitter->m_nSeed, 0, 0);
        for (int i = 0; i < src->m_arrEmitterTypes.GetSize(); ++i)
            emitter->m_arrEmitterTypes.Add(
                ProjectCopy(static_cast<CEmitterType*>(src->m_arrEmitterTypes[i])));
        // Comes after the loop, since it works from the complete list of free-emitter templates.
        emitter->RebuildFEAddTimeArray();
    }
    emitter->m_bNoEmission = 0;
    emitter->RebuildSingleArray();
    emitter->RebuildAddTimeArray();
    emitter->m_bInProject = 1;
    emitter->m_pLayer = &layer;
    emitter->AddKey(0, x, y);
    // Previous and current position start equal, so the first step sees no movement from
    // elsewhere.
    emitter->m_fX = emitter->m_fPrevX = x;
    emitter->m_fY = emitter->m_fPrevY = y;
    layer.m_arrEmitters.Add(emitter);
    m_bTexturesDirty = true;
    // Makes the next Render simulate from the start, as the new emitter has no past in the frames
    // already run.
    m_nLastFrame = -1;
    return *emitter;
}

void CStarterStage::SetBackground(int red, int green, int blue)
{
    m_settings.nBgRed = red;
    m_settings.nBgGreen = green;
    m_settings.nBgBlue = blue;
    m_appSettings.m_nBgRed = red;
    m_appSettings.m_nBgGreen = green;
    m_appSettings.m_nBgBlue = blue;
}

std::vector<uint8_t> CStarterStage::Render(int frame)
{
    m_dc.MakeCurrent();
    if (m_bTexturesDirty)
    {
        m_appTextures.BuildLocalTextures();
        m_bTexturesDirty = false;
    }
    // Only the direct successor of the last frame steps on: 5 after 4 does, while 5 after 5, 3
    // after 5 or the first call starts over. Rendering in rising order is therefore far cheaper
    // than jumping about.
    if (frame != m_nLastFrame + 1 || m_nLastFrame < 0)
        m_composer.RequestResimulation();
    m_nLastFrame = frame;
    std::vector<uint8_t> rgba;
    m_composer.ComposeFrame(m_settings, frame, rgba);
    return rgba;
}

int CStarterStage::GetLayerCount()
{
    return m_arrLayers.GetSize();
}

CLayer* CStarterStage::GetLayer(int index)
{
    return static_cast<CLayer*>(m_arrLayers[index]);
}

void CStarterStage::MoveBlockers(CLayer& layer, int frame)
{
    layer.MoveBlockers(frame);
}

void CStarterStage::DrawBlockers(CLayer& layer, int mode)
{
    // The drawable's left and bottom edges bound the blockers' pictures; a raster position on
    // the bottom edge is inside it.
    layer.DrawBlockers(m_settings.nCenterX, m_settings.nCenterY, 1.0f, -1, Height() + 1, mode);
}

// Expects width * height * 4 bytes. Each thumbnail pixel is made from its own box of frame pixels.
std::vector<uint8_t> Lv_ThumbnailFromFrame(const std::vector<uint8_t>& rgbaBottomUp, int width, int height)
{
    constexpr int kSide = 48;
    std::vector<uint8_t> bgra(kSide * kSide * 4);
    for (int ty = 0; ty < kSide; ++ty)
    {
        // Boxes meet without gaps: 720 rows give 15 each, 1280 columns 26 or 27. The max keeps a
        // box at least one pixel wide for frames under 48, so the division by n below never meets
        // 0.
        const int y0 = ty * height / kSide, y1 = std::max(y0 + 1, (ty + 1) * height / kSide);
        for (int tx = 0; tx < kSide; ++tx)
        {
            const int x0 = tx * width / kSide, x1 = std::max(x0 + 1, (tx + 1) * width / kSide);
            unsigned sum[3] = {0, 0, 0};
            uint8_t peak[3] = {0, 0, 0};
            for (int y = y0; y < y1; ++y)
            {
                // Thumbnail rows run from the top; the frame's from the bottom.
                const size_t row = static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width);
                for (int x = x0; x < x1; ++x)
                {
                    const uint8_t* p = &rgbaBottomUp[(row + static_cast<size_t>(x)) * 4];
                    for (int c = 0; c < 3; ++c)
                    {
                        sum[c] += p[c];
                        peak[c] = std::max(peak[c], p[c]);
                    }
                }
            }
            // Half the mean and half the brightest pixel: a plain mean would wash thin sparks
            // and streaks out of a picture a sixth of the frame's size.
            const unsigned n = static_cast<unsigned>((y1 - y0) * (x1 - x0));
            uint8_t* out = &bgra[static_cast<size_t>(ty * kSide + tx) * 4];
            // 2 - c swaps red and blue. One pixel of 255 in a black box of 26 x 15 has a mean of
            // 255 / 390 = 0 but still gives (0 + 255) / 2 = 127.
            for (int c = 0; c < 3; ++c)
                out[2 - c] = static_cast<uint8_t>((sum[c] / n + peak[c]) / 2);
            out[3] = 255;
        }
    }
    return bgra;
}
