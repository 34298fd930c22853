// The graph menu's whole-curve commands, the reference curves, the aspect lock after an edit
// and the typed entries of values, frames and positions.
#include "CGraphEditor.h"

#include "CBlocker.h"
#include "CDataKey.h"
#include "CDataOverLifeKey.h"
#include "CDeflector.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterType.h"
#include "CForce.h"
#include "CGraphLayout.h"
#include "CGraphTitles.h"
#include "CKey.h"
#include "CLayer.h"
#include "CPointKey.h"
#include "CUndoBuffer.h"
#include "LvCurves.h"
#include "LvEditBuffers.h"
#include "LvGraphProperties.h"
#include "LvKeyArrays.h"
#include "LvSettings.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// Packs four characters into one 32-bit code with the first in the top byte, so "delt" becomes
// 0x64656C74. The parameter is an array of five, the four characters and the terminator, so a
// literal of another length does not compile; that is why "xin " carries its trailing space.
constexpr std::int32_t C(const char (&s)[5])
{
    // Each character passes through unsigned char first: a plain char may be signed, and a
    // negative one would spread ones over the higher bytes.
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<unsigned char>(s[0])) << 24) |
                                     (static_cast<std::uint32_t>(static_cast<unsigned char>(s[1])) << 16) |
                                     (static_cast<std::uint32_t>(static_cast<unsigned char>(s[2])) << 8) |
                                     static_cast<std::uint32_t>(static_cast<unsigned char>(s[3])));
}

// Splits the curves into two families. Codes 122 to 128 use the over-life reference buffers and
// the rest use the ordinary ones, so the code that fills a reference and the code that reads its
// status must both ask here.
bool IsLifeCode(int code)
{
    return code >= 122 && code <= 128;
}

// The items of the graph menu (146, numbers counting its own items + 2) and of its reference
// submenu (147): what each runs.
struct SMenuRow
{
    // Together with nNumber this is the key ObeyCommand looks up. Scaling, menu 146 with number 5,
    // arrives as 146 x 65536 + 5 = 9568261.
    int nMenu;
    int nNumber;
    // A plain function pointer, so the lambdas in the table must stay without captures; the editor
    // comes in as the argument.
    void (*action)(CGraphEditor&);
};

// Numbers missing between the rows, such as 8 and 11 in the graph menu or 3 in the reference menu,
// run nothing. A new item needs a row here and, to report a status, one in kStatusRows as well;
// nothing ties the two tables together but the methods they refer to.
const SMenuRow kMenuRows[] = {
    {CGraphEditor::kGraphMenu, 3, [](CGraphEditor& e) { e.OnDeletePoint(); }},
    {CGraphEditor::kGraphMenu, 4, [](CGraphEditor& e) { e.OnReset(); }},
    {CGraphEditor::kGraphMenu, 5, [](CGraphEditor& e) { e.OnScale(); }},
    {CGraphEditor::kGraphMenu, 6, [](CGraphEditor& e) { e.OnMirror(); }},
    {CGraphEditor::kGraphMenu, 7, [](CGraphEditor& e) { e.OnFlip(); }},
    {CGraphEditor::kGraphMenu, 9, [](CGraphEditor& e) { e.OnCurved(); }},
    {CGraphEditor::kGraphMenu, 10, [](CGraphEditor& e) { e.OnConnected(); }},
    {CGraphEditor::kGraphMenu, 12, [](CGraphEditor& e) { e.OnZoom(); }},
    {CGraphEditor::kReferenceMenu, 1, [](CGraphEditor& e) { e.OnMakeReference(1); }},
    {CGraphEditor::kReferenceMenu, 2, [](CGraphEditor& e) { e.OnMakeReference(2); }},
    {CGraphEditor::kReferenceMenu, 4, [](CGraphEditor& e) { e.OnShowReference(1); }},
    {CGraphEditor::kReferenceMenu, 5, [](CGraphEditor& e) { e.OnShowReference(2); }},
};

// The status of each item's command code.
struct SStatusRow
{
    std::int32_t nCode;
    // Evaluated on each query against the editor's present state, so no status is cached and none
    // can go stale after an edit.
    CGraphEditor::SStatus (*status)(CGraphEditor&);
};

// For items that carry no check mark: both mark fields stay false.
CGraphEditor::SStatus Enabled(bool b)
{
    return {b, false, false};
}

// Answers for reference 1 (A) or 2 (B) within the family of the shown code. The query also has a
// side effect: an empty reference switches its shown flag off. Both families share that flag, so
// asking while an over-life curve without a reference is shown hides the ordinary reference too.
CGraphEditor::SStatus ReferenceStatus(CGraphEditor& e, int which)
{
    const bool life = IsLifeCode(e.Code());
    // The same choice of array as in CreateRefArray; if the two differed, the item would report on
    // another curve than the one that was copied.
    const CLvObArray& ref = which == 1 ? (life ? m_appEdit.m_arrRefCurveLifeA : m_appEdit.m_arrRefCurveA)
                                       : (life ? m_appEdit.m_arrRefCurveLifeB : m_appEdit.m_arrRefCurveB);
    bool& shown = which == 1 ? e.m_bShowRefA : e.m_bShowRefB;
    if (ref.GetSize() == 0)
        shown = false;
    return {e.Keys() != nullptr && ref.GetSize() > 0, true, shown};
}

