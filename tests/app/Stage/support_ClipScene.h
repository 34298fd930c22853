// A small scene for the stage clipboard and library exchange: the global state, two layers,
// an undo buffer over them and templates whose particle types carry distinct shapes.
#pragma once

#include <string>
#include <vector>

#include "CStageModel.h"
#include "CUndoBuffer.h"

class CEmitter;
class CEmitterType;
class CLayer;
class CMultiTexture;

// What a person sees of the layers' objects, in order: kind, name, place, path and template
// names. Undo puts back equal objects with new template copies, which the stored bytes tell
// apart by their place among the project's templates; this does not.
std::string LvStageSignature(const CLvObArray& layers);

struct SClipHost : IUndoHost
{
    void RebuildTree() override { ++nRebuilds; }
    void SetModified() override { ++nModified; }
    void RedrawStage() override { ++nRedraws; }
    int nRebuilds = 0, nModified = 0, nRedraws = 0;
};

class CClipScene
{
public:
    // Creates the global state; two empty layers, the first current.
    CClipScene();
    ~CClipScene();
    CClipScene(const CClipScene&) = delete;
    CClipScene& operator=(const CClipScene&) = delete;

    // A shape of one 4 x 4 frame whose bytes start at seed.
    static CMultiTexture* Shape(int seed);
    // A project template named name with one particle type per seed, each with its own new
    // project shape.
    CEmitterType* ProjectTemplate(const char* name, std::vector<int> seeds);
    // An emitter of the current layer with template type (or, for a super emitter, the list
    // types), path keys at frames 0 and 10 from (x, y), selected.
    CEmitter* AddEmitter(const char* name, float x, float y, std::vector<CEmitterType*> types,
                         bool super = false);

    CLayer* Layer(int i = 0) const;
    CEmitter* Emitter(int i, int layer = 0) const;
    std::string Signature();
    void Deselect();

    CStageModel stage;
    SClipHost host;
    CUndoBuffer undo;
};
