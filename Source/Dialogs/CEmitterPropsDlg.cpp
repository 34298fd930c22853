/*
 * Runs the emitter properties dialog on one of two targets: a stage emitter, edited in place, or
 * the library's selection, edited through a preview emitter that the dialog creates and owns.
 * RunDialog creates the dialog, DoInit ties the tree, both pages and the preview to the one
 * m_pEmitter, and ListenToMessage turns button messages into edits that m_model carries out. Edits
 * of the hierarchy detach the preview before the model changes and restart it once the tree is
 * rebuilt, so that nothing plays or shows what is being removed. The destructor puts a stage
 * emitter back at its place and layer.
 */
#include "CEmitterPropsDlg.h"

#include <algorithm>
#include <functional>

#include <QApplication>
#include <QCoreApplication>
#include <cstdio>
#include <string>

#include "CAddToLibNameDlg.h"
#include "CDialog.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterType.h"
#include "CGraphView.h"
#include "CLayer.h"
#include "CLibraryTable.h"
#include "LvAppLinks.h"
#include "LvEditBuffers.h"
#include "LvGlobalRef.h"
#include "LvLibraryStore.h"
#include "LvSettings.h"
#include "LvTextureNames.h"
#include "CMainFrame.h"
#include "CMessageDlg.h"
#include "CParticlesPage.h"
#include "CPreviewView.h"
#include "CPropertiesPage.h"
#include "CStageView.h"
#include "CTreeTable.h"
#include "LControls.h"
#include "LException.h"
#include "LMultiPanelView.h"
#include "MyTabControl.h"
#include "UModifiers.h"
#include "UReanimator.h"
#include "URegistrar.h"
#include "UTickClock.h"
#include "ULayoutSpecs.h"

namespace
{
constexpr PaneIDT kPaneTree = LvFourCC("CAST");
constexpr PaneIDT kPanePreviewView = LvFourCC("rit1");
constexpr PaneIDT kPanePanels = LvFourCC("tbvw");
constexpr PaneIDT kPaneTabs = LvFourCC("ptab");
constexpr PaneIDT kPaneEmitterPage = LvFourCC("vprp");
constexpr PaneIDT kPaneParticlesPage = LvFourCC("vpar");
constexpr PaneIDT kPanePreviewOn = LvFourCC("chen");
constexpr PaneIDT kPanePreviewAll = LvFourCC("chfe");
constexpr PaneIDT kPaneRateField = LvFourCC("edfp");
constexpr PaneIDT kPaneRateArrows = LvFourCC("arfp");
constexpr PaneIDT kPaneRateText = LvFourCC("txfr");
constexpr PaneIDT kPaneParticleTabs = LvFourCC("vtab");
constexpr PaneIDT kPaneGraphView = LvFourCC("grvw");
constexpr PaneIDT kPaneGraph2 = LvFourCC("grv2");

// The edit buttons in the order of the model's table.
constexpr PaneIDT kButtons[] = {LvFourCC("bnaf"), LvFourCC("bndf"), LvFourCC("bnae"), LvFourCC("bnde"),
                                LvFourCC("bnap"), LvFourCC("bndp"), LvFourCC("bdfe"), LvFourCC("bnAd")};
// Runs parallel to kButtons. UpdateButtons also pairs the model's flags with these positions, and
// ListenToMessage addresses the buttons by index, so a change of order has to be made in all of
// them.
const char* const kButtonTitles[] = {"Add Folder",          "Delete Folder",     "Add Emitter",
                                     "Delete Emitter",      "Add Particle Type", "Delete Particle Type",
                                     "Delete Free Emitter", "Add to Library..."};

// A control's message is recognised by its pane ID; the cast makes the two comparable.
MessageT Msg(PaneIDT id)
{
    return static_cast<MessageT>(id);
}

// Where the n-th shown edit button goes.
QRect ButtonSlot(int n)
{
    // Two columns 152 apart and rows 30 apart. Slot 5 falls in column 1 and row 2, so it goes to x
    // = 160 and y = top + 60; the eighth button, slot 7, goes to top + 90.
    const int top = LvEmitterDialogLayouts::kPageSize.height() - 84;
    return QRect(8 + (n % 2) * 152, top + (n / 2) * 30, 148, 26);
}

// The horizontal positions follow from the page size: the tree to the left of 316, then the page,
// then a gap of 12 and the 240 wide preview column. A larger page widens the dialog and pushes the
// preview column to the right.
SPaneSpec DialogLayout()
{
    using U = ULayoutSpecs;
    const QSize page = LvEmitterDialogLayouts::kPageSize;
    const int left = 316;
    const int right = left + page.width() + 12;
    const int width = right + 240 + 8;
    const int height = 34 + page.height() + 56;
    SPaneSpec d =
        U::Pane(CEmitterPropsDlg::class_ID, kPaneIDNone, QRect(0, 0, width, height), "Emitter Properties");
    SPaneSpec tree = U::Pane(CTreeTable::class_ID, kPaneTree, QRect(8, 8, 300, page.height() - 100));
    tree.nFlags = CTreeTable::kFlagInDialog;
    d.arrSubPanes.push_back(tree);
    for (int i = 0; i < 8; ++i)
    {
        d.arrSubPanes.push_back(U::Pane(LvFourCC("push"), kButtons[i], ButtonSlot(i), kButtonTitles[i]));
    }
    SPaneSpec tabs = U::Pane(MyTabControl::class_ID, kPaneTabs, QRect(left, 6, page.width(), 26));
    tabs.arrItems = {"Emitter", "Particles"};
    // Tabs count from 1, and the same number is used as the panel index: SetPageTab and
    // ListenToMessage hand the tab's value to SwitchToPanel unchanged.
    tabs.nMin = 1;
    tabs.nMax = 2;
    tabs.nValue = 1;
    d.arrSubPanes.push_back(tabs);
    SPaneSpec panels = U::Pane(LMultiPanelView::class_ID, kPanePanels, QRect(QPoint(left, 34), page));
    panels.arrValues = {LvEmitterDialogLayouts::kEmitterPageID, LvEmitterDialogLayouts::kParticlesPageID};
    d.arrSubPanes.push_back(panels);
    SPaneSpec preview = U::Pane(CPreviewView::class_ID, kPanePreviewView, QRect(right, 8, 240, 240));
    d.arrSubPanes.push_back(preview);
    SPaneSpec on = U::CheckBox(kPanePreviewOn, QRect(right, 256, 240, 22), "Preview");
    on.nValue = 1;
    on.nMax = 1;
    d.arrSubPanes.push_back(on);
    d.arrSubPanes.push_back(
        U::CheckBox(kPanePreviewAll, QRect(right, 282, 240, 22), "Preview all particle types"));
    d.arrSubPanes.push_back(U::Pane(LvFourCC("stxt"), kPaneIDNone, QRect(right, 314, 80, 20), "Frame rate:"));
    SPaneSpec field = U::Pane(LvFourCC("etxt"), kPaneRateField, QRect(right + 84, 310, 50, 24));
    field.nFlags = kEditUnsignedInteger;
    field.nMax = 3;
    d.arrSubPanes.push_back(field);
    SPaneSpec arrows = U::Pane(LvFourCC("larr"), kPaneRateArrows, QRect(right + 136, 310, 16, 24));
    // The arrows may go down to 0, but StoreFrameRate turns a value below 1 into a rate of 1.
    arrows.nMin = 0;
    arrows.nMax = 120;
    d.arrSubPanes.push_back(arrows);
    d.arrSubPanes.push_back(U::Pane(LvFourCC("stxt"), kPaneRateText, QRect(right, 342, 240, 20), "0.0 fps"));
    U::AddOkCancel(d);
    return d;
}

// A pane of the wrong class fails the cast and throws just as a missing one does, so callers can
// use the result without a check.
template <class T>
T* Required(LView* view, PaneIDT id)
{
    auto* p = dynamic_cast<T*>(view->FindPaneByID(id));
    if (p == nullptr)
        throw LException(err_NilPointer, "emitter properties dialog pane");
    return p;
}
} // namespace

