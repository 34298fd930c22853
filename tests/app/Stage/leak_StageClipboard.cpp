// The stage clipboard under the leak checker: copies with private templates and shapes, pastes
// into the project, their undo, and the emptying that a new copy does must leave nothing
// behind. The program is built with AddressSanitizer whatever the build's own setting, and
// checks for leaks where the test says, not at exit.
#include <gtest/gtest.h>

#include <sanitizer/lsan_interface.h>

#include <cstdint>

#include "CDeflector.h"
#include "CEmitter.h"
#include "CEmitterType.h"
#include "CForce.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "CStageClipboard.h"
#include "CUndoBuffer.h"
#include "support_ClipScene.h"

extern "C" const char* __asan_default_options()
{
    return "detect_leaks=1:leak_check_at_exit=0";
}

namespace
{
void CopyPasteAndEmpty()
{
    CClipScene s;
    CEmitterType* a = s.ProjectTemplate("A", {1, 2});
    CEmitterType* b = s.ProjectTemplate("B", {3});
    s.AddEmitter("Super", 0, 0, {a, b}, true);
    s.AddEmitter("Plain", 20, 0, {s.ProjectTemplate("C", {4, 5, 6})});
    auto* d = new CDeflector(5, 5);
    d->m_pLayer = s.Layer();
    d->AddKey(0, 5, 5);
    s.Layer()->m_arrDeflectors.Add(d);
    s.stage.SetCurEmitter(0);

    CStageClipboard clip;
    clip.Copy(s.stage);
    s.stage.SetCurLayer(1);
    clip.Paste(s.undo, std::nullopt);
    clip.Paste(s.undo, SClipPoint{40, 40});
    s.undo.Undo();
    s.undo.Redo();
    s.stage.SetCurLayer(0);
    clip.Cut(s.undo);
    s.undo.Undo();
    // A copy of another kind empties the emitters and their private templates and shapes.
    s.Deselect();
    d->m_bSelected = 1;
    s.stage.m_nCurDeflector = 0;
    clip.Copy(s.stage);
    clip.Paste(s.undo, std::nullopt);
    s.stage.SetCurEmitter(0);
    s.Emitter(0)->m_bSelected = 1;
    s.stage.m_nCurDeflector = -1;
    clip.Copy(s.stage);
}

// Hidden from the leak checker, so that the control below can free what it leaked.
std::uintptr_t sHidden = 0;
constexpr std::uintptr_t kMask = 0x5a5a5a5a5a5a5a5aull;
} // namespace

TEST(StageClipboardLeaks, CopyPasteUndoAndEmptyingLeaveNothing)
{
    CopyPasteAndEmpty();
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
}

// Takes the clipboard's template out of every list and keeps its address only hidden; out of
// line, so no stale copy of it is left in the test's own frame.
__attribute__((noinline)) void DropTemplate(CStageClipboard& clip)
{
    auto* type = static_cast<CEmitterType*>(clip.m_clipEmitterTypes[0]);
    // Emptying an array keeps its storage: the slot must not show the address either.
    clip.m_clipEmitterTypes.ElementAt(0) = nullptr;
    clip.m_clipEmitterTypes.RemoveAll();
    static_cast<CEmitter*>(clip.m_clipEmitters[0])->m_pEmitterType = nullptr;
    sHidden = reinterpret_cast<std::uintptr_t>(type) ^ kMask;
    clip.Empty();
}

// The checker counts any word on the stack as a reference, and the frames of the emptying just
// returned from still hold the template's address where nothing has written since: how much of
// it survives shifts with the size of the environment the test is started in. Writing over the
// stack below this frame leaves the hidden address as the only trace.
__attribute__((noinline)) void ScrubStaleStack()
{
    volatile char scratch[64 * 1024];
    for (size_t i = 0; i < sizeof(scratch); ++i)
        scratch[i] = 0;
}

TEST(StageClipboardLeaks, TheCheckSeesATemplateDroppedWithItsShapes)
{
    // What an emptying that only forgot the templates would leave.
    CClipScene s;
    s.AddEmitter("Plain", 20, 0, {s.ProjectTemplate("C", {4})});
    s.stage.SetCurEmitter(0);
    CStageClipboard clip;
    clip.Copy(s.stage);
    DropTemplate(clip);
    ScrubStaleStack();
    EXPECT_NE(__lsan_do_recoverable_leak_check(), 0);
    Lv_DeleteTemplateWithShapes(reinterpret_cast<CEmitterType*>(sHidden ^ kMask));
}
