/*
 * Draws frames through OpenGL by walking the scene's layers, and turns them into RGBA output.
 * ComposeFrame is the outer path: for each field it calls DrawPicture for colour and, if wanted,
 * again for the matte, reads both back, then merges fields and alpha in memory. DrawPicture clears
 * and runs DrawLayers once, or once per sub-frame for high-quality blur; StepFrame runs the same
 * layer walk with drawing switched off. Simulation advances only in calls that ask for a step, so
 * pictures of one moment can be drawn repeatedly. The passes communicate with the emitters through
 * m_appSettings, which ComposeFrame restores through StOutputGlobals.
 */
#include "CFrameComposer.h"

#include "CDeflector.h"
#include "CEmitter.h"
#include "CForce.h"
#include "CGLDrawable.h"
#include "CLayer.h"
#include "CLayerSimulator.h"
#include "LvGL.h"
#include "LvSettings.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{

std::vector<CEmitter*> EmittersOf(CLayer& layer)
{
    std::vector<CEmitter*> emitters;
    emitters.reserve(static_cast<size_t>(layer.m_arrEmitters.GetSize()));
    for (int i = 0; i < layer.m_arrEmitters.GetSize(); ++i)
    {
        if (auto* e = static_cast<CEmitter*>(layer.m_arrEmitters[i]))
            emitters.push_back(e);
    }
    return emitters;
}

void ObjectsToFrame(CLayer& layer, int frame)
{
    for (int i = 0; i < layer.m_arrDeflectors.GetSize(); ++i)
        static_cast<CDeflector*>(layer.m_arrDeflectors[i])->GotoFrame(frame);
    for (int i = 0; i < layer.m_arrForces.GetSize(); ++i)
        static_cast<CForce*>(layer.m_arrForces[i])->GotoFrame(frame);
}

// Builds a fresh simulator for each call. The hooks hold the layer by reference, so the simulator
// must not outlive it; the callers here use it as a temporary.
CLayerSimulator SimulatorOf(CLayer& layer)
{
    CLayerSimulator::SceneHooks hooks;
    hooks.fnLayerToFrame = [&layer](int frame) {
        layer.GotoFrameOffset(frame);
        layer.GotoFrameAngle(frame);
    };
    hooks.fnObjectsToFrame = [&layer](int frame) { ObjectsToFrame(layer, frame); };
    return CLayerSimulator(EmittersOf(layer), std::move(hooks));
}

// The global settings the particle drawing and the simulation read, set for one output frame
// and put back afterwards, so an output never leaves the stage in field or blur mode.
class StOutputGlobals
{
public:
    StOutputGlobals()
        : m_nFields(m_appSettings.m_nFields), m_bHalfFrame(m_appSettings.m_bHalfFrame),
          m_fBlurStep(m_appSettings.m_fBlurStep), m_fBlurLength(m_appSettings.m_fBlurLength)
    {
    }
    // Runs on every way out of ComposeFrame, an exception included, which plain assignments at its
    // end would not.
    ~StOutputGlobals()
    {
        m_appSettings.m_nFields = m_nFields;
        m_appSettings.m_bHalfFrame = m_bHalfFrame;
        m_appSettings.m_fBlurStep = m_fBlurStep;
        m_appSettings.m_fBlurLength = m_fBlurLength;
    }
    // A copy would write the saved values back a second time, at the end of its own lifetime.
    StOutputGlobals(const StOutputGlobals&) = delete;
    StOutputGlobals& operator=(const StOutputGlobals&) = delete;

private:
    int m_nFields;
    unsigned char m_bHalfFrame;
    float m_fBlurStep;
    float m_fBlurLength;
};

int SubFrameCount(const SFrameSettings& settings)
{
    // With no sub-frame at all the accumulation would return a black frame.
    return std::max(1, settings.nBlurFrames);
}