// What the hierarchy tree asks of the two graphs: particle-type codes zoom the behaviour
// tab's graph, the others the emitter page's; both follow the selection.
class CEmitterPropsDlg::CGraphLink final : public IHierarchyGraph
{
public:
    // Keeps the dialog, not the graphs, and looks them up at each call. DoInit gives this link to
    // the tree before the panels are created, so a graph that is not found is skipped.
    explicit CGraphLink(CEmitterPropsDlg& dlg) : m_dlg(dlg) {}
    void Refresh() override
    {
        for (bool second : {false, true})
            if (CGraphView* g = m_dlg.GetGraph(second))
                g->Invalidate();
    }
    void ZoomToNormalLevel() override
    {
        if (CGraphView* g = m_dlg.GetGraph(false))
            g->ZoomToNormalLevel();
    }
    void ZoomToSliderLevel() override
    {
        if (CGraphView* g = m_dlg.GetGraph(true))
            g->ZoomToSliderLevel();
    }
    void SetValueScroll(int position) override
    {
        // Scrolling by value concerns the behaviour tab's graph alone; the position is just stored
        // and no redraw is asked for here.
        if (CGraphView* g = m_dlg.GetGraph(true))
            g->GetLayout().m_nFirstValue = position;
    }
    void UpdateVScroll(int refit) override
    {
        for (bool second : {false, true})
            if (CGraphView* g = m_dlg.GetGraph(second))
                g->UpdateVScroll(refit);
    }
    void UpdateHScroll() override
    {
        for (bool second : {false, true})
            if (CGraphView* g = m_dlg.GetGraph(second))
                g->UpdateHScroll();
    }

private:
    CEmitterPropsDlg& m_dlg;
};

// The model starts without an emitter and receives one in DoInit. The graph link is made while the
// dialog is still being constructed, which works because it does no more than keep the reference.
CEmitterPropsDlg::CEmitterPropsDlg(const SPaneSpec& spec, LCommander* super)
    : LDialogBox(spec, super), m_model(m_app, false, nullptr),
      m_pGraphLink(std::make_unique<CGraphLink>(*this))
{
    if (Lv_GlobalExists() && m_appLinks.m_pMainFrame != nullptr)
        m_appLinks.m_pMainFrame->m_bEmitterDlgOpen = 1;
}