const SStatusRow kStatusRows[] = {
    {C("delt"),
     [](CGraphEditor& e) {
         // Index 0 is the first key, which must remain, and -1 means no selection, so i > 0 rules
         // out both. An over-life curve also keeps its last key, since that one marks the end of
         // life: with four keys only 1 and 2 can be deleted.
         const int i = e.SelectedIndex();
         const bool lastOverLife =
             e.Mode() == kGraphModeLife && e.Keys() != nullptr && i == e.Keys()->GetSize() - 1;
         return Enabled(i > 0 && !lastOverLife);
     }},
    {C("rest"), [](CGraphEditor&) { return Enabled(true); }},
    {C("scal"), [](CGraphEditor&) { return Enabled(true); }},
    {C("refr"), [](CGraphEditor&) { return Enabled(true); }},
    {C("mirr"), [](CGraphEditor& e) { return Enabled(e.Mode() == kGraphModeLife); }},
    {C("flip"), [](CGraphEditor& e) { return Enabled(e.Mode() == kGraphModeLife); }},
    {C("curv"),
     [](CGraphEditor& e) {
         // Uses the grabbed key and not just an index, because OnCurved changes that same object.
         // Without one the item is disabled and shows no mark.
         CLvObject* key = e.SelectedKeyObject();
         return key == nullptr ? Enabled(false)
                               : CGraphEditor::SStatus{true, true, CGraphEditor::IsCurved(key)};
     }},
    {C("conn"),
     [](CGraphEditor& e) {
         // Joining the two handles has a meaning just for a curved key, so a linear key disables
         // the item and hides its mark even if its joined flag is still set.
         CLvObject* key = e.SelectedKeyObject();
         const bool curved = key != nullptr && CGraphEditor::IsCurved(key);
         return CGraphEditor::SStatus{curved, curved, curved && CGraphEditor::IsConnected(key)};
     }},
    {C("zoom"), [](CGraphEditor& e) { return Enabled(e.Mode() != kGraphModeLife); }},
    {C("crta"), [](CGraphEditor& e) { return Enabled(e.Keys() != nullptr); }},
    {C("crtb"), [](CGraphEditor& e) { return Enabled(e.Keys() != nullptr); }},
    {C("shwa"), [](CGraphEditor& e) { return ReferenceStatus(e, 1); }},
    {C("shwb"), [](CGraphEditor& e) { return ReferenceStatus(e, 2); }},
    // Zoom steps with no command anywhere: only their status is known.
    {C("xin "),
     [](CGraphEditor& e) { return Enabled(e.Layout().m_nFrameStep != 5 && e.Mode() != kGraphModeLife); }},
    {C("xout"),
     [](CGraphEditor& e) { return Enabled(e.Layout().m_nFrameStep != 100 && e.Mode() != kGraphModeLife); }},
    {C("yin "),
     [](CGraphEditor& e) { return Enabled(e.Mode() == kGraphModeValue && e.Layout().m_nValueStep != 5); }},
    {C("yout"),
     [](CGraphEditor& e) { return Enabled(e.Mode() == kGraphModeValue && e.Layout().m_nValueStep != 100); }},
};

// Appends a new copy of each key of class TKey and skips keys of other classes. The copies belong
// to the receiving array, which frees them through Lv_DeleteObjects when the reference is made
// again.
template <class TKey>
void CopyKeys(CLvObArray& from, CLvObArray& to)
{
    for (int i = 0; i < from.GetSize(); ++i)
        if (auto* k = dynamic_cast<TKey*>(from.GetAt(i)))
            to.Add(new TKey(k));
}
} // namespace

// Curved is stored the other way round, as m_bLinear being 0. Null and key classes without handles
// answer false, since dynamic_cast then yields null.
bool CGraphEditor::IsCurved(CLvObject* key)
{
    if (auto* k = dynamic_cast<CDataKey*>(key))
        return k->m_bLinear == 0;
    if (auto* l = dynamic_cast<CDataOverLifeKey*>(key))
        return l->m_bLinear == 0;
    return false;
}

// Reads the joined flag alone, without regard to whether the key is curved; a caller that cares
// must ask IsCurved first, as the "conn" status does.
bool CGraphEditor::IsConnected(CLvObject* key)
{
    if (auto* k = dynamic_cast<CDataKey*>(key))
        return k->m_bJoined != 0;
    if (auto* l = dynamic_cast<CDataOverLifeKey*>(key))
        return l->m_bJoined != 0;
    return false;
}

