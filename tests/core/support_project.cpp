/*
 * Builds projects for the project-file tests, in memory and as bytes. BuildTestProject and
 * SetDistinctProjectValues write into m_app, the stage model and the document, and SnapshotProject
 * gathers the same state into a value that can be compared before and after a save and load.
 * OldProjectBytes bypasses those objects for the scalar fields and lays out an older file by hand,
 * version by version. CRecordingStageView supplies a predictable thumbnail, and
 * FindProjectThumbBlock locates a thumbnail block in the bytes.
 */
#include "support_project.h"

#include "CBlocker.h"
#include "CDeflector.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterType.h"
#include "CForce.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "CMultiTexture.h"
#include "LvKeyArrays.h"
#include "support_sim.h"
#include "support_templates.h"

#include <string>

void BuildTestProject(CStageModel& model, const SProjectSize& size)
{
    CLvGlobal& g = m_app;
    // The lists must start empty, since the code below takes shape 0 and template 0 to be the ones
    // it has just made.
    Lv_DeleteObjects(g.m_arrProjShapes);
    Lv_DeleteObjects(g.m_arrProjEmitterTypes);
    model.DeleteLayers();
    for (int s = 0; s < size.nShapes; ++s)
        g.m_arrProjShapes.Add(MakeShape(1, 8, 8, true, s * 7, ("shape " + std::to_string(s)).c_str()));
    // With no shapes this is null, and the particle types are left without one.
    auto* shape = size.nShapes > 0 ? static_cast<CMultiTexture*>(g.m_arrProjShapes[0]) : nullptr;

    for (int l = 0; l < size.nLayers; ++l)
    {
        auto* layer = new CLayer;
        layer->m_strName = ("Layer " + std::to_string(l)).c_str();
        layer->AddKey(10, float(l), 20.0f);
        layer->AddAngleKey(15, 30.0f + float(l));
        model.m_layers.Add(layer);
        for (int e = 0; e < size.nEmittersPerLayer; ++e)
        {
            auto* type = new CEmitterType;
            type->m_strName = ("template " + std::to_string(l) + "." + std::to_string(e)).c_str();
            CEmParticleType* particle = SimNewParticleType();
            particle->m_pShape = shape;
            type->m_arrParticleTypes.Add(particle);
            g.m_arrProjEmitterTypes.Add(type);

            auto* emitter = new CEmitter(100.0f + float(e), 50.0f + float(l));
            emitter->m_strName = ("emitter " + std::to_string(e)).c_str();
            emitter->m_pEmitterType = type;
            emitter->m_bInProject = 1;
            // Key k of property id sits at frame k * 5 with value (id + k) * 0.5 + 1: property 4,
            // key 2 is at frame 10 with value 4.
            for (int id = 0; id < kEmPropertyCount; ++id)
                for (int k = 0; k < size.nKeysPerProperty; ++k)
                    emitter->AddDataKey(k * 5, id, float(id + k) * 0.5f + 1.0f);
            layer->m_arrEmitters.Add(emitter);
        }
        layer->m_arrDeflectors.Add(new CDeflector(10.0f, 20.0f + float(l)));
        layer->m_arrForces.Add(new CForce(30.0f, 40.0f + float(l)));
        layer->m_arrBlockers.Add(new CBlocker(60.0f, 70.0f + float(l)));
    }
    // Needs at least one emitter in layer 0, for the index of the last one and for template 0 to
    // exist. With a single emitter per layer, the launched template is the one that emitter is
    // bound to.
    if (size.bSuperEmitter && size.nLayers > 0 && size.nEmittersPerLayer > 0)
    {
        auto* layer = static_cast<CLayer*>(model.m_layers[0]);
        auto* super = static_cast<CEmitter*>(layer->m_arrEmitters[size.nEmittersPerLayer - 1]);
        auto* freeType = static_cast<CEmitterType*>(g.m_arrProjEmitterTypes[0]);
        freeType->InitFreeEmitter();
        super->m_bSuperEmitter = 1;
        super->m_arrEmitterTypes.Add(freeType);
    }
    model.SetCurLayer(0);
}

