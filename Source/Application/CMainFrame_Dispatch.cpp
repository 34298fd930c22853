// The main window's command dispatcher, its menu status and its keys.
#include "CMainFrame.h"

#include "CAutoUpdater.h"
#include "CBlocker.h"
#include "CDeflector.h"
#include "CEmitter.h"
#include "CForce.h"
#include "CGlowmoteApp.h"
#include "CGlowmoteDoc.h"
#include "CGraphView.h"
#include "CLayer.h"
#include "CLayerTable.h"
#include "CLayoutNamesDlg.h"
#include "LvAppLinks.h"
#include "LvGlobalRef.h"
#include "LvSettings.h"
#include "LvUndoArrays.h"
#include "CLibraryTable.h"
#include "CParticle.h"
#include "CPreviewView.h"
#include "CProjectSettingsDlg.h"
#include "CQuickLoadMenu.h"
#include "CSceneEdits.h"
#include "CStageView.h"
#include "CTreeTable.h"
#include "LControls.h"
#include "LToolbarButton.h"
#include "LvAppMenus.h"
#include "LvDispatchRules.h"
#include "LvMainToolbar.h"
#include "LvWindowRules.h"

#include <algorithm>
#include <cstdio>

namespace
{
// Turns command codes from menus, toolbar, frame controls and keys into actions of the main
// window. ListenToMessage passes a code to Dispatch, which runs the matching handler and reports
// through SFollowUps what has to be refreshed afterwards; HandleKeyPress sends many keys down the
// same path. Frame changes end in EditGotoFrame, which reads the target from
// m_appSettings.m_nCurrentFrame, so that field must be set before the call. Playback, loop and add
// modes are also kept in m_appSettings, while the scene belongs to the stage's model. A command
// added to Dispatch also needs its code in IsOwnCommand, or ObeysCommand denies it.
CommandT Code(const char* text)
{
    return static_cast<CommandT>(LvFourCCFromString(text));
}

// The range is half open: first "lly0" with count 10 accepts "lly0" up to "lly0" + 9 and refuses
// "lly0" + 10. The array parameter takes a literal of exactly four characters and its terminator,
// so a code of the wrong length does not compile.
bool InRange(CommandT command, const char (&first)[5], int count)
{
    return command >= Lv_Cmd(first) && command < Lv_Cmd(first) + static_cast<CommandT>(count);
}

// Codes are compared as whole numbers made from four characters, so case and padding count: "sela"
// and "selA" are different commands, and "up  " needs both its spaces.
bool IsOneOf(CommandT command, std::initializer_list<const char*> codes)
{
    return std::any_of(codes.begin(), codes.end(), [command](const char* c) { return command == Code(c); });
}

// The menu bar's items that panels carry out: the panels are seldom the keyboard target, so
// the window hands these on to them.
bool IsPreviewImageCommand(CommandT c)
{
    return InRange(c, "i__0", kMaxPreviewImageItems);
}

bool IsQuickLoadCommand(CommandT c)
{
    // The upper bound itself is not part of the range.
    return c >= static_cast<CommandT>(CQuickLoadMenu::kFirstCommand) && c < Code("L30/");
}

// The commands this window carries out (the rest of what the application hands on comes with
// other parts of the program).
bool IsOwnCommand(CommandT c)
{
    // This list mirrors the branches of Dispatch. Recent items are left out because their answer
    // depends on the current list; ObeysCommand adds them.
    if (IsPreviewImageCommand(c) || IsQuickLoadCommand(c))
        return true;
    return IsOneOf(c, {"new ", "open", "save", "sava", "proj", "scPR", "chUP", "undo", "redo", "sela",
                       "selA", "emmi", "addD", "defl", "addB", "bloc", "addF", "forc", "movE", "move",
                       "nudL", "nudR", "nudU", "nudD", "left", "righ", "up  ", "down", "plaY", "play",
                       "rewI", "rewi", "looP", "loop", "show", "scrL", "zooM", "alph", "altb", "ovra",
                       "ovrb", "safe", "mblr", "fnum", "fram", "snum", "sfrm", "enum", "efrm", "svoT",
                       "outp", "svoL", "lyFT", "cut ", "copy", "past", "lynm", "nlyr"}) ||
           InRange(c, "lly0", 10) || InRange(c, "sly0", 10);
}

// The cast is unchecked: the caller must know that the array holds objects of type T and that i is
// in range.
template <class T>
T* At(const CLvObArray& a, int i)
{
    return static_cast<T*>(a[i]);
}

// Dialog view of the stage for the project settings.
class CSettingsStage : public IProjectSettingsStage
{
public:
    // Holds a reference to the stage, so it must not outlive it; RunProjectSettings keeps it on
    // the stack for the length of the dialog.
    explicit CSettingsStage(CStageView& stage) : m_stage(stage) {}
    CStageModel& GetStageModel() override { return m_stage.GetModel(); }
    SStageGuides GetGuides() const override
    {
        // The values are matched to the members of SStageGuides by position, so this order has to
        // follow the order of their declaration.
        return {m_stage.m_bCropGuideA, m_stage.m_bCropGuideB, m_stage.m_bLeftMatte, m_stage.m_nOverlayShift};
    }
    void SetGuides(const SStageGuides& g) override
    {
        m_stage.m_bCropGuideA = g.m_bCropGuideA;
        m_stage.m_bCropGuideB = g.m_bCropGuideB;
        m_stage.m_bLeftMatte = g.m_bLeftMatte;
        m_stage.m_nOverlayShift = g.m_nOverlayShift;
    }
    bool IsAccumWeak() const override { return m_stage.m_bWeakAccum != 0; }

private:
    CStageView& m_stage;
};
} // namespace