// Splits the command into its menu and number: 9633796 gives 147 and 4, which toggles reference A.
// The result says whose menu it was, not whether something ran, so a number without a row still
// returns true and the caller should not pass the command on.
bool CGraphEditor::ObeyCommand(long command)
{
    const int menu = static_cast<int>(command / 65536);
    if (menu != kGraphMenu && menu != kReferenceMenu)
        return false;
    const int number = static_cast<int>(command % 65536);
    // The loop does not stop at a match, so each pair of menu and number must stand in the table
    // once, or one command would run two actions.
    for (const SMenuRow& row : kMenuRows)
        if (row.nMenu == menu && row.nNumber == number)
            row.action(*this);
    return true;
}

// Leaves status untouched when the code is unknown, so the caller must look at the result before
// using it.
bool CGraphEditor::FindCommandStatus(std::int32_t code, SStatus& status)
{
    for (const SStatusRow& row : kStatusRows)
        if (row.nCode == code)
        {
            status = row.status(*this);
            return true;
        }
    return false;
}

void CGraphEditor::OnZoom()
{
    if (Mode() != kGraphModeLife)
        m_host.RunZoomDialog();
}

// ---- Whole-curve commands ----

void CGraphEditor::OnReset()
{
    CLvObArray* keys = Keys();
    if (keys == nullptr)
        return;
    // Asked just in the dialog, where no undo record could bring the points back, and skipped when
    // the user has turned delete confirmations off. It comes before any change, so No leaves the
    // curve as it was.
    if (m_bInDialog && m_appSettings.m_bNoDeleteConfirm == 0 && !m_host.AskYesNo("Delete all points?"))
        return;
    const SGraphTarget target = m_host.GetTarget();
    // The before half has to be taken while the old keys still exist.
    Record(target, false, LvUndoNames::kResetDataKeys);
    const int code = Code();
    const int mode = Mode();
    const SLvGraphColumns* g = Lv_GetGraphColumns(code);
    // A code without a column entry resets to 0.
    const float reset = g != nullptr ? g->fReset : 0.0f;
    Lv_DeleteObjects(*keys);
    // The selection may hold a pointer to one of the deleted keys, so it is dropped at once,
    // before anything can ask for the selected key.
    ForgetSelection();
    switch (mode)
    {
    // From here the array is empty; each mode puts back the smallest curve of its own key class,
    // so that the other methods find the type they cast to.
    case kGraphModeValue:
    case kGraphModeSlider:
    case kGraphModeOnOff:
        keys->Add(new CDataKey(reset));
        break;
    case kGraphModePath: {
        auto* k = new CKey;
        if (target.owner.bOffsetRow)
            k->m_bJoined = 1;
        keys->Add(k);
        break;
    }
    case kGraphModeLife:
        // An over-life curve needs both ends, one key at life 0 and one at life 1. ScaleKeys,
        // OnMirror and the delete status all treat the first and last keys as these fixed ends.
        keys->Add(new CDataOverLifeKey(reset, 0.0f));
        keys->Add(new CDataOverLifeKey(reset, 1.0f));
        break;
    case kGraphModePoints:
        keys->Add(new CPointKey);
        break;
    default:
        break;
    }
    // Comes before the after record, so that a size curve locked to this one has already been
    // brought along when the record is taken.
    CheckLockAspect();
    StepScene(target, false);
    if (mode == kGraphModePath)
        RecomputePath(target, 0);
    if (!m_bInDialog)
    {
        Record(target, true, LvUndoNames::kResetDataKeys);
        m_host.RedrawStage();
    }
    m_host.RedrawGraph();
    m_host.SetDocModified();
}

