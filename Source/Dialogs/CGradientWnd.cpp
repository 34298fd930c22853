/*
 * Draws a gradient as a strip with a marker on each stop, and turns mouse and menu input into
 * edits of those stops. The same class serves as colour strip and as alpha strip, told apart by
 * m_bIsAlpha. Stops are loaded from the particle type, rendered into m_arrPixels and painted from
 * there, so a change to the stops must be followed by BuildGradientBitmap before it shows. While
 * alpha is linked, the colour strip repeats its edits on the alpha strip. The owning tab is told
 * of a new selection on press and of the finished edit on release.
 */
#include "CGradientWnd.h"

#include <algorithm>

#include <QPainter>

#include "CCMAttachment.h"
#include "CColorsTab.h"
#include "CEmParticleType.h"
#include "LMenu.h"
#include "LvColorPicker.h"

CGradientWnd::CGradientWnd(const SPaneSpec& spec, LView* super, LCommander* superCommander)
    : CTrackingPane(spec, super), LCommander(superCommander)
{
    // A click on a stop also moves it to the click, and a new stop starts clear of its left
    // neighbour.
    m_bDragOnPress = true;
}

CGradientWnd::~CGradientWnd() = default;

void CGradientWnd::FinishCreateSelf()
{
    // Without the menu resource the strip gets no context menu but otherwise works the same.
    if (LMenu::Find(kGradientMenuID) == nullptr)
        return;
    auto* menu = new CCMAttachment();
    menu->SetMenuID(kGradientMenuID);
    menu->SetCommandTarget(this);
    AddAttachment(menu);
}

bool CGradientWnd::IsLinkedAlpha() const
{
    // The flag lives in the particle type, so both strips give the same answer for the same type;
    // no type counts as unlinked.
    return m_pPType != nullptr && m_pPType->m_bLinkAlpha != 0;
}

CGradientWnd* CGradientWnd::LinkedAlphaPane() const
{
    // Null for the alpha strip itself, so edits are mirrored only from colour to alpha and never
    // back.
    if (m_bIsAlpha || m_pOwner == nullptr || !IsLinkedAlpha())
        return nullptr;
    return m_pOwner->m_pAlphaGrad;
}

void CGradientWnd::InitColorPoints()
{
    // A strip that was given no type of its own takes the tab's; if that is null too, the stops
    // are cleared.
    if (m_pPType == nullptr && m_pOwner != nullptr)
        m_pPType = m_pOwner->m_pPType;
    if (m_pPType == nullptr)
    {
        Clear();
        return;
    }
    LoadFrom(*m_pPType);
}

void CGradientWnd::BuildGradientBitmap()
{
    const QSize size = GetFrameSize();
    m_nWidth = std::max(size.width(), 0);
    m_nHeight = std::max(size.height(), 0);
    // Four bytes per pixel: a 100 by 20 strip needs 8000. Negative sizes count as 0, which keeps
    // the size_t product from wrapping to a huge value.
    m_arrPixels.resize(static_cast<size_t>(m_nWidth) * static_cast<size_t>(m_nHeight) * 4);
    Render(m_arrPixels.data(), m_nWidth, m_nHeight);
}

void CGradientWnd::LoadParticleType(CEmParticleType* type)
{
    m_pPType = type;
    m_nSel = 0;
    // Loaded at once rather than at the first drawing, so the tab and the picker see the
    // type's stops whether or not the strip has been on screen yet.
    m_bNeedsInit = false;
    InitColorPoints();
    BuildGradientBitmap();
    Redraw();
}

void CGradientWnd::DrawSelf(QPainter& painter)
{
    if (m_bNeedsInit)
    {
        // Cleared before the owner is called, so a draw that call might cause does not load the
        // stops again.
        m_bNeedsInit = false;
        InitColorPoints();
        BuildGradientBitmap();
        if (!m_bIsAlpha && m_pOwner != nullptr)
            m_pOwner->SelectNewColor();
    }
    const QSize size = GetFrameSize();
    // Catches a resized pane: the pixels must match the current frame before they are drawn.
    if (size != QSize(m_nWidth, m_nHeight))
        BuildGradientBitmap();
    Lv_DrawPanePixels(painter, m_arrPixels.data(), m_nWidth, m_nHeight);
    painter.setBrush(Qt::NoBrush);
    const int h = size.height();
    for (int i = 0; i < Count(); ++i)
    {
        int x = PosToX(PosAt(i), size.width());
        // At x = 0 the white frame's left edge would fall at -1, outside the strip; moving the
        // marker to 1 puts it at 0.
        if (x == 0)
            x = 1;
        const QRect outer(QPoint(x - 2, 1), QPoint(x + 2, h - 1));
        const QRect inner(QPoint(x - 1, 2), QPoint(x + 1, h - 2));
        painter.setPen(Qt::black);
        painter.drawRect(outer);
        painter.setPen(Qt::white);
        painter.drawRect(inner);
        if (i == m_nSel)
        {
            painter.setPen(Qt::black);
            painter.drawRect(outer.adjusted(-2, -2, 2, 2));
            painter.setPen(Qt::white);
            painter.drawRect(inner.adjusted(-2, -2, 2, 2));
        }
    }
    Lv_DrawPaneBevel(painter, size.width(), size.height());
}