// What Dispatch asks ListenToMessage to do once the command is done. The defaults suit an ordinary
// command: check the toolbar and leave the graph alone.
struct CMainFrame::SFollowUps
{
    bool bToolbar = true;
    bool bGraph = false;
};

// A recent item counts as obeyed only while Lv_RecentEntryForCommand finds an entry for it in the
// list.
bool CMainFrame::ObeysCommand(CommandT command) const
{
    return IsOwnCommand(command) ||
           Lv_RecentEntryForCommand(m_appSettings.m_arrRecentFiles, command).has_value();
}

void CMainFrame::ListenToMessage(MessageT message, void*)
{
    // A program update in progress owns the program until it ends.
    if (CAutoUpdater::IsBusy())
        return;
    SFollowUps next;
    Dispatch(static_cast<CommandT>(message), next);
    if (next.bToolbar)
        UpdateToolbarButtons();
    if (next.bGraph && m_bFinderLoad == 0)
        if (CGraphView* graph = GetGraph())
            graph->Invalidate();
    // The flag serves one command: it makes "open" take m_strFinderPath instead of showing the
    // dialog, and is cleared here so that the next "open" asks the user again.
    m_bFinderLoad = 0;
}

// One chain of tests in which the first match wins. Branches that use the stage pointer directly
// test it in their condition or, as with the handlers called here, leave the test to the callee.
void CMainFrame::Dispatch(CommandT c, SFollowUps& next)
{
    CStageView* stage = m_pStage;
    if (c == Code("new "))
    {
        if (AskToLeaveProject())
            NewProject();
    }
    else if (c == Code("open"))
    {
        if (m_bFinderLoad != 0)
        {
            // The outcome is kept in m_bLastOpenRead because a command sent through
            // ListenToMessage has no return value.
            if (AskToLeaveProject())
                m_bLastOpenRead = OpenFile(m_strFinderPath);
        }
        else if (AskToLeaveProject())
            OpenProject();
    }
    else if (c == Code("save"))
        SaveProject();
    else if (c == Code("sava"))
        SaveProjectAs();
    else if (InRange(c, "RF0A", kMaxRecentItems + 1))
        OpenRecent(c);
    else if (c == Code("proj"))
        RunProjectSettings();
    else if (c == Code("chUP"))
        CheckForUpdates(false);
    else if (c == Code("scPR"))
        ScaleProject();
    else if (c == Code("undo"))
    {
        // The position is the index of the record Undo would take back, and -1 means there is
        // none. With three records, position 2 allows Undo only, -1 allows Redo only, and 0 or 1
        // allow both.
        if (m_appUndo.m_nUndoPos >= 0)
            Undo();
    }
    else if (c == Code("redo"))
    {
        if (m_appUndo.m_nUndoPos < m_appUndo.m_arrUndoAction.GetSize() - 1)
            Redo();
    }
    else if (c == Code("sela"))
        SelectAll();
    else if (IsOneOf(c, {"selA", "emmi", "addD", "defl", "addB", "bloc", "addF", "forc"}))
        OnToolMode(c);
    else if (IsOneOf(c, {"movE", "move"}))
        OnMove();
    else if (IsOneOf(c, {"svoT", "outp"}) && stage != nullptr)
    {
        stage->SaveOutput(true);
        // The picture is chosen after SaveOutput has returned, from whether playback is on at that
        // point; the button shows the stop picture while it is.
        SetToolbarButtonImage(GetToolbarButton(Code("outp")),
                              m_appSettings.m_bPlaying != 0 ? kStopIconID : kOutputIconID);
    }
    else if (c == Code("svoL") && stage != nullptr)
        stage->SaveOutputWithRenderer();
    else if (IsPreviewImageCommand(c))
    {
        if (CPreviewView* preview = GetPreview())
            preview->ObeyCommand(c, nullptr);
    }
    else if (IsQuickLoadCommand(c))
    {
        if (CLibraryTable* library = GetLibrary())
            library->ObeyCommand(c, nullptr);
    }
    else if (c == Code("nlyr"))
    {
        if (CLayerTable* layers = GetLayers())
            layers->AddLayer();
    }
    else if (c == Code("lyFT") && stage != nullptr)
        stage->ToggleBgImage(stage->GetModel().m_nCurLayer);
    else if (IsOneOf(c, {"nudL", "nudR", "nudU", "nudD", "left", "righ", "up  ", "down"}))
        OnNudge(c);
    else if (IsOneOf(c, {"plaY", "play"}))
        TogglePlay();
    else if (IsOneOf(c, {"rewI", "rewi"}))
        Rewind();
    else if (IsOneOf(c, {"looP", "loop"}))
    {
        // The menu code and the button code both land here, so the button is set explicitly;
        // otherwise it would not follow a change made from the menu.
        m_appSettings.m_bLoop = m_appSettings.m_bLoop != 0 ? 0 : 1;
        if (LToolbarButton* b = GetToolbarButton(Code("loop")))
            b->SetPushed(m_appSettings.m_bLoop != 0);
    }
    else if (c == Code("cut ") && stage != nullptr)
        stage->OnEditCut();
    else if (c == Code("copy") && stage != nullptr)
        stage->OnEditCopy();
    else if (c == Code("past") && stage != nullptr)
        stage->OnEditPaste();
    else if (c == Code("lynm"))
        CLayoutNamesDlg::Run(this, m_appSettings.m_arrLayoutNames);
    else if (c == Code("show") && stage != nullptr)
    {
        stage->ShowParticles();
        if (LToolbarButton* b = GetToolbarButton(Code("show")))
            b->SetPushed(stage->m_bShowParticles != 0);
    }
    else if (c == Code("scrL") && stage != nullptr)
        stage->StartScroll();
    else if (c == Code("zooM") && stage != nullptr)
        stage->StartZoom();
    else if (c == Code("alph") && stage != nullptr)
    {
        // A way of viewing, not part of the project: unlike the overlays below, this switch and
        // the alternative background do not mark the project as changed.
        stage->m_bAlphaView = stage->m_bAlphaView != 0 ? 0 : 1;
        StageRedraw();
        UpdateRGBPane();
    }
    else if (c == Code("altb"))
    {
        m_appSettings.m_bAltBackground = m_appSettings.m_bAltBackground != 0 ? 0 : 1;
        StageRedraw();
    }
    else if (IsOneOf(c, {"ovra", "ovrb", "safe"}) && stage != nullptr)
    {
        CStageModel& model = stage->GetModel();
        // A reference, so the toggle below writes into the stage's model itself. These flags
        // belong to the model, which is why the project is marked as changed afterwards.
        int& flag = c == Code("ovra")   ? model.m_bOverlayA
                    : c == Code("ovrb") ? model.m_bOverlayB
                                        : model.m_bSafeAreas;
        flag = flag != 0 ? 0 : 1;
        StageRedraw();
        m_appLinks.m_pDoc->SetModifiedFlag(1);
    }
    else if (c == Code("mblr"))
        ToggleBlur();
    else if (InRange(c, "lly0", 10))
        LoadLayout(static_cast<int>(c - Code("lly0")));
    else if (InRange(c, "sly0", 10))
        SaveLayout(static_cast<int>(c - Code("sly0")));
    else if (IsOneOf(c, {"fnum", "fram"}))
    {
        OnFrameControl(c);
        // Stepping through frames skips the toolbar pass that follows other commands. The graph
        // needs no request either, because EditGotoFrame redraws it when playback is off.
        next.bToolbar = false;
    }
    else if (IsOneOf(c, {"snum", "sfrm", "enum", "efrm"}))
    {
        OnFrameControl(c);
        // OnFrameControl stores a new start or end frame without redrawing the graph, so the
        // redraw is requested here.
        next.bGraph = true;
    }
}

