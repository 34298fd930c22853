// Positions are the project's scene coordinates: (0, 0) the stage centre, y down; the stage
// runs from -640 to 640 across and from -360 to 360 down.
#include "StarterDemo.h"

#include "CBlocker.h"
#include "CDataKey.h"
#include "CDeflector.h"
#include "CEPoint.h"
#include "CEmitter.h"
#include "CForce.h"
#include "CGlowmoteDoc.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "CStageModel.h"
#include "CStarterRecipe.h"
#include "CStarterStage.h"
#include "LvCurves.h"
#include "LvProjectThumbnail.h"
#include "LvRandom.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace
{
void SetEmitterKeys(CEmitter& emitter, EmitterProperty property, const std::vector<SKey>& keys)
{
    CLvObArray& arr = *emitter.GetArrayFromIndex(property);
    Lv_SetFrameKeys(arr, keys);
    *emitter.GetFloatFromIndex(property) = Lv_GetValue(&arr, 0, property);
}

struct SPathPoint
{
    float x, y;
};

// A path through the given points, one every step frames from frame 0.
void FollowPath(CEmitter& emitter, const std::vector<SPathPoint>& points, int step)
{
    for (size_t i = 0; i < points.size(); ++i)
        emitter.AddKey(static_cast<int>(i) * step, points[i].x, points[i].y);
    emitter.UpdateLinearControls();
}

// A sky layer: fireworks rising from behind a hill and snow blown right by the wind. The
// hill is a blocker in the night's colour: it shows only as the place no snow falls in
// front of.
void Sky(CStarterStage& stage)
{
    CLayer& sky = stage.AddLayer("Sky");
    CEmitter& snow = stage.Place(sky, "Snowfall", 0, -370);
    // Twice the template's width, at half its density.
    SetEmitterKeys(snow, kEmWidth, {{0, 1400}});
    SetEmitterKeys(snow, kEmNumber, {{0, 0.5f}});
    CEmitter& fireworks = stage.Place(sky, "Fireworks", 160, 380);
    SetEmitterKeys(fireworks, kEmNumber, {{0, 1.5f}});

    // Scene objects are where their motion path puts them; a position without a key would
    // not be stored, and a reader would find the object at the stage centre.
    auto* wind = new CForce;
    wind->AddKey(0, 0, -250);
    wind->m_strName = "Wind";
    wind->m_pLayer = &sky;
    Lv_SetFrameKeys(wind->m_arrWidth, {{0, 1400}});
    Lv_SetFrameKeys(wind->m_arrHeight, {{0, 260}});
    // A gust: the wind rises and falls again over the four seconds.
    Lv_SetFrameKeys(wind->m_arrStrength, {{0, 0.05f}, {50, 0.25f}, {119, 0.05f}});
    wind->GotoFrame(0);
    sky.m_arrForces.Add(wind);

    auto* hill = new CBlocker;
    hill->AddKey(0, 160, 300);
    hill->m_strName = "Hill";
    hill->m_pLayer = &sky;
    hill->m_pImageLayer = &sky; // no footage below: the picture is the background colour
    constexpr float OUTLINE[][2] = {{-360, 70}, {-220, 20}, {-90, -40}, {0, -60},
                                    {90, -45},  {220, 0},   {360, 50},  {360, 70}};
    for (const auto& p : OUTLINE)
        hill->m_arrPoints.Add(new CEPoint(p[0], p[1]));
    hill->GotoFrame(0);
    hill->m_bImageDirty = 1;
    sky.m_arrBlockers.Add(hill);
}

// The ground: a campfire on the left, a fountain of sparks on the right whose sparks bounce
// off the ground.
void Ground(CStarterStage& stage)
{
    CLayer& ground = stage.AddLayer("Ground");
    CEmitter& fire = stage.Place(ground, "Campfire", -430, 300);
    SetEmitterKeys(fire, kEmZoom, {{0, 1.8f}});
    stage.Place(ground, "Spark Fountain", 420, 330);

    auto* floor = new CDeflector;
    floor->AddKey(0, 420, 345);
    floor->m_strName = "Ground";
    floor->m_pLayer = &ground;
    floor->m_fBounce = 0.6f;
    floor->m_arrPoints.Add(new CEPoint(-300, 0));
    floor->m_arrPoints.Add(new CEPoint(300, 0));
    floor->GotoFrame(0);
    ground.m_arrDeflectors.Add(floor);
}

// Fairy dust flying across the stage on a wave, a key every ten frames so the straight
// pieces between keys read as one curve.
void Magic(CStarterStage& stage)
{
    CLayer& magic = stage.AddLayer("Magic");
    CEmitter& dust = stage.Place(magic, "Fairy Dust", -700, 80);
    SetEmitterKeys(dust, kEmSizeX, {{0, 1.6f}});
    SetEmitterKeys(dust, kEmNumber, {{0, 2.5f}});
    std::vector<SPathPoint> wave;
    for (int frame = 0; frame <= kDemoFrames; frame += 10)
    {
        const float t = static_cast<float>(frame) / kDemoFrames;
        wave.push_back({-700 + 1460 * t, -60 + 140 * std::sin(t * 2 * std::numbers::pi_v<float> * 1.25f)});
    }
    FollowPath(dust, wave, 10);
}
// The generator the placing draws super emitters' seeds from starts here for every build of
// the scene, so every build of it (the thumbnail's, the saved one, the sheet's) is the same.
constexpr unsigned kDemoSeed = 2;
constexpr int kThumbnailFrame = 60;

std::vector<uint8_t> DemoThumbnail(LvThumbSize size)
{
    CStarterStage stage(kDemoWidth, kDemoHeight);
    Lv_BuildStarterDemo(stage);
    std::vector<uint8_t> rgba;
    for (int frame = 0; frame <= kThumbnailFrame; ++frame)
        rgba = stage.Render(frame);
    return Lv_ScaleToProjectThumbnail(rgba.data(), kDemoWidth, kDemoHeight, size);
}
} // namespace

