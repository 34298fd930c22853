// Placeholder of the layers panel (pane 'LAYZ'), until the layers panel is built: it keeps the
// no-drawing flag the main window raises while a project loads and draws an empty panel.
#pragma once

#include "LView.h"

class CLayerTable : public LView
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("Ytab");
    static constexpr bool kIsPlaceholder = true;

    explicit CLayerTable(const SPaneSpec& spec, LView* super = LPane::GetDefaultView());

    void DrawSelf(QPainter& painter) override;
    void UpdateThumb() { Refresh(); }
    void AfterClickLayer() { Refresh(); }
    void CheckCurrentOnlyStatus() { Draw(); }

    unsigned char m_bNoDrawing = 0;
};
