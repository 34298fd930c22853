// Placeholder of the emitter preview (pane 'rit1'), until the library browser's preview is
// built: its OpenGL context builds the current library's shape textures (shared with every
// other OpenGL pane), and it runs a repeating timer while it animates. It draws the preview
// background only; no emitter plays in it yet.
#pragma once

#include "GLView.h"

class CPreviewView : public GLView
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("PRvw");
    static constexpr bool kIsPlaceholder = true;

    explicit CPreviewView(const SPaneSpec& spec, LView* super = LPane::GetDefaultView(),
                          LCommander* superCommander = LCommander::GetDefaultCommander());
    ~CPreviewView() override;

    void StartAnimating();
    void StopAnimating();
    bool IsAnimating() const { return IsRepeating(); }

    // Around a library load: the old library's textures go in this context, the new ones are
    // built at the next draw.
    void ReleaseLibraryTextures();
    void LibraryChanged();
    bool HasLibraryTextures() const { return m_bTexturesBuilt; }

    void DrawGL() override;
    void SpendTime(const EventRecord& event) override;

    // Frames drawn since the main window last read the count.
    int m_nFrameCount = 0;

private:
    bool m_bTexturesBuilt = false;
};