void Lv_BuildStarterDemo(CStarterStage& stage)
{
    Lv_srand(kDemoSeed);
    stage.SetBackground(kDemoBackground[0], kDemoBackground[1], kDemoBackground[2]);
    Sky(stage);
    Ground(stage);
    Magic(stage);
}

void Lv_SaveStarterDemo(const std::string& path)
{
    // The thumbnail comes from a scene of its own: simulating the saved one would store the
    // values of the frame it stopped at, which a reader would not reproduce.
    const LvThumbSize thumbSize = Lv_ProjectThumbnailSize(kDemoWidth, kDemoHeight);
    std::vector<uint8_t> thumbnail = DemoThumbnail(thumbSize);

    // Declared first so it goes last: the layers the model deletes use its templates.
    CStarterStage stage(kDemoWidth, kDemoHeight);
    CStageModel model;
    CGlowmoteDoc doc;
    doc.SetModel(&model);
    doc.OnNewDocument();
    Lv_BuildStarterDemo(stage);

    model.DeleteLayers();
    CLvObArray& layers = stage.Layers();
    for (int i = 0; i < layers.GetSize(); ++i)
        model.m_layers.Add(layers[i]);
    stage.ReleaseLayers();
    model.m_nStageWidth = kDemoWidth;
    model.m_nStageHeight = kDemoHeight;
    model.SetThumbnail(thumbSize.nWidth, thumbSize.nHeight, std::move(thumbnail));

    CLvGlobal& g = m_app;
    g.m_nFps = kDemoFps;
    g.m_nFpsHundredths = 0;
    g.m_nPlayStart = g.m_nOutputStart = 0;
    g.m_nPlayEnd = g.m_nOutputEnd = kDemoFrames - 1;
    doc.m_strNotes = "A winter night made from the starter library: snow blown by the wind and fireworks "
                     "behind a hill, a campfire, sparks bouncing off the ground, and fairy dust on a wave.";
    if (!doc.Save(path))
        throw std::runtime_error("the demo project was not written: " + doc.GetLastError());
}