void ClearPicture(const SFrameSettings& settings, LvPass pass)
{
    if (settings.bNoErase)
        return;
    // The matte is drawn additively over black: over the background colour the alpha view
    // would show that colour where no particle is, and lighten the particles' own alpha.
    if (pass == LvPass::kAlpha || settings.bAlphaView)
        glClearColor(0, 0, 0, 0);
    else
        glClearColor(settings.nBgRed / 255.0f, settings.nBgGreen / 255.0f, settings.nBgBlue / 255.0f, 0);
    glClear(GL_COLOR_BUFFER_BIT);
}

void ReadPicture(const SFrameSettings& settings, GLenum buffer, GLenum format, uint8_t* pixels)
{
    LvReadBuffer(buffer);
    LvReadPixels(settings.nReadX, settings.nReadY, settings.nReadWidth, settings.nReadHeight, format,
                 GL_UNSIGNED_BYTE, pixels);
}

} // namespace

bool IFrameScene::IsLayerVisible(CLayer&)
{
    return true;
}

void IFrameScene::ResimulateLayer(CLayer& layer, int frame)
{
    SimulatorOf(layer).SimulateTo(frame,
                                  CLayerSimulator::ResimulationStep(m_appSettings.m_nResimQuality, true));
}

void IFrameScene::StepLayer(CLayer& layer, int frame, int noHalfStep)
{
    SimulatorOf(layer).PlayFrame(frame, noHalfStep);
}

void IFrameScene::ShowFootage(CLayer&, int) {}

void IFrameScene::DrawMask(CLayer& layer, const SFrameSettings& settings)
{
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // A raster position on the viewport's bottom edge is still inside it.
    layer.DrawStencil(settings.nCenterX, settings.nCenterY, 1.0f, -1, viewport[3] + 1);
}

void IFrameScene::MoveBlockers(CLayer&, int) {}

void IFrameScene::DrawBlockers(CLayer&, int) {}

void IFrameScene::LayerDrawn(CLayer&, int) {}

void CFrameComposer::DrawPicture(const SFrameSettings& settings, LvPass pass, int frame, bool bStep)
{
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_POINT_SMOOTH);
    glDisable(GL_DITHER);
    for (GLenum plane = GL_CLIP_PLANE0; plane <= GL_CLIP_PLANE3; ++plane)
        glDisable(plane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    m_appSettings.m_fBlurLength = settings.fBlurLength;
    // The step is the share of one sub-frame: 4 blur frames give 0.25. It also serves as the
    // accumulation weight below.
    if (settings.eBlur == LvBlur::kOff)
        m_appSettings.m_fBlurStep = 0;
    else
        m_appSettings.m_fBlurStep = 1.0f / static_cast<float>(SubFrameCount(settings));

    if (settings.eBlur != LvBlur::kHighQuality)
    {
        ClearPicture(settings, pass);
        DrawLayers(settings, pass, frame, bStep, 0);
    }
    else
    {
        const int n = SubFrameCount(settings);
        // Accumulation takes its pixels from the read buffer, so that has to be the buffer being
        // drawn into: front for the colour picture of ComposeFrame, back for its matte.
        const CGLDrawable* drawable = CGLDrawable::Current();
        const GLenum target = drawable != nullptr ? drawable->DrawBufferMode() : GL_BACK;
        LvClearAccum(0, 0, 0, 0);
        LvClear(GL_ACCUM_BUFFER_BIT);
        for (int s = 0; s < n; ++s)
        {
            ClearPicture(settings, pass);
            // Only the first sub-frame may advance the simulation. The later ones redraw the same
            // state at another blur time; stepping in each would move the particles n frames.
            DrawLayers(settings, pass, frame, bStep && s == 0, s);
            LvReadBuffer(target);
            // Each sub-frame is added with weight 1/n, so the sum is already the mean and is
            // returned with factor 1.
            LvAccum(GL_ACCUM, m_appSettings.m_fBlurStep);
        }
        LvAccum(GL_RETURN, 1.0f);
    }
    glFlush();
    // Cleared only after the whole layer walk, since each visible layer has to see the request. A
    // picture drawn without a step leaves it pending.
    if (bStep)
        m_bResimulate = false;
}

