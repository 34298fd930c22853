/*
 * Builds the rows of three trees over one row list (the scene's layers, the emitter library and
 * the single emitter of a dialog) and turns selection, renaming, commands and drops into changes
 * of the scene or library. A row carries a kind and the indices of its object, not a pointer, so
 * it can outlive what it names and has to be looked up again at each use. RebuildTree saves which
 * rows are open, empties the list and fills it anew. Selecting another row runs DoSelect, unless
 * suppressed, which sets the graph's keys and the stage's current object.
 */
#include "CHierarchyTree.h"

#include <algorithm>
#include <cstdio>

#include "CBlocker.h"
#include "CDeflector.h"
#include "CEPoint.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CEmitterType.h"
#include "CForce.h"
#include "CHostServices.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "CSceneEdits.h"
#include "CStageModel.h"
#include "CUndoBuffer.h"

using namespace LvTreeKind;

namespace
{
// The index is checked but the cast is not: T must be the class the list really holds. An index of
// -1, the mark for nothing selected, gives null, which is why callers pass stored selections
// straight in.
template <class T>
T* At(const CLvObArray& list, int i)
{
    return i >= 0 && i < list.GetSize() ? static_cast<T*>(list[i]) : nullptr;
}

std::string Str(const CLvString& s)
{
    return static_cast<const char*>(s);
}

// Kinds double as property codes. 17 and 18 belong here although EMITTER_ROWS ends at 16, since
// AddEmitterRows adds them by shape.
bool IsEmitterProperty(int kind)
{
    return kind >= 0 && kind <= 18;
}
bool IsParticleProperty(int kind)
{
    return kind >= 100 && kind <= 128;
}
bool IsFreeProperty(int kind)
{
    return kind >= 200 && kind <= 241;
}

// Whether any particle type of a template takes its colour or alpha from the layer.
bool TakesLayerColor(const CEmitterType* type, bool alphaToo)
{
    if (type == nullptr)
        return false;
    for (int i = 0; i < type->m_arrParticleTypes.GetSize(); ++i)
    {
        const CEmParticleType* pt = type->GetParticleType(i);
        if (pt != nullptr && (pt->m_bColorFromLayer || (alphaToo && pt->m_bAlphaFromLayer)))
            return true;
    }
    return false;
}

struct SLabel
{
    int kind;
    const char* label;
};

// Rows of a free-emitter type, in order; a size pair's labels depend on the lock.
constexpr SLabel FREE_ROWS[] = {
    {200, "f-life"},
    {201, "f-number"},
    {202, "f-velocity"},
    {203, "f-weight"},
    {204, "f-spin"},
    {205, "f-motion rand."},
    {206, "f-bounce"},
    {207, "f-zoom"},
    {223, "f-life variation"},
    {225, "size variation"},
    {226, "size y variation"},
    {227, "f-velocity variation"},
    {228, "f-weight variation"},
    {229, "f-spin variation"},
    {230, "f-motion rand. variation"},
    {231, "f-bounce variation"},
    {232, "f-zoom variation"},
    {233, "number over life"},
    {234, "size over life"},
    {235, "size y over life"},
    {236, "f-velocity over life"},
    {237, "f-weight over life"},
    {238, "f-spin over life"},
    {239, "f-motion rand. over life"},
    {240, "f-bounce over life"},
    {241, "f-zoom over life"},
    {208, "life"},
    {209, "number"},
    {210, "size"},
    {211, "size y"},
    {212, "velocity"},
    {213, "weight"},
    {214, "spin"},
    {215, "motion rand."},
    {216, "bounce"},
    {217, "zoom"},
    {218, "visibility"},
    {219, "color blend"},
    {220, "tint strength"},
    {221, "emission angle"},
    {222, "emission range"},
};

constexpr SLabel PARTICLE_ROWS[] = {
    {100, "life"},
    {101, "number"},
    {102, "size"},
    {103, "size y"},
    {104, "velocity"},
    {105, "weight"},
    {106, "spin"},
    {107, "motion rand."},
    {108, "bounce"},
    {118, "visibility"},
    {119, "color blend"},
    {120, "emission angle"},
    {121, "emission range"},
    {109, "life variation"},
    {110, "number variation"},
    {111, "size variation"},
    {112, "size y variation"},
    {113, "velocity variation"},
    {114, "weight variation"},
    {115, "spin variation"},
    {116, "motion rand. variation"},
    {117, "bounce variation"},
    {122, "size over life"},
    {123, "size y over life"},
    {124, "velocity over life"},
    {125, "weight over life"},
    {126, "spin over life"},
    {127, "motion rand. over life"},
    {128, "bounce over life"},
};

constexpr SLabel EMITTER_ROWS[] = {
    {0, "life"},           {1, "number"},          {2, "size"},
    {3, "size y"},         {4, "velocity"},        {5, "weight"},
    {6, "spin"},           {7, "motion rand."},    {8, "bounce"},
    {9, "zoom"},           {10, "visibility"},     {11, "color blend"},
    {12, "tint strength"}, {13, "emission angle"}, {14, "emission range"},
    {15, "active"},        {16, "angle"},
};

// The X row of a size pair: when unlocked its label gains " x" after "size".
constexpr int SIZE_X_ROWS[] = {2, 102, 111, 122, 210, 225, 234};
constexpr int SIZE_Y_ROWS[] = {3, 103, 112, 123, 211, 226, 235};

bool In(const int* begin, const int* end, int kind)
{
    return std::find(begin, end, kind) != end;
}

// The insert at 4 needs a label that begins with "size", as those of SIZE_X_ROWS do: unlocked, row
// 122 turns "size over life" into "size x over life".
std::string SizeLabel(const SLabel& row, bool locked)
{
    std::string label = row.label;
    if (!locked && In(std::begin(SIZE_X_ROWS), std::end(SIZE_X_ROWS), row.kind))
        label.insert(4, " x");
    return label;
}

// What applying a row does, by kind (DoSelect).
enum class EKeys
{
    None,
    LayerOffset,
    LayerAngle,
    EmitterProperty,
    EmitterPath,
    ObjectPath,
    ObjectProperty,
    ParticleProperty,
    FreeProperty,
    PointPath,
};
// Zoom level the graph is sent to when the row is selected; None leaves the level as it was.
enum class EZoom
{
    None,
    Normal,
    Slider
};
// Tells which of the indices E, D, B and F in DoSelect is filled from item.object; the others stay
// -1.
enum class EObject
{
    None,
    Layer,
    Row,     // the row's own object (emitter, deflector, blocker, force by kind)
    Emitter, // the emitter of a particle, free-emitter or emitter property row
    Deflector,
    Blocker,
    Force,
    PointOwner
};
// Rows whose kind lies in first to last, both included, share one treatment in DoSelect. A row
// kind without an entry graphs nothing when selected.
struct SSelectRule
{
    int first, last;
    EObject object;
    bool bCodeIsKind; // else code 50 / 51 / 52 / -1 from keys
    EKeys keys;
    EZoom zoom;
    bool bRefit;
    // Set for layer rows alone: after its own pass the selection moves on to the object that the
    // layer remembers.
    bool bReselect;
    // Asks for a stage redraw even if the current object stays the same, as when another point of
    // the same polygon is picked.
    bool bChanged;
    bool bParticlePage;
};
// FindSelectRule takes the first entry that fits, so overlapping ranges would depend on their
// order. The entry from kDeflector to kForce also relies on the numeric order of those constants.
constexpr SSelectRule SELECT_RULES[] = {
    {kLayer, kLayer, EObject::Layer, false, EKeys::None, EZoom::None, false, true, false, false},
    {kOffset, kOffset, EObject::Layer, true, EKeys::LayerOffset, EZoom::None, false, false, false, false},
    {kAngle, kAngle, EObject::Layer, true, EKeys::LayerAngle, EZoom::None, true, false, false, false},
    {0, 18, EObject::Emitter, true, EKeys::EmitterProperty, EZoom::Normal, true, false, false, false},
    {kEmitter, kEmitter, EObject::Row, false, EKeys::EmitterPath, EZoom::None, true, false, false, false},
    {kDeflector, kForce, EObject::Row, false, EKeys::ObjectPath, EZoom::None, true, false, false, false},
    {30, 30, EObject::Deflector, true, EKeys::ObjectProperty, EZoom::Normal, false, false, false, false},
    {31, 31, EObject::Deflector, true, EKeys::ObjectProperty, EZoom::Normal, true, false, false, false},
    {40, 40, EObject::Blocker, true, EKeys::ObjectProperty, EZoom::Normal, false, false, false, false},
    {41, 41, EObject::Blocker, true, EKeys::ObjectProperty, EZoom::Normal, true, false, false, false},
    {60, 60, EObject::Force, true, EKeys::ObjectProperty, EZoom::Normal, false, false, false, false},
    {61, 66, EObject::Force, true, EKeys::ObjectProperty, EZoom::Normal, true, false, false, false},
    {kParticleType, kParticleType, EObject::Emitter, true, EKeys::ParticleProperty, EZoom::Normal, true,
     false, false, true},
    {100, 128, EObject::Emitter, true, EKeys::ParticleProperty, EZoom::Slider, true, false, false, true},
    {kFreeEmitterType, kFreeEmitterType, EObject::Emitter, true, EKeys::FreeProperty, EZoom::Normal, true,
     false, false, false},
    {200, 241, EObject::Emitter, true, EKeys::FreeProperty, EZoom::Normal, true, false, false, false},
    {kEmitterPoint, kPolygonPoint, EObject::PointOwner, true, EKeys::PointPath, EZoom::Normal, false, false,
     true, false},
};

const SSelectRule* FindSelectRule(int kind)
{
    for (const SSelectRule& r : SELECT_RULES)
        if (kind >= r.first && kind <= r.last)
            return &r;
    return nullptr;
}

// Null for a code without an array, which leaves the graph with no keys. f is used unchecked, so
// DoSelect first rules out a stale force index.
CLvObArray* ForceArray(CForce* f, int code)
{
    switch (code)
    {
    case 60:
        return &f->m_arrActive;
    case 62:
        return &f->m_arrWidth;
    case 63:
        return &f->m_arrHeight;
    case 64:
        return &f->m_arrStrength;
    case 65:
        return &f->m_arrDirection;
    case 66:
        return &f->m_arrAngle;
    default:
        return nullptr;
    }
}
} // namespace

