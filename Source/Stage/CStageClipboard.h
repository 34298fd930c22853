// The stage's own clipboard of scene objects (not the system's): copies of the selected
// emitters with private copies of their templates and shapes, or of the selected deflectors,
// blockers or forces. Copies are kept relative to frame 0; a paste puts fresh copies into the
// current layer starting at the current frame, as one undo step. It works on the stage model
// and the undo buffer alone, so no window is needed; the stage view owns one.
#pragma once

#include "CLvObArray.h"

#include <optional>
#include <string>
#include <vector>

class CLvString;
class CStageModel;
class CUndoBuffer;

struct SClipPoint
{
    int x = 0, y = 0;
};

class CStageClipboard
{
public:
    CStageClipboard() = default;
    ~CStageClipboard();
    CStageClipboard(const CStageClipboard&) = delete;
    CStageClipboard& operator=(const CStageClipboard&) = delete;

    // Deletes everything held; a template's private shapes go before the template.
    void Empty();
    bool IsEmpty() const;

    // Replaces the contents by copies of the selected objects of the selected kind in the
    // current layer (emptied only, with nothing selected).
    void Copy(const CStageModel& stage);
    // Copy, then the same objects deleted through the undo buffer as one step.
    void Cut(CUndoBuffer& undo);
    // Puts copies into the current layer at the current frame. at: the point the first object
    // goes to (layer coordinates), the others keeping their offsets from it; none keeps the
    // copied positions.
    void Paste(CUndoBuffer& undo, const std::optional<SClipPoint>& at);

    // The name rule of a pasted object: while name equals one of taken, its last one or two
    // characters count up ("Emitter" -> "Emitter 1", "Emitter 9" -> "Emitter 10", "Emitter 19"
    // -> "Emitter 20", "Emitter 99" -> "Emitter 100"). A name that would grow past the string's
    // storage loses characters before the number, on a UTF-8 character boundary.
    static void MakeNameUnique(CLvString& name, const std::vector<std::string>& taken);

    CLvObArray m_clipEmitters;     // CEmitter, owned
    CLvObArray m_clipEmitterTypes; // CEmitterType with private shapes, owned; in emitter order
    CLvObArray m_clipDeflectors;   // CDeflector, owned
    CLvObArray m_clipBlockers;     // CBlocker, owned
    CLvObArray m_clipForces;       // CForce, owned
};