// Toggles either the select tool or one of the three add modes. The select tool is a flag of the
// stage and is independent of the add modes, which are flags in the settings.
void CMainFrame::OnToolMode(CommandT c)
{
    if (IsOneOf(c, {"selA", "emmi"}))
    {
        if (m_pStage == nullptr)
            return;
        // Nothing below applies to this tool: switching it neither clears an add mode nor changes
        // the hierarchy's selection.
        m_pStage->m_bSelectTool = m_pStage->m_bSelectTool != 0 ? 0 : 1;
        if (LToolbarButton* b = GetToolbarButton(Code("emmi")))
            b->SetPushed(m_pStage->m_bSelectTool != 0);
        return;
    }
    struct SMode
    {
        const char* menu;
        const char* button;
        unsigned char CLvSettings::*flag;
    };
    // Each row ties a menu code and a button code to the settings flag they share. The button is
    // looked up by its own code, so it follows the menu as well.
    static const SMode MODES[] = {{"addD", "defl", &CLvSettings::m_bAddDeflector},
                                  {"addB", "bloc", &CLvSettings::m_bAddBlocker},
                                  {"addF", "forc", &CLvSettings::m_bAddForce}};
    const SMode* chosen = nullptr;
    for (const SMode& m : MODES)
        if (c == Code(m.menu) || c == Code(m.button))
            chosen = &m;
    if (chosen == nullptr)
        return;
    unsigned char& flag = m_appSettings.*(chosen->flag);
    flag = flag != 0 ? 0 : 1;
    if (LToolbarButton* b = GetToolbarButton(Code(chosen->button)))
        b->SetPushed(flag != 0);
    // Switching a mode off leaves nothing more to do; the steps below are for a mode that has just
    // come on. With deflectors on, "bloc" sets the blocker flag and then clears the deflector flag
    // and releases its button.
    if (flag == 0)
        return;
    // One add mode at a time.
    for (const SMode& m : MODES)
    {
        if (&m == chosen)
            continue;
        m_appSettings.*(m.flag) = 0;
        if (LToolbarButton* b = GetToolbarButton(Code(m.button)))
            b->SetPushed(false);
    }
    // While the layer's Offset or Angle row is selected every click on the stage keys the layer
    // (its offset, or its angle from the click's direction); the add mode chosen after it is
    // what the next clicks are for, so the layer's own row takes the selection, as a click on
    // it would, and the path is no longer shown.
    if (m_pStage != nullptr && (m_pStage->m_bShowOffsetPath != 0 || m_pStage->m_bShowAnglePath != 0))
        if (CTreeTable* tree = GetHierarchy())
            tree->SelectLayer(m_pStage->GetModel().m_nCurLayer, LvTreeKind::kLayer);
}