// ---- Expanded state -----------------------------------------------------------------------

unsigned char& SHierarchyExpandState::Slot(int kind, int layer, int object, int t, int p)
{
    // Looking up an absent key adds it with the value 0, which reads as closed, so an object not
    // seen before starts collapsed. Unused indices must be -1 in the same places when saving and
    // when building, or the two would address different slots.
    return m_mapSlots[{kind, layer, object, t, p}];
}

void SHierarchyExpandState::Clear()
{
    *this = SHierarchyExpandState{};
}

SHierarchyExpandState& Lv_HierarchyExpandState()
{
    // One state shared by all trees, made at the first call, so it outlasts a tree that is
    // destroyed and built again.
    static SHierarchyExpandState state;
    return state;
}

// Finds the open flag inside the library object behind a row, so the state lives with the folder,
// template or particle type instead of in the slot map. Null means that the row has no flag or its
// indices name nothing. The pointer is good only as long as that object is.
int* Lv_LibraryRowOpenFlag(const CLvObArray& folders, int folderIndex, const STableItem& item,
                           bool particleTypes)
{
    auto* folder = At<CEmitterGroup>(folders, folderIndex);
    if (folder == nullptr)
        return nullptr;
    CEmitterType* type = folder->GetEmitterType(item.object);
    CEmitter* em = folder->GetEmitter(item.object);
    // Only a super emitter launches templates; its particle types are those of the launched one.
    CEmitterType* launched = em != nullptr && em->m_bSuperEmitter
                                 ? At<CEmitterType>(em->m_arrEmitterTypes, item.subObject)
                                 : nullptr;
    switch (item.kind)
    {
    case kFolder:
        return &folder->m_bExpanded;
    case kEmitter:
        return type != nullptr ? &type->m_bExpanded : nullptr;
    case kFreeEmitterType:
        return launched != nullptr ? &launched->m_bExpanded : nullptr;
    case kParticleType: {
        // A super emitter's particle types hang under a launched template, chosen by
        // item.subObject; for an ordinary emitter the folder's own type is the owner.
        CEmitterType* owner = em != nullptr && em->m_bSuperEmitter ? launched : type;
        CEmParticleType* pt =
            particleTypes && owner != nullptr ? owner->GetParticleType(item.subSubObject) : nullptr;
        return pt != nullptr ? &pt->m_bExpanded : nullptr;
    }
    default:
        return nullptr;
    }
}

// ---- Rows ---------------------------------------------------------------------------------

CHierarchyTree::CHierarchyTree(LHierarchyRows& rows, CLvGlobal& app) : m_rows(rows), m_app(app) {}

// Returns the new row's number, which callers use as parentRow for the rows beneath and for
// collapsing. A parentRow of 0 makes a top-level row, and -1 fills the indices that a kind does
// not use. In the library tree layer holds the folder index.
int CHierarchyTree::AddTreeItem(const std::string& name, int kind, int layer, int object, int sub, int subSub,
                                int parentRow, unsigned char editable)
{
    return m_rows.AddRecord(parentRow, STableItem(kind, name, layer, object, sub, subSub, editable));
}

// Row numbers come in two sorts: wide-open ones count every row from 1, hidden or not, and shown
// ones count only what is on view. This takes the wide-open sort; a shown number has to go through
// GetWideOpenIndex first. Read the item only when the result is true.
bool CHierarchyTree::GetItem(int wideOpen, STableItem& item) const
{
    return m_rows.GetRecord(wideOpen, item);
}

CLayer* CHierarchyTree::GetLayer(int index) const
{
    return m_pStage != nullptr ? At<CLayer>(m_pStage->m_layers, index) : nullptr;
}

// The stage is dereferenced without a check, so a caller has to know already that m_pStage is not
// null.
CSceneEdits CHierarchyTree::Edits() const
{
    return CSceneEdits(*m_pStage, &m_app, m_pHost->GetUndoBuffer());
}

CLayer* CHierarchyTree::CurrentLayer() const
{
    return m_pStage != nullptr ? m_pStage->GetCurrentLayer() : nullptr;
}

CEmitter* CHierarchyTree::CurrentEmitter() const
{
    CLayer* layer = CurrentLayer();
    return layer != nullptr ? At<CEmitter>(layer->m_arrEmitters, m_pStage->m_nCurEmitter) : nullptr;
}

// Notes for each row on view whether it is open. Rows hidden inside a closed parent are not
// visited and keep what was noted before. Layers and "points" rows are not noted.
void CHierarchyTree::SaveExpandedState()
{
    SHierarchyExpandState& st = Lv_HierarchyExpandState();
    const int shown = m_rows.CountShownRows();
    for (int s = 1; s <= shown; ++s)
    {
        const int row = m_rows.GetWideOpenIndex(s);
        STableItem item;
        if (!GetItem(row, item))
            continue;
        const unsigned char open = m_rows.IsExpanded(row) ? 1 : 0;
        if (m_bLibraryTree)
        {
            int folderIndex = item.layer;
            // Rows still carry the folder indices they were built with, while the folder list may
            // have changed since. With m_nFolderShift at 2, the row of folder 3 writes to the
            // folder now at 2; -1 means no shift.
            if (m_nFolderShift != -1 && folderIndex >= m_nFolderShift && folderIndex > 0)
                --folderIndex;
            if (int* flag = Lv_LibraryRowOpenFlag(m_app.m_arrEmitterGroups, folderIndex, item, true))
                *flag = open;
            continue;
        }
        switch (item.kind)
        {
        case kEmitter:
        case kDeflector:
        case kBlocker:
        case kForce:
            st.Slot(item.kind, item.layer, item.object, -1, -1) = open;
            break;
        case kFreeEmitterType:
            st.Slot(item.kind, item.layer, item.object, item.subObject, -1) = open;
            break;
        case kParticleType:
            st.Slot(item.kind, item.layer, item.object, item.subObject, item.subSubObject) = open;
            break;
        default:
            break;
        }
    }
}

// The order matters: the open state is read from the old rows, so it is saved before
// RemoveAllRows, and the folder shift serves that one save before it is reset. In dialog mode
// selection handling is held off, so filling the tree does not run DoSelect halfway.
void CHierarchyTree::RebuildTree()
{
    if (m_bDialogMode)
        m_bSuppressSelect = 1;
    SaveExpandedState();
    m_nFolderShift = -1;
    m_rows.RemoveAllRows();
    if (m_bLibraryTree)
        BuildLibraryTree();
    else if (m_bDialogMode)
        BuildStageEmitterTree();
    else
        BuildMainTree();
    if (m_bDialogMode)
        m_bSuppressSelect = 0;
}

// Lists layers and their emitters from the highest index down, and deflectors, blockers and forces
// from 0 up. The row to select is only noted on the way and selected at the end, when all rows
// exist.
void CHierarchyTree::BuildMainTree()
{
    if (m_pStage == nullptr)
        return;
    SHierarchyExpandState& st = Lv_HierarchyExpandState();
    const int noted = m_pStage->m_nCurLayer;
    int selectRow = 0;
    for (int l = m_pStage->m_layers.GetSize() - 1; l >= 0; --l)
    {
        CLayer* layer = GetLayer(l);
        const int layerRow = AddTreeItem(Str(layer->m_strName), kLayer, l, -1, -1, -1, 0, 0);
        AddTreeItem("Offset", kOffset, l, -1, -1, -1, layerRow, 1);
        AddTreeItem("Angle", kAngle, l, -1, -1, -1, layerRow, 1);
        // Row of the layer's selected object, 0 if none. Emitters come first, so a match among the
        // other kinds replaces an earlier one.
        int remembered = 0;
        for (int e = layer->m_arrEmitters.GetSize() - 1; e >= 0; --e)
        {
            auto* em = At<CEmitter>(layer->m_arrEmitters, e);
            const int row = AddTreeItem(Str(em->m_strName), kEmitter, l, e, -1, -1, layerRow, 1);
            AddEmitterSubData(row, l, e);
            // Closed only after its child rows have been added, since the collapse acts on rows
            // that are already there.
            if (st.Slot(kEmitter, l, e, -1, -1) == 0)
                m_rows.DeepCollapse(row);
            if (e == layer->m_nSelEmitter)
                remembered = row;
        }
        struct SObjects
        {
            int kind;
            const CLvObArray& list;
            int sel;
        };
        const SObjects objects[] = {{kDeflector, layer->m_arrDeflectors, layer->m_nSelDeflector},
                                    {kBlocker, layer->m_arrBlockers, layer->m_nSelBlocker},
                                    {kForce, layer->m_arrForces, layer->m_nSelForce}};
        for (const SObjects& o : objects)
        {
            for (int i = 0; i < o.list.GetSize(); ++i)
            {
                std::string name = o.kind == kForce ? Str(At<CForce>(o.list, i)->m_strName)
                                                    : Str(At<CKeyedPolygon>(o.list, i)->m_strName);
                const int row = AddTreeItem(name, o.kind, l, i, -1, -1, layerRow, 1);
                if (o.kind == kDeflector)
                    AddDeflectorSubData(row, l, i);
                else if (o.kind == kBlocker)
                    AddBlockerSubData(row, l, i);
                else
                    AddForceSubData(row, l, i);
                if (st.Slot(o.kind, l, i, -1, -1) == 0)
                    m_rows.DeepCollapse(row);
                if (i == o.sel)
                    remembered = row;
            }
        }
        // With layer 1 current and its emitter 0 selected, that emitter's row is chosen; with
        // nothing selected in it, the row of layer 1 itself.
        if (l == noted)
            selectRow = remembered != 0 ? remembered : layerRow;
    }
    if (selectRow != 0)
        SelectRow(selectRow);
}