// The preview and the tree hold pointers to the emitter, to this dialog and to its graph link, and
// the preview's callback captures the dialog. All of them are cut before the emitter is handed
// back or deleted.
CEmitterPropsDlg::~CEmitterPropsDlg()
{
    if (m_pPreview != nullptr)
    {
        m_pPreview->StopAnimating();
        m_pPreview->SetEmitter(nullptr);
        m_pPreview->m_fnUpdateFrameRate = nullptr;
    }
    if (m_pTree != nullptr)
    {
        m_pTree->Tree().SetDialog(nullptr);
        m_pTree->Tree().SetGraph(nullptr);
    }
    if (m_bStageMode && m_pEmitter != nullptr)
    {
        // The particles belong to the preview's position and layer, so they go before the emitter
        // returns to the stage. The previous position is restored along with the current one, or
        // the emitter would seem to have travelled from the preview's centre.
        m_pEmitter->Purge();
        m_pEmitter->m_fX = m_fStageX;
        m_pEmitter->m_fY = m_fStageY;
        m_pEmitter->m_fPrevX = m_fStagePrevX;
        m_pEmitter->m_fPrevY = m_fStagePrevY;
        m_pEmitter->m_pLayer = m_pStageLayer;
    }
    // The library mode emitter was created by DoInit and belongs to the dialog; a stage emitter
    // belongs to the stage and must survive. Deleting null is harmless when DoInit did not get as
    // far as creating one.
    if (!m_bStageMode)
        delete m_pEmitter;
    m_pEmitter = nullptr;
    if (Lv_GlobalExists())
    {
        // The edit buffers are shared by the whole application and may point at keys of the
        // emitter just released, so they must not outlive the dialog.
        m_appEdit.m_pGraphKeys = nullptr;
        m_appEdit.m_nGraphProperty = -1;
        if (m_appLinks.m_pMainFrame != nullptr)
            m_appLinks.m_pMainFrame->m_bEmitterDlgOpen = 0;
    }
}

// Besides the class and layout, this installs the two openers as function pointers in the stage
// view and the library table, which can then open the dialog through them.
void CEmitterPropsDlg::Register()
{
    URegistrar::RegisterClass<CEmitterPropsDlg>(class_ID);
    UReanimator::RegisterLayout(kResID, DialogLayout);
    CPropertiesPage::Register();
    CStageView::EmitterPropertiesDialog() = &CEmitterPropsDlg::RunOnStageEmitter;
    CLibraryTable::SetPropertiesDialogRunner(&CEmitterPropsDlg::RunOnLibrary);
}

// Looks the graph up by its pane ID each time and gives null when it is not there. The const_cast
// is needed because the search is not a const method; nothing is changed through it.
CGraphView* CEmitterPropsDlg::GetGraph(bool behaviourTab) const
{
    return dynamic_cast<CGraphView*>(
        const_cast<CEmitterPropsDlg*>(this)->FindPaneByID(behaviourTab ? kPaneGraph2 : kPaneGraphView));
}

// ---- Set-up -----------------------------------------------------------------------------------

void CEmitterPropsDlg::DoInit(CStageView* stage)
{
    // The opener must have set m_bStageMode, and on the stage m_pEmitter, before this runs. The
    // steps build on each other: panes and pages are found first, then the emitter is put into the
    // preview and the pages, and the tree's selection comes last.
    m_appEdit.m_pGraphKeys = nullptr;
    m_appEdit.m_nGraphProperty = -1;
    // The library panel's own copy of its emitter would replace the dialog's at the next draw.
    m_appSettings.m_bPreviewDirty = 0;
    m_pStage = stage;
    m_pTree = Required<CTreeTable>(this, kPaneTree);
    m_pTree->SetDialogMode(!m_bStageMode);
    m_pTree->Tree().SetDialog(this);
    m_pTree->Tree().SetGraph(m_pGraphLink.get());
    if (m_bStageMode)
        m_pTree->SetStage(stage);
    else
    {
        m_appLibrary.m_nSelSubItem = -1;
        std::string title = "Emitter Properties in Library: ";
        title += static_cast<const char*>(m_appLibrary.m_strLibraryName);
        // The limit covers the whole title. The fixed prefix takes 31 bytes, which leaves 224 for
        // the library's name.
        if (title.size() > 255)
            title.resize(255);
        SetDescriptor(title);
    }

    m_pPreview = Required<CPreviewView>(this, kPanePreviewView);
    m_pPreview->m_bInDialog = 1;
    // The callback captures this dialog, so the destructor has to clear it before the dialog goes.
    m_pPreview->m_fnUpdateFrameRate = [this] { UpdateFrameRate(); };
    m_pTabs = Required<MyTabControl>(this, kPaneTabs);
    m_pPanels = Required<LMultiPanelView>(this, kPanePanels);
    // Both pages are fetched right below, so both panels must exist now and not just the one that
    // is shown.
    m_pPanels->CreateAllPanels();
    m_pPropsPage = Required<CPropertiesPage>(this, kPaneEmitterPage);
    m_pParticlesPage = Required<CParticlesPage>(this, kPaneParticlesPage);
    m_pPropsPage->m_pDialog = this;
    m_pParticlesPage->m_pDialog = this;
    m_pPanels->SwitchToPanel(1);
    m_pPreviewBox = Required<LControl>(this, kPanePreviewOn);
    m_pPreviewAllBox = Required<LControl>(this, kPanePreviewAll);
    m_pRateField = Required<LEditText>(this, kPaneRateField);
    m_pRateArrows = Required<LControl>(this, kPaneRateArrows);
    m_pRateText = Required<LStaticText>(this, kPaneRateText);
    // The results are dropped: this just makes a layout without one of the eight buttons fail
    // here. UpdateButtons looks them up again and would skip a missing one silently.
    for (PaneIDT id : kButtons)
        Required<LControl>(this, id);

    if (!m_bStageMode)
    {
        // Owned by the dialog and deleted in its destructor.
        m_pEmitter = new CEmitter;
        m_pEmitter->m_pApp = &m_app;
        m_pEmitter->m_bPreview = 1;
        // Not on the stage: its shape may change on the emitter page.
        m_pEmitter->m_bInProject = 0;
    }
    else if (m_pEmitter == nullptr)
        throw LException(err_NilPointer, "edited emitter");
    // The model gets its emitter and mode before its first use below, where UpdatePreviewEmitter
    // fills the library's preview emitter.
    m_model.SetEdited(m_pEmitter);
    m_model.SetLibraryMode(!m_bStageMode);
    if (m_bStageMode)
    {
        // A super emitter elsewhere on the stage may launch the same project template.
        m_model.m_fnOtherStageUser = [this](const CEmitterType* type) {
            if (m_pStage == nullptr)
                return false;
            // Walks all emitters of all layers and answers whether one other than the edited
            // emitter uses the type, either as its own type or among its free emitter types. The
            // edited emitter is skipped so that its own use does not count.
            const CLvObArray& layers = m_pStage->GetModel().m_layers;
            for (int l = 0; l < layers.GetSize(); ++l)
            {
                auto* layer = static_cast<CLayer*>(layers[l]);
                for (int e = 0; e < layer->m_arrEmitters.GetSize(); ++e)
                {
                    auto* em = static_cast<CEmitter*>(layer->m_arrEmitters[e]);
                    if (em == m_pEmitter)
                        continue;
                    if (em->m_pEmitterType == type)
                        return true;
                    for (int t = 0; t < em->m_arrEmitterTypes.GetSize(); ++t)
                        if (em->m_arrEmitterTypes[t] == type)
                            return true;
                }
            }
            return false;
        };
        // Taken before the preview moves the emitter to its own layer and centre; the destructor
        // writes these five values back.
        m_fStageX = m_pEmitter->m_fX;
        m_fStageY = m_pEmitter->m_fY;
        m_fStagePrevX = m_pEmitter->m_fPrevX;
        m_fStagePrevY = m_pEmitter->m_fPrevY;
        m_pStageLayer = m_pEmitter->m_pLayer;
    }
    else
        m_model.UpdatePreviewEmitter(m_bPreviewAll != 0);

    // The emitter is given the preview's layer after SetEmitter, the same order that
    // RestartPreview and UpdateLibEmitterData use.
    m_pPreview->SetEmitter(m_pEmitter);
    m_pPreviewLayer = m_pPreview->GetLayer();
    m_pEmitter->m_pLayer = m_pPreviewLayer;
    // The preview plays the emitter in the middle of its pane.
    const QSize size = m_pPreview->GetFrameSize();
    // The previous position is set equal to the current one, so no distance lies between them
    // after the jump. The halves are whole numbers: a pane 241 wide gives 120.
    m_pEmitter->m_fX = m_pEmitter->m_fPrevX = static_cast<float>(size.width() / 2);
    m_pEmitter->m_fY = m_pEmitter->m_fPrevY = static_cast<float>(size.height() / 2);
    m_pPropsPage->m_pEmitter = m_pEmitter;
    m_pParticlesPage->m_pEmitter = m_pEmitter;
    m_pPreview->m_bLibraryTextures = m_bStageMode ? 0 : 1;
    m_pPreview->Rebuild();

    {
        // The arrows are set silently and their handler is then called once by hand. That way the
        // rate is stored, the field filled and the animation started even if the arrows already
        // held this value. A saved rate below 1 is shown as 1.
        StStopListening quiet(this);
        m_pRateArrows->SetValue(std::max(1, m_appSettings.m_nFps));
    }
    ListenToMessage(Msg(kPaneRateArrows), nullptr);

    // The pages are set up before the tree selects a row, because a selection can reach them
    // through calls such as UpdateParticlePages and SetParticleTypeIndex.
    m_pPropsPage->Init();
    m_pParticlesPage->Init();
    m_pTree->RebuildTree();
    if (m_bStageMode)
        m_pTree->Tree().SelectRow(1);
    m_pTree->DoSelect();
    UpdateButtons();
    UpdateFrameRate();
}