// Selects every object of one kind on the current layer and deselects the other kinds. The kind is
// that of the current object, or else the first kind that has objects, in the order emitters,
// deflectors, blockers, forces. A layer with two forces and one blocker and nothing current
// therefore gets its blocker selected. An empty layer is left as it is.
void CMainFrame::SelectAll()
{
    if (m_pStage == nullptr)
        return;
    CStageModel& model = m_pStage->GetModel();
    CLayer* layer = model.GetCurrentLayer();
    if (layer == nullptr)
        return;
    // This array and the next must list the kinds in the same order: the shared index is the kind,
    // and it is also passed to SelectObject.
    CLvObArray* lists[] = {&layer->m_arrEmitters, &layer->m_arrDeflectors, &layer->m_arrBlockers,
                           &layer->m_arrForces};
    const int* currents[] = {&model.m_nCurEmitter, &model.m_nCurDeflector, &model.m_nCurBlocker,
                             &model.m_nCurForce};
    int kind = -1;
    for (int k = 0; k < 4 && kind < 0; ++k)
        if (*currents[k] != -1)
            kind = k;
    // Remembered before the second search fills kind in, since afterwards the two cases look the
    // same.
    const bool hadCurrent = kind >= 0;
    for (int k = 0; k < 4 && kind < 0; ++k)
        if (lists[k]->GetSize() > 0)
            kind = k;
    if (kind < 0)
        return;
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < lists[k]->GetSize(); ++i)
        {
            const int on = k == kind ? 1 : 0;
            // Emitters and forces carry their own selection flag, while deflectors and blockers
            // are both reached through CKeyedPolygon.
            if (k == 0)
                At<CEmitter>(*lists[k], i)->m_bSelected = on;
            else if (k == 3)
                At<CForce>(*lists[k], i)->m_bSelected = on;
            else
                At<CKeyedPolygon>(*lists[k], i)->m_bSelected = on;
        }
    if (!hadCurrent)
    {
        // Without a current object, the first of the chosen kind becomes current and the hierarchy
        // is brought along. An object that was already current stays so.
        CSceneEdits(model, &m_app).SelectObject(model.m_nCurLayer, kind, 0, true);
        if (CTreeTable* tree = GetHierarchy())
            tree->DoSelect();
    }
    StageRedraw();
}

