/*
 * Runs a modal dialog with one check box for each bit of a mask and hands the choice back through
 * the application settings. Ask registers the layout, and its local runner passes the emitter's
 * shape to the dialog before DoInit fills the boxes from the remembered mask. While the dialog is
 * open the boxes themselves hold the choice; m_nMask is collected from them when OK is pressed.
 * Cancel therefore leaves the remembered mask as it was.
 */
#include "CReplaceOptionsDlg.h"

#include "CDialog.h"
#include "CEmitter.h"
#include "LControls.h"
#include "LException.h"
#include "LvSettings.h"
#include "ULayoutSpecs.h"
#include "UReanimator.h"
#include "URegistrar.h"

namespace
{
// Entry i is the title of kBoxes[i] and of mask bit i, so both tables must keep the same order. A
// changed order would also change what a remembered mask means. DoInit may retitle the last two
// entries.
constexpr const char* kBoxTitles[CReplaceOptionsDlg::kBoxCount] = {"Life",
                                                                   "Number",
                                                                   "Size",
                                                                   "Velocity",
                                                                   "Weight",
                                                                   "Spin",
                                                                   "Motion Randomness",
                                                                   "Bounce",
                                                                   "Zoom",
                                                                   "Visibility",
                                                                   "Tint Strength",
                                                                   "Emission Angle",
                                                                   "Emission Range",
                                                                   "Active",
                                                                   "Angle",
                                                                   "Tint Color",
                                                                   "Width",
                                                                   "Height"};

SPaneSpec ReplaceOptionsLayout()
{
    using U = ULayoutSpecs;
    SPaneSpec d =
        U::Pane(CReplaceOptionsDlg::class_ID, kPaneIDNone, QRect(0, 0, 440, 380), "Replace Options");
    d.arrSubPanes.push_back(U::Pane(LvFourCC("stxt"), kPaneIDNone, QRect(20, 14, 400, 22),
                                    "Keep these properties of the stage emitter:"));
    for (int i = 0; i < CReplaceOptionsDlg::kBoxCount; ++i)
    {
        // Nine boxes go in each of two columns. Box 10, for example, has column 1 and row 1 and
        // lands at x 224, y 72.
        const int column = i / 9, row = i % 9;
        d.arrSubPanes.push_back(U::CheckBox(CReplaceOptionsDlg::kBoxes[i],
                                            QRect(24 + column * 200, 44 + row * 28, 190, 22), kBoxTitles[i]));
    }
    d.arrSubPanes.push_back(
        U::Pane(LvFourCC("push"), CReplaceOptionsDlg::kPaneCheckAll, QRect(20, 340, 110, 28), "Check All"));
    U::AddOkCancel(d);
    return d;
}
} // namespace

CReplaceOptionsDlg::CReplaceOptionsDlg(const SPaneSpec& spec, LCommander* super) : LDialogBox(spec, super) {}

// Ask calls this on every run, so the static flag keeps the class and the layout from being
// registered twice.
void CReplaceOptionsDlg::Register()
{
    static bool bDone = false;
    if (bDone)
        return;
    bDone = true;
    URegistrar::RegisterClass<CReplaceOptionsDlg>(class_ID);
    UReanimator::RegisterLayout(kResID, ReplaceOptionsLayout);
}

void CReplaceOptionsDlg::DoInit()
{
    for (int i = 0; i < kBoxCount; ++i)
        m_pBoxes[i] = FindRequiredPane<LControl>(kBoxes[i]);
    m_pCheckAll = FindRequiredPane<LControl>(kPaneCheckAll);
    m_pCheckAll->AddListener(this);
    m_nMask = static_cast<std::uint32_t>(m_appSettings.m_nReplaceMask);
    for (int i = 0; i < kBoxCount; ++i)
        m_pBoxes[i]->SetValue((m_nMask >> i) & 1u ? 1 : 0);
    // An area keeps the titles Width and Height and has both boxes enabled. Any other shape is
    // described by radii, and the flags set by the caller decide which of the two boxes stay
    // enabled.
    if (m_bWidthHeightShape)
        m_bHasWidth = m_bHasHeight = 1;
    else
    {
        m_pBoxes[kWidthBox]->SetDescriptor("Radius X");
        m_pBoxes[kHeightBox]->SetDescriptor("Radius Y");
    }
    // A circle arrives with width 1 and height 0: its one radius uses the width box, now titled
    // "Radius", and the height box is disabled. A shape with neither flag has both disabled.
    if (!m_bHasHeight)
    {
        m_pBoxes[kHeightBox]->Disable();
        m_pBoxes[kWidthBox]->SetDescriptor("Radius");
    }
    if (!m_bHasWidth)
        m_pBoxes[kWidthBox]->Disable();
}

void CReplaceOptionsDlg::ListenToMessage(MessageT message, void* ioParam)
{
    if (message == static_cast<MessageT>(kPaneCheckAll))
        CheckAll();
    else
        LDialogBox::ListenToMessage(message, ioParam);
}

// m_bAllChecked decides the direction, not the present state of the boxes. It starts at 0, so the
// first press ticks every box, disabled ones included, and the next one clears them.
void CReplaceOptionsDlg::CheckAll()
{
    for (LControl* box : m_pBoxes)
    {
        if (box != nullptr)
            box->SetValue(m_bAllChecked ? 0 : 1);
    }
    m_bAllChecked = m_bAllChecked ? 0 : 1;
    if (m_pCheckAll != nullptr)
        m_pCheckAll->SetDescriptor(m_bAllChecked ? "Uncheck All" : "Check All");
}

void CReplaceOptionsDlg::UpdateValues()
{
    // The mask is rebuilt from zero so that a box unticked since DoInit loses its bit. With only
    // boxes 0 and 4 ticked the result is 1 + 16 = 17.
    m_nMask = 0;
    for (int i = 0; i < kBoxCount; ++i)
    {
        if (m_pBoxes[i] != nullptr && m_pBoxes[i]->GetValue() > 0)
            m_nMask |= 1u << i;
    }
}

bool CReplaceOptionsDlg::Ask(LCommander* commander, int shape, bool circle)
{
    class CRun : public CDialog
    {
    public:
        CRun(int shape, bool circle) : m_nShape(shape), m_bCircle(circle) {}
        void InitDialog() override
        {
            CReplaceOptionsDlg* dlg = Dialog();
            // The shape flags must be set before DoInit, which reads them to title and enable the
            // last two boxes. Shapes other than an ellipse or an area leave all three at 0.
            if (m_nShape == kShapeEllipse)
            {
                dlg->m_bHasWidth = 1;
                dlg->m_bHasHeight = m_bCircle ? 0 : 1;
            }
            else if (m_nShape == kShapeArea)
                dlg->m_bWidthHeightShape = 1;
            dlg->DoInit();
        }
        void OnOK() override
        {
            CReplaceOptionsDlg* dlg = Dialog();
            dlg->UpdateValues();
            m_appSettings.m_nReplaceMask = static_cast<int>(dlg->m_nMask);
        }

    private:
        CReplaceOptionsDlg* Dialog() const
        {
            // A dialog of another class, or none at all, ends in an exception here rather than in
            // a null pointer used by the callers.
            auto* dlg = dynamic_cast<CReplaceOptionsDlg*>(m_pDialog);
            if (dlg == nullptr)
                throw LException(err_NilPointer, "replace options dialog");
            return dlg;
        }
        int m_nShape;
        bool m_bCircle;
    };
    Register();
    CRun run(shape, circle);
    return run.DoModal(commander, kResID) == kDialogOK;
}