// Puts the folder index in item.layer and the template index in item.object. Open flags come from
// the objects themselves, and the last selection is found again by its stored indices, as row
// numbers do not outlast a rebuild.
void CHierarchyTree::BuildLibraryTree()
{
    m_nFolderCount = m_app.m_arrEmitterGroups.GetSize();
    for (int f = 0; f < m_nFolderCount; ++f)
    {
        auto* folder = At<CEmitterGroup>(m_app.m_arrEmitterGroups, f);
        const int folderRow = AddTreeItem(Str(folder->m_strName), kFolder, f, -1, -1, -1, 0, 1);
        for (int t = 0; t < folder->m_arrEmitterTypes.GetSize(); ++t)
        {
            CEmitterType* type = folder->GetEmitterType(t);
            const int row = AddTreeItem(Str(type->m_strName), kEmitter, f, t, -1, -1, folderRow, 1);
            AddEmitterRows(row, f, t, folder->GetEmitter(t), type, false);
            if (type->m_bExpanded == 0)
                m_rows.DeepCollapse(row);
        }
        if (folder->m_bExpanded == 0 && m_rows.HasChildren(folderRow))
            m_rows.DeepCollapse(folderRow);
    }
    SelectItem(m_app.m_nSelGroup, m_app.m_nSelEmitter, m_app.m_nSelSubItem, -1);
}

// The dialog's tree holds the stage's current emitter as its only top-level row. Passing false for
// mainTree leaves out the point rows.
void CHierarchyTree::BuildStageEmitterTree()
{
    CEmitter* em = CurrentEmitter();
    if (em == nullptr)
        return;
    const int row = AddTreeItem(Str(em->m_strName), kEmitter, m_pStage->m_nCurLayer, m_pStage->m_nCurEmitter,
                                -1, -1, 0, 1);
    AddEmitterRows(row, m_pStage->m_nCurLayer, m_pStage->m_nCurEmitter, em, em->m_pEmitterType, false);
}

void CHierarchyTree::AddEmitterSubData(int emitterRow, int layer, int emitter)
{
    CLayer* cur = GetLayer(layer);
    CEmitter* em = cur != nullptr ? At<CEmitter>(cur->m_arrEmitters, emitter) : nullptr;
    if (em != nullptr)
        AddEmitterRows(emitterRow, layer, emitter, em, em->m_pEmitterType, true);
}

// Adds everything under an emitter row: its properties, the rows its shape calls for, then the
// launched templates of a super emitter or the particle types of an ordinary one, and last the
// points of a line. The same code serves all three trees; mainTree decides about points and where
// a template's open state is read.
void CHierarchyTree::AddEmitterRows(int emitterRow, int layer, int emitter, CEmitter* em, CEmitterType* type,
                                    bool mainTree)
{
    if (em == nullptr)
        return;
    // Without a type the size counts as locked, so a single "size" row is shown.
    const bool locked = type == nullptr || type->m_bSizeLocked != 0;
    bool blend = false;
    if (em->m_bSuperEmitter)
    {
        for (int t = 0; t < em->m_arrEmitterTypes.GetSize() && !blend; ++t)
            blend = TakesLayerColor(At<CEmitterType>(em->m_arrEmitterTypes, t), true);
    }
    else
        blend = TakesLayerColor(type, true);
    for (const SLabel& r : EMITTER_ROWS)
    {
        if ((r.kind == 3 && locked) || (r.kind == 11 && !blend))
            continue;
        AddTreeItem(SizeLabel(r, locked), r.kind, layer, emitter, -1, -1, emitterRow, 0);
    }
    // Codes 17 and 18 mean different measures by shape: a circle has 17 alone as "radius", another
    // ellipse uses both as radii, an area as width and height. Other shapes get neither row.
    if (em->m_nShape == kShapeEllipse && em->m_bCircle)
        AddTreeItem("radius", 17, layer, emitter, -1, -1, emitterRow, 0);
    else if (em->m_nShape == kShapeEllipse)
    {
        AddTreeItem("x radius", 17, layer, emitter, -1, -1, emitterRow, 0);
        AddTreeItem("y radius", 18, layer, emitter, -1, -1, emitterRow, 0);
    }
    else if (em->m_nShape == kShapeArea)
    {
        AddTreeItem("width", 17, layer, emitter, -1, -1, emitterRow, 0);
        AddTreeItem("height", 18, layer, emitter, -1, -1, emitterRow, 0);
    }
    SHierarchyExpandState& st = Lv_HierarchyExpandState();
    if (em->m_bSuperEmitter)
    {
        for (int t = 0; t < em->m_arrEmitterTypes.GetSize(); ++t)
        {
            auto* fe = At<CEmitterType>(em->m_arrEmitterTypes, t);
            const bool feLocked = fe->m_bSizeLocked != 0;
            const bool feBlend = TakesLayerColor(fe, true);
            const int feRow =
                AddTreeItem(Str(fe->m_strName), kFreeEmitterType, layer, emitter, t, -1, emitterRow, 1);
            for (const SLabel& r : FREE_ROWS)
            {
                // With the size locked, 211, 226 and 235 are dropped, and 210, 225 and 234 keep
                // the plain "size" label for both axes.
                if ((feLocked && In(std::begin(SIZE_Y_ROWS), std::end(SIZE_Y_ROWS), r.kind)) ||
                    (r.kind == 219 && !feBlend))
                    continue;
                AddTreeItem(SizeLabel(r, feLocked), r.kind, layer, emitter, t, -1, feRow, 0);
            }
            for (int p = fe->m_arrParticleTypes.GetSize() - 1; p >= 0; --p)
                AddParticleTypeData(fe->GetParticleType(p), layer, emitter, t, p, feRow);
            const bool open =
                mainTree ? st.Slot(kFreeEmitterType, layer, emitter, t, -1) != 0 : fe->m_bExpanded != 0;
            if (!open)
                m_rows.DeepCollapse(feRow);
        }
    }
    else if (type != nullptr)
    {
        // The -1 in the free-emitter place marks particle types of the emitter itself; DoSelect
        // passes it on to m_nSelFreeEmitter, where FindCommandStatus reads it that way.
        for (int p = type->m_arrParticleTypes.GetSize() - 1; p >= 0; --p)
            AddParticleTypeData(type->GetParticleType(p), layer, emitter, -1, p, emitterRow);
    }
    if (mainTree && em->m_nShape == kShapeLine)
    {
        const int pointsRow = AddTreeItem("points", kEmitterPoints, layer, emitter, -1, -1, emitterRow, 0);
        char label[32];
        for (int n = 0; n < em->m_arrPoints.GetSize(); ++n)
        {
            std::snprintf(label, sizeof(label), "point %d", n + 1);
            // The label counts from 1 while the index stored in the row counts from 0: "point 1"
            // is m_arrPoints[0].
            AddTreeItem(label, kEmitterPoint, layer, emitter, -1, n, pointsRow, 0);
        }
        // Closed at each build, as the open state of "points" rows is not noted; SelectLayer opens
        // it when a point is to be selected.
        m_rows.Collapse(pointsRow);
    }
}

// Adds a particle type's row and the property rows its switches allow: Y sizes only when unlocked,
// "color blend" only with colour from the layer, and the emission rows only when the type does not
// use the emitter's emission.
void CHierarchyTree::AddParticleTypeData(CEmParticleType* type, int layer, int emitter, int freeEmitter,
                                         int particle, int parentRow)
{
    if (type == nullptr)
        return;
    const bool locked = type->m_bSizeLocked != 0;
    const int row =
        AddTreeItem(Str(type->m_strName), kParticleType, layer, emitter, freeEmitter, particle, parentRow, 1);
    for (const SLabel& r : PARTICLE_ROWS)
    {
        if (locked && In(std::begin(SIZE_Y_ROWS), std::end(SIZE_Y_ROWS), r.kind))
            continue;
        if (r.kind == 119 && !type->m_bColorFromLayer)
            continue;
        if ((r.kind == 120 || r.kind == 121) && type->m_bUseEmitterEmission)
            continue;
        AddTreeItem(SizeLabel(r, locked), r.kind, layer, emitter, freeEmitter, particle, row, 0);
    }
    const bool open = m_bLibraryTree ? type->m_bExpanded != 0
                                     : Lv_HierarchyExpandState().Slot(kParticleType, layer, emitter,
                                                                      freeEmitter, particle) != 0;
    if (!open)
        m_rows.Collapse(row);
}

// Deflector and blocker rows differ by their base code, 30 or 40, with the angle one above it.
// DoSelect counts on this when it picks active or angle by kind % 10.
void CHierarchyTree::AddPolygonRows(int row, int layer, int object, int kind, const CLvObArray& points)
{
    const int first = kind == kDeflector ? 30 : 40;
    AddTreeItem("active", first, layer, object, -1, -1, row, 0);
    AddTreeItem("angle", first + 1, layer, object, -1, -1, row, 0);
    const int pointsRow = AddTreeItem("points", kPolygonPoints, layer, object, -1, -1, row, 0);
    char label[32];
    for (int n = 0; n < points.GetSize(); ++n)
    {
        std::snprintf(label, sizeof(label), "point %d", n + 1);
        AddTreeItem(label, kPolygonPoint, layer, object, -1, n, pointsRow, 0);
    }
}

void CHierarchyTree::AddDeflectorSubData(int row, int layer, int deflector)
{
    CLayer* cur = GetLayer(layer);
    if (auto* d = cur != nullptr ? At<CDeflector>(cur->m_arrDeflectors, deflector) : nullptr)
        AddPolygonRows(row, layer, deflector, kDeflector, d->m_arrPoints);
}

void CHierarchyTree::AddBlockerSubData(int row, int layer, int blocker)
{
    CLayer* cur = GetLayer(layer);
    if (auto* b = cur != nullptr ? At<CBlocker>(cur->m_arrBlockers, blocker) : nullptr)
        AddPolygonRows(row, layer, blocker, kBlocker, b->m_arrPoints);
}

void CHierarchyTree::AddForceSubData(int row, int layer, int force)
{
    static constexpr SLabel ROWS[] = {{64, "strength"}, {65, "direction"}, {60, "active"},
                                      {66, "angle"},    {62, "width"},     {63, "height"}};
    for (const SLabel& r : ROWS)
        AddTreeItem(r.label, r.kind, layer, force, -1, -1, row, 0);
}

// Adds one template's rows to a folder already listed, without a rebuild, so the other rows stay
// as they are. The template has to be in the folder's list beforehand. Rows already there are not
// renumbered, so this fits a template added at the folder's end.
void CHierarchyTree::AddEmitterToGroup(int folder, int emitter)
{
    auto* group = At<CEmitterGroup>(m_app.m_arrEmitterGroups, folder);
    if (group == nullptr || group->GetEmitterType(emitter) == nullptr)
        return;
    for (int row = 1; row <= m_rows.CountAllRows(); ++row)
    {
        STableItem item;
        if (GetItem(row, item) && item.kind == kFolder && item.layer == folder)
        {
            CEmitterType* type = group->GetEmitterType(emitter);
            const int added = AddTreeItem(Str(type->m_strName), kEmitter, folder, emitter, -1, -1, row, 1);
            AddEmitterRows(added, folder, emitter, group->GetEmitter(emitter), type, false);
            m_rows.DeepCollapse(added);
            // Returns at once because the added rows have changed the numbering that the loop runs
            // over.
            return;
        }
    }
}