void CMainFrame::RunProjectSettings()
{
    if (m_pStage == nullptr)
        return;
    // Declared ahead of the dialog, which keeps a pointer to it, so it is destroyed after the
    // dialog.
    CSettingsStage settingsStage(*m_pStage);
    CProjectSettingsDlg dialog;
    dialog.m_pStage = &settingsStage;
    if (dialog.DoModal(this, kProjectSettingsDialogID) != kDialogOK)
        return;
    const CStageModel& model = m_pStage->GetModel();
    // Full-size high-quality blur, when it is in effect, needs a zoom of at least 1: 0.5 becomes
    // 1.0 and 2.0 stays. This comes before the zoom readout and the size calculations, which
    // follow the new value.
    if (m_appSettings.m_bHQBlurFullSize != 0 && model.m_bHQBlur != 0 && model.m_bBlur != 0)
        m_pStage->m_fStageZoom = std::max(m_pStage->m_fStageZoom, 1.0f);
    UpdateZoomPane();
    m_pStage->AdjustOpenGLWindowSize();
    m_pStage->RecalcStageSizes();
    StageRedraw();
    if (CLayerTable* layers = GetLayers())
        layers->UpdateThumb();
    // Closing with OK marks the project as changed, whether or not a setting differs from before.
    m_appLinks.m_pDoc->SetModifiedFlag(1);
}

void CMainFrame::StageRedraw()
{
    if (m_pStage != nullptr)
        m_pStage->RedrawWindow();
}

// Handles the three frame numbers, each made of a typed field and an arrow control that must show
// the same value. A code that is neither for the current nor the start frame is taken as the end
// frame, so callers pass just the six codes Dispatch lists.
void CMainFrame::OnFrameControl(CommandT c)
{
    const bool current = IsOneOf(c, {"fnum", "fram"});
    const bool start = IsOneOf(c, {"snum", "sfrm"});
    const PaneIDT field = current ? kPaneFrameNum : start ? kPaneStartNum : kPaneEndNum;
    const PaneIDT control = current ? kPaneFrameCtl : start ? kPaneStartCtl : kPaneEndCtl;
    // A field's command code equals its pane ID, which tells typing in the field from a click on
    // the arrows.
    const bool fromField = static_cast<PaneIDT>(c) == field;
    LControl* source = FrameControl(fromField ? field : control);
    if (source == nullptr)
        return;
    const std::int32_t value = source->GetValue();
    // Controls count from 1 and stored frames from 0, so a shown 5 is frame 4. Subtracting in long
    // long keeps the smallest 32-bit value from overflowing before the clamp.
    const int frame = Lv_ClampFrame(static_cast<long long>(value) - 1);
    {
        // Without this, setting the twin would broadcast its own command and bring the program
        // back into this function. Listening resumes at the end of the block, before the project
        // is moved.
        StStopListening quiet(this);
        // A number beyond the last frame is put back in range where it was typed.
        if (fromField && value > kLvMaxFrame + 1)
            source->SetValue(frame + 1);
        if (LControl* twin = FrameControl(fromField ? control : field))
            twin->SetValue(frame + 1);
    }
    if (current)
    {
        // Moving the current frame is not an edit, so this path returns before the project is
        // marked as changed.
        m_appSettings.m_nCurrentFrame = frame;
        EditGotoFrame();
        return;
    }
    (start ? m_appSettings.m_nPlayStart : m_appSettings.m_nPlayEnd) = frame;
    m_appLinks.m_pDoc->SetModifiedFlag(1);
}

