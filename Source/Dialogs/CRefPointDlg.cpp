/*
 * Lets the user move the reference point of a particle type, with the shape drawn in a
 * CShapeRefWnd. Lv_RunRefPointDialog opens the dialog and passes it the type through
 * SetParticleType, which also fills the readouts and remembers the point for Reset. Reset and
 * Centre write straight into the type while the dialog is open, so OK has nothing left to store
 * and Cancel has to put the old point back. Dialog and shape window point to each other; the link
 * is made in FinishCreateSelf and cut in the destructor.
 */
#include "CRefPointDlg.h"

#include <cstdio>

#include "CDialog.h"
#include "CEmParticleType.h"
#include "CMultiTexture.h"
#include "CShapeRefWnd.h"
#include "CTexture.h"
#include "LControls.h"
#include "UReanimator.h"
#include "URegistrar.h"
#include "ULayoutSpecs.h"

namespace
{
constexpr PaneIDT kPaneZoomIn = LvFourCC("bnZI");
constexpr PaneIDT kPaneZoomOut = LvFourCC("bnZO");
constexpr PaneIDT kPaneReset = LvFourCC("bnRs");
constexpr PaneIDT kPaneCentre = LvFourCC("bnCn");
constexpr PaneIDT kPanePointText = LvFourCC("txRp");
constexpr PaneIDT kPaneMouseText = LvFourCC("txMp");
constexpr PaneIDT kPaneSizeText = LvFourCC("txSs");
// Zooming is multiplicative, so one step in and one step out cancel: 1.0 goes to 1.5 and back to
// 1.0.
constexpr float kZoomStep = 1.5f;

SPaneSpec RefPointLayout()
{
    using U = ULayoutSpecs;
    SPaneSpec d = U::Pane(CRefPointDlg::class_ID, kPaneIDNone, QRect(0, 0, 460, 380), "Reference Point");
    d.arrSubPanes.push_back(U::Pane(CShapeRefWnd::class_ID, CShapeRefWnd::kPaneID, QRect(16, 16, 300, 300),
                                    "AGL_RGBA AGL_DOUBLEBUFFER"));
    d.arrSubPanes.push_back(U::Pane(LvFourCC("push"), kPaneZoomIn, QRect(332, 16, 112, 26), "Zoom In"));
    d.arrSubPanes.push_back(U::Pane(LvFourCC("push"), kPaneZoomOut, QRect(332, 48, 112, 26), "Zoom Out"));
    d.arrSubPanes.push_back(U::Pane(LvFourCC("push"), kPaneReset, QRect(332, 80, 112, 26), "Reset"));
    d.arrSubPanes.push_back(U::Pane(LvFourCC("push"), kPaneCentre, QRect(332, 112, 112, 26), "Centre"));
    d.arrSubPanes.push_back(U::Pane(LvFourCC("stxt"), kPaneIDNone, QRect(332, 152, 112, 18), "Point:"));
    d.arrSubPanes.push_back(U::Pane(LvFourCC("stxt"), kPanePointText, QRect(332, 170, 112, 18), "0 , 0"));
    d.arrSubPanes.push_back(U::Pane(LvFourCC("stxt"), kPaneIDNone, QRect(332, 194, 112, 18), "Pointer:"));
    d.arrSubPanes.push_back(U::Pane(LvFourCC("stxt"), kPaneMouseText, QRect(332, 212, 112, 18), ""));
    d.arrSubPanes.push_back(U::Pane(LvFourCC("stxt"), kPaneIDNone, QRect(332, 236, 112, 18), "Shape size:"));
    d.arrSubPanes.push_back(U::Pane(LvFourCC("stxt"), kPaneSizeText, QRect(332, 254, 112, 18), ""));
    U::AddOkCancel(d);
    return d;
}
} // namespace

CRefPointDlg::CRefPointDlg(const SPaneSpec& spec, LCommander* super) : LDialogBox(spec, super) {}

CRefPointDlg::~CRefPointDlg()
{
    // Clears the window's pointer back to this dialog, so the window cannot reach a destroyed
    // dialog if it lives longer.
    if (m_pRefWnd != nullptr)
        m_pRefWnd->m_pDialog = nullptr;
}

void CRefPointDlg::Register()
{
    URegistrar::RegisterClass<CRefPointDlg>(class_ID);
    URegistrar::RegisterClass<CShapeRefWnd>(CShapeRefWnd::class_ID);
    UReanimator::RegisterLayout(kResID, RefPointLayout);
}

void CRefPointDlg::FinishCreateSelf()
{
    LDialogBox::FinishCreateSelf();
    m_pRefWnd = FindRequiredPane<CShapeRefWnd>(CShapeRefWnd::kPaneID);
    for (PaneIDT id : {kPaneZoomIn, kPaneZoomOut, kPaneReset, kPaneCentre})
    {
        auto* button = FindRequiredPane<LControl>(id);
        // A second registration could deliver one click twice, and Zoom In would then multiply by
        // 2.25 instead of 1.5.
        if (!button->HasListener(this))
            button->AddListener(this);
    }
    // The results are not kept. Looking the three texts up now makes a layout that lacks one fail
    // at creation, not later when a value is shown.
    FindRequiredPane(kPanePointText);
    FindRequiredPane(kPaneMouseText);
    FindRequiredPane(kPaneSizeText);
    m_pRefWnd->m_pDialog = this;
}

