// Edit operations on the stage's selection.
#include "CMainFrame.h"

void CMainFrame::EditEmitterDelete() {}

void CMainFrame::EditEmitterDeleteKey() {}

void CMainFrame::OnNudge(CommandT) {}

void CMainFrame::OnMove() {}

void CMainFrame::EditEmitterNextKey() {}

void CMainFrame::EditEmitterPrevKey() {}

void CMainFrame::LockAspect(CEmitter*, int, int, int) {}