// Brings the scene to m_nCurrentFrame. During playback the scene is left to the playback and just
// the counts are refreshed.
void CMainFrame::EditGotoFrame()
{
    if (m_pStage == nullptr)
        return;
    CStageModel& model = m_pStage->GetModel();
    const int frame = m_appSettings.m_nCurrentFrame;
    if (m_appSettings.m_bPlaying == 0)
    {
        for (int l = 0; l < model.m_layers.GetSize(); ++l)
        {
            auto* layer = At<CLayer>(model.m_layers, l);
            // The layer's own offset and angle are set for the frame first, then the objects on
            // it.
            layer->GotoFrameOffset(frame);
            layer->GotoFrameAngle(frame);
            // With particles shown the stage's redraw brings everything there by simulation.
            const bool direct = m_pStage->m_bShowParticles == 0;
            if (direct)
            {
                for (int i = 0; i < layer->m_arrBlockers.GetSize(); ++i)
                    At<CBlocker>(layer->m_arrBlockers, i)->GotoFrame(frame);
                for (int i = 0; i < layer->m_arrDeflectors.GetSize(); ++i)
                    At<CDeflector>(layer->m_arrDeflectors, i)->GotoFrame(frame);
            }
            for (int i = 0; i < layer->m_arrEmitters.GetSize(); ++i)
            {
                auto* e = At<CEmitter>(layer->m_arrEmitters, i);
                if (direct)
                    e->GotoFrame(frame, 1, 1.0f);
                // The previous position is set to the present one, so the jump between frames does
                // not count as distance the emitter has travelled.
                e->m_fPrevX = e->m_fX;
                e->m_fPrevY = e->m_fY;
            }
        }
        // The stage is told after all layers have been brought to the frame, so it finds the whole
        // scene in place.
        m_pStage->SetCurrentFrame(frame);
        if (CGraphView* graph = GetGraph())
            graph->Invalidate();
    }
    ShowCounts();
}

void CMainFrame::ShowCounts()
{
    if (m_pStage == nullptr)
        return;
    const CStageModel& model = m_pStage->GetModel();
    long long emitters = 0, particles = 0;
    // Particles whose life has run out can still be in the array, so its size would be too high a
    // count.
    auto live = [](const CEmitter& e) {
        long long n = 0;
        for (int p = 0; p < e.m_arrParticles.GetSize(); ++p)
            if (static_cast<const CParticle*>(e.m_arrParticles[p])->m_fLifeLeft > 0)
                ++n;
        return n;
    };
    for (int l = 0; l < model.m_layers.GetSize(); ++l)
    {
        auto* layer = At<CLayer>(model.m_layers, l);
        for (int i = 0; i < layer->m_arrEmitters.GetSize(); ++i)
        {
            auto* e = At<CEmitter>(layer->m_arrEmitters, i);
            ++emitters;
            particles += live(*e);
            // Free emitters count as emitters of their own. One emitter with 10 live particles and
            // two free emitters with 3 each gives "3 : 16".
            for (int f = 0; f < e->m_arrFreeEmitters.GetSize(); ++f)
            {
                ++emitters;
                particles += live(*At<CEmitter>(e->m_arrFreeEmitters, f));
            }
        }
    }
    char text[64];
    std::snprintf(text, sizeof text, "%lld : %lld", emitters, particles);
    if (LStaticText* counts = Readout(kPaneCounts))
        counts->SetDescriptor(text);
}