// The 30 ints and 5 floats, the notes, three array sizes and the thumbnail make 40 of the 41
// values; the version is not held. Of shapes, templates and layers only the number is compared, so
// a test of their contents has to look at them itself.
SProjectSnapshot SnapshotProject(const CGlowmoteDoc& doc, const CStageModel& m)
{
    const CLvGlobal& g = m_app;
    SProjectSnapshot s;
    s.strNotes = static_cast<const char*>(doc.m_strNotes);
    s.nShapes = g.m_arrProjShapes.GetSize();
    s.nTemplates = g.m_arrProjEmitterTypes.GetSize();
    s.nLayers = m.m_layers.GetSize();
    // The order serves comparison only, but a field added to the file needs an entry here, or its
    // loss would go unnoticed.
    s.arrInts = {
        g.m_nBgRed,         g.m_nBgGreen,       g.m_nBgBlue,          g.m_nOutputStart, g.m_nOutputEnd,
        g.m_nFps,           m.m_nStageWidth,    m.m_nStageHeight,     m.m_nBlurFrames,  m.m_bBlur,
        m.m_bBlurPreview,   g.m_nPlayStart,     g.m_nPlayEnd,         m.m_bHQBlur,      m.m_bOverlayA,
        g.m_nOverlayARed,   g.m_nOverlayAGreen, g.m_nOverlayABlue,    m.m_bOverlayB,    g.m_nOverlayBRed,
        g.m_nOverlayBGreen, g.m_nOverlayBBlue,  m.m_bSafeAreas,       g.m_nSafeRed,     g.m_nSafeGreen,
        g.m_nSafeBlue,      g.m_nFields,        m.m_bUpperFieldFirst, m.m_bTrails,      g.m_nFpsHundredths};
    s.arrFloats = {g.m_fAlphaThreshold, g.m_fBlurLength, g.m_fBlurAlpha, m.m_fOverlayAspectA,
                   m.m_fOverlayAspectB};
    s.nThumbWidth = m.m_nThumbWidth;
    s.nThumbHeight = m.m_nThumbHeight;
    s.arrThumb = m.m_arrThumbPixels;
    return s;
}

void SetDistinctProjectValues(CGlowmoteDoc& doc, CStageModel& m)
{
    CLvGlobal& g = m_app;
    doc.m_strNotes = "notes of the project";
    // The 21 numbers run from 10 + 3 * 2 = 16 to 10 + 3 * 22 = 76 in steps of 3. Starts are listed
    // before their ends, so both frame ranges stay in order, and the hundredths, last in the list,
    // stay below 100.
    int n = 2;
    for (int* p :
         {&g.m_nBgRed,         &g.m_nBgGreen,      &g.m_nBgBlue,        &g.m_nOutputStart,  &g.m_nOutputEnd,
          &g.m_nFps,           &m.m_nStageWidth,   &m.m_nStageHeight,   &m.m_nBlurFrames,   &g.m_nPlayStart,
          &g.m_nPlayEnd,       &g.m_nOverlayARed,  &g.m_nOverlayAGreen, &g.m_nOverlayABlue, &g.m_nOverlayBRed,
          &g.m_nOverlayBGreen, &g.m_nOverlayBBlue, &g.m_nSafeRed,       &g.m_nSafeGreen,    &g.m_nSafeBlue,
          &g.m_nFpsHundredths})
        *p = 10 + 3 * n++;
    for (int* p : {&m.m_bBlur, &m.m_bBlurPreview, &m.m_bHQBlur, &m.m_bOverlayA, &m.m_bOverlayB,
                   &m.m_bSafeAreas, &g.m_nFields, &m.m_bUpperFieldFirst, &m.m_bTrails})
        *p = 1;
    g.m_fAlphaThreshold = 0.85f;
    g.m_fBlurLength = 0.6f;
    g.m_fBlurAlpha = 0.7f;
    m.m_fOverlayAspectA = 1.85f;
    m.m_fOverlayAspectB = 2.35f;
    // 5 x 3 pixels of three bytes make 45 values, 0 to 220 in steps of 5, so none repeats.
    std::vector<uint8_t> pixels(5 * 3 * 3);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 5);
    m.SetThumbnail(5, 3, pixels);
}