// Multiplies either the values or the times by factor, never both. Handles are scaled along the
// same axis as their key, so the curve keeps its shape in proportion. Over-life keys have their
// own branch because their time is a fraction of life from 0 to 1 and not a frame number.
void CGraphEditor::ScaleKeys(CLvObArray* keys, int mode, float factor, bool bValues)
{
    const int code = Code();
    const int n = keys->GetSize();
    if (mode == kGraphModeLife)
    {
        for (int i = 0; i < n; ++i)
        {
            auto* k = dynamic_cast<CDataOverLifeKey*>(keys->GetAt(i));
            if (k == nullptr)
                continue;
            if (bValues)
            {
                k->m_fValue *= factor;
                k->m_fInY *= factor;
                k->m_fOutY *= factor;
            }
            else if (i < n - 1)
            {
                // The last key is left out, so the curve still ends at life 1.
                k->m_fTime *= factor;
                k->m_fInX *= factor;
                k->m_fOutX *= factor;
            }
            // Both limits apply whichever axis was scaled: life stays within 0 to 1 and the value
            // within 0 to 2. The handles are not clamped.
            k->m_fTime = std::clamp(k->m_fTime, 0.0f, 1.0f);
            k->m_fValue = std::clamp(k->m_fValue, 0.0f, 2.0f);
            // Inner keys keep their order 0.01 apart below the last key at life 1, so a large
            // factor does not stack them on one life.
            if (!bValues && i > 0 && i < n - 1)
            {
                // First the cap that leaves room for the keys after this one, then the distance to
                // the key before. Lives 0, 0.4, 0.8, 1 at 150 percent: the second becomes 0.6; the
                // third becomes 1.2, is clamped to 1 and capped at 1 - 0.01 x 1 = 0.99.
                k->m_fTime = std::min(k->m_fTime, 1.0f - 0.01f * static_cast<float>(n - 1 - i));
                if (auto* prev = dynamic_cast<CDataOverLifeKey*>(keys->GetAt(i - 1)))
                    k->m_fTime = std::max(k->m_fTime, prev->m_fTime + 0.01f);
            }
        }
        return;
    }
    // The frame given to the key before, already scaled and moved. Comparing with the new frame
    // and not the old one is what keeps the frames strictly rising.
    int previous = -1;
    for (int i = 0; i < n; ++i)
    {
        CLvObject* key = keys->GetAt(i);
        auto* d = dynamic_cast<CDataKey*>(key);
        if (!bValues)
        {
            // Three key classes hold a frame, each in a member of its own, so a pointer to it lets
            // one piece of code scale them all. A key of another class is passed over.
            int* frame = d != nullptr                               ? &d->m_nFrame
                         : dynamic_cast<CKey*>(key) != nullptr      ? &static_cast<CKey*>(key)->m_nFrame
                         : dynamic_cast<CPointKey*>(key) != nullptr ? &static_cast<CPointKey*>(key)->m_nFrame
                                                                    : nullptr;
            if (frame == nullptr)
                continue;
            *frame = static_cast<int>(static_cast<float>(*frame) * factor);
            // Scaling down cuts fractions off, so neighbours can fall on one frame and are pushed
            // apart. Frames 0, 3, 4, 5 at 50 percent become 0, 1, 2 and 2, and the last moves on
            // to 3.
            if (i > 0 && *frame <= previous)
                *frame = previous + 1;
            previous = *frame;
        }
        // On/off, path and point keys are done once their frame is scaled; values and handles are
        // handled in the value and slider modes alone.
        if (d == nullptr || (mode != kGraphModeValue && mode != kGraphModeSlider))
            continue;
        if (bValues)
        {
            d->m_fValue *= factor;
            d->m_fInY *= factor;
            d->m_fOutY *= factor;
        }
        else
        {
            d->m_fInX *= factor;
            d->m_fOutX *= factor;
        }
        // The permitted range depends on the curve, so the limit is looked up by its code after
        // scaling.
        d->m_fValue = Lv_GraphClamp(code, d->m_fValue);
    }
}

// The dialog starts from the percentage and choice used last. Nothing is recorded or stored until
// it has been confirmed, so Cancel leaves no trace.
void CGraphEditor::OnScale()
{
    CLvObArray* keys = Keys();
    if (keys == nullptr)
        return;
    const int mode = Mode();
    SScaleChoice choice;
    choice.nPercent = m_nScalePercent;
    choice.bScaleValues = m_bScaleValues;
    // In these modes ScaleKeys changes frames alone, so the dialog is told not to offer values.
    choice.bTimeOnly = mode == kGraphModePath || mode == kGraphModeOnOff || mode == kGraphModePoints;
    if (!m_host.AskScale(choice))
        return;
    const SGraphTarget target = m_host.GetTarget();
    Record(target, false, LvUndoNames::kScaleDataKeys);
    // Keeps the factor between 0.01 and 10. Zero or a negative percentage would collapse the times
    // or turn them round.
    m_nScalePercent = std::clamp(choice.nPercent, 1, 1000);
    // A time-only curve overrides whatever the dialog returned. The stored result is also what the
    // next dialog starts from, even on a curve that does have values.
    m_bScaleValues = choice.bScaleValues && !choice.bTimeOnly;
    ScaleKeys(keys, mode, static_cast<float>(m_nScalePercent) / 100.0f, m_bScaleValues);
    CheckLockAspect();
    Record(target, true, LvUndoNames::kScaleDataKeys);
    m_host.RedrawGraph();
    if (!m_bInDialog)
        m_host.RedrawStage();
    m_host.SetDocModified();
}

void CGraphEditor::OnFlip()
{
    CLvObArray* keys = Keys();
    if (keys == nullptr || Mode() != kGraphModeLife)
        return;
    const SGraphTarget target = m_host.GetTarget();
    Record(target, false, LvUndoNames::kFlipDataKeys);
    for (int i = 0; i < keys->GetSize(); ++i)
        if (auto* k = dynamic_cast<CDataOverLifeKey*>(keys->GetAt(i)))
        {
            k->m_fValue = 2.0f - k->m_fValue;
            k->m_fInY = -k->m_fInY;
            k->m_fOutY = -k->m_fOutY;
        }
    CheckLockAspect();
    Record(target, true, LvUndoNames::kFlipDataKeys);
    m_host.RedrawGraph();
    m_host.SetDocModified();
}

