/*
 * Runs the modal windows of the batch program. Each function at the end builds its dialog object
 * on the stack, runs it with DoModal and turns the closing button into its result. The options
 * window writes flags and the shrink value into the caller's batch as soon as a control reports a
 * change, while frame numbers and the output type are copied on OK. Greyed and hidden controls
 * follow from the batch alone, so the batch is updated before UpdateOptionsButtons is called.
 */
#include "CBatchDialogs.h"

#include "BatchLayouts.h"
#include "BuildInfo.h"
#include "CDialog.h"
#include "CRenderBatch.h"
#include "LControls.h"
#include "LDialogBox.h"
#include "LListener.h"
#include "ProjectPreview.h"
#include "UReanimator.h"

#include <cstdlib>

namespace
{

// Without a type named, the pane comes back as an LControl, enough for GetValue and SetValue; edit
// fields and static texts are asked for by their own type.
template <class T = LControl>
T* Find(LDialogBox& window, PaneIDT id)
{
    return window.FindRequiredPane<T>(id);
}

void Able(LDialogBox& window, PaneIDT id, bool bEnabled)
{
    LPane* pane = window.FindRequiredPane(id);
    bEnabled ? pane->Enable() : pane->Disable();
}

void Visible(LDialogBox& window, PaneIDT id, bool bVisible)
{
    LPane* pane = window.FindRequiredPane(id);
    bVisible ? pane->Show() : pane->Hide();
}

// The field's text as a frame number: the first 63 characters through the C library's decimal
// conversion, so text that is no number gives 0.
int FrameOf(LDialogBox& window, PaneIDT id)
{
    // The conversion stops at the first character that does not fit: "12abc" gives 12, an empty
    // field 0.
    return std::atoi(Find<LEditText>(window, id)->GetText().substr(0, 63).c_str());
}

// Listens to its own controls and edits the batch through them. Setting a control from code can
// send a message just as a click does, so such stretches run with m_bLoading set.
class COptionsDlg : public CDialog, public LListener
{
public:
    COptionsDlg(CRenderBatch& batch, const std::string& strProject) : m_batch(batch)
    {
        // Read once, before the window opens. Without a project, or when reading fails,
        // m_projectRange stays empty and the batch's own frames are shown even where a project box
        // is ticked.
        SProjectFrameRange range;
        if (!strProject.empty() && ReadProjectFrameRange(strProject, range))
            m_projectRange = range;
    }

    void InitDialog() override
    {
        LDialogBox& w = *m_pDialog;
        UReanimator::LinkListenerToControls(this, &w);
        // The listener is linked by now, so each SetValue below could come back as a message and
        // write a half-filled window into the batch.
        m_bLoading = true;
        const CRenderBatch& b = m_batch;
        // A frame taken from the project shows the project's own, greyed.
        const int nStart = b.m_bStartFromLPF && m_projectRange ? m_projectRange->nFirst : b.m_nStartFrame;
        // With a batch end of 100, a project end of 250 and the box ticked, the field shows 250
        // while m_nEndFrame stays 100.
        const int nEnd = b.m_bEndFromLPF && m_projectRange ? m_projectRange->nLast : b.m_nEndFrame;
        Find<LEditText>(w, kOptStartEdit)->SetText(std::to_string(nStart));
        Find<LEditText>(w, kOptEndEdit)->SetText(std::to_string(nEnd));
        Find(w, kOptStartSpin)->SetValue(nStart);
        Find(w, kOptEndSpin)->SetValue(nEnd);
        // Each radio group is worked out from two flags so that exactly one button is on. With
        // m_bFields true and m_bUpperFirst false the three get 0, 0, 1; with m_bFields false the
        // first is on whatever the order flag says.
        const struct
        {
            PaneIDT id;
            bool b;
        } boxes[] = {
            {kOptStartProjCheck, b.m_bStartFromLPF},
            {kOptEndProjCheck, b.m_bEndFromLPF},
            {kOptAlphaCheck, b.m_bSaveAlpha},
            {kOptShrinkCheck, b.m_bShrink},
            {kOptRemoveCheck, b.m_bRemoveBlack},
            {kOptCNIACheck, b.m_bCNIA},
            {kOptFieldsOffRadio, !b.m_bFields},
            {kOptFieldsUpperRadio, b.m_bFields && b.m_bUpperFirst},
            {kOptFieldsLowerRadio, b.m_bFields && !b.m_bUpperFirst},
            {kOptFieldsProjCheck, b.m_bFieldsFromLPF},
            {kOptBlurOffRadio, !b.m_bBlur},
            {kOptBlurRegRadio, b.m_bBlur && !b.m_bBlurHQ},
            {kOptBlurHQRadio, b.m_bBlur && b.m_bBlurHQ},
            {kOptBlurProjCheck, b.m_bBlurFromLPF},
        };
        for (const auto& box : boxes)
            Find(w, box.id)->SetValue(box.b ? 1 : 0);
        Find(w, kOptShrinkSlider)->SetValue(b.m_nShrink);
        ShowShrink();
        m_bLoading = false;
        UpdateOptionsButtons(w, m_batch);
    }

