// The area mask dialog (view resource 162): the still image or numbered sequence whose alpha
// limits where an area emitter emits, and how a sequence is stepped through.
#pragma once

class CEmitter;
class CPreviewView;

// Runs the dialog modally on the emitter: true after OK. Its changes act on the emitter at
// once; Cancel has put back what the emitter had when the dialog opened. The preview stops
// animating while the file chooser is open.
bool Lv_RunAreaMaskDialog(CEmitter& emitter, CPreviewView* preview);