// Reverses an over-life curve in time. Keys are not reordered in the array; instead partners from
// both ends trade values, times and shape, which leaves the times rising.
void CGraphEditor::OnMirror()
{
    CLvObArray* keys = Keys();
    if (keys == nullptr || Mode() != kGraphModeLife)
        return;
    const int n = keys->GetSize();
    // All keys are checked before the first change, so the static_cast below holds and an array
    // with another key class is left whole, without an undo record.
    for (int i = 0; i < n; ++i)
        if (dynamic_cast<CDataOverLifeKey*>(keys->GetAt(i)) == nullptr)
            return;
    auto key = [&](int i) { return static_cast<CDataOverLifeKey*>(keys->GetAt(i)); };
    // The tangents and flags of a and b change places, the slopes turned round.
    auto swapShape = [](CDataOverLifeKey* a, CDataOverLifeKey* b) {
        // The middle key of an odd count is its own partner: there is nothing to trade, and its
        // slopes just change sign.
        if (a == b)
        {
            a->m_fInY = -a->m_fInY;
            a->m_fOutY = -a->m_fOutY;
            return;
        }
        std::swap(a->m_fInX, b->m_fInX);
        std::swap(a->m_fOutX, b->m_fOutX);
        std::swap(a->m_bJoined, b->m_bJoined);
        std::swap(a->m_bLinear, b->m_bLinear);
        // Kept aside because the next two lines overwrite a's slopes before b receives them.
        const float aIn = a->m_fInY, aOut = a->m_fOutY;
        a->m_fInY = -b->m_fInY;
        a->m_fOutY = -b->m_fOutY;
        b->m_fInY = -aIn;
        b->m_fOutY = -aOut;
    };
    const SGraphTarget target = m_host.GetTarget();
    Record(target, false, LvUndoNames::kMirrorDataKeys);
    // Runs from both ends to the middle and includes the middle key, which needs its life turned
    // too. An empty array does not enter the loop.
    for (int i = 0; n - 1 - i >= i; ++i)
    {
        const int j = n - 1 - i;
        CDataOverLifeKey* a = key(i);
        CDataOverLifeKey* b = key(j);
        std::swap(a->m_fValue, b->m_fValue);
        // The end keys keep their lives 0 and 1 and trade just values here; their shape follows
        // after the loop. Inner partners take each other's life measured from the far end: lives
        // 0, 0.2, 0.7, 1 become 0, 0.3, 0.8, 1.
        if (i > 0)
        {
            // Both lives are read first, since each new one depends on the other's old one. For
            // the middle key both assignments give the same result, 0.4 becoming 0.6.
            const float aLife = a->m_fTime;
            const float bLife = b->m_fTime;
            b->m_fTime = 1.0f - aLife;
            a->m_fTime = 1.0f - bLife;
            swapShape(a, b);
        }
    }
    // A single key would be its own partner here, so the ends are traded from two keys on.
    if (n >= 2)
        swapShape(key(0), key(n - 1));
    // Handles of linear keys depend on where the neighbours lie, so they are updated in a pass of
    // their own, once all keys have their final place.
    for (int i = 0; i < n; ++i)
        Lv_UpdateLinearControls(keys, keys->GetAt(i));
    CheckLockAspect();
    Record(target, true, LvUndoNames::kMirrorDataKeys);
    m_host.RedrawGraph();
    m_host.SetDocModified();
}

// Toggles the grabbed key between linear and curved. The handles must follow the flag, so each
// direction calls its own helper before the size lock and the after record see the key.
void CGraphEditor::OnCurved()
{
    CLvObArray* keys = Keys();
    CLvObject* key = SelectedKeyObject();
    if (key == nullptr)
        return;
    const SGraphTarget target = m_host.GetTarget();
    Record(target, false, LvUndoNames::kChangeDataKey);
    // Pointers to the flags let the two key classes with handles share one toggle.
    int* linear = nullptr;
    int* joined = nullptr;
    if (auto* k = dynamic_cast<CDataKey*>(key))
        linear = &k->m_bLinear, joined = &k->m_bJoined;
    else if (auto* l = dynamic_cast<CDataOverLifeKey*>(key))
        linear = &l->m_bLinear, joined = &l->m_bJoined;
    else
        return;
    *linear = *linear != 0 ? 0 : 1;
    // A key that becomes curved starts with its handles joined, whatever the flag held before.
    // Going back to linear leaves the joined flag set, which is why the "conn" status tests for
    // curved first.
    if (*linear == 0)
    {
        *joined = 1;
        Lv_MakeControlsNonlinear(keys, key);
    }
    else
        Lv_UpdateLinearControls(keys, key);
    CheckLockAspect();
    Record(target, true, LvUndoNames::kChangeDataKey);
    m_host.RedrawGraph();
    if (!m_bInDialog)
        m_host.RedrawStage();
    m_host.SetDocModified();
}

// Changes the joined flag and moves no handle. It requires a grabbed key but does not test whether
// that key is curved; the menu status makes that distinction.
void CGraphEditor::OnConnected()
{
    CLvObject* key = SelectedKeyObject();
    if (key == nullptr)
        return;
    const SGraphTarget target = m_host.GetTarget();
    // Before and after: a step with only its before half could be undone but never redone.
    Record(target, false, LvUndoNames::kChangeDataKey);
    if (auto* k = dynamic_cast<CDataKey*>(key))
        k->m_bJoined = k->m_bJoined != 0 ? 0 : 1;
    else if (auto* l = dynamic_cast<CDataOverLifeKey*>(key))
        l->m_bJoined = l->m_bJoined != 0 ? 0 : 1;
    Record(target, true, LvUndoNames::kChangeDataKey);
    m_host.RedrawGraph();
    if (!m_bInDialog)
        m_host.RedrawStage();
    m_host.SetDocModified();
}

