// Libraries made by code for the library manager's tests: shapes by seed, templates whose
// particle types use given shapes, their library emitters, super emitters launching templates
// of the library, and a host that counts what the manager asked of its window.
#pragma once

#include <string>
#include <vector>

#include "CLibraryManager.h"

class CEmitter;
class CEmitterGroup;
class CEmitterType;
class CLvObArray;
class CMultiTexture;
class CTextureGroup;

// A shape of frames 4 x 4 colour frames whose bytes start at seed, seed + 1, ...
CMultiTexture* LvTestShape(int seed, int frames = 1);
// A shape folder appended to shapes.
CTextureGroup* LvAddShapeFolder(CLvObArray& shapes, std::vector<CMultiTexture*> members = {});
// A folder appended to folders.
CEmitterGroup* LvAddFolder(CLvObArray& folders, const char* name);
// A template named name with one particle type per shape (named "p0", "p1", ...) and its
// library emitter, appended to folder.
CEmitterType* LvAddTemplate(CEmitterGroup& folder, const char* name, std::vector<CMultiTexture*> shapes);
// Makes the library emitter of template index t of folder a super emitter launching types.
CEmitter* LvMakeSuper(CEmitterGroup& folder, int t, std::vector<CEmitterType*> types);
CEmitterGroup* LvFolder(const CLvObArray& folders, int i);
// Every template of the folders, in order, by name ("Folder/Template").
std::vector<std::string> LvTemplateNames(const CLvObArray& folders);
// Whether each folder's two arrays are in step and every super emitter of the current
// library launches templates the current library owns.
bool LvLibraryConsistent();
// Number of shapes in the current library.
int LvShapeCount();

// Counts the manager's requests of its window.
struct SCountingHost : ILibraryManagerHost
{
    void StopPreview() override { ++nStops; }
    void StartPreview() override { ++nStarts; }
    void PlayPreview(bool play) override { bPlaying = play; }
    void RebuildTextures(bool browse) override { ++(browse ? nBrowseTextures : nTextures); }
    void RebuildLeftTree(bool keep) override
    {
        ++nLeftRebuilds;
        bKeptStates = keep;
    }
    void RebuildRightTree() override { ++nRightRebuilds; }
    void SetCaption(bool right, const std::string& text) override { (right ? strRight : strLeft) = text; }
    void SetFrameRateText(const std::string& text) override { strFrameRate = text; }
    int nStops = 0, nStarts = 0, nTextures = 0, nBrowseTextures = 0, nLeftRebuilds = 0, nRightRebuilds = 0;
    bool bPlaying = false, bKeptStates = false;
    std::string strLeft, strRight, strFrameRate;
};