// ---- The hierarchy's calls ----------------------------------------------------------------------

void CEmitterPropsDlg::UpdateButtons()
{
    const SEmitterDlgButtons shown = m_model.Buttons();
    // The shown buttons close up in their two columns under the tree.
    int slot = 0;
    for (std::size_t i = 0; i < shown.size(); ++i)
    {
        LPane* button = FindPaneByID(kButtons[i]);
        if (button == nullptr)
            continue;
        if (!shown[i])
        {
            button->Hide();
            continue;
        }
        // The slot moves on for shown buttons alone. With buttons 0, 2 and 6 shown, they take
        // slots 0, 1 and 2, so no gap is left where a hidden one would be.
        button->GetWidget()->move(ButtonSlot(slot++).topLeft());
        button->Show();
    }
    if (m_pPropsPage != nullptr)
        m_pPropsPage->UpdateButtons();
    if (m_pParticlesPage != nullptr)
        m_pParticlesPage->UpdateButtons();
}

// The model and both pages each keep a copy of this index, and it should be changed through here
// so that they agree. Deletions pass -1, because the old index no longer names the same type.
void CEmitterPropsDlg::SetParticleTypeIndex(int index)
{
    m_model.m_nParticle = index;
    if (m_pParticlesPage != nullptr)
        m_pParticlesPage->m_nParticleTypeIndex = index;
    if (m_pPropsPage != nullptr)
        m_pPropsPage->m_nParticleTypeIndex = index;
}

void CEmitterPropsDlg::SetFreeEmitterIndex(int index)
{
    m_model.m_nFree = index;
}

void CEmitterPropsDlg::UpdateParticlePages(CEmParticleType* type)
{
    if (m_pParticlesPage != nullptr)
        m_pParticlesPage->LoadParticleType(type);
}

// On the stage the edited emitter is itself what plays, so just its active types are chosen again.
// In library mode the model refreshes the separate preview emitter. In both cases the preview
// counts its frames from 0 again.
void CEmitterPropsDlg::UpdatePreviewEmitter()
{
    if (m_bStageMode)
        m_model.ActivateParticleTypes(m_bPreviewAll != 0);
    else
        m_model.UpdatePreviewEmitter(m_bPreviewAll != 0);
    if (m_pPreview != nullptr)
        m_pPreview->m_nFrame = 0;
    if (m_pParticlesPage != nullptr)
        m_pParticlesPage->UpdatePreviewEmitter();
}