// Called after an edit of a whole curve or key: if the shown code is one half of a size pair and
// its owner has the size lock on, the owner copies the edited half to the other. The code's range
// picks the owner: 2 and 3 the emitter, 100 to 199 the particle type, the remaining ones the free
// type.
void CGraphEditor::CheckLockAspect()
{
    const int code = Code();
    auto in = [code](std::initializer_list<int> codes) {
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    };
    // Leaves before the host is asked for its target, so codes without a partner need no stage
    // here.
    if (!in({2, 3, 102, 103, 111, 112, 122, 123, 210, 211, 225, 226, 234, 235}))
        return;
    const SGraphOwner owner = m_host.GetTarget().owner;
    if (code == 2 || code == 3)
    {
        if (owner.pEmitter != nullptr && owner.pEmitter->m_pEmitterType != nullptr &&
            owner.pEmitter->m_pEmitterType->m_bSizeLocked != 0)
            owner.pEmitter->CopySizeData(code == 2 ? 1 : 0, -1, -1);
        return;
    }
    if (code >= 100 && code < 200)
    {
        // The first argument tells whether the edited code is the lower one of its pair, the other
        // three which pair it belongs to. Code 111 passes 1, 0, 1, 0 and code 123 passes 0, 0, 0,
        // 1. A new pair must be added to the list above and to these tests.
        if (owner.pParticleType != nullptr && owner.pParticleType->m_bSizeLocked != 0)
            owner.pParticleType->CopySizeData(in({102, 111, 122}) ? 1 : 0, in({102, 103}) ? 1 : 0,
                                              in({111, 112}) ? 1 : 0, in({122, 123}) ? 1 : 0);
        return;
    }
    if (owner.pFreeType != nullptr && owner.pFreeType->m_bSizeLocked != 0)
        owner.pFreeType->CopySizeData(in({210, 225, 234}) ? 1 : 0, in({210, 211}) ? 1 : 0,
                                      in({225, 226}) ? 1 : 0, in({234, 235}) ? 1 : 0);
}

// ---- References ----

void CGraphEditor::OnMakeReference(int which)
{
    // Another number than 1 or 2 changes nothing and just redraws.
    if (which == 1 || which == 2)
    {
        const int code = Code();
        const int mode = Mode();
        const bool life = IsLifeCode(code);
        // Over-life and ordinary references are stored apart, so making one does not replace the
        // other. Code and mode are remembered with the copy because the shown curve may change
        // afterwards.
        if (life)
        {
            (which == 1 ? m_appEdit.m_nRefCodeLifeA : m_appEdit.m_nRefCodeLifeB) = code;
            (which == 1 ? m_nRefModeOLA : m_nRefModeOLB) = mode;
        }
        else
        {
            (which == 1 ? m_appEdit.m_nRefCodeA : m_appEdit.m_nRefCodeB) = code;
            (which == 1 ? m_nRefModeA : m_nRefModeB) = mode;
        }
        CreateRefArray(which, mode, life ? 1 : 0);
        (which == 1 ? m_bShowRefA : m_bShowRefB) = true;
    }
    m_host.RedrawGraph();
}

// Fills the reference with copies of its own, so later edits or a reset of the curve do not alter
// it.
void CGraphEditor::CreateRefArray(int which, int mode, int overLife)
{
    CLvObArray& target = which == 1
                             ? (overLife != 0 ? m_appEdit.m_arrRefCurveLifeA : m_appEdit.m_arrRefCurveA)
                             : (overLife != 0 ? m_appEdit.m_arrRefCurveLifeB : m_appEdit.m_arrRefCurveB);
    // The old copies go first, even when no curve is shown; the reference is then left empty, and
    // ReferenceStatus turns its display off.
    Lv_DeleteObjects(target);
    CLvObArray* keys = Keys();
    if (keys == nullptr)
        return;
    // The mode names the key class to copy. A mode that does not fit the shown keys would copy
    // nothing, because CopyKeys skips other classes.
    switch (mode)
    {
    case kGraphModeValue:
    case kGraphModeSlider:
    case kGraphModeOnOff:
        CopyKeys<CDataKey>(*keys, target);
        break;
    case kGraphModePath:
        CopyKeys<CKey>(*keys, target);
        break;
    case kGraphModeLife:
        CopyKeys<CDataOverLifeKey>(*keys, target);
        break;
    case kGraphModePoints:
        CopyKeys<CPointKey>(*keys, target);
        break;
    default:
        break;
    }
}