// The meaning of item.layer depends on the tree: a folder index in the library, a layer index
// elsewhere. Indices that no longer fit give null, so callers can pass old rows.
CEmitter* CHierarchyTree::EmitterOfRow(const STableItem& item) const
{
    if (m_bLibraryTree)
    {
        auto* folder = At<CEmitterGroup>(m_app.m_arrEmitterGroups, item.layer);
        return folder != nullptr ? folder->GetEmitter(item.object) : nullptr;
    }
    CLayer* layer = GetLayer(item.layer);
    return layer != nullptr ? At<CEmitter>(layer->m_arrEmitters, item.object) : nullptr;
}

// The owning type is found in rising order of precedence: the emitter's own type, in the library
// the folder's type at the same index, and for a super emitter the launched template at
// item.subObject. A super emitter's row with a bad subObject therefore ends in null, not in the
// emitter's own type.
CEmParticleType* CHierarchyTree::ParticleTypeOfRow(const STableItem& item) const
{
    CEmitter* em = EmitterOfRow(item);
    if (em == nullptr)
        return nullptr;
    CEmitterType* owner = em->m_pEmitterType;
    if (m_bLibraryTree)
        if (auto* folder = At<CEmitterGroup>(m_app.m_arrEmitterGroups, item.layer))
            owner = folder->GetEmitterType(item.object);
    if (em->m_bSuperEmitter)
        owner = At<CEmitterType>(em->m_arrEmitterTypes, item.subObject);
    return owner != nullptr ? owner->GetParticleType(item.subSubObject) : nullptr;
}

// Tells whether the object behind a row is switched on, not whether the row is on view. Parents go
// first: a hidden emitter hides every row under it, a hidden template its own rows and particle
// types, and only then does the particle type's flag count. Rows outside emitters, and rows whose
// emitter is gone, count as visible.
bool CHierarchyTree::IsRowVisible(const STableItem& item) const
{
    const int k = item.kind;
    const bool emitterRow = k == kEmitter || IsEmitterProperty(k) || k == kEmitterPoints ||
                            k == kEmitterPoint || k == kFreeEmitterType || IsFreeProperty(k) ||
                            k == kParticleType || IsParticleProperty(k);
    if (!emitterRow)
        return true;
    CEmitter* em = EmitterOfRow(item);
    if (em == nullptr)
        return true;
    if (!em->m_bVisible)
        return false;
    const bool particleRow = k == kParticleType || IsParticleProperty(k);
    const bool freeRow = k == kFreeEmitterType || IsFreeProperty(k);
    if (em->m_bSuperEmitter && (particleRow || freeRow))
    {
        auto* fe = At<CEmitterType>(em->m_arrEmitterTypes, item.subObject);
        if (fe != nullptr && !fe->m_free.m_bShown)
            return false;
    }
    if (particleRow)
        if (CEmParticleType* pt = ParticleTypeOfRow(item))
            return pt->m_bShown != 0;
    return true;
}

// Chooses a picture number by kind, with a second one for many rows that IsRowVisible calls
// hidden. The range tests run from the low codes up, so each limit only has to name the last code
// of its group.
int CHierarchyTree::IconOf(const STableItem& item) const
{
    const int k = item.kind;
    const bool shown = IsRowVisible(item);
    auto pick = [shown](int on, int off) { return shown || off == 0 ? on : off; };
    if (k == kLayer)
        return 1000;
    if (k == kEmitter)
    {
        CEmitter* em = EmitterOfRow(item);
        return em != nullptr && em->m_bSuperEmitter ? pick(1025, 1027) : pick(1001, 1019);
    }
    if (k == kDeflector)
        return 1002;
    if (k == kBlocker)
        return 1015;
    if (k == kForce)
        return 1016;
    if (k == kParticleType)
        return pick(1005, 1022);
    if (k == kFreeEmitterType)
        return pick(1026, 1028);
    if (k == kOffset)
        return 1017;
    if (k == kAngle)
        return 1018;
    if (k == kFolder || k == kEmitterPoints || k == kPolygonPoints)
        return pick(1012, 1023);
    if (k == kEmitterPoint || k == kPolygonPoint)
        return pick(1013, 1024);
    // Code 8 gives 1003, 12 gives 1006, 15 (active) gives 1014, and 16 to 18 give 1010; hidden,
    // all of them give 1020.
    if (IsEmitterProperty(k))
        return pick(k <= 9 ? 1003 : k <= 14 ? 1006 : k == 15 ? 1014 : 1010, 1020);
    if (k == 30 || k == 40 || k == 60)
        return 1014;
    if (k == 31 || k == 41 || k == 62 || k == 63 || k == 66)
        return 1010;
    if (k == 64 || k == 65)
        return 1006;
    if (IsParticleProperty(k))
        return pick(k <= 108 ? 1004 : k <= 117 ? 1009 : k <= 121 ? 1007 : 1011, 1021);
    if (IsFreeProperty(k))
    {
        if (k <= 207)
            return pick(1029, 1032);
        if (k <= 217)
            return pick(1003, 1020);
        if (k <= 222)
            return pick(1006, 1020);
        if (k <= 232)
            return pick(1030, 1032);
        return pick(1031, 1032);
    }
    return 0;
}

// ---- Selection ----------------------------------------------------------------------------

void CHierarchyTree::SelectRow(int wideOpen)
{
    // The host hears of the selection each time, but DoSelect follows only when the selected row
    // is reported as changed; code that needs the effects for the same row calls DoSelect itself,
    // as DropEnding does.
    const bool changed = m_rows.ChangeSelected(wideOpen);
    m_pHost->SelectionShown(m_rows.GetSelected());
    if (changed)
        SelectionChanged();
}

void CHierarchyTree::SelectionChanged()
{
    if (!m_bSuppressSelect)
        DoSelect();
}