    void OnOK() override
    {
        // A frame taken from the project is only on display; storing it would overwrite the
        // batch's own number.
        if (!m_batch.m_bStartFromLPF)
            m_batch.m_nStartFrame = FrameOf(*m_pDialog, kOptStartEdit);
        if (!m_batch.m_bEndFromLPF)
            m_batch.m_nEndFrame = FrameOf(*m_pDialog, kOptEndEdit);
    }

    void ListenToMessage(MessageT message, void* ioParam) override
    {
        // Drops messages caused by the dialog's own changes, and any that arrive while there is no
        // window to read.
        if (m_bLoading || m_pDialog == nullptr)
            return;
        LDialogBox& w = *m_pDialog;
        CRenderBatch& b = m_batch;
        auto on = [&](PaneIDT id) { return Find(w, id)->GetValue() > 0; };
        // A radio set to 0 by its neighbours broadcasts too; only the one turned on acts.
        auto pick = [&](PaneIDT id, PaneIDT other1, PaneIDT other2) {
            // The button has already changed when its message comes, so a value of 0 means it was
            // switched off and the batch must stay as it is. The other two are cleared under
            // m_bLoading to keep their messages from coming back in here.
            if (!on(id))
                return false;
            m_bLoading = true;
            Find(w, other1)->SetValue(0);
            Find(w, other2)->SetValue(0);
            m_bLoading = false;
            return true;
        };
        // Set only for the options UpdateOptionsButtons looks at; the others change no control's
        // enabled or visible state.
        bool bUpdate = false;
        switch (message)
        {
        // Ticked again, the field shows the project's frame once more; unticked, it keeps the
        // number shown, to be changed from there.
        case kCmdStartProj:
            b.m_bStartFromLPF = on(kOptStartProjCheck);
            if (b.m_bStartFromLPF && m_projectRange)
                ShowFrame(kOptStartEdit, kOptStartSpin, m_projectRange->nFirst);
            bUpdate = true;
            break;
        case kCmdEndProj:
            b.m_bEndFromLPF = on(kOptEndProjCheck);
            if (b.m_bEndFromLPF && m_projectRange)
                ShowFrame(kOptEndEdit, kOptEndSpin, m_projectRange->nLast);
            bUpdate = true;
            break;
        case kCmdAlpha:
            b.m_bSaveAlpha = on(kOptAlphaCheck);
            bUpdate = true;
            break;
        case kCmdShrink:
            b.m_bShrink = on(kOptShrinkCheck);
            bUpdate = true;
            break;
        case kCmdFieldsProj:
            b.m_bFieldsFromLPF = on(kOptFieldsProjCheck);
            bUpdate = true;
            break;
        case kCmdBlurProj:
            b.m_bBlurFromLPF = on(kOptBlurProjCheck);
            bUpdate = true;
            break;
        case kCmdRemoveBlack:
            b.m_bRemoveBlack = on(kOptRemoveCheck);
            break;
        case kCmdCNIA:
            b.m_bCNIA = on(kOptCNIACheck);
            break;
        case kCmdShrinkSlider:
            b.m_nShrink = Find(w, kOptShrinkSlider)->GetValue();
            ShowShrink();
            break;
        case kCmdFieldsOff:
            // m_bUpperFirst keeps its value, which the radios ignore while m_bFields is false.
            if (pick(kOptFieldsOffRadio, kOptFieldsUpperRadio, kOptFieldsLowerRadio))
                b.m_bFields = false;
            break;
        case kCmdFieldsUpper:
            if (pick(kOptFieldsUpperRadio, kOptFieldsOffRadio, kOptFieldsLowerRadio))
                b.m_bFields = b.m_bUpperFirst = true;
            break;
        case kCmdFieldsLower:
            if (pick(kOptFieldsLowerRadio, kOptFieldsOffRadio, kOptFieldsUpperRadio))
            {
                b.m_bFields = true;
                b.m_bUpperFirst = false;
            }
            break;
        case kCmdBlurOff:
            if (pick(kOptBlurOffRadio, kOptBlurRegRadio, kOptBlurHQRadio))
                b.m_bBlur = false;
            break;
        case kCmdBlurReg:
            if (pick(kOptBlurRegRadio, kOptBlurOffRadio, kOptBlurHQRadio))
            {
                b.m_bBlur = true;
                b.m_bBlurHQ = false;
            }
            break;
        case kCmdBlurHQ:
            if (pick(kOptBlurHQRadio, kOptBlurOffRadio, kOptBlurRegRadio))
                b.m_bBlur = b.m_bBlurHQ = true;
            break;
        // The little arrows step the field beside them, and typing moves the arrows along.
        case kCmdStartSpin:
            FollowArrows(kOptStartSpin, kOptStartEdit);
            break;
        case kCmdEndSpin:
            FollowArrows(kOptEndSpin, kOptEndEdit);
            break;
        case kCmdStartEdit:
            FollowField(kOptStartEdit, kOptStartSpin);
            break;
        case kCmdEndEdit:
            FollowField(kOptEndEdit, kOptEndSpin);
            break;
        default:
            break;
        }
        // Runs after the switch, when the batch already holds the new flag.
        if (bUpdate)
            UpdateOptionsButtons(w, b);
    }

private:
    void ShowShrink()
    {
        Find<LStaticText>(*m_pDialog, kOptShrinkText)->SetDescriptor(std::to_string(m_batch.m_nShrink) + "%");
    }
    void ShowFrame(PaneIDT field, PaneIDT arrows, int nFrame)
    {
        // Field and arrows change as a pair. Unguarded, the first one's message would make
        // FollowField or FollowArrows set the second in between.
        m_bLoading = true;
        Find<LEditText>(*m_pDialog, field)->SetText(std::to_string(nFrame));
        Find(*m_pDialog, arrows)->SetValue(nFrame);
        m_bLoading = false;
    }
    void FollowArrows(PaneIDT arrows, PaneIDT field)
    {
        m_bLoading = true;
        Find<LEditText>(*m_pDialog, field)->SetText(std::to_string(Find(*m_pDialog, arrows)->GetValue()));
        m_bLoading = false;
    }
    void FollowField(PaneIDT field, PaneIDT arrows)
    {
        m_bLoading = true;
        // Only the arrows move; the text is left alone, so typing is not disturbed. A field
        // emptied on the way to a new number puts the arrows at 0 for the moment.
        Find(*m_pDialog, arrows)->SetValue(FrameOf(*m_pDialog, field));
        m_bLoading = false;
    }