// Toggles without checking that a reference exists; the flag of an empty one is cleared again at
// the next status query.
void CGraphEditor::OnShowReference(int which)
{
    if (which == 1)
        m_bShowRefA = !m_bShowRefA;
    else if (which == 2)
        m_bShowRefB = !m_bShowRefB;
    m_host.RedrawGraph();
}

// ---- Typed entry ----

void CGraphEditor::OnNumeric(bool frameOnly)
{
    CLvObArray* keys = Keys();
    const int code = Code();
    const int mode = Mode();
    // In the dialog these curves take no typed entry, not even a frame.
    if (m_bInDialog && (keys == nullptr || (code >= 122 && code <= 199) || code > 232))
        return;
    if (frameOnly)
    {
        // Frames are counted from 0 inside and from 1 for the user; EnterFrame takes the 1 off
        // again.
        int n = m_appSettings.m_nCurrentFrame + 1;
        if (m_host.AskNumber(n, true))
            EnterFrame(n);
        return;
    }
    if (mode == kGraphModeValue || mode == kGraphModeSlider)
    {
        int n = ValueForEntry();
        if (m_host.AskNumber(n, false))
            EnterValue(n);
        return;
    }
    if (mode != kGraphModePath || m_bInDialog)
        return;
    const SGraphTarget target = m_host.GetTarget();
    const SGraphOwner& o = target.owner;
    // The offset at frame 0 is the layer's place, not a path key.
    if (o.bOffsetRow && o.pLayer != nullptr && m_appSettings.m_nCurrentFrame == 0)
        return;
    // The dialog opens with the present position, so confirming it unchanged enters the same
    // place.
    int x = 0, y = 0;
    Lv_GraphPositionPair(o, x, y);
    if (m_host.AskPosition(x, y))
        EnterPosition(target, x, y);
}

void CGraphEditor::EnterFrame(int typed)
{
    // Typed 1 is frame 0, and so is zero or a negative number. A typed 70000 is first limited to
    // 65000 and ends as frame 64999.
    const int frame = typed > 0 ? std::min(typed, kMaxEnteredFrame) - 1 : 0;
    m_appSettings.m_nCurrentFrame = frame;
    if (!m_bInDialog)
        m_host.SetFrameNumber(frame);
    CGraphLayout& L = m_layout;
    const int step = std::max(1, L.m_nFrameStep);
    // Scrolls unless the frame lies strictly inside the visible span; a frame right on either edge
    // counts as outside.
    if (!(L.m_nFirstFrame < frame && frame < L.m_nFirstFrame + L.m_nFrameSpan))
    {
        // Going right places the frame one step before the right edge, going left one step after
        // the left edge. With a span of 100 and a step of 10, frame 250 from a start of 0 gives
        // 250 - 100 + 10 = 160.
        const int first = frame > L.m_nFirstFrame ? std::max(0, frame - L.m_nFrameSpan + L.m_nFrameStep)
                                                  : std::max(0, frame - L.m_nFrameStep);
        // Rounds down to a whole step so the ruler begins on a division: 35 with a step of 10
        // starts at 30. The step was raised to at least 1 above, so this cannot divide by zero.
        L.m_nFirstFrame = first / step * step;
        m_host.UpdateHScroll();
    }
    m_host.RedrawGraph();
}

// Turns the curve's value at the current frame into the whole number shown in the dialog;
// fractions are cut off, not rounded. A slider divides by its scale, while other curves multiply
// by theirs.
int CGraphEditor::ValueForEntry() const
{
    CLvObArray* keys = Keys();
    if (keys == nullptr)
        return 0;
    const float v = Lv_GetValue(keys, m_appSettings.m_nCurrentFrame, Code());
    return Mode() == kGraphModeSlider ? static_cast<int>(v / PTScale()) : static_cast<int>(v * SF());
}

void CGraphEditor::EnterValue(int typed)
{
    CLvObArray* keys = Keys();
    if (keys == nullptr)
        return;
    const int floor = Floor();
    CGraphLayout& L = m_layout;
    // Limited to what the axis can show before it is converted, so the scrolling below works with
    // the same number that was entered.
    const int n = std::clamp(typed, floor, L.m_nMaxValue);
    float value = static_cast<float>(n);
    if (Mode() == kGraphModeSlider)
    {
        const float s = PTScale();
        // With a scale below 1 the value is placed in the middle of its step, so that cutting off
        // in ValueForEntry returns the typed number: 7 at a scale of 0.1 becomes 0.75, and 0.75 /
        // 0.1 cuts to 7. An exact 0.7 could come out just under 7 and show 6.
        value = s < 1.0f ? (static_cast<float>(n) + 0.5f) * s : static_cast<float>(n) * s;
    }
    // No key was made or changed, so neither the view nor the scroll position moves.
    if (CreateDataPoint(false, 0, 0, value) < 0)
        return;
    if (!m_bInDialog)
        m_host.RedrawStage();
    if (!(L.m_nFirstValue < n && n < L.m_nTopValue))
    {
        const int step = std::max(1, L.m_nValueStep);
        // The same rule as for frames, with the curve's floor as the lower limit: showing 0 to 100
        // in steps of 10, a typed 250 gives 250 - 100 + 10 = 160 as the new bottom.
        const int bottom = n > L.m_nFirstValue ? std::max(floor, n - (L.m_nTopValue - L.m_nFirstValue) + step)
                                               : std::max(floor, n - step);
        const int rounded = bottom / step * step;
        // The top moves before the bottom is overwritten, because the shift is measured from the
        // old bottom. In the example both move by 160, to 160 and 260, and the visible height
        // stays the same.
        L.m_nTopValue += rounded - L.m_nFirstValue;
        L.m_nFirstValue = rounded;
        m_host.UpdateVScroll();
    }
    m_host.RedrawGraph();
}