// Applies the selected row: finds its rule, turns the row's indices into E, D, B, F and P, picks
// the key array, sets up graph and dialog, then makes the object current on the stage. The graph
// keys are cleared first, so an early exit does not leave the graph pointing at keys of the former
// row. It can run again inside itself through SelectLayer when a layer row is selected.
void CHierarchyTree::DoSelect()
{
    if (m_bLibraryTree)
    {
        DoSelectLibrary();
        return;
    }
    if (m_pStage == nullptr)
        return;
    m_app.m_nGraphProperty = -1;
    m_app.m_pGraphKeys = nullptr;
    // Read before SetShowPaths clears them, because finish compares them with the new settings and
    // redraws the stage only on a difference.
    const bool offsetBefore = m_pHost->GetShowOffsetPath();
    const bool angleBefore = m_pHost->GetShowAnglePath();
    bool showOffset = false, showAngle = false;
    m_pHost->SetShowPaths(false, false);
    m_pHost->SetOffsetRowSelected(false);
    auto finish = [&] {
        if (!m_bDialogMode && (showOffset != offsetBefore || showAngle != angleBefore))
            m_pHost->RedrawStage();
    };
    if (m_bSuppressSelect || m_pHost->PointFollowsPointer() || m_bLibraryTree)
    {
        finish();
        return;
    }
    STableItem item;
    if (!GetItem(m_rows.GetSelected(), item))
        return;
    const SSelectRule* rule = FindSelectRule(item.kind);
    CLayer* layer = GetLayer(item.layer);
    // A row whose indices no longer name anything in the scene does nothing.
    if (layer == nullptr)
    {
        finish();
        return;
    }
    // Layer, emitter, deflector, blocker, force and particle-type index of the row; -1 stands for
    // none. At most one of E, D, B and F is set.
    int L = -1, E = -1, D = -1, B = -1, F = -1, P = -1;
    bool changed = false, refit = true, reselect = false, particlePage = false;
    CLvObArray* keys = nullptr;
    int code = -1;
    if (rule != nullptr)
    {
        refit = rule->bRefit;
        reselect = rule->bReselect;
        changed = rule->bChanged;
        particlePage = rule->bParticlePage;
        L = item.layer;
        // Looked up for every rule, although item.object may be the index of a deflector, a
        // blocker or a force; only the emitter cases test and use it.
        CEmitter* em = At<CEmitter>(layer->m_arrEmitters, item.object);
        bool stale = false;
        switch (rule->object)
        {
        case EObject::None:
        case EObject::Layer:
            break;
        case EObject::Row:
            if (item.kind == kEmitter)
                E = item.object, stale = em == nullptr;
            else if (item.kind == kDeflector)
                D = item.object, stale = At<CDeflector>(layer->m_arrDeflectors, D) == nullptr;
            else if (item.kind == kBlocker)
                B = item.object, stale = At<CBlocker>(layer->m_arrBlockers, B) == nullptr;
            else
                F = item.object, stale = At<CForce>(layer->m_arrForces, F) == nullptr;
            break;
        case EObject::Emitter:
            E = item.object, stale = em == nullptr;
            break;
        case EObject::Deflector:
            D = item.object, stale = At<CDeflector>(layer->m_arrDeflectors, D) == nullptr;
            break;
        case EObject::Blocker:
            B = item.object, stale = At<CBlocker>(layer->m_arrBlockers, B) == nullptr;
            break;
        case EObject::Force:
            F = item.object, stale = At<CForce>(layer->m_arrForces, F) == nullptr;
            break;
        case EObject::PointOwner:
            if (item.kind == kEmitterPoint)
                E = item.object, stale = em == nullptr;
            else
            {
                // The row two levels up is the deflector or blocker.
                STableItem owner;
                const int up = m_rows.GetParent(m_rows.GetParent(m_rows.GetSelected()));
                if (GetItem(up, owner) && owner.kind == kBlocker)
                    B = item.object, stale = At<CBlocker>(layer->m_arrBlockers, B) == nullptr;
                else
                    D = item.object, stale = At<CDeflector>(layer->m_arrDeflectors, D) == nullptr;
            }
            break;
        }
        // A row whose object is gone stops here, so the key cases below can use em and the At
        // results for that object without testing them again.
        if (stale)
        {
            finish();
            return;
        }
        // Row 104 graphs code 104; an emitter's or a deflector's own row graphs its path under
        // code 50; a layer row has no keys and gives -1.
        code = rule->bCodeIsKind ? item.kind : rule->keys == EKeys::None ? -1 : 50;
        switch (rule->keys)
        {
        case EKeys::None:
            break;
        case EKeys::LayerOffset:
        case EKeys::LayerAngle: {
            keys = rule->keys == EKeys::LayerOffset ? &layer->m_arrOffsetKeys : &layer->m_arrAngleKeys;
            m_pHost->SetOffsetRowSelected(rule->keys == EKeys::LayerOffset);
            // The path is shown only if the layer holds an emitter, a deflector or a blocker;
            // forces are not counted.
            const bool hasObjects = layer->m_arrEmitters.GetSize() + layer->m_arrDeflectors.GetSize() +
                                        layer->m_arrBlockers.GetSize() >
                                    0;
            (rule->keys == EKeys::LayerOffset ? showOffset : showAngle) = hasObjects;
            break;
        }
        case EKeys::EmitterProperty:
            keys = em->GetArrayFromIndex(item.kind);
            break;
        case EKeys::EmitterPath:
            // In the dialog the emitter's path is not graphed, so its row selects the emitter with
            // no keys.
            keys = m_bDialogMode ? nullptr : &em->m_arrKeys;
            break;
        case EKeys::ObjectPath:
            if (D >= 0)
                keys = &At<CDeflector>(layer->m_arrDeflectors, D)->m_arrPath;
            else if (B >= 0)
                keys = &At<CBlocker>(layer->m_arrBlockers, B)->m_arrPath;
            else if (F >= 0)
                keys = &At<CForce>(layer->m_arrForces, F)->m_arrPath;
            break;
        case EKeys::ObjectProperty:
            if (D >= 0 || B >= 0)
            {
                CKeyedPolygon* poly =
                    D >= 0 ? static_cast<CKeyedPolygon*>(At<CDeflector>(layer->m_arrDeflectors, D))
                           : At<CBlocker>(layer->m_arrBlockers, B);
                keys = item.kind % 10 == 0 ? &poly->m_arrActive : &poly->m_arrAngle;
            }
            else
                keys = ForceArray(At<CForce>(layer->m_arrForces, F), item.kind);
            break;
        case EKeys::ParticleProperty: {
            P = item.subSubObject;
            CEmParticleType* pt = ParticleTypeOfRow(item);
            if (pt == nullptr)
                return;
            keys = item.kind == kParticleType ? nullptr : pt->GetArrayFromIndex(item.kind);
            if (m_pDialog != nullptr && m_bDialogMode)
            {
                m_pDialog->SetParticleTypeIndex(P);
                m_pDialog->SetFreeEmitterIndex(item.subObject);
                m_pDialog->UpdateParticlePages(pt);
            }
            break;
        }
        case EKeys::FreeProperty: {
            auto* fe = At<CEmitterType>(em->m_arrEmitterTypes, item.subObject);
            if (fe == nullptr)
                return;
            keys = item.kind == kFreeEmitterType ? nullptr : fe->GetArrayFromIndex(item.kind);
            if (m_pDialog != nullptr && m_bDialogMode)
            {
                m_pDialog->SetParticleTypeIndex(-1);
                m_pDialog->SetFreeEmitterIndex(item.subObject);
                m_pDialog->UpdatePreviewEmitter();
            }
            break;
        }
        case EKeys::PointPath: {
            CLvObArray* points = nullptr;
            // Besides finding the keys, this stores the point as its owner's selected one, by
            // which SelectLayer can find the point's row again after a rebuild.
            if (E >= 0)
                points = &em->m_arrPoints, em->m_nSelPoint = item.subSubObject;
            else
            {
                CKeyedPolygon* poly =
                    D >= 0 ? static_cast<CKeyedPolygon*>(At<CDeflector>(layer->m_arrDeflectors, D))
                           : At<CBlocker>(layer->m_arrBlockers, B);
                points = &poly->m_arrPoints;
                poly->m_nSelPoint = item.subSubObject;
            }
            auto* point = At<CEPoint>(*points, item.subSubObject);
            if (point == nullptr)
                return;
            keys = &point->m_arrKeys;
            break;
        }
        }
        if (item.kind == kEmitter || IsEmitterProperty(item.kind))
            if (m_pDialog != nullptr && m_bDialogMode)
            {
                // Clears the particle and free-emitter indices that an earlier row may have left
                // in the dialog, so that the emitter itself is meant.
                m_pDialog->SetParticleTypeIndex(-1);
                m_pDialog->SetFreeEmitterIndex(-1);
                m_pDialog->UpdatePreviewEmitter();
            }
        if (m_pGraph != nullptr)
        {
            if (rule->zoom == EZoom::Normal)
                m_pGraph->ZoomToNormalLevel();
            else if (rule->zoom == EZoom::Slider)
                m_pGraph->ZoomToSliderLevel();
            // Codes 122 to 128 are the particle type's over-life rows; their value scroll starts
            // from 0 again instead of keeping that of the row before.
            if (item.kind >= 122 && item.kind <= 128)
                m_pGraph->SetValueScroll(0);
        }
    }
    m_app.m_nGraphProperty = code;
    m_app.m_pGraphKeys = keys;
    m_pHost->SetShowPaths(showOffset, showAngle);
    if (m_bDialogMode && m_pDialog != nullptr)
    {
        m_pDialog->SetPageTab(particlePage ? 2 : 1);
        if (code >= 100 && code <= 128)
            m_pDialog->SetParticleTabs(1);
        m_pDialog->UpdateButtons();
    }
    // Onto the stage and the layer's remembered selection: an object's row selects it, the
    // layer's own rows what the layer remembers.
    const bool layerChanged = L >= 0 && L != m_pStage->m_nCurLayer;
    // A row without a rule leaves L at -1 and works on the stage's current layer. layerChanged is
    // settled above, before SelectObjects runs, as that call is given the layer to show and
    // m_nCurLayer may differ afterwards.
    const int shown = L >= 0 ? L : m_pStage->m_nCurLayer;
    if (CLayer* cur = GetLayer(shown))
    {
        if (E != m_pStage->m_nCurEmitter || D != m_pStage->m_nCurDeflector || B != m_pStage->m_nCurBlocker ||
            F != m_pStage->m_nCurForce)
            changed = true;
        CSceneEdits edits = Edits();
        const bool exclusive = m_bUserClick != 0;
        const bool rowNamesObject = E != -1 || D != -1 || B != -1 || F != -1;
        // Layer, offset and angle rows name no object, so the layer's remembered selection is
        // tried; if SelectObjects returns false for it, the selection is cleared instead.
        if (rowNamesObject)
            edits.SelectObjects(shown, E, D, B, F, exclusive);
        else if (!edits.SelectObjects(shown, cur->m_nSelEmitter, cur->m_nSelDeflector, cur->m_nSelBlocker,
                                      cur->m_nSelForce, exclusive))
            edits.SelectObjects(shown, -1, -1, -1, -1, exclusive);
    }
    if (layerChanged)
    {
        m_pHost->CheckCurrentOnlyStatus();
        m_pHost->RefreshStage();
    }
    if (changed && !m_bDialogMode)
        m_pHost->RedrawStage();
    // A layer row hands on to SelectLayer, which may select the remembered object's row and so run
    // DoSelect once more. m_bUserClick stays set for that inner run, which then clears it.
    if (reselect)
        SelectLayer(L, -1);
    else
        m_bUserClick = 0;
    // Set for every row that gets this far: -1 for a row of no particle type makes
    // FindCommandStatus and LockAspect turn to the free emitter or the emitter.
    m_nSelParticle = P;
    m_nSelFreeEmitter = item.subObject;
    if (m_pGraph != nullptr)
    {
        m_pGraph->Refresh();
        if (refit)
            m_pGraph->UpdateVScroll(1);
        m_pGraph->UpdateHScroll();
    }
    if (!m_bDialogMode)
    {
        m_pHost->UpdateToolbarButtons();
        m_pHost->UpdateNameButton();
    }
    finish();
}

// Returns the first row at or after from with this kind and these indices, or 0. An object below
// -1 matches any object, while -1 matches only rows that name none, such as layer, offset and
// angle rows. The search has no end other than the last row.
int CHierarchyTree::FindRow(int from, int kind, int layer, int object) const
{
    for (int row = std::max(1, from); row <= m_rows.CountAllRows(); ++row)
    {
        STableItem item;
        if (GetItem(row, item) && item.kind == kind && item.layer == layer &&
            (object < -1 || item.object == object))
            return row;
    }
    return 0;
}