// Null is accepted: it is stored and passed to the window, while the readouts and the reset point
// stay as they were. A type without a shape or without a first frame shows the size "0 x 0".
void CRefPointDlg::SetParticleType(CEmParticleType* type)
{
    m_pPType = type;
    if (m_pRefWnd != nullptr)
        m_pRefWnd->SetParticleType(type);
    if (type == nullptr)
        return;
    // The point Reset returns to is the one the type had when the dialog was given it.
    m_ptReset = QPointF(type->m_fRefX, type->m_fRefY);
    ShowPoint(type->m_fRefX, type->m_fRefY);
    const CTexture* frame = type->m_pShape != nullptr ? type->m_pShape->GetFrame(0) : nullptr;
    char size[64];
    std::snprintf(size, sizeof size, "%d x %d", frame != nullptr ? frame->m_nWidth : 0,
                  frame != nullptr ? frame->m_nHeight : 0);
    FindRequiredPane(kPaneSizeText)->SetDescriptor(size);
}

void CRefPointDlg::ShowPoint(float x, float y)
{
    FindRequiredPane(kPanePointText)->SetDescriptor(Lv_RefPointText(x, y));
}

void CRefPointDlg::ShowMousePoint(float x, float y)
{
    FindRequiredPane(kPaneMouseText)->SetDescriptor(Lv_RefPointText(x, y));
}

// Keeps window and type on the same point but does not redraw or update the text, so callers
// follow it with DrawNow and ShowPoint. It needs m_pRefWnd, which ListenToMessage checks before
// calling it.
void CRefPointDlg::SetTypePoint(QPointF point)
{
    m_pRefWnd->SetPoint(point);
    if (m_pPType != nullptr)
    {
        m_pPType->m_fRefX = static_cast<float>(point.x());
        m_pPType->m_fRefY = static_cast<float>(point.y());
    }
}

// Passes pointer movement on only while the window is visible and the pointer lies inside its
// frame. Both are in port coordinates, so the point is handed over unconverted.
void CRefPointDlg::MouseWithin(QPoint portPt, const EventRecord& event)
{
    if (m_pRefWnd != nullptr && m_pRefWnd->IsVisible() && m_pRefWnd->CalcPortFrameRect().contains(portPt))
        m_pRefWnd->MouseWithin(portPt, event);
}

void CRefPointDlg::ListenToMessage(MessageT message, void* ioParam)
{
    if (m_pRefWnd == nullptr)
    {
        LDialogBox::ListenToMessage(message, ioParam);
        return;
    }
    switch (static_cast<PaneIDT>(message))
    {
    case kPaneZoomIn:
        m_pRefWnd->SetZoom(m_pRefWnd->GetZoom() * kZoomStep);
        m_pRefWnd->DrawNow();
        return;
    case kPaneZoomOut:
        m_pRefWnd->SetZoom(m_pRefWnd->GetZoom() / kZoomStep);
        m_pRefWnd->DrawNow();
        return;
    case kPaneReset:
        SetTypePoint(m_ptReset);
        // Reset restores the view as well as the point; Centre below leaves the zoom alone.
        m_pRefWnd->SetZoom(1.0f);
        m_pRefWnd->DrawNow();
        ShowPoint(static_cast<float>(m_ptReset.x()), static_cast<float>(m_ptReset.y()));
        return;
    case kPaneCentre:
        SetTypePoint(QPointF(0.0, 0.0));
        m_pRefWnd->DrawNow();
        ShowPoint(0.0f, 0.0f);
        return;
    default:
        LDialogBox::ListenToMessage(message, ioParam);
    }
}

bool Lv_RunRefPointDialog(CEmParticleType& type, LCommander* commander)
{
    class CRun : public CDialog
    {
    public:
        // The old point is copied here, before the dialog opens and can write to the type. If it
        // starts at 4, -2 and Centre makes it 0, 0, OnCancel puts 4, -2 back.
        explicit CRun(CEmParticleType& type) : m_type(type), m_fX(type.m_fRefX), m_fY(type.m_fRefY) {}
        void InitDialog() override
        {
            auto* dlg = dynamic_cast<CRefPointDlg*>(m_pDialog);
            if (dlg == nullptr)
                throw LException(err_NilPointer, "reference point dialog");
            dlg->SetParticleType(&m_type);
        }
        void OnCancel() override
        {
            m_type.m_fRefX = m_fX;
            m_type.m_fRefY = m_fY;
        }

    private:
        CEmParticleType& m_type;
        float m_fX;
        float m_fY;
    };
    CRun run(type);
    // True only for OK. The type is held by reference throughout, so it must outlive the modal
    // call.
    return run.DoModal(commander, CRefPointDlg::kResID) == kDialogOK;
}