// Keys the typed position at the current frame for the first owner that applies, the layer's
// offset row coming before the objects. Each branch wraps its change in a before and an after
// record under the same name and index, so the two halves belong to one step.
void CGraphEditor::EnterPosition(const SGraphTarget& target, int x, int y)
{
    const SGraphOwner& o = target.owner;
    const int frame = m_appSettings.m_nCurrentFrame;
    // Objects store their position relative to the owner's origin, so the typed stage pixels are
    // shifted. The layer branch uses x and y unshifted.
    const float fx = static_cast<float>(x - o.nOriginX);
    const float fy = static_cast<float>(y - o.nOriginY);
    // Null in the dialog and wherever the host keeps no records, hence the test before each save.
    IGraphUndo* undo = m_bInDialog ? nullptr : m_host.GetUndo();
    if (o.bOffsetRow && o.pLayer != nullptr)
    {
        const char* name = LvUndoNames::kLayerOffsetChange;
        if (undo != nullptr)
            undo->SaveLayerForUndo(o.pLayer, kUndoLayerBefore, target.nLayerIndex, name);
        o.pLayer->AddKey(frame, static_cast<float>(x), static_cast<float>(y));
        // The layer is brought to the frame again after the key is added, so its offset and angle
        // follow the changed path before the after record is taken.
        o.pLayer->GotoFrameOffset(frame);
        o.pLayer->GotoFrameAngle(frame);
        if (undo != nullptr)
            undo->SaveLayerForUndo(o.pLayer, kUndoLayerAfter, target.nLayerIndex, name);
    }
    else if (o.pEmitter != nullptr)
    {
        if (undo != nullptr)
            undo->SaveEmitterForUndo(o.pEmitter, kUndoEmitterBefore, target.nObjectIndex, 1,
                                     LvUndoNames::kMoveEmitter);
        // The live position is set along with the key, so the object stands at the new place at
        // once and the after record includes it.
        o.pEmitter->m_fX = fx;
        o.pEmitter->m_fY = fy;
        o.pEmitter->AddKey(frame, fx, fy);
        if (undo != nullptr)
            undo->SaveEmitterForUndo(o.pEmitter, kUndoEmitterAfter, target.nObjectIndex, 1,
                                     LvUndoNames::kMoveEmitter);
    }
    else if (o.pDeflector != nullptr)
    {
        if (undo != nullptr)
            undo->SaveDeflectorForUndo(o.pDeflector, kUndoDeflectorBefore, target.nObjectIndex, 1,
                                       LvUndoNames::kMoveDeflector);
        o.pDeflector->m_fX = fx;
        o.pDeflector->m_fY = fy;
        o.pDeflector->AddKey(frame, fx, fy);
        if (undo != nullptr)
            undo->SaveDeflectorForUndo(o.pDeflector, kUndoDeflectorAfter, target.nObjectIndex, 1,
                                       LvUndoNames::kMoveDeflector);
    }
    else if (o.pBlocker != nullptr)
    {
        if (undo != nullptr)
            undo->SaveBlockerForUndo(o.pBlocker, kUndoBlockerBefore, target.nObjectIndex, 1,
                                     LvUndoNames::kMoveBlocker);
        o.pBlocker->m_fX = fx;
        o.pBlocker->m_fY = fy;
        o.pBlocker->AddKey(frame, fx, fy);
        if (undo != nullptr)
            undo->SaveBlockerForUndo(o.pBlocker, kUndoBlockerAfter, target.nObjectIndex, 1,
                                     LvUndoNames::kMoveBlocker);
    }
    else if (o.pForce != nullptr)
    {
        if (undo != nullptr)
            undo->SaveForceForUndo(o.pForce, kUndoForceBefore, target.nObjectIndex, 1,
                                   LvUndoNames::kMoveForce);
        o.pForce->m_fX = fx;
        o.pForce->m_fY = fy;
        o.pForce->AddKey(frame, fx, fy);
        if (undo != nullptr)
            undo->SaveForceForUndo(o.pForce, kUndoForceAfter, target.nObjectIndex, 1,
                                   LvUndoNames::kMoveForce);
    }
    else
        return;
    // Reached when one of the owners was moved; without an owner the method has already returned,
    // so the document is not marked as modified.
    m_host.RedrawStage();
    m_host.RedrawGraph();
    m_host.SetDocModified();
}