// Selects the layer's row, its offset or angle row, or else the row of its remembered object. That
// memory is read from the stage's current layer while rows are sought by the layer argument, so
// for an object's row the two must be the same layer. With nothing remembered the selection stays
// as it is.
void CHierarchyTree::SelectLayer(int layer, int kind)
{
    const int layerRow = FindRow(1, kLayer, layer, -1);
    if (layerRow == 0)
        return;
    if (kind == kLayer)
    {
        SelectRow(layerRow);
        return;
    }
    if (kind == kOffset || kind == kAngle)
    {
        if (const int row = FindRow(layerRow, kind, layer, -1); row != 0)
        {
            m_rows.RevealRow(row);
            SelectRow(row);
        }
        return;
    }
    CLayer* cur = CurrentLayer();
    if (cur == nullptr)
        return;
    // Walks on from a row to the point row of index point, expanding "points" rows met.
    auto walkToPoint = [&](int from, int pointsKind, int pointKind, int point) {
        for (int row = from + 1; row <= m_rows.CountAllRows(); ++row)
        {
            STableItem item;
            if (!GetItem(row, item))
                continue;
            if (item.kind == pointsKind)
                m_rows.Expand(row);
            if (item.kind == pointKind && item.subSubObject == point)
                return row;
        }
        return 0;
    };
    int target = 0;
    if (cur->m_nSelEmitter != -1)
    {
        const int row = FindRow(layerRow, kEmitter, layer, cur->m_nSelEmitter);
        if (row == 0)
            return;
        // Opened only when the row to select lies inside it: the emitter's own row shows as it
        // is, so that a paste or an undo that selects it opens no row the person did not.
        if (kind == 17 || kind == 18 || kind == kEmitterPoint)
            m_rows.Expand(row);
        // The search starts at the emitter's row and also matches its index, so the radius row of
        // another emitter is not taken.
        if (kind == 17 || kind == 18)
            target = FindRow(row, kind, layer, cur->m_nSelEmitter);
        else if (kind == kEmitterPoint)
        {
            auto* em = At<CEmitter>(cur->m_arrEmitters, cur->m_nSelEmitter);
            target = em != nullptr ? walkToPoint(row, kEmitterPoints, kEmitterPoint, em->m_nSelPoint) : 0;
        }
        else
            target = row;
    }
    else if (cur->m_nSelDeflector != -1 || cur->m_nSelBlocker != -1)
    {
        const bool deflector = cur->m_nSelDeflector != -1;
        const int index = deflector ? cur->m_nSelDeflector : cur->m_nSelBlocker;
        const int row = FindRow(layerRow, deflector ? kDeflector : kBlocker, layer, index);
        CKeyedPolygon* poly = deflector
                                  ? static_cast<CKeyedPolygon*>(At<CDeflector>(cur->m_arrDeflectors, index))
                                  : At<CBlocker>(cur->m_arrBlockers, index);
        if (row != 0 && kind == kPolygonPoint && poly != nullptr)
        {
            m_rows.Expand(row);
            target = walkToPoint(row, kPolygonPoints, kPolygonPoint, poly->m_nSelPoint);
        }
        else
            target = row;
    }
    else if (cur->m_nSelForce != -1)
    {
        const int row = FindRow(layerRow, kForce, layer, cur->m_nSelForce);
        // Only the width row 62 can be asked for by kind; any other kind that gets here selects
        // the force's own row.
        target = row != 0 && kind == 62 ? FindRow(row, 62, layer, cur->m_nSelForce) : row;
    }
    if (target != 0)
    {
        m_rows.RevealRow(target);
        SelectRow(target);
    }
}

// Finds a library row by its indices, where -1 stands for any; the particle type comes before the
// free emitter in the arguments. It walks the shown rows, keeps the indices last passed at each
// level and opens a matching parent when the target lies deeper, so that the loop then meets the
// children. SelectItem(1, 2, -1, -1) opens folder 1, passes templates 0 and 1 and stops at 2.
void CHierarchyTree::SelectItem(int folder, int emitter, int particle, int freeEmitter)
{
    int curFolder = -1, curEmitter = -1, curFree = -1, curParticle = -1;
    // The count is asked for at each turn because Expand can add shown rows below the current one.
    for (int s = 1; s <= m_rows.CountShownRows(); ++s)
    {
        const int row = m_rows.GetWideOpenIndex(s);
        STableItem item;
        if (!GetItem(row, item))
            continue;
        switch (item.kind)
        {
        case kFolder:
            // A new folder resets the deeper indices; otherwise the last template of the folder
            // before could complete a match.
            curFolder = item.layer, curEmitter = curFree = curParticle = -1;
            if (curFolder == folder && emitter != -1)
                m_rows.Expand(row);
            break;
        case kEmitter:
            curEmitter = item.object, curFree = curParticle = -1;
            if (curFolder == folder && curEmitter == emitter && (particle != -1 || freeEmitter != -1))
                m_rows.Expand(row);
            break;
        case kFreeEmitterType:
            curFree = item.subObject, curParticle = -1;
            if (curFolder == folder && curEmitter == emitter && curFree == freeEmitter && particle != -1)
                m_rows.Expand(row);
            break;
        case kParticleType:
            curParticle = item.subSubObject;
            break;
        default:
            break;
        }
        auto match = [](int want, int have) { return want == -1 || want == have; };
        if (curFolder != -1 && match(folder, curFolder) && match(emitter, curEmitter) &&
            match(freeEmitter, curFree) && match(particle, curParticle))
        {
            SelectRow(row);
            return;
        }
    }
}

// Flips the shown flag behind an emitter, free-emitter or particle-type row of the scene and
// returns whether anything changed. Below a hidden parent nothing is flipped, since IsRowVisible
// would go on calling the row hidden. Library rows are refused.
bool CHierarchyTree::ToggleVisible(int wideOpen)
{
    STableItem item;
    if (m_bLibraryTree || !GetItem(wideOpen, item))
        return false;
    CEmitter* em = EmitterOfRow(item);
    if (em == nullptr)
        return false;
    if (item.kind == kEmitter)
    {
        em->m_bVisible = !em->m_bVisible;
        m_pHost->SetModified();
        return true;
    }
    if (!em->m_bVisible)
        return false;
    if (item.kind == kFreeEmitterType)
    {
        auto* fe = At<CEmitterType>(em->m_arrEmitterTypes, item.subObject);
        if (fe == nullptr)
            return false;
        fe->m_free.m_bShown = !fe->m_free.m_bShown;
        m_pHost->SetModified();
        return true;
    }
    if (item.kind == kParticleType)
    {
        if (em->m_bSuperEmitter)
        {
            auto* fe = At<CEmitterType>(em->m_arrEmitterTypes, item.subObject);
            if (fe == nullptr || !fe->m_free.m_bShown)
                return false;
        }
        CEmParticleType* pt = ParticleTypeOfRow(item);
        if (pt == nullptr)
            return false;
        // A particle type's shown flag is not stored: nothing to save.
        pt->m_bShown = !pt->m_bShown;
        return true;
    }
    return false;
}

// ---- Commands -----------------------------------------------------------------------------

namespace
{
// Both halves of each size pair, so the lock can be switched from either one.
constexpr int LOCK_ROWS[] = {2, 3, 102, 103, 111, 112, 122, 123, 210, 211, 225, 226, 234, 235};
}

// Works out whether a command can be used now, from the stage's current object and the selected
// row. It is also the gate in ObeyCommand, so a condition set here holds for display and execution
// alike.
STreeCommandStatus CHierarchyTree::FindCommandStatus(CommandT command) const
{
    using namespace LvTreeCommand;
    STreeCommandStatus st;
    const bool objectSelected =
        m_pStage != nullptr && (m_pStage->m_nCurEmitter != -1 || m_pStage->m_nCurDeflector != -1 ||
                                m_pStage->m_nCurBlocker != -1 || m_pStage->m_nCurForce != -1);
    const bool free = !m_bDialogMode && !m_app.m_bPlaying;
    CEmitter* em = CurrentEmitter();
    CLayer* layer = CurrentLayer();
    st.bKnown = true;
    switch (command)
    {
    case kProperties:
    case kCut:
    case kCopy:
    case kPaste:
    case kRename:
    case kImport:
    case kExport:
        st.bEnabled = free && objectSelected && m_pHost->IsStageCommandAvailable(command);
        break;
    case kDelete:
    case kImportParent:
    case kExportParent:
        st.bEnabled = free && objectSelected;
        break;
    case kMakeSuper:
        st.bEnabled = !m_bDialogMode && em != nullptr && !em->m_bSuperEmitter;
        break;
    case kAddToSuper: {
        bool hasSuper = false;
        for (int i = 0; layer != nullptr && i < layer->m_arrEmitters.GetSize(); ++i)
            hasSuper = hasSuper || At<CEmitter>(layer->m_arrEmitters, i)->m_bSuperEmitter;
        st.bEnabled = !m_bDialogMode && em != nullptr && !em->m_bSuperEmitter && hasSuper;
        break;
    }
    case kMoveUp:
        // Emitters are listed from the highest index down, so moving up raises the index: with 3
        // emitters, 0 and 1 can go up and 2 cannot. A current emitter implies a layer, so layer
        // needs no test.
        st.bEnabled = free && em != nullptr && m_pStage->m_nCurEmitter < layer->m_arrEmitters.GetSize() - 1;
        break;
    case kMoveDown:
        st.bEnabled = free && em != nullptr && m_pStage->m_nCurEmitter > 0;
        break;
    case kLockAspect: {
        STableItem item;
        st.bEnabled =
            GetItem(m_rows.GetSelected(), item) && In(std::begin(LOCK_ROWS), std::end(LOCK_ROWS), item.kind);
        st.bUsesMark = true;
        if (em != nullptr)
        {
            CEmitterType* owner = em->m_pEmitterType;
            // A selected free-emitter row puts its template in place of the emitter's own type.
            // With a particle type selected as well, the mark comes from that type's lock instead
            // of the owner's.
            if (m_nSelFreeEmitter != -1)
                owner = At<CEmitterType>(em->m_arrEmitterTypes, m_nSelFreeEmitter);
            if (m_nSelParticle != -1)
            {
                CEmParticleType* pt = owner != nullptr ? owner->GetParticleType(m_nSelParticle) : nullptr;
                st.bChecked = pt != nullptr && pt->m_bSizeLocked;
            }
            else
                st.bChecked = owner != nullptr && owner->m_bSizeLocked;
        }
        break;
    }
    default:
        st.bKnown = false;
        break;
    }
    return st;
}

// Returns whether the command was dealt with here. A known but disabled command gives true without
// doing anything, and so do three menu commands that have no status.
bool CHierarchyTree::ObeyCommand(CommandT command)
{
    using namespace LvTreeCommand;
    const STreeCommandStatus st = FindCommandStatus(command);
    if (!st.bKnown)
        return command == Menu(kTreeMenu, 4) || command == Menu(kTreeMenu, 9) ||
               command == Menu(kTreeMenu, 12);
    if (!st.bEnabled)
        return true;
    switch (command)
    {
    case kLockAspect:
        LockAspect();
        break;
    case kMakeSuper:
        MakeSuperEmitter();
        break;
    case kAddToSuper:
        AddToSuperEmitter();
        break;
    case kMoveUp:
    case kMoveDown:
        MoveEmitter(command == kMoveUp);
        break;
    case kImportParent:
    case kExportParent:
        break;
    default:
        m_pHost->DoStageCommand(command);
        break;
    }
    return true;
}

bool CHierarchyTree::IsEditable(int wideOpen) const
{
    STableItem item;
    return GetItem(wideOpen, item) && item.editable == 1;
}

