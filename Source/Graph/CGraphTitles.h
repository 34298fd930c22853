// The words and limits of the graph editor for a property code, without a widget: the title
// with its value at the current frame, the owner line, the scale factors and the clamp of a
// dragged or typed value. The view gathers the selected objects into SGraphOwner; everything
// here reads only that and the core's property tables.
#pragma once

#include <string>

class CBlocker;
class CDeflector;
class CEmParticleType;
class CEmitter;
class CEmitterType;
class CForce;
class CLayer;
class CLvObArray;

// Which graph asks: they differ in the forms of the size and radius titles.
enum class EGraphPlace
{
    kMainWindow,
    kDialogEmitterPage,
    kDialogBehaviourTab
};

struct SGraphOwner
{
    EGraphPlace ePlace = EGraphPlace::kMainWindow;
    CLayer* pLayer = nullptr;
    // The layer's selected object: the first of the four that is set.
    CEmitter* pEmitter = nullptr;
    CDeflector* pDeflector = nullptr;
    CBlocker* pBlocker = nullptr;
    CForce* pForce = nullptr;
    // The layer's offset or angle row is the selected hierarchy row.
    bool bLayerRow = false;
    bool bOffsetRow = false;
    // The emitter dialog edits a library template: pEmitter is the dialog's emitter, named by
    // its template.
    bool bLibraryTemplate = false;
    // The types selected in the hierarchy (or on the dialog's particles page).
    CEmParticleType* pParticleType = nullptr;
    CEmitterType* pFreeType = nullptr;
    int nOriginX = 0;
    int nOriginY = 0;
};

// Display units per stored unit; 100 for a code no table holds.
float Lv_GraphScale(int code);
// Lv_GetPTScale(shown) / Lv_GetPTScale(code): a reference curve of another particle-type
// code on the shown code's slider scale.
float Lv_GraphScale2(int shownCode, int code);
// Clamps a stored value of the code to what its axis and the engine allow.
float Lv_GraphClamp(int code, float value);

// The title of a code's curve; empty for a null key array or a code no table holds.
// shownCode: the code the graph shows (its scale factor applies to a reference's value).
std::string Lv_GraphTitle(int code, CLvObArray* keys, const SGraphOwner& owner, int currentFrame,
                          int shownCode);
// The layer's offset on its offset row, else the selected object's position on the stage;
// false when there is neither.
bool Lv_GraphPositionPair(const SGraphOwner& o, int& x, int& y);

// The owner line; a single blank when no owner applies.
std::string Lv_GraphOwnerName(int code, const SGraphOwner& owner);

// At most maxBytes bytes of text, cut before a character that would not fit whole.
std::string Lv_CutUtf8(const std::string& text, size_t maxBytes);