// Lighter than UpdatePreviewEmitter: in either mode it just chooses which particle types play,
// without refreshing the library's preview emitter or resetting the frame count.
void CEmitterPropsDlg::UpdateParticlesPreview()
{
    m_model.ActivateParticleTypes(m_bPreviewAll != 0);
    if (m_pParticlesPage != nullptr)
        m_pParticlesPage->UpdatePreviewEmitter();
}

void CEmitterPropsDlg::ShowParticleTypeShape()
{
    if (m_pParticlesPage != nullptr)
        m_pParticlesPage->ShowShapeFrame(0);
}

// Prefers the value now shown by the emitter page's arrows. Without them it falls back to the
// emitter's own value, and without an emitter to 0.
int CEmitterPropsDlg::PreRunFromPage() const
{
    auto* arrows = m_pPropsPage != nullptr
                       ? dynamic_cast<LControl*>(m_pPropsPage->FindPaneByID(LvFourCC("arpl")))
                       : nullptr;
    return arrows != nullptr ? arrows->GetValue() : (m_pEmitter != nullptr ? m_pEmitter->m_nPreRun : 0);
}

// Stage edits land in the emitter itself, so there is nothing to save in that mode. In library
// mode this has to run before an edit changes the model or the selection, and once more on OK.
void CEmitterPropsDlg::CheckSaveEmitter()
{
    if (!m_bStageMode)
        m_model.CheckSaveEmitter(PreRunFromPage());
}

// The library selection is written first because UpdatePreviewEmitter receives no indices from
// here. The particle type index is cleared and the emitter page brought to the front, since the
// old type belonged to the emitter shown before.
void CEmitterPropsDlg::UpdateLibEmitterData(int folder, int emitter)
{
    m_appLibrary.m_nSelGroup = folder;
    m_appLibrary.m_nSelEmitter = emitter;
    m_appLibrary.m_nSelSubItem = -1;
    SetParticleTypeIndex(-1);
    SetPageTab(1);
    m_model.UpdatePreviewEmitter(m_bPreviewAll != 0);
    if (m_pPreview != nullptr)
    {
        // The emitter object stays the same while its contents have changed, so the preview and
        // the emitter page are made to take it in again.
        m_pPreview->SetEmitter(m_pEmitter);
        m_pEmitter->m_pLayer = m_pPreview->GetLayer();
    }
    if (m_pPropsPage != nullptr)
    {
        m_pPropsPage->m_pEmitter = m_pEmitter;
        m_pPropsPage->LoadEmitter();
    }
    if (m_pParticlesPage != nullptr)
        m_pParticlesPage->m_pEmitter = m_pEmitter;
}

// Setting the tab can switch the panel already, through ListenToMessage. The index check avoids a
// second switch in that case and still does the work when the tab's message was not heard.
void CEmitterPropsDlg::SetPageTab(int page)
{
    if (m_pTabs != nullptr)
        m_pTabs->SetValue(page);
    if (m_pPanels != nullptr && m_pPanels->GetCurrentIndex() != page)
        m_pPanels->SwitchToPanel(page);
}

// The tab control lies inside the particles page; when it is not found the call has no effect.
void CEmitterPropsDlg::SetParticleTabs(int tab)
{
    if (auto* tabs = dynamic_cast<LControl*>(FindPaneByID(kPaneParticleTabs)))
        tabs->SetValue(tab);
}

void CEmitterPropsDlg::ShowPageTabs(bool shown)
{
    if (m_pTabs == nullptr)
        return;
    if (shown)
        m_pTabs->Show();
    else
        m_pTabs->Hide();
}

void CEmitterPropsDlg::ShowNoEmitter()
{
    m_model.UpdatePreviewEmitter(m_bPreviewAll != 0);
}

// ---- Frame rate and keys ------------------------------------------------------------------------

void CEmitterPropsDlg::UpdateFrameRate()
{
    // Each call measures the time since the call before: it takes the preview's count of drawn
    // frames and sets it back to 0. DoInit makes the first call and the preview makes the later
    // ones through its callback.
    const std::uint32_t now = UTickClock::TickCount();
    const int frames = m_pPreview != nullptr ? m_pPreview->m_nFramesDrawn : 0;
    if (m_pPreview != nullptr)
        m_pPreview->m_nFramesDrawn = 0;
    // Two readouts within one tick give no rate.
    if (now != m_nLastReadoutTicks && m_pRateText != nullptr)
    {
        // Ticks count sixtieths of a second, so 15 frames in 30 ticks give 15 * 60 / 30 = 30.0
        // fps.
        const float rate = static_cast<float>(frames) * 60.0f / static_cast<float>(now - m_nLastReadoutTicks);
        char text[32];
        std::snprintf(text, sizeof(text), "%2.1f fps", static_cast<double>(rate));
        m_pRateText->SetDescriptor(text);
    }
    m_nLastReadoutTicks = now;
}

// N and F pressed without a modifier go to a graph's OnNumeric, with F passing true. With a
// modifier held, or with no graph to be found, the key goes on to the base class.
bool CEmitterPropsDlg::HandleKeyPress(const SKeyEvent& key)
{
    const std::uint16_t held = key.modifiers & (kCommandKey | kOptionKey | kControlKey | kShiftKey);
    if (held == 0 && (key.nKey == Qt::Key_N || key.nKey == Qt::Key_F))
    {
        const int code = m_appEdit.m_nGraphProperty;
        // The behaviour tab's graph for the particle-type codes, the over-life ones too: it is
        // the graph that shows them.
        CGraphView* graph = GetGraph(code >= 100 && code <= 128);
        // The behaviour tab's graph may be absent; the emitter page's graph then takes the key.
        if (graph == nullptr)
            graph = GetGraph(false);
        if (graph != nullptr)
        {
            graph->OnNumeric(key.nKey == Qt::Key_F);
            return true;
        }
    }
    return LDialogBox::HandleKeyPress(key);
}