// Stores a name typed into a row, then rebuilds the tree and finds the row again. item is a copy
// taken before the rebuild, so its indices stay usable after the old rows are gone. Outside the
// dialog a scene name is wrapped in an undo step; a library name only marks the library as
// changed.
void CHierarchyTree::StopInPlaceEdit(int wideOpen, const std::string& newName)
{
    STableItem item;
    if (!GetItem(wideOpen, item))
        return;
    // Shortened before it is compared or stored, so the same long name typed again adds no second
    // step.
    const std::string name = LvCutUtf8(newName, 63);
    bool stored = false;
    if (m_bLibraryTree)
    {
        auto* folder = At<CEmitterGroup>(m_app.m_arrEmitterGroups, item.layer);
        CEmitterType* type = folder != nullptr ? folder->GetEmitterType(item.object) : nullptr;
        switch (item.kind)
        {
        case kFolder:
            if (folder != nullptr)
                folder->m_strName = name.c_str(), stored = true;
            break;
        case kEmitter:
            if (type != nullptr)
                type->m_strName = name.c_str(), stored = true;
            break;
        case kParticleType:
        case kFreeEmitterType: {
            CEmitter* em = folder != nullptr ? folder->GetEmitter(item.object) : nullptr;
            if (item.kind == kFreeEmitterType)
            {
                if (auto* fe =
                        em != nullptr ? At<CEmitterType>(em->m_arrEmitterTypes, item.subObject) : nullptr)
                    fe->m_strName = name.c_str(), stored = true;
            }
            else if (CEmParticleType* pt = ParticleTypeOfRow(item))
                pt->m_strName = name.c_str(), stored = true;
            break;
        }
        default:
            break;
        }
        if (stored)
            m_pHost->SetLibraryModified();
    }
    else if (CLayer* layer = GetLayer(item.layer))
    {
        // A name typed in place is a step of its own: Undo and Redo put back whole copies of
        // an object, so an earlier step taken back and done again would otherwise bring back
        // the name its copies were taken with. The dialog's tree edits no scene object.
        CUndoBuffer* undo = m_bDialogMode || m_pStage == nullptr ? nullptr : m_pHost->GetUndoBuffer();
        // Records name the stage's current layer.
        if (undo != nullptr && m_pStage->m_nCurLayer != item.layer)
            m_pStage->SetCurLayer(item.layer);
        // Shared by all object kinds: record is the undo buffer's member function for the kind,
        // called once with the old name in place and once with the new. An unchanged name returns
        // early and leaves neither a step nor a modified mark.
        const auto rename = [&](CLvString& text, auto* object, auto record, int before, int after,
                                const char* step) {
            if (std::string(static_cast<const char*>(text)) == name)
                return;
            const CLvString stepName(step);
            if (undo != nullptr)
                (undo->*record)(object, before, item.object, 1, stepName);
            text = name.c_str();
            if (undo != nullptr)
                (undo->*record)(object, after, item.object, 1, stepName);
            stored = true;
        };
        // The row names its object; a row left over from before a change of the scene names
        // nothing and renames nothing.
        auto* em = At<CEmitter>(layer->m_arrEmitters, item.object);
        const auto renameInEmitter = [&](CLvString& text, const char* step) {
            // Particle types and free emitters are recorded through the whole emitter that holds
            // them, so em is the object here whichever text changes.
            rename(text, em, &CUndoBuffer::SaveEmitterForUndo, kUndoEmitterBefore, kUndoEmitterAfter, step);
        };
        switch (item.kind)
        {
        case kEmitter:
            if (em != nullptr)
                renameInEmitter(em->m_strName, LvUndoNames::kRenameEmitter);
            break;
        case kDeflector:
            if (auto* d = At<CDeflector>(layer->m_arrDeflectors, item.object))
                rename(d->m_strName, d, &CUndoBuffer::SaveDeflectorForUndo, kUndoDeflectorBefore,
                       kUndoDeflectorAfter, LvUndoNames::kRenameDeflector);
            break;
        case kBlocker:
            if (auto* b = At<CBlocker>(layer->m_arrBlockers, item.object))
                rename(b->m_strName, b, &CUndoBuffer::SaveBlockerForUndo, kUndoBlockerBefore,
                       kUndoBlockerAfter, LvUndoNames::kRenameBlocker);
            break;
        case kForce:
            if (auto* f = At<CForce>(layer->m_arrForces, item.object))
                rename(f->m_strName, f, &CUndoBuffer::SaveForceForUndo, kUndoForceBefore, kUndoForceAfter,
                       LvUndoNames::kRenameForce);
            break;
        case kParticleType:
            if (CEmParticleType* pt = ParticleTypeOfRow(item); pt != nullptr && em != nullptr)
                renameInEmitter(pt->m_strName, LvUndoNames::kRenameParticleType);
            break;
        case kFreeEmitterType:
            if (auto* fe = em != nullptr ? At<CEmitterType>(em->m_arrEmitterTypes, item.subObject) : nullptr)
                renameInEmitter(fe->m_strName, LvUndoNames::kRenameFreeEmitter);
            break;
        default:
            break;
        }
        if (stored)
            m_pHost->SetModified();
    }
    RebuildTree();
    SelectItem(item.layer, item.object, item.subSubObject, item.subObject);
    if (!m_bLibraryTree)
    {
        // The main tree has no folder rows: find the renamed row by its own indices.
        for (int row = 1; row <= m_rows.CountAllRows(); ++row)
        {
            STableItem now;
            // All five values have to agree: many rows share a kind, and an emitter's row has the
            // same indices as its property rows.
            if (GetItem(row, now) && now.kind == item.kind && now.layer == item.layer &&
                now.object == item.object && now.subObject == item.subObject &&
                now.subSubObject == item.subSubObject)
            {
                m_rows.RevealRow(row);
                SelectRow(row);
                break;
            }
        }
    }
}

void CHierarchyTree::LockAspect()
{
    // The main window's operation records the step and toggles the lock; the tree only names
    // the size concerned.
    STableItem item;
    CEmitter* em = CurrentEmitter();
    if (!GetItem(m_rows.GetSelected(), item) || em == nullptr)
        return;
    // x is 1 when the selected row is the X half of the pair and 0 for the Y half; particle and
    // freeType both at -1 mean the emitter's own size. Row 112 with particle type 3 selected gives
    // x = 0 and particle = 3.
    int x = 0, particle = -1, freeType = -1;
    if (item.kind == 2 || item.kind == 3)
        x = item.kind == 2 ? 1 : 0;
    else if (m_nSelParticle != -1)
        x = item.kind == 102 || item.kind == 111 || item.kind == 122, particle = m_nSelParticle,
        freeType = m_nSelFreeEmitter;
    else if (m_nSelFreeEmitter != -1)
        x = item.kind == 210 || item.kind == 225 || item.kind == 234, freeType = m_nSelFreeEmitter;
    else
        return;
    if (!m_pHost->LockAspect(em, x, particle, freeType))
        return;
    // The lock decides whether the Y rows exist and how the X rows are labelled, so the rows have
    // to be made again.
    RebuildTree();
    m_pHost->RedrawStage();
}

// Gives the current emitter a launched template copied from its own type and marks it as a super
// emitter, with one undo record before all the changes and one after. The copy is listed and
// filled with the emitter's arrays before the two Init calls run. An emitter that is a super
// emitter already only leads to a rebuild and a redraw.
void CHierarchyTree::MakeSuperEmitter()
{
    CEmitter* em = CurrentEmitter();
    CLayer* layer = CurrentLayer();
    if (em == nullptr || layer == nullptr)
        return;
    if (!em->m_bSuperEmitter)
    {
        CUndoBuffer* undo = m_pHost->GetUndoBuffer();
        const CLvString name(LvUndoNames::kMakeSuperEmitter);
        // Raised only while the record is taken, so that SaveEmitterForUndo meets it set, and
        // lowered right after; the closing record does the same.
        em->m_bTreeChanged = 1;
        if (undo != nullptr)
            undo->SaveEmitterForUndo(em, kUndoSuperBefore, m_pStage->m_nCurEmitter, 1, name);
        em->m_bTreeChanged = 0;
        em->m_bSuperEmitter = 1;
        auto* copy = new CEmitterType(em->m_pEmitterType, 0);
        m_app.m_arrProjEmitterTypes.Add(copy);
        // The ID is the copy's index in the project list, so it can be set only after Add: the
        // first type gets 0.
        copy->m_nID = static_cast<uint32_t>(m_app.m_arrProjEmitterTypes.GetSize() - 1);
        // The emitter and the project list now hold the same object, so what is copied into it
        // next shows up in both.
        em->m_arrEmitterTypes.Add(copy);
        em->CopyArraysToEmitterType(copy);
        copy->InitFreeEmitter();
        em->InitSuperEmitter();
        // The clock seed of InitSuperEmitter repeats for two made in the same second.
        em->m_nSeed = Lv_NewSuperEmitterSeed(15021);
        em->SeedRand(em->m_nSeed, 0, 0);
        em->GetRand(0xFFFFFFFFu);
        em->m_bTreeChanged = 1;
        if (undo != nullptr)
            undo->SaveEmitterForUndo(em, kUndoSuperAfter, m_pStage->m_nCurEmitter, 1, name);
        em->m_bTreeChanged = 0;
        m_pHost->SetModified();
    }
    RebuildTree();
    m_pHost->RedrawStage();
}

void CHierarchyTree::AddToSuperEmitter()
{
    int emitter = -1, layerIndex = -1;
    if (!m_pHost->ChooseSuperEmitter(emitter, layerIndex) || emitter < 0)
        return;
    if (!Edits().AddToSuperEmitter(layerIndex, emitter))
        return;
    m_pHost->SetModified();
    RebuildTree();
    // Run by hand since RebuildTree reaches DoSelect only when the selected row is reported as
    // changed, while here another object may stand behind the same row number.
    DoSelect();
}

// ---- Moving objects -----------------------------------------------------------------------

void CHierarchyTree::MoveEmitter(bool up)
{
    CLayer* layer = CurrentLayer();
    CEmitter* em = CurrentEmitter();
    if (layer == nullptr || em == nullptr)
        return;
    const int from = m_pStage->m_nCurEmitter;
    // The place is counted while the emitter is still in the list. From index 1, place 2 would
    // leave it where it is, so up asks for 3 and lands at 2; down asks for 0 and lands there.
    const int to = up ? from + 2 : from - 1;
    if (!Edits().MoveEmitter(m_pStage->m_nCurLayer, from, m_pStage->m_nCurLayer, to))
        return;
    DropEnding();
}

