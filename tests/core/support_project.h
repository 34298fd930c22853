// Fixtures of the project-file tests: projects built in code (layers, emitters with keyed
// properties, deflectors, forces, shapes and templates), files laid out field by field in the
// layout of any version, and a stage-model view that records what the document asked of it.
#pragma once

#include "CGlowmoteDoc.h"
#include "CLvArchive.h"
#include "CStageModel.h"

#include <cstdint>
#include <string>
#include <vector>

struct SProjectSize
{
    int nLayers = 2;
    int nEmittersPerLayer = 2;
    int nKeysPerProperty = 3; // on each of an emitter's keyed properties
    int nShapes = 1;
    bool bSuperEmitter = false; // the last emitter of layer 0 launches the first template
};

// Replaces the project in m_app and model with one of the given size: one template per
// emitter (bound by index), a deflector, a force and a blocker per layer, layer offset keys, shapes of
// 8 x 8 colour frames that every particle type uses.
void BuildTestProject(CStageModel& model, const SProjectSize& size);

// Every one of the 41 values of the file (version, notes and the three arrays' sizes stand
// for fields 1 to 5; the thumbnail's size and pixels for field 22), gathered for comparing.
struct SProjectSnapshot
{
    std::string strNotes;
    int nShapes = 0, nTemplates = 0, nLayers = 0;
    std::vector<int> arrInts;
    std::vector<float> arrFloats;
    int nThumbWidth = 0, nThumbHeight = 0;
    std::vector<uint8_t> arrThumb;
    bool operator==(const SProjectSnapshot&) const = default;
};
SProjectSnapshot SnapshotProject(const CGlowmoteDoc& doc, const CStageModel& model);

// Gives every scalar field of the file a distinct value that no default has.
void SetDistinctProjectValues(CGlowmoteDoc& doc, CStageModel& model);

// The scalar fields of an older file, laid out by hand in that version's order after empty
// shape and template arrays and one empty layer.
struct SOldProject
{
    int nVersion = 9;
    int nBg[3] = {11, 12, 13};
    int nOutputFirst = 3, nOutputLast = 33;
    int nFps = 24;
    float fAlphaThreshold = 0.75f;
    int nWidth = 720, nHeight = 576;
    int nBlurFrames = 6;
    int nMotionBlur = 1;
    float fBlurLength = 0.5f, fBlurAlpha = 0.25f;
    int nStageBlur = 1;
    int nPlayFirst = 5, nPlayLast = 55;
    int nThumbWidth = 0, nThumbHeight = 0;
    int nHQBlur = 1;
    int nFields = 1, nUpperFirst = 1;
    int nTrails = 1;
    int nHundredths = 97;
};
std::vector<uint8_t> OldProjectBytes(const SOldProject& project);

// Records the document's calls; CaptureThumbnail stores a picture of the given size whose
// pixel bytes count up from 1.
class CRecordingStageView : public IStageModelView
{
public:
    void BuildProjectTextures() override { ++m_nTextureBuilds; }
    void ProjectReplaced(bool bRead) override { m_arrReplaced.push_back(bRead); }
    void CaptureThumbnail(CStageModel& model) override;

    int m_nTextureBuilds = 0;
    std::vector<bool> m_arrReplaced;
    int m_nCaptures = 0;
    int m_nCaptureWidth = 6, m_nCaptureHeight = 4;
};

// File position of the project thumbnail block's length byte (10) in bytes; npos when absent.
size_t FindProjectThumbBlock(const std::vector<uint8_t>& bytes);