void CMainFrame::TogglePlay()
{
    if (m_pStage == nullptr)
        return;
    // This call comes first because everything after it depends on the playing state it leaves in
    // the settings.
    m_pStage->TogglePlayback(true);
    if (m_appSettings.m_bPlaying != 0)
    {
        // The emitter preview stops before the stage starts to animate, so the two do not run
        // together.
        if (CPreviewView* preview = GetPreview())
            preview->StopAnimating();
        m_pStage->StartAnimating();
        SetToolbarButtonImage(GetToolbarButton(Code("play")), kStopIconID);
        return;
    }
    m_pStage->StopAnimating();
    SetToolbarButtonImage(GetToolbarButton(Code("play")), kPlayIconID);
    // Once playback has stopped, the frame field is given the frame it left as current.
    SetFrameNumber(m_appSettings.m_nCurrentFrame);
}

void CMainFrame::Rewind()
{
    // Without a stage there is no remembered start of playback, and frame 0 stands in for it.
    const int playStart = m_pStage != nullptr ? m_pStage->m_nPlayStartFrame : 0;
    GotoFrameFromKey(Lv_RewindTarget(m_appSettings.m_nCurrentFrame, playStart));
}

// Callers may pass a frame beyond the last one, since it is clamped here. The current frame is
// stored before any control is touched, because EditGotoFrame reads it from the settings.
void CMainFrame::GotoFrameFromKey(int frame)
{
    m_appSettings.m_nCurrentFrame = Lv_ClampFrame(frame);
    LControl* field = FrameControl(kPaneFrameNum);
    // Setting the field moves the project, unless it already shows that number.
    if (field != nullptr && field->GetValue() != m_appSettings.m_nCurrentFrame + 1)
        SetFrameNumber(m_appSettings.m_nCurrentFrame);
    else
    {
        // Reached when there is no field or it already shows the number, for example 5 for frame
        // 4. No change would be announced then, so the pair is set and the project moved directly.
        SetFieldPair(kPaneFrameCtl, kPaneFrameNum, m_appSettings.m_nCurrentFrame);
        EditGotoFrame();
    }
}

void CMainFrame::FindCommandStatus(CommandT command, SCommandStatus& status)
{
    // A position outside the list gives an empty name, as with -1 when there is nothing to undo,
    // or one past the last record when there is nothing to redo.
    auto name = [](int record) -> std::string {
        if (record < 0 || record >= m_appUndo.m_arrUndoNames.GetSize())
            return {};
        return std::string(m_appUndo.m_arrUndoNames[record]);
    };
    const auto answer =
        Lv_CommandStatus(command, CurrentState(), name(m_appUndo.m_nUndoPos), name(m_appUndo.m_nUndoPos + 1));
    if (!answer)
    {
        // The application asks this window about its own codes: asking it back would never end.
        if (CGlowmoteApp::IsAskedOfMainWindow(command))
            status.bEnabled = false;
        else
            LWindow::FindCommandStatus(command, status);
        return;
    }
    status.bEnabled = answer->bEnabled;
    // Cut, copy and paste also answer to the stage's own rules for its clipboard.
    if (status.bEnabled && m_pStage != nullptr && IsOneOf(command, {"cut ", "copy", "past"}))
    {
        // The stage is asked only about a command the window's own rules allow, so its answer can
        // disable the item but never enable it. Paste is put to the stage under a code of its own.
        SCommandStatus stage;
        m_pStage->FindCommandStatus(command == Code("past")   ? Code("pas1")
                                    : command == Code("copy") ? cmd_Copy
                                                              : cmd_Cut,
                                    stage);
        status.bEnabled = stage.bEnabled;
    }
    // Two answers in one: whether the item carries a mark at all, and then whether it is ticked.
    // An item without a mark keeps its status fields as they came in.
    if (answer->bMark)
    {
        status.bUsesMark = true;
        status.nMark = *answer->bMark ? kCheckMarkChar : kNoMarkChar;
    }
    // An empty name means the item keeps its present text.
    if (!answer->strName.empty())
        status.strName = answer->strName;
}

