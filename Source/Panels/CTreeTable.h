// Placeholder of the hierarchy panel (pane 'CAST'), until the hierarchy is built: it lists the
// stage's layers by name and remembers the layer asked for; it selects nothing on the stage
// and shows no object or property rows.
#pragma once

#include "LView.h"

class QListWidget;

class CTreeTable : public LView
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("Tree");
    static constexpr bool kIsPlaceholder = true;

    explicit CTreeTable(const SPaneSpec& spec, LView* super = LPane::GetDefaultView());

    void RebuildTree();
    void DoSelect() {}
    // code -1: the layer's own row.
    void SelectLayer(int layer, int code);

    int m_nSelectedLayer = -1;

private:
    QListWidget* List() const;
};