void CGradientWnd::MouseDown(QPoint pt)
{
    const int x = pt.x();
    if (m_pOwner == nullptr || m_pPType == nullptr)
        return;
    const int width = GetFrameSize().width();
    if (m_bIsAlpha)
    {
        // A linked alpha follows the colour stops.
        if (IsLinkedAlpha())
            return;
        m_bDragging = true;
        m_pOwner->SetEditRadios(false);
        SelectOrAddColorPoint(x, width);
        BuildGradientBitmap();
        m_pOwner->SelectNewAlpha();
        m_pOwner->EnableButtons();
        return;
    }
    m_bDragging = true;
    if (!m_pOwner->EditsColor())
        m_pOwner->OnRadioColor();
    const bool added = SelectOrAddColorPoint(x, width);
    BuildGradientBitmap();
    if (CGradientWnd* alpha = LinkedAlphaPane())
    {
        // Only a stop that is new here is added to the alpha strip, so that both keep matching
        // stops and the selected index can be copied across. The click position is paired with the
        // alpha strip's own width.
        if (added)
            alpha->SelectOrAddColorPoint(x, alpha->GetFrameSize().width());
        alpha->m_nSel = m_nSel;
        alpha->BuildGradientBitmap();
        alpha->Redraw();
    }
    m_pOwner->SelectNewColor();
    m_pOwner->EnableButtons();
}

void CGradientWnd::MouseDrag(QPoint pt)
{
    if (!m_bDragging)
        return;
    const int x = pt.x();
    UpdatePosition(x, GetFrameSize().width());
    BuildGradientBitmap();
    Redraw();
    if (CGradientWnd* alpha = LinkedAlphaPane())
    {
        // The linked stop moves with the same mouse position, measured against its own strip's
        // width.
        alpha->UpdatePosition(x, alpha->GetFrameSize().width());
        alpha->BuildGradientBitmap();
        alpha->Redraw();
    }
}

void CGradientWnd::MouseUp()
{
    if (!m_bDragging)
        return;
    // Cleared before the owner check, so the drag ends even for a strip without an owner.
    m_bDragging = false;
    if (m_pOwner == nullptr)
        return;
    if (m_bIsAlpha)
    {
        m_pOwner->UpdateParticleTypeAlpha();
        return;
    }
    m_pOwner->UpdateParticleTypeColors();
    // The drag moved the linked alpha stop too, so the owner updates alpha as well, after the
    // colours.
    if (IsLinkedAlpha())
        m_pOwner->DoUpdateAlpha();
}

bool CGradientWnd::ObeyCommand(CommandT command, void* ioParam)
{
    if (!Lv_IsGradientMenuCommand(command))
        return LCommander::ObeyCommand(command, ioParam);
    if (m_pOwner == nullptr)
        return true;
    // The owner's handlers take no argument, so the strip the command came from has to be recorded
    // before they are called.
    m_pOwner->m_bAlphaTarget = m_bIsAlpha;
    switch (Lv_GradientOpOfCommand(command))
    {
    case EGradientOp::CopyColor:
        m_pOwner->OnCopyColor();
        break;
    case EGradientOp::PasteColor:
        m_pOwner->OnPasteColor();
        break;
    case EGradientOp::CopyGradient:
        m_pOwner->OnCopyGradient();
        break;
    case EGradientOp::PasteGradient:
        m_pOwner->OnPasteGradient();
        break;
    case EGradientOp::Mirror:
        m_pOwner->OnMirror();
        break;
    case EGradientOp::Reset:
        m_pOwner->OnResetGradient();
        break;
    case EGradientOp::None:
        break;
    }
    return true;
}

void CGradientWnd::FindCommandStatus(CommandT command, SCommandStatus& status)
{
    const EGradientOp op = Lv_GradientOpOfStatus(command);
    if (op == EGradientOp::None)
    {
        LCommander::FindCommandStatus(command, status);
        return;
    }
    // The state is gathered anew for each query, so the menu items follow the current link setting
    // and this strip's kind.
    status.bEnabled = Lv_GradientOpEnabled(op, SGradientCommandState::Current(m_bIsAlpha, IsLinkedAlpha()));
}
