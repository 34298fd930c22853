/*
 * Shows one panel at a time and builds each on first need. m_arrPanelIDs and m_arrPanels run in
 * parallel, panel 1 in slot 0, and a null slot is a panel not built yet.
 */
#include "LMultiPanelView.h"

#include "LCommander.h"
#include "LWindow.h"
#include "UReanimator.h"

LMultiPanelView::LMultiPanelView(const SPaneSpec& spec, LView* super)
    : LView(spec, super), m_arrPanelIDs(spec.arrValues.begin(), spec.arrValues.end()),
      m_arrPanels(spec.arrValues.size(), nullptr), m_nCurrent(spec.arrValues.empty() ? 0 : 1)
{
}

LPane* LMultiPanelView::GetPanel(int index) const
{
    return index >= 1 && index <= GetPanelCount() ? m_arrPanels[index - 1] : nullptr;
}

LPane* LMultiPanelView::CreatePanel(int index)
{
    // The reference writes the new panel into its slot, so a second call returns the same one.
    // Callers must pass an index within 1..GetPanelCount().
    LPane*& panel = m_arrPanels[index - 1];
    if (panel == nullptr)
    {
        LCommander* commander = GetWindow();
        panel = UReanimator::ReadObjects(m_arrPanelIDs[index - 1], commander, this);
        if (index == m_nCurrent)
            panel->Show();
        else
            panel->Hide();
    }
    return panel;
}

void LMultiPanelView::CreateAllPanels()
{
    for (int index = 1; index <= GetPanelCount(); ++index)
        CreatePanel(index);
}

void LMultiPanelView::SwitchToPanel(int index)
{
    if (index < 1 || index > GetPanelCount())
        return;
    // Set before CreatePanel, which compares against it to decide whether a new panel starts
    // shown.
    m_nCurrent = index;
    LPane* shown = CreatePanel(index);
    for (LPane* panel : m_arrPanels)
        if (panel != nullptr && panel != shown)
            panel->Hide();
    shown->Show();
}