    // The caller's object, not a copy: it must outlive the dialog, and changes reach it before OK.
    CRenderBatch& m_batch;
    std::optional<SProjectFrameRange> m_projectRange; // none when the project's cannot be read
    // A plain flag, not a counter: the helpers that set it leave it false, so none of them may be
    // called inside a stretch that must stay guarded.
    bool m_bLoading = false;
};

// Output types count from 1, and the popup's value is the type itself.
class COutputTypeDlg : public CDialog
{
public:
    explicit COutputTypeDlg(CRenderBatch& batch) : m_batch(batch) {}
    void InitDialog() override { Find(*m_pDialog, kOutputPopup)->SetValue(m_batch.m_nOutputType); }
    void OnOK() override
    {
        // A value outside 1 to kOutputTypeCount, such as 0, leaves the batch's type as it was; the
        // window still closes with OK.
        const int type = Find(*m_pDialog, kOutputPopup)->GetValue();
        if (type >= 1 && type <= kOutputTypeCount)
            m_batch.m_nOutputType = type;
    }

private:
    CRenderBatch& m_batch;
};

// m_strText carries the text in and, replaced on OK alone, out again after the window has closed.
class CEditDlg : public CDialog
{
public:
    explicit CEditDlg(std::string text) : m_strText(std::move(text)) {}
    void InitDialog() override
    {
        auto* field = Find<LEditText>(*m_pDialog, kOptEditEdit);
        field->SetText(m_strText);
        // With everything selected, the first key typed replaces the old text.
        field->SelectAll();
    }
    void OnOK() override { m_strText = Find<LEditText>(*m_pDialog, kOptEditEdit)->GetText(); }
    std::string m_strText;
};

class CAboutDlg : public CDialog
{
public:
    void InitDialog() override
    {
        Find<LStaticText>(*m_pDialog, kAboutVerStaticText)
            ->SetDescriptor(AboutText(LvBuildVersion(), LvBuildDate()));
    }
};

} // namespace