void CFrameComposer::StepFrame(const SFrameSettings& settings, int frame)
{
    // Consumes a pending re-simulation just as a drawn step does. The blur mode in settings still
    // matters, because it decides whether the emitters may take half steps.
    DrawLayers(settings, LvPass::kColor, frame, true, 0, false);
    m_bResimulate = false;
}

void CFrameComposer::DrawLayers(const SFrameSettings& settings, LvPass pass, int frame, bool bStep,
                                int subFrame, bool bDraw)
{
    const int count = m_scene.GetLayerCount();
    for (int i = 0; i < count; ++i)
    {
        CLayer* layer = m_scene.GetLayer(i);
        if (layer == nullptr)
            continue;
        const bool visible = m_scene.IsLayerVisible(*layer);
        if (bDraw && pass == LvPass::kColor)
            m_scene.ShowFootage(*layer, subFrame);
        else if (bDraw && subFrame == 0)
        {
            // The matte is the particles' and the blockers' alone, as the alpha view shows it:
            // footage drawn here would become the output's alpha. The footage is still brought
            // to the frame, for the mask below.
            layer->UpdateBgForFrame();
        }
        if (bStep)
        {
            // The layer is moved ahead of the mask and the emitters, so both work with its
            // position and angle at this frame.
            layer->GotoFrameOffset(frame);
            layer->GotoFrameAngle(frame);
        }
        if (bDraw)
            PrepareMask(settings, *layer, frame);
        if (bStep)
        {
            // A re-simulation lands on the frame itself: stepping once more would draw the
            // particles one frame ahead.
            if (m_bResimulate && visible)
                m_scene.ResimulateLayer(*layer, frame);
            else
                m_scene.StepLayer(*layer, frame, settings.eBlur == LvBlur::kOff ? 0 : 1);
        }
        if (visible && bDraw)
            DrawEmitters(settings, *layer, pass, subFrame);
        // Switched off for every layer, masked or not, so the mask clips neither the deflectors,
        // blockers and forces that follow nor the next layer.
        glDisable(GL_STENCIL_TEST);

        const bool colour = pass == LvPass::kColor && !settings.bAlphaView;
        if (!bDraw)
        {
            // Without drawing, the loops below are skipped, so deflectors, forces and blockers are
            // brought to the frame here.
            ObjectsToFrame(*layer, frame);
            if (bStep)
                m_scene.MoveBlockers(*layer, frame);
            continue;
        }
        for (int k = 0; k < layer->m_arrDeflectors.GetSize(); ++k)
        {
            auto* deflector = static_cast<CDeflector*>(layer->m_arrDeflectors[k]);
            // Once per picture is enough, as the sub-frames share one frame number. This runs
            // without a step too, so the matte pass also places the objects at the frame.
            if (subFrame == 0)
                deflector->GotoFrame(frame);
            if (colour && deflector->m_bVisible && deflector->m_fActive != 0)
                deflector->DrawGL(settings.nCenterX, settings.nCenterY);
        }
        if (bStep)
            m_scene.MoveBlockers(*layer, frame);
        if (visible)
            m_scene.DrawBlockers(*layer, colour ? 0 : 1);
        for (int k = 0; k < layer->m_arrForces.GetSize(); ++k)
        {
            auto* force = static_cast<CForce*>(layer->m_arrForces[k]);
            if (subFrame == 0)
                force->GotoFrame(frame);
            if (force->m_bVisible && force->m_fActive != 0)
                force->DrawGL(settings.nCenterX, settings.nCenterY);
        }
        if (settings.eBlur != LvBlur::kHighQuality)
            m_scene.LayerDrawn(*layer, i);
    }
}