// The arrows hold the rate, and the setting and the field follow them. The field is filled with
// listening off, since its message would otherwise set the arrows again from inside their own
// handler.
void CEmitterPropsDlg::StoreFrameRate()
{
    const int rate = m_pRateArrows->GetValue() > 0 ? m_pRateArrows->GetValue() : 1;
    m_appSettings.m_nFps = rate;
    {
        StStopListening quiet(this);
        m_pRateField->SetValue(rate);
    }
    m_pRateField->Refresh();
    if (m_pPreview != nullptr)
    {
        // Stopping and starting again makes a running animation begin anew with the rate just
        // stored.
        m_pPreview->StopAnimating();
        m_pPreview->StartAnimating();
    }
}

void CEmitterPropsDlg::ListenToMessage(MessageT message, void* ioParam)
{
    // While a StStopListening guard is active, control messages are dropped, but OK and Cancel
    // still pass so that the dialog can be closed.
    if (!IsListening() && message != msg_OK && message != msg_Cancel)
        return;
    if (message == Msg(kButtons[0]))
        AddFolder();
    else if (message == Msg(kButtons[1]))
        DelFolder();
    else if (message == Msg(kButtons[2]))
        AddEmitter();
    else if (message == Msg(kButtons[3]))
        DelEmitter();
    else if (message == Msg(kButtons[4]))
        AddParticleType();
    else if (message == Msg(kButtons[5]))
        DelParticleType();
    else if (message == Msg(kButtons[6]))
        DelFreeEmitterType();
    else if (message == Msg(kButtons[7]))
        AddToLibrary();
    else if (message == Msg(kPaneRateArrows))
    {
        if (m_pRateArrows != nullptr)
            StoreFrameRate();
    }
    else if (message == Msg(kPaneRateField))
    {
        if (m_pRateArrows == nullptr)
            return;
        // A typed 30 moves the arrows to 30, and their message runs StoreFrameRate. An empty
        // field, 0 or a negative number becomes 1.
        const int typed = m_pRateField->GetValue();
        m_pRateArrows->SetValue(typed > 0 ? typed : 1);
        // The arrows did not move (the same value): the field still shows what they hold.
        if (typed <= 0)
            StoreFrameRate();
        TypeEditValue(m_pRateField);
    }
    else if (message == Msg(kPanePreviewOn))
    {
        if (m_pPreview != nullptr && m_pPreviewBox != nullptr)
            m_pPreview->m_bAnimating = m_pPreviewBox->GetValue() > 0 ? 1 : 0;
    }
    else if (message == Msg(kPanePreviewAll))
    {
        // The flag is flipped at each message and the box is not read, so the two agree as long as
        // the box sends one message per change.
        m_bPreviewAll = m_bPreviewAll != 0 ? 0 : 1;
        UpdateParticlesPreview();
    }
    else if (message == Msg(kPaneTabs))
    {
        if (m_pPanels != nullptr && m_pTabs != nullptr && m_pPanels->GetCurrentIndex() != m_pTabs->GetValue())
            m_pPanels->SwitchToPanel(m_pTabs->GetValue());
    }
    else
        LDialogBox::ListenToMessage(message, ioParam);
}

// ---- Edits --------------------------------------------------------------------------------------

bool CEmitterPropsDlg::Confirm(const char* question) const
{
    // An answer other than kDialogOK counts as a refusal.
    return AfxMessageBox(question, 1) == kDialogOK;
}

void CEmitterPropsDlg::Refuse(const std::string& why) const
{
    AfxMessageBox(why.c_str(), kMessageOKOnly);
}

// Releases what refers to the emitter's parts before the model adds or deletes some: the preview,
// the live particles, the shared graph keys and the graphs' selections. Callers have to finish
// with RestartPreview, or the preview stays empty.
void CEmitterPropsDlg::DetachPreview()
{
    if (m_pPreview != nullptr)
    {
        m_pPreview->StopAnimating();
        m_pPreview->SetEmitter(nullptr);
    }
    if (m_pEmitter != nullptr)
        m_pEmitter->Purge();
    // The graphs show keys of what may go; the next selection gives them new ones.
    m_appEdit.m_pGraphKeys = nullptr;
    m_appEdit.m_nGraphProperty = -1;
    for (bool second : {false, true})
        if (CGraphView* g = GetGraph(second))
            g->ForgetSelection();
}

// RunDialog calls this once the panes have their real sizes, so the centring that DoInit did is
// repeated with the right frame size.
void CEmitterPropsDlg::AfterShown()
{
    RestartPreview();
    for (bool second : {false, true})
        if (CGraphView* g = GetGraph(second))
            g->Invalidate();
}

void CEmitterPropsDlg::RestartPreview()
{
    if (m_pPreview == nullptr || m_pEmitter == nullptr)
        return;
    m_pPreview->SetEmitter(m_pEmitter);
    m_pEmitter->m_pLayer = m_pPreview->GetLayer();
    const QSize size = m_pPreview->GetFrameSize();
    // The preview's frame size is read afresh here, so the emitter is centred for the size the
    // pane has now.
    m_pEmitter->m_fX = m_pEmitter->m_fPrevX = static_cast<float>(size.width() / 2);
    m_pEmitter->m_fY = m_pEmitter->m_fPrevY = static_cast<float>(size.height() / 2);
    // These arrays are derived from the emitter's types, which the edit may have changed, so they
    // are rebuilt before the animation starts. The free emitter array concerns super emitters
    // alone.
    m_pEmitter->RebuildSingleArray();
    m_pEmitter->RebuildAddTimeArray();
    if (m_pEmitter->m_bSuperEmitter)
        m_pEmitter->RebuildFEAddTimeArray();
    m_pPreview->m_nFrame = 0;
    m_pPreview->StopAnimating();
    m_pPreview->StartAnimating();
}