// Reads the batch and never the controls. A "from project" flag greys the controls it overrides,
// while the alpha options disappear altogether when no alpha is saved.
void UpdateOptionsButtons(LDialogBox& w, const CRenderBatch& b)
{
    for (PaneIDT id : {kOptStartEdit, kOptStartSpin, kOptStartText})
        Able(w, id, !b.m_bStartFromLPF);
    for (PaneIDT id : {kOptEndEdit, kOptEndSpin, kOptEndText})
        Able(w, id, !b.m_bEndFromLPF);
    Able(w, kOptAlphaCheck, true);
    for (PaneIDT id : {kOptShrinkCheck, kOptRemoveCheck, kOptCNIACheck})
        Visible(w, id, b.m_bSaveAlpha);
    // Both flags are needed. Turning alpha off hides the slider but leaves m_bShrink alone, so
    // turning it on again brings the slider back.
    for (PaneIDT id : {kOptShrinkSlider, kOptShrinkText})
        Visible(w, id, b.m_bSaveAlpha && b.m_bShrink);
    for (PaneIDT id : {kOptFieldsOffRadio, kOptFieldsUpperRadio, kOptFieldsLowerRadio})
        Able(w, id, !b.m_bFieldsFromLPF);
    for (PaneIDT id : {kOptBlurOffRadio, kOptBlurRegRadio, kOptBlurHQRadio})
        Able(w, id, !b.m_bBlurFromLPF);
}

bool GetOutputType(LCommander* super, CRenderBatch& batch)
{
    COutputTypeDlg dlg(batch);
    return dlg.DoModal(super, kOutputFormatWindowID) == kDialogOK;
}

bool GetOptions(LCommander* super, CRenderBatch& batch, const std::string& strProject)
{
    COptionsDlg dlg(batch, strProject);
    return dlg.DoModal(super, kOptionsWindowID) == kDialogOK;
}

bool GetConfirm(LCommander* super, bool bClear)
{
    // The base class is enough here, since the button that closes the window is the whole answer.
    CDialog dlg;
    return dlg.DoModal(super, bClear ? kClearWindowID : kRemoveWindowID) == kDialogOK;
}

bool AskStopRender(LCommander* super)
{
    CDialog dlg;
    return dlg.DoModal(super, kStopRenderWindowID) == kDialogOK;
}

std::optional<std::string> EditCommand(LCommander* super, const std::string& strText)
{
    CEditDlg dlg(strText);
    // Cancel gives nullopt, which keeps it apart from OK on an emptied field, an empty string.
    if (dlg.DoModal(super, kEditWindowID) != kDialogOK)
        return std::nullopt;
    return dlg.m_strText;
}

void AboutCommand(LCommander* super)
{
    CAboutDlg dlg;
    dlg.DoModal(super, kAboutWindowID);
}