bool CMainFrame::HandleKeyPress(const SKeyEvent& key)
{
    // The emitter properties dialog takes the keys while it is open.
    if (m_bEmitterDlgOpen != 0)
        return LWindow::HandleKeyPress(key);
    // Keys are swallowed during a program update, matching ListenToMessage, which ignores commands
    // for that time.
    if (CAutoUpdater::IsBusy())
        return true;
    const SKeyAction action = Lv_KeyAction(key);
    const bool playing = m_appSettings.m_bPlaying != 0;
    switch (action.op)
    {
    case LvKeyOp::kCommand:
        // Going through the dispatcher gives a key the same checks and toolbar refresh as the menu
        // item.
        ListenToMessage(action.nCommand, nullptr);
        break;
    case LvKeyOp::kToggleBlur:
        ToggleBlur();
        break;
    case LvKeyOp::kDeleteKey:
        EditEmitterDeleteKey();
        break;
    case LvKeyOp::kThumbnail:
        // The key serves the stage or the library, depending on which column is active. Without a
        // stage it goes to the library in either case.
        if (m_appSettings.m_bRightColumnActive == 0 && m_pStage != nullptr)
            m_pStage->UpdateThumbnail();
        else if (CLibraryTable* library = GetLibrary())
            library->UpdateThumb(true);
        break;
    case LvKeyOp::kManageLibrary:
        if (!playing)
            if (CLibraryTable* library = GetLibrary())
                library->Manage();
        break;
    case LvKeyOp::kFlipCnia:
        // The setting changes even during playback; the explicit redraw is made just when nothing
        // is playing.
        m_appSettings.m_bCnia = m_appSettings.m_bCnia != 0 ? 0 : 1;
        if (!playing)
            StageRedraw();
        break;
    case LvKeyOp::kFramesBack5:
        // Held at frame 0 here, so from frame 3 the step back goes to 0. The step forward relies
        // on the clamp in GotoFrameFromKey.
        GotoFrameFromKey(std::max(0, m_appSettings.m_nCurrentFrame - 5));
        break;
    case LvKeyOp::kFramesForward5:
        GotoFrameFromKey(m_appSettings.m_nCurrentFrame + 5);
        break;
    case LvKeyOp::kNudge:
        // The menus ask for their status again when they are next opened.
        ListenToMessage(action.nCommand, nullptr);
        break;
    case LvKeyOp::kStartScroll:
        if (m_pStage != nullptr)
            m_pStage->StartScroll();
        break;
    case LvKeyOp::kStartZoom:
        if (m_pStage != nullptr)
            m_pStage->StartZoom();
        break;
    case LvKeyOp::kDelete:
        EditEmitterDelete();
        break;
    case LvKeyOp::kNextObject:
        EditEmitterNext();
        break;
    case LvKeyOp::kPreviousObject:
        EditEmitterPrevious();
        break;
    case LvKeyOp::kPrevKey:
        EditEmitterPrevKey();
        break;
    case LvKeyOp::kNextKey:
        EditEmitterNextKey();
        break;
    case LvKeyOp::kFrameBack:
        // At frame 0 the key does nothing, rather than bring the scene to the same frame again.
        if (m_appSettings.m_nCurrentFrame >= 1)
            GotoFrameFromKey(m_appSettings.m_nCurrentFrame - 1);
        break;
    case LvKeyOp::kFrameForward:
        GotoFrameFromKey(m_appSettings.m_nCurrentFrame + 1);
        break;
    case LvKeyOp::kSpace:
        // While an output runs, the space bar sends the output command again instead of toggling
        // playback.
        ListenToMessage(m_pStage != nullptr && m_pStage->m_bOutputting != 0 ? Code("outp") : Code("play"),
                        nullptr);
        break;
    case LvKeyOp::kProperties:
        if (!playing && m_pStage != nullptr)
            m_pStage->DoPropertiesDialog();
        break;
    case LvKeyOp::kGraphZoom:
        if (CGraphView* graph = GetGraph())
            graph->OnZoom();
        break;
    case LvKeyOp::kNumericKeys:
        if (CGraphView* graph = GetGraph())
            graph->OnNumeric(action.bFlag);
        break;
    case LvKeyOp::kNone:
        break;
    }
    // Keys without an action are reported as handled too, so past the dialog check at the top no
    // key reaches LWindow's own handling.
    return true;
}