void CEmitterPropsDlg::RebuildTree()
{
    if (m_pTree == nullptr)
        throw LException(err_NilPointer, "pane 'CAST'");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_pTree->RebuildTree();
    QApplication::restoreOverrideCursor();
}

// The rebuild replaces the rows, so the selection is found again by its indices. It is made with
// selecting suppressed, and DoSelect then runs the selection's work once. An emitter of -1 selects
// the folder's own row.
void CEmitterPropsDlg::ReselectLibraryRow(int folder, int emitter)
{
    RebuildTree();
    m_pTree->Tree().m_bSuppressSelect = 1;
    m_pTree->SelectItem(folder, emitter, -1, -1);
    m_pTree->Tree().m_bSuppressSelect = 0;
    m_pTree->DoSelect();
}

// Takes the model's reason for refusing a deletion, which is empty when it went through.
void CEmitterPropsDlg::AfterDeletion(const std::string& refused)
{
    if (!refused.empty())
        Refuse(refused);
    // The project's textures follow its shapes; the preview draws with them.
    if (m_model.m_bProjectShapesChanged && m_pPreview != nullptr)
    {
        // The flag is cleared so that one change leads to one rebuild. The textures need a current
        // OpenGL context, and the preview's is the one that draws with them.
        m_model.m_bProjectShapesChanged = false;
        m_pPreview->MakeGLContextCurrent();
        m_appTextures.BuildLocalTextures();
    }
}

// The pending edits are saved while the old selection still holds; the new folder is then selected
// with no emitter in it.
void CEmitterPropsDlg::AddFolder()
{
    CheckSaveEmitter();
    DetachPreview();
    const int folder = m_model.AddFolder();
    m_model.UpdatePreviewEmitter(m_bPreviewAll != 0);
    ReselectLibraryRow(folder, -1);
    RestartPreview();
}

void CEmitterPropsDlg::DelFolder()
{
    // Both questions come before anything is touched, so a refusal can return at once with the
    // preview still running.
    if (!Confirm("Delete this Folder?") ||
        !Confirm("Are you sure?\n\n (All Emitters in it will be deleted too)"))
        return;
    CheckSaveEmitter();
    DetachPreview();
    // A refusal does not end the method: the preview is already detached, so the tree, the
    // selection and the preview have to be brought back either way.
    const std::string refused = m_model.DelFolder();
    if (!refused.empty())
        Refuse(refused);
    m_model.UpdatePreviewEmitter(m_bPreviewAll != 0);
    m_pTree->Tree().m_nFolderShift = -1;
    ReselectLibraryRow(m_appLibrary.m_nSelGroup, m_appLibrary.m_nSelEmitter);
    RestartPreview();
}

// The new emitter goes into the selected folder, and the index that the model returns is the row
// selected after the rebuild.
void CEmitterPropsDlg::AddEmitter()
{
    CheckSaveEmitter();
    DetachPreview();
    const int emitter = m_model.AddEmitter();
    // The preview holds the new emitter before the selection saves it back.
    m_model.UpdatePreviewEmitter(m_bPreviewAll != 0);
    ReselectLibraryRow(m_appLibrary.m_nSelGroup, emitter);
    RestartPreview();
}

void CEmitterPropsDlg::DelEmitter()
{
    // The animation is halted while the question is open, so the refusal below has to restart it
    // before returning.
    if (m_pPreview != nullptr)
        m_pPreview->StopAnimating();
    if (!Confirm("Delete this Emitter?"))
    {
        RestartPreview();
        return;
    }
    // CheckSaveEmitter is not called here: what it would write back is the very emitter being
    // deleted.
    DetachPreview();
    const std::string refused = m_model.DelEmitter();
    if (!refused.empty())
        Refuse(refused);
    m_model.UpdatePreviewEmitter(m_bPreviewAll != 0);
    ReselectLibraryRow(m_appLibrary.m_nSelGroup, m_appLibrary.m_nSelEmitter);
    RestartPreview();
}

void CEmitterPropsDlg::AddParticleType()
{
    if (m_pTree == nullptr)
        throw LException(err_NilPointer, "pane 'CAST'");
    CheckSaveEmitter();
    DetachPreview();
    // A stage emitter's new type gets a project copy of its shape, whose textures are made
    // in the preview's context.
    if (m_bStageMode && m_pPreview != nullptr)
        m_pPreview->MakeGLContextCurrent();
    m_model.AddParticleType();
    UpdateParticlesPreview();
    if (!m_bStageMode)
    {
        // The library's preview emitter is separate from the library data, so it is refreshed to
        // receive the new type. On the stage the type went into the edited emitter itself, and
        // rebuilding the tree is enough.
        m_model.UpdatePreviewEmitter(m_bPreviewAll != 0);
        ReselectLibraryRow(m_appLibrary.m_nSelGroup, m_appLibrary.m_nSelEmitter);
    }
    else
    {
        RebuildTree();
        m_pTree->SelectEmitter(true);
    }
    RestartPreview();
}