void CFrameComposer::PrepareMask(const SFrameSettings& settings, CLayer& layer, int frame)
{
    // Leaves the stencil test off for a layer that does not mask; DrawLayers has switched it off
    // after the layer before.
    if (!layer.MasksParticles(frame))
        return;
    // With a single masking layer, the mask built for the colour picture serves the matte and
    // later sub-frames. Two masking layers replace each other's mask, so each is rebuilt on its
    // turn even when its own flag is clear.
    if (layer.m_bStencilDirty || m_pMaskLayer != &layer)
    {
        m_scene.DrawMask(layer, settings);
        layer.m_bStencilDirty = 0;
        m_pMaskLayer = &layer;
    }
    glEnable(GL_STENCIL_TEST);
    // Particles pass only where the stencil holds exactly 1. Keeping the stencil values unchanged
    // is what allows the mask to be reused.
    glStencilFunc(GL_EQUAL, 1, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void CFrameComposer::DrawEmitters(const SFrameSettings& settings, CLayer& layer, LvPass pass, int subFrame)
{
    const int x0 = settings.nCenterX, y0 = settings.nCenterY;
    const int w = settings.nHalfWidth, h = settings.nHalfHeight;
    const float threshold = settings.fAlphaThreshold;
    const bool matte = pass == LvPass::kAlpha || settings.bAlphaView;
    // The blur time of a sub-frame: with 4 sub-frames and length 1, the calls get 0, 0.25, 0.5 and
    // 0.75. The end of the length itself is not reached. Simple blur passes -1 in place of a time,
    // and without blur the value is unused.
    const float t = settings.eBlur == LvBlur::kHighQuality
                        ? static_cast<float>(subFrame) * settings.fBlurLength /
                              static_cast<float>(SubFrameCount(settings))
                        : -1.0f;
    for (int k = 0; k < layer.m_arrEmitters.GetSize(); ++k)
    {
        auto* e = static_cast<CEmitter*>(layer.m_arrEmitters[k]);
        if (e == nullptr)
            continue;
        // Scene objects drawn before may have left their own model-view matrix.
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        if (settings.eBlur == LvBlur::kOff)
        {
            if (matte)
                e->DrawAlpha(x0, y0, w, h, threshold);
            else
                e->Draw(x0, y0, w, h);
        }
        else if (matte)
        {
            e->DrawAlphaMB(x0, y0, w, h, threshold, t);
        }
        else
        {
            e->DrawMB(x0, y0, w, h, t);
        }
    }
    // Leaves a clean matrix for the deflectors and whatever else the layer draws next.
    glLoadIdentity();
}

// Without fields, the colour picture is read straight into rgba. With fields, the first one goes
// to side buffers and the second into rgba and alpha, and InterleaveField then lays the first
// field's rows over them.
void CFrameComposer::ComposeFrame(const SFrameSettings& settings, int frame, std::vector<uint8_t>& rgba)
{
    StOutputGlobals globals;
    const size_t pixels = static_cast<size_t>(std::max(0, settings.nReadWidth)) *
                          static_cast<size_t>(std::max(0, settings.nReadHeight));
    // Negative read sizes count as 0 and give an empty result.
    rgba.assign(pixels * 4, 0);
    std::vector<uint8_t> alpha(settings.bSaveAlpha ? pixels : 0);
    std::vector<uint8_t> fieldColor, fieldAlpha;
    const int fields = settings.bFields ? 2 : 1;
    m_appSettings.m_nFields = settings.bFields ? 1 : 0;
    m_appSettings.m_nCurrentFrame = frame;
    for (int f = 0; f < fields; ++f)
    {
        // True only for the first of two fields; a frame without fields has f == 0 as well but
        // needs no side buffer.
        const bool first = f == 0 && fields == 2;
        m_appSettings.m_bHalfFrame = static_cast<unsigned char>(f);
        // Blurred frames step a whole frame once and draw each field from its half of the
        // movement; unblurred fields each step half a frame.
        const bool step = settings.eBlur == LvBlur::kOff || f == 0;
        if (first)
            fieldColor.assign(pixels * 4, 0);
        LvDrawBuffer(GL_FRONT);
        DrawPicture(settings, LvPass::kColor, frame, step);
        ReadPicture(settings, GL_FRONT, GL_RGBA, first ? fieldColor.data() : rgba.data());
        if (settings.bSaveAlpha)
        {
            if (first)
                fieldAlpha.assign(pixels, 0);
            LvDrawBuffer(GL_BACK);
            // No step here: the colour picture has already advanced the emitters, and a second
            // advance would put the matte ahead of its colours. Drawing into the back buffer keeps
            // the two pictures apart, so with no-erase each one builds on its own predecessor.
            DrawPicture(settings, LvPass::kAlpha, frame, false);
            // One channel is enough for the matte, which gives one byte a pixel.
            ReadPicture(settings, GL_BACK, GL_RED, first ? fieldAlpha.data() : alpha.data());
        }
    }
    if (fields == 2)
    {
        InterleaveField(rgba.data(), fieldColor.data(), settings.nReadWidth, settings.nReadHeight, 4,
                        settings.bUpperFieldFirst);
        if (settings.bSaveAlpha)
            InterleaveField(alpha.data(), fieldAlpha.data(), settings.nReadWidth, settings.nReadHeight, 1,
                            settings.bUpperFieldFirst);
    }
    // Done after interleaving, so each colour row is divided by alpha from its own field.
    if (settings.bSaveAlpha)
        CombineAlpha(rgba.data(), alpha.data(), pixels, settings.bKeepBlack);
    else
        SetOpaque(rgba.data(), pixels);
    LvDrawBuffer(GL_FRONT);
    LvReadBuffer(GL_FRONT);
}

void CFrameComposer::CombineAlpha(uint8_t* rgba, const uint8_t* alpha, size_t pixels, bool keepBlack)
{
    for (size_t i = 0; i < pixels; ++i, rgba += 4)
    {
        const unsigned a = alpha[i];
        if (!keepBlack && a != 0)
        {
            // Colour 64 with alpha 128 becomes 64 * 255 / 128 = 127, rounded down. Colour 200 with
            // alpha 100 would give 510 and is held at 255. Alpha 0 is skipped above, which also
            // avoids dividing by zero.
            for (int c = 0; c < 3; ++c)
                rgba[c] = static_cast<uint8_t>(std::min(255u, rgba[c] * 255u / a));
        }
        rgba[3] = static_cast<uint8_t>(a);
    }
}

void CFrameComposer::SetOpaque(uint8_t* rgba, size_t pixels)
{
    // Four pixels a register: a render runs this on every frame on its own thread, between the
    // drawing and the encoders.
    size_t i = 0;
#if defined(__SSE2__)
    // On little-endian x86 the top byte of each 32-bit lane is the fourth in memory, the alpha
    // byte, so the OR leaves the colours alone.
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; i + 4 <= pixels; i += 4)
    {
        __m128i* p = reinterpret_cast<__m128i*>(rgba + i * 4);
        // Unaligned load and store, since the caller's pointer carries no 16-byte alignment
        // guarantee.
        _mm_storeu_si128(p, _mm_or_si128(_mm_loadu_si128(p), alpha));
    }
#endif
    // Finishes what the register loop leaves: of 10 pixels it handles 8 and this loop the last 2.
    // Without SSE2 it does them all.
    for (; i < pixels; ++i)
        rgba[i * 4 + 3] = 255;
}

void CFrameComposer::InterleaveField(uint8_t* picture, const uint8_t* firstField, int width, int height,
                                     int bytesPerPixel, bool upperFieldFirst)
{
    const size_t rowBytes = static_cast<size_t>(std::max(0, width)) * static_cast<size_t>(bytesPerPixel);
    // With height 4 and the upper field first, rows 1 and 3 are copied, row 3 being the top one,
    // while rows 0 and 2 keep the second field. Both buffers must have the same size and row
    // layout.
    for (int row = upperFieldFirst ? 1 : 0; row < height; row += 2)
        std::copy_n(firstField + row * rowBytes, rowBytes, picture + row * rowBytes);
}