// Writes fields strictly in file order; the file has no field names, so a moved line changes the
// meaning of what follows. The casts fix the width of each integer.
std::vector<uint8_t> OldProjectBytes(const SOldProject& p)
{
    CLvArchive ar;
    ar.CreateMemory(1);
    ar << CLvString(Lv_ProjectVersionText(p.nVersion)) << CLvString("old notes");
    // The empty shape array, then the empty template array.
    ar.WriteCount(0);
    ar.WriteCount(0);
    CLvObArray layers;
    CLayer layer;
    layer.m_strName = "old layer";
    layers.Add(&layer);
    layers.Serialize(ar);
    ar << int32_t(p.nBg[0]) << int32_t(p.nBg[1]) << int32_t(p.nBg[2]) << int32_t(p.nOutputFirst)
       << int32_t(p.nOutputLast) << int32_t(p.nFps) << p.fAlphaThreshold << int32_t(p.nWidth)
       << int32_t(p.nHeight) << int32_t(p.nBlurFrames) << int32_t(p.nMotionBlur) << p.fBlurLength
       << p.fBlurAlpha;
    // Each version adds its block to the earlier ones: version 12 writes those of 10, 11 and 12,
    // version 9 none of them.
    if (p.nVersion >= 10)
        ar << int32_t(p.nStageBlur);
    if (p.nVersion >= 11)
    {
        ar << int32_t(p.nPlayFirst) << int32_t(p.nPlayLast);
        // The width is split in base 255, low part first: 300 becomes 45 and 1, as 45 + 1 * 255 =
        // 300. The height has a single byte, so it can be at most 255.
        ar << CLvString("LUMI3tHuMB") << uint8_t(0) << uint8_t(p.nThumbWidth % 255)
           << uint8_t(p.nThumbWidth / 255) << uint8_t(p.nThumbHeight);
        // Three bytes a pixel, counting up from 0 and starting over after 255; the default size of
        // 0 x 0 writes none.
        for (int i = 0; i < p.nThumbWidth * p.nThumbHeight * 3; ++i)
            ar << uint8_t(i);
    }
    if (p.nVersion >= 12)
        ar << int32_t(p.nHQBlur);
    if (p.nVersion >= 13)
    {
        // Two identical groups of flag, float and three ints, then one flag with three ints. These
        // values are fixed here and cannot be set through SOldProject.
        for (int n = 0; n < 2; ++n)
            ar << int32_t(1) << 1.5f << int32_t(7) << int32_t(8) << int32_t(9);
        ar << int32_t(1) << int32_t(4) << int32_t(5) << int32_t(6);
    }
    if (p.nVersion >= 14)
        ar << int32_t(p.nFields) << int32_t(p.nUpperFirst);
    if (p.nVersion >= 15)
        ar << int32_t(p.nTrails);
    if (p.nVersion >= 16)
        ar << int32_t(p.nHundredths);
    // Takes the local layer out of the array first: layer is declared later, so it is destroyed
    // earlier, and the array would be left holding its address.
    layers.RemoveAll();
    return ar.GetMemoryData();
}

void CRecordingStageView::CaptureThumbnail(CStageModel& model)
{
    ++m_nCaptures;
    std::vector<uint8_t> pixels(size_t(m_nCaptureWidth) * size_t(m_nCaptureHeight) * 3);
    // The default 6 x 4 picture has 72 bytes, 1 to 72; larger ones wrap to 0 after 255.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i + 1);
    model.SetThumbnail(m_nCaptureWidth, m_nCaptureHeight, std::move(pixels));
}

size_t FindProjectThumbBlock(const std::vector<uint8_t>& bytes)
{
    // The ten letters follow their length byte, and searching for both makes the result the
    // position of that byte, not of the first letter.
    static const std::string kBlockStart = std::string(1, char(10)) + "LUMI3tHuMB";
    // Built from a range, so zero bytes in the file do not end the text early.
    const std::string text(bytes.begin(), bytes.end());
    return text.find(kBlockStart);
}