void CEmitterPropsDlg::DelParticleType()
{
    if (m_pPreview != nullptr)
        m_pPreview->StopAnimating();
    // The question comes before the save and the detaching, so a refusal has just the stopped
    // animation to undo.
    if (!Confirm("Remove this Particle Type?"))
    {
        RestartPreview();
        return;
    }
    if (m_pTree == nullptr)
        throw LException(err_NilPointer, "pane 'CAST'");
    CheckSaveEmitter();
    DetachPreview();
    AfterDeletion(m_model.DelParticleType());
    // The index is cleared before the preview emitter is refreshed, as it may now point past the
    // end or at a neighbouring type.
    SetParticleTypeIndex(-1);
    if (!m_bStageMode)
        m_model.UpdatePreviewEmitter(m_bPreviewAll != 0);
    m_pEmitter->KillAllParticles();
    // The selection leaves the deleted type's row before the tree is rebuilt and is made again on
    // the new rows afterwards; DoSelect then brings the pages in line with it.
    m_pTree->SelectEmitter(true);
    RebuildTree();
    m_pTree->SelectEmitter(false);
    m_pTree->DoSelect();
    RestartPreview();
}

// Asks before stopping anything, so a refusal needs no restart. Afterwards both the free emitter
// and the particle type index are cleared, since neither still names what it did before.
void CEmitterPropsDlg::DelFreeEmitterType()
{
    if (!Confirm("Remove this Free Emitter Type?"))
        return;
    CheckSaveEmitter();
    DetachPreview();
    AfterDeletion(m_model.DelFreeEmitterType());
    SetFreeEmitterIndex(-1);
    SetParticleTypeIndex(-1);
    if (!m_bStageMode)
        m_model.UpdatePreviewEmitter(m_bPreviewAll != 0);
    RebuildTree();
    m_pTree->SelectEmitter(true);
    m_pTree->DoSelect();
    RestartPreview();
}

// The edited type's name, or "unnamed" without one, goes into the name dialog as the suggestion,
// and the same string is then used as the answer. The emitter stays attached to the preview
// throughout; just the animation is stopped.
void CEmitterPropsDlg::AddToLibrary()
{
    if (m_pPreview != nullptr)
        m_pPreview->StopAnimating();
    CLvString name = m_pEmitter != nullptr && m_pEmitter->m_pEmitterType != nullptr
                         ? m_pEmitter->m_pEmitterType->m_strName
                         : CLvString("unnamed");
    if (!CAddToLibNameDlg::Ask(this, name))
    {
        RestartPreview();
        return;
    }
    m_model.AddToLibrary(name);
    // The library panel in the main window has its own tree, apart from the one in this dialog. It
    // is rebuilt to show the new entry, and the library is marked as changed.
    if (CMainFrame* frame = m_appLinks.m_pMainFrame)
    {
        CLibraryTable* library = frame->GetLibrary();
        if (library == nullptr)
            throw LException(err_NilPointer, "pane 'TABL'");
        library->RebuildTree();
        frame->m_bLibraryModified = 1;
    }
    RestartPreview();
}

// ---- The openers --------------------------------------------------------------------------------

namespace
{
// Shared by both openers: init fills the dialog before it is selected and shown, and onOK runs
// while the dialog still exists, so it can read the controls. The dialog lasts as long as the
// local handler, so outDialog must not be used after the return. The result is true for OK and
// false for Cancel.
bool RunDialog(CEmitterPropsDlg*& outDialog, const std::function<void(CEmitterPropsDlg&)>& init,
               const std::function<void(CEmitterPropsDlg&)>& onOK)
{
    StDialogHandler handler(CEmitterPropsDlg::kResID, LCommander::GetDefaultCommander());
    auto* dlg = dynamic_cast<CEmitterPropsDlg*>(handler.GetDialog());
    if (dlg == nullptr)
        throw LException(err_NilPointer, "emitter properties dialog");
    outDialog = dlg;
    init(*dlg);
    dlg->Select();
    // Filled before it showed, the dialog's panes had no size yet: the preview placed the
    // emitter for a pane of none and the graphs drew nothing until something was touched.
    QCoreApplication::processEvents();
    dlg->AfterShown();
    UModalScript::RecordShown(CEmitterPropsDlg::kResID, *dlg);
    for (;;)
    {
        // Messages other than OK and Cancel do not end the dialog; the loop simply goes round for
        // the next one.
        const MessageT message = handler.DoDialog();
        if (message == msg_OK)
        {
            onOK(*dlg);
            return true;
        }
        if (message == msg_Cancel)
            return false;
    }
}
} // namespace

// The mode and the emitter are set before DoInit, which throws without an emitter on the stage. OK
// has nothing left to do because the edits were made in target itself. Cancel returns false and
// rolls nothing back here, so the caller must deal with the changes already in target.
bool CEmitterPropsDlg::RunOnStageEmitter(CStageView& stage, CEmitter& target)
{
    CEmitterPropsDlg* dlg = nullptr;
    return RunDialog(
        dlg,
        [&](CEmitterPropsDlg& d) {
            d.m_bStageMode = 1;
            d.m_pEmitter = &target;
            d.DoInit(&stage);
        },
        [](CEmitterPropsDlg&) {});
}

// DoInit creates the emitter to edit from the library's current selection, so the table itself is
// not needed. OK saves the last edits, which until then may be held by the preview emitter and the
// pre-run arrows alone.
bool CEmitterPropsDlg::RunOnLibrary(CLibraryTable& table)
{
    (void)table;
    CEmitterPropsDlg* dlg = nullptr;
    return RunDialog(
        dlg,
        [](CEmitterPropsDlg& d) {
            d.m_bStageMode = 0;
            d.DoInit(nullptr);
        },
        [](CEmitterPropsDlg& d) { d.CheckSaveEmitter(); });
}