// In the scene a row may be dragged only if there is another place for it: layers and objects need
// a second layer, and an emitter can also do with a second emitter in its own. A library folder
// needs a second folder, while templates are not limited.
bool CHierarchyTree::MayDragRow(int wideOpen) const
{
    STableItem item;
    if (!GetItem(wideOpen, item))
        return false;
    if (m_bLibraryTree)
        return (item.kind == kFolder && m_app.m_arrEmitterGroups.GetSize() >= 2) || item.kind == kEmitter;
    if (m_pStage == nullptr)
        return false;
    if (m_bDialogMode)
        return false;
    const int layers = m_pStage->m_layers.GetSize();
    switch (item.kind)
    {
    case kLayer:
    case kDeflector:
    case kBlocker:
    case kForce:
        return layers >= 2;
    case kEmitter: {
        CLayer* layer = GetLayer(item.layer);
        return layers >= 2 || (layer != nullptr && layer->m_arrEmitters.GetSize() >= 2);
    }
    default:
        return false;
    }
}

// Takes a wide-open number for the dragged row but a shown one for the row it is dropped under; 0
// is the line above all rows and gives no b. In the scene only a layer can land there. True means
// that the drop was accepted, even when nothing had to move.
bool CHierarchyTree::ReceiveDrop(int dragRow, int dropLine)
{
    if (m_bLibraryTree)
        return DropInLibrary(dragRow, dropLine);
    STableItem a;
    if (m_pStage == nullptr || m_bDialogMode || !GetItem(dragRow, a))
        return false;
    const int aShown = m_rows.GetShownIndex(dragRow);
    if (dropLine == aShown)
        return true;
    STableItem bItem;
    const STableItem* b =
        dropLine >= 1 && GetItem(m_rows.GetWideOpenIndex(dropLine), bItem) ? &bItem : nullptr;
    if (b != nullptr && GetLayer(b->layer) == nullptr)
        return false;
    switch (a.kind)
    {
    case kLayer:
        return DropLayer(a, b);
    case kEmitter:
        if (b == nullptr || GetLayer(a.layer) == nullptr ||
            At<CEmitter>(GetLayer(a.layer)->m_arrEmitters, a.object) == nullptr)
            return false;
        DropEmitter(a, b);
        return true;
    case kDeflector:
    case kBlocker:
    case kForce:
        if (b == nullptr || GetLayer(a.layer) == nullptr)
            return false;
        DropObject(a, b);
        return true;
    default:
        return false;
    }
}

// Moves folders and templates by inserting the object at its new place and then removing the old
// entry. An insert at or before the old place pushes that entry one further, which the removal
// index and the new selection allow for.
bool CHierarchyTree::DropInLibrary(int dragRow, int dropLine)
{
    STableItem a;
    if (!GetItem(dragRow, a) || (a.kind != kFolder && a.kind != kEmitter))
        return false;
    if (dropLine == m_rows.GetShownIndex(dragRow))
        return true;
    CLvObArray& folders = m_app.m_arrEmitterGroups;
    auto* from = At<CEmitterGroup>(folders, a.layer);
    if (from == nullptr || (a.kind == kEmitter && from->GetEmitterType(a.object) == nullptr))
        return false;
    STableItem b;
    const bool above = dropLine == 0;
    if (!above && (dropLine < 0 || !GetItem(m_rows.GetWideOpenIndex(dropLine), b) ||
                   At<CEmitterGroup>(folders, b.layer) == nullptr))
        return false;
    // The edited template goes back into its own place before the indices change under it.
    if (m_pDialog != nullptr)
        m_pDialog->CheckSaveEmitter();
    bool moved = false;
    if (a.kind == kFolder)
    {
        int to = -1;
        if (above)
            to = 0;
        else if (b.layer != a.layer)
            to = b.layer + 1;
        // With folders 0, 1 and 2, folder 0 dropped under 2 gives to = 3; entry 0 is then removed
        // and the folder ends at 2. Folder 2 dropped above all gives to = 0, and the entry to
        // remove is now 3.
        if (to >= 0 && to != a.layer)
        {
            folders.InsertAt(to, from);
            folders.RemoveAt(to < a.layer ? a.layer + 1 : a.layer);
            m_app.m_nSelGroup = to < a.layer ? to : to - 1;
            moved = true;
        }
    }
    else if (!above)
    {
        auto* into = At<CEmitterGroup>(folders, b.layer);
        // Dropped on a folder's row a template goes first in it; dropped on a row of a template it
        // goes right after that one.
        const int at = b.kind == kFolder ? 0 : static_cast<int>(b.object) + 1;
        if (!(into == from && a.object == at) && at >= 0 && at <= into->m_arrEmitterTypes.GetSize())
        {
            CLvObject* type = from->m_arrEmitterTypes[a.object];
            // Emitters stand beside the types by index, but that list can be shorter; a type
            // without an emitter moves alone.
            CLvObject* emitter =
                a.object < from->m_arrEmitters.GetSize() ? from->m_arrEmitters[a.object] : nullptr;
            into->m_arrEmitterTypes.InsertAt(at, type);
            if (emitter != nullptr)
                into->m_arrEmitters.InsertAt(std::min(at, into->m_arrEmitters.GetSize()), emitter);
            // In one folder with types 0, 1 and 2, moving 2 to place 1 pushes the old entry to 3.
            // Moving 0 to place 3 leaves the old entry at 0 and the type ends at 2, hence at - 1
            // for the selection.
            const int old = into == from && at <= a.object ? a.object + 1 : a.object;
            from->m_arrEmitterTypes.RemoveAt(old);
            if (emitter != nullptr)
                from->m_arrEmitters.RemoveAt(old);
            m_app.m_nSelGroup = b.layer;
            m_app.m_nSelEmitter = into == from && a.object < at ? at - 1 : at;
            m_app.m_nSelSubItem = -1;
            moved = true;
        }
    }
    if (moved)
        RebuildTree();
    m_pHost->SetLibraryModified();
    return true;
}

bool CHierarchyTree::DropLayer(const STableItem& a, const STableItem* b)
{
    const int count = m_pStage->m_layers.GetSize();
    if (a.layer < 0 || a.layer >= count)
        return false;
    // Layers are listed from the top (highest index) down; the row above the line names the
    // layer the dragged one goes under.
    int to = count - 1;
    // to is the index after the move. With layers listed 2, 1, 0, layer 0 dropped under 2 goes to
    // 1, since the layers above its old place each sink by one; layer 2 dropped under 1 also takes
    // 1 and pushes the old one up.
    if (b != nullptr)
        to = a.layer < b->layer ? b->layer - 1 : b->layer;
    if (to == a.layer)
        return true;
    if (!Edits().MoveLayer(a.layer, to))
        return true;
    m_pHost->CheckCurrentOnlyStatus();
    DropEnding();
    return true;
}

void CHierarchyTree::DropEmitter(const STableItem& a, const STableItem* b)
{
    const CLayer* target = GetLayer(b->layer);
    const int count = target != nullptr ? target->m_arrEmitters.GetSize() : 0;
    int insertAt = 0;
    const bool layerRow = b->kind == kLayer || b->kind == kOffset || b->kind == kAngle;
    const bool emitterRow = b->kind == kEmitter || IsEmitterProperty(b->kind) ||
                            IsParticleProperty(b->kind) || IsFreeProperty(b->kind);
    // On a layer's own rows the emitter goes to the highest place, the top of the list. On a row
    // of an emitter B it takes B's index, and other rows leave 0, the bottom.
    if (layerRow)
        insertAt = count;
    else if (emitterRow)
        insertAt = std::clamp(static_cast<int>(b->object), 0, count);
    // Inserting at B's index in its own layer puts it right under B; the same place moves nothing.
    Edits().MoveEmitter(a.layer, a.object, b->layer, insertAt);
    DropEnding();
}

void CHierarchyTree::DropObject(const STableItem& a, const STableItem* b)
{
    const int kind = a.kind == kDeflector ? CSceneEdits::kDeflector
                     : a.kind == kBlocker ? CSceneEdits::kBlocker
                                          : CSceneEdits::kForce;
    // A drop within the same layer changes no list but still ends like a move; after a refused
    // move nothing is rebuilt.
    if (a.layer == b->layer || Edits().MoveObjectToLayer(kind, a.layer, a.object, b->layer))
        DropEnding();
}

// Common end of the moves in the scene. RebuildTree selects a row, and the DoSelect behind it can
// change the stage's current object, so the indices left by the edit are saved first and put back
// afterwards. SelectLayer then takes the tree to the remembered object, and DoSelect applies the
// row even if its number did not change.
void CHierarchyTree::DropEnding()
{
    const int e = m_pStage->m_nCurEmitter, d = m_pStage->m_nCurDeflector, b = m_pStage->m_nCurBlocker,
              f = m_pStage->m_nCurForce;
    RebuildTree();
    m_pStage->SetCurEmitter(e);
    m_pStage->m_nCurDeflector = d;
    m_pStage->m_nCurBlocker = b;
    m_pStage->m_nCurForce = f;
    m_pHost->AfterClickLayer();
    SelectLayer(m_pStage->m_nCurLayer, -1);
    DoSelect();
    m_pHost->RefreshStage();
    m_pHost->SetModified();
}

// Gives the layer's name while its offset or angle path is shown, otherwise the name of the
// remembered object, tried in the order emitter, deflector, blocker, force. An unset index of -1
// gives null in At and passes on to the next kind; without a layer or an object the first text
// stays.
std::string CHierarchyTree::NameButtonText() const
{
    std::string text = "no object selected";
    CLayer* layer = CurrentLayer();
    if (layer != nullptr)
    {
        if (m_pHost->GetShowOffsetPath() || m_pHost->GetShowAnglePath())
            text = Str(layer->m_strName);
        else if (auto* e = At<CEmitter>(layer->m_arrEmitters, layer->m_nSelEmitter))
            text = Str(e->m_strName);
        else if (auto* d = At<CDeflector>(layer->m_arrDeflectors, layer->m_nSelDeflector))
            text = Str(d->m_strName);
        else if (auto* b = At<CBlocker>(layer->m_arrBlockers, layer->m_nSelBlocker))
            text = Str(b->m_strName);
        else if (auto* f = At<CForce>(layer->m_arrForces, layer->m_nSelForce))
            text = Str(f->m_strName);
    }
    return LvCutUtf8(text, 128);
}
