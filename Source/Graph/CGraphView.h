// Placeholder of the graph editor (pane 'grvw'), until the graph editor is built: an empty
// OpenGL pane that redraws when asked.
#pragma once

#include "GLView.h"

class CGraphView : public GLView
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("GRvw");
    static constexpr bool kIsPlaceholder = true;

    explicit CGraphView(const SPaneSpec& spec, LView* super = LPane::GetDefaultView(),
                        LCommander* superCommander = LCommander::GetDefaultCommander());

    void Invalidate() { Draw(); }

    int m_nSelKey = 0; // index of the selected key in the graphed key array
    void DrawGL() override;
};
