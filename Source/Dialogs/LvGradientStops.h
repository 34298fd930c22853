// The rules of the gradient strips of the colour tab, without a window: a working copy of a
// particle type's colour or alpha stops, how a click selects or adds a stop, how a drag
// moves it, how the strip is painted, and the contextual commands' keying, enabling and
// copy buffers.
#pragma once

#include "CLvObArray.h"
#include "LvUiTypes.h"

class CEmitter;
class CEmParticleType;
class CColorPoint;

// A gradient's stops: CColorPoint for the colour strip, CAlphaPoint for the alpha strip,
// ascending by position; the first stop never moves and is never deleted.
class CGradientStops
{
public:
    explicit CGradientStops(bool isAlpha = false) : m_bIsAlpha(isAlpha) {}
    ~CGradientStops();
    CGradientStops(const CGradientStops&) = delete;
    CGradientStops& operator=(const CGradientStops&) = delete;

    // A new stop ends at least this far from its neighbours when it is dragged.
    static constexpr float kMinGap = 0.05f;

    static int PosToX(float pos, int width);
    static float XToPos(int x, int width);

    int Count() const { return m_Points.GetSize(); }
    float PosAt(int i) const;
    void SetPosAt(int i, float pos);
    // The stop's colour; an alpha stop is the grey of its alpha.
    void GetRGB(int i, int& r, int& g, int& b) const;
    // The alpha an alpha stop holds, or the largest component of a colour stop.
    int LevelAt(int i) const;

    void Clear();
    // Copies the particle type's colour or alpha stops, or the type's stops from these.
    void LoadFrom(const CEmParticleType& type);
    void StoreInto(CEmParticleType& type) const;
    // Appends a stop of the strip's kind: the colour, or for the alpha strip its largest
    // component.
    void AppendStop(int r, int g, int b, float pos);

    // The selected stop's values; nothing when the selection is past the last stop.
    void UpdateSelectedColorPoint(int r, int g, int b);
    void UpdateSelectedColorPoint(int alpha);

    // A click at x of a strip width pixels wide: selects the first stop whose marker band
    // holds x (false), or adds a copy of the stop to its left there and selects it (true).
    bool SelectOrAddColorPoint(int x, int width);
    // Drags the selected stop to x, keeping the gap to its neighbours where there is room and
    // never passing a neighbour or the strip's ends.
    void UpdatePosition(int x, int width);
    // Deletes the selected stop unless it is the first one; false when nothing was deleted.
    bool DeleteSelected();
    // The values in reverse order and the positions reflected between the first and last
    // stop's positions.
    void Mirror();
    // The selection moved back onto the last stop when it is past it.
    void ClampSelection();

    // Paints the stops into width x height pixels of the bytes 0, R, G, B, rows from the top:
    // each pair of neighbours blended column by column, columns no pair covers black.
    void Render(unsigned char* pixels, int width, int height) const;

    bool m_bIsAlpha;
    CLvObArray m_Points; // owned
    int m_nSel = 0;
};

// The alpha stops of a linked alpha: one per colour stop, at its position, with the largest of
// its R, G and B.
void Lv_LinkedAlphaFromColors(const CLvObArray& colors, CLvObArray& alphas);

// The contextual menu of the strips and its commands.
enum class EGradientOp
{
    None,
    CopyColor,
    PasteColor,
    CopyGradient,
    PasteGradient,
    Mirror,
    Reset
};

struct SGradientMenuItem
{
    int nItem;           // position in the menu, counting from 1
    const char* pszText; // "-" for a separator
    const char* pszStatus;
    EGradientOp op;
};

constexpr ResIDT kGradientMenuID = 152;
extern const SGradientMenuItem GRADIENT_MENU[9];

// The operation of a command the strip's menu sends (menu ID x 65536 + item + 2); None for
// another command, or for an item that runs nothing.
EGradientOp Lv_GradientOpOfCommand(CommandT command);
bool Lv_IsGradientMenuCommand(CommandT command);
// The operation an item's status command names; None for any other command.
EGradientOp Lv_GradientOpOfStatus(CommandT statusCommand);

// What the enabling of the strip's commands reads.
struct SGradientCommandState
{
    bool bAlphaPane = false;
    bool bLinked = false;
    bool bCopyIsAlpha = false; // the last copy came from an alpha strip
    bool bHasColorCopy = false;
    bool bHasGradientCopy = false;

    // The state of the global copy buffers for a strip.
    static SGradientCommandState Current(bool alphaPane, bool linked);
};
// Whether an operation may run on a strip; the menu shows the same answer.
bool Lv_GradientOpEnabled(EGradientOp op, const SGradientCommandState& state);

// The global copy buffers: the selected stop, or every stop, of a strip; alpha stops are
// kept as greys.
void Lv_CopyGradientColor(const CGradientStops& stops);
void Lv_CopyGradient(const CGradientStops& stops);
// The copied stop, none when there is none.
const CColorPoint* Lv_GradientColorCopy();

// Suspends a preview emitter's emission for a scope and kills its particles and those of its
// free emitters; the flag is put back however the scope ends. A null emitter is allowed.
class StSuspendEmission
{
public:
    explicit StSuspendEmission(CEmitter* emitter);
    ~StSuspendEmission();
    StSuspendEmission(const StSuspendEmission&) = delete;
    StSuspendEmission& operator=(const StSuspendEmission&) = delete;

private:
    CEmitter* m_pEmitter;
    int m_nOld = 0;
};
