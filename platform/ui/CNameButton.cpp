/*
 * The button listens to itself, so its own click message comes back through ListenToMessage and
 * ends in the subclass's Clicked, while every ResizeFrameBy runs Arrange again to share the holder
 * between button and pane.
 */
#include "CNameButton.h"

#include <algorithm>

#include <QWidget>

#include "LView.h"
#include "LvUiTypes.h"

CNameButton::CNameButton(const SPaneSpec& spec, LView* super) : LPushButton(spec, super)
{
    AddListener(this);
}

void CNameButton::UpdateText()
{
    SetDescriptor(LvCutUtf8(GetNameText(), kMaxTitle));
}

void CNameButton::Arrange()
{
    LView* holder = GetSuperView();
    if (holder == nullptr || m_pPaneBelow == nullptr || m_bArranging)
        return;
    m_bArranging = true;
    const QSize size = holder->GetContentWidget()->size();
    GetWidget()->setGeometry(0, 0, size.width(), kHeight);
    // A holder 15 pixels high gives the pane height 0, not -5.
    m_pPaneBelow->GetWidget()->setGeometry(0, kHeight, size.width(), std::max(0, size.height() - kHeight));
    m_bArranging = false;
}

void CNameButton::ArrangeIn(LView* holder, PaneIDT buttonID)
{
    if (holder == nullptr)
        return;
    if (auto* button = dynamic_cast<CNameButton*>(holder->FindPaneByID(buttonID)))
        button->Arrange();
}

void CNameButton::ListenToMessage(MessageT message, void*)
{
    if (message == static_cast<MessageT>(GetValueMessage()))
        Clicked();
}

void CNameButton::ResizeFrameBy(int dw, int dh, bool bRefresh)
{
    LPushButton::ResizeFrameBy(dw, dh, bRefresh);
    Arrange();
}
