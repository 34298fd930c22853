#include "CMainFrame.h"

#include "CAutoUpdateDlg.h"
#include "CGlowmoteApp.h"
#include "CGlowmoteDoc.h"
#include "CGraphView.h"
#include "CLayerTable.h"
#include "CLibraryTable.h"
#include "CHostServices.h"
#include "LvAppLinks.h"
#include "LvGlobalRef.h"
#include "LvLibraryStore.h"
#include "LvSettings.h"
#include "CMainFrame_Parts.h"
#include "CMessageDlg.h"
#include "CPaneDivider.h"
#include "CPreviewView.h"
#include "CReplacedProject.h"
#include "CStageView.h"
#include "CTreeTable.h"
#include "LvAppMenus.h"
#include "LvAppRules.h"
#include "LvMainToolbar.h"
#include "PathForms.h"
#include "UReanimator.h"
#include "UTickClock.h"

#include <algorithm>
#include <filesystem>

CMainFrame*& mainWindow = CLvAppLinks::sm_pMainFrame;

namespace
{
constexpr int kWindowWidth = 1280;
constexpr int kWindowHeight = 800;
constexpr int kDividerSize = 6;
constexpr int kMinPane = 60;
// The columns sit below the toolbar strip.
constexpr int kColumnsTop = kToolbarHeight;
constexpr int kColumnsHeight = kWindowHeight - kToolbarHeight;

SPaneSpec Divider(PaneIDT id, QRect frame, PaneIDT first, PaneIDT second)
{
    SPaneSpec s = LvMakePaneSpec(CPaneDivider::class_ID, id, frame);
    s.arrValues = {CPaneDivider::kDefaultCursor, static_cast<std::int32_t>(first),
                   static_cast<std::int32_t>(second), kMinPane, kMinPane};
    return s;
}

// Where layout 0 puts a divider, in thousandths of the window's width or height; the default
// when no layout is stored or the stored place would leave a pane no room.
int LayoutShare(const CLvDWordArray& shares, int fallback)
{
    if (!Lv_GlobalExists() || shares.GetSize() == 0)
        return fallback;
    const int v = static_cast<int>(shares[0]);
    return v > 20 && v < 980 ? v : fallback;
}

SPaneSpec Bound(SPaneSpec spec, bool bLeft, bool bTop, bool bRight, bool bBottom)
{
    spec.frameBinding = SPaneBindings{bLeft, bTop, bRight, bBottom};
    return spec;
}

// A column: its top pane over its bottom pane, a divider between them at the given height.
// When the window grows taller, the stage grows in the middle column; in the side columns the
// lower pane (the hierarchy, the library) takes the room and the upper one keeps its height.
SPaneSpec Column(PaneIDT id, int x, int width, int topHeight, SPaneSpec top, SPaneSpec bottom,
                 PaneIDT divider, bool bTopGrows)
{
    SPaneSpec column = LvMakePaneSpec(LvFourCC("view"), id, QRect(x, kColumnsTop, width, kColumnsHeight));
    // Layouts measure the dividers from the window's top, toolbar included.
    topHeight = std::clamp(topHeight - kColumnsTop, kMinPane, kColumnsHeight - kMinPane - kDividerSize);
    top.rFrame = QRect(0, 0, width, topHeight);
    bottom.rFrame = QRect(0, topHeight + kDividerSize, width, kColumnsHeight - topHeight - kDividerSize);
    const PaneIDT topID = top.nPaneID;
    const PaneIDT bottomID = bottom.nPaneID;
    column.arrSubPanes.push_back(Bound(std::move(top), true, true, true, bTopGrows));
    column.arrSubPanes.push_back(
        Bound(Divider(divider, QRect(0, topHeight, width, kDividerSize), topID, bottomID), true, !bTopGrows,
              true, bTopGrows));
    column.arrSubPanes.push_back(Bound(std::move(bottom), true, !bTopGrows, true, true));
    return column;
}

// A view holding one pane that fills it.
SPaneSpec Holder(PaneIDT id, SPaneSpec inner)
{
    SPaneSpec holder = LvMakePaneSpec(LvFourCC("view"), id, QRect());
    inner.rFrame = QRect(); // sized when the holder is
    holder.arrSubPanes.push_back(Bound(std::move(inner), true, true, true, true));
    return holder;
}

void FillHolder(SPaneSpec& holder)
{
    for (SPaneSpec& inner : holder.arrSubPanes)
        inner.rFrame = QRect(0, 0, holder.rFrame.width(), holder.rFrame.height());
}

constexpr const char* kGLKeywords = "AGL_RGBA AGL_DOUBLEBUFFER AGL_DEPTH_SIZE 24";

SPaneSpec MainWindowLayout()
{
    // The dividers: 'ver1' and 'ver2' from the window's left edge, the others from its top.
    int ver1 = kWindowWidth * LayoutShare(m_appSettings.m_arrLayoutLeftWidth, 160) / 1000;
    int ver2 = kWindowWidth * LayoutShare(m_appSettings.m_arrLayoutMiddleWidth, 810) / 1000;
    if (ver2 - ver1 < kMinPane + kDividerSize)
    {
        ver1 = kWindowWidth * 160 / 1000;
        ver2 = kWindowWidth * 810 / 1000;
    }
    const int left = ver1;
    const int middle = ver2 - ver1 - kDividerSize;
    const int right = kWindowWidth - ver2 - kDividerSize;
    const int leftTop = kWindowHeight * LayoutShare(m_appSettings.m_arrLayoutLeftTopHeight, 420) / 1000;
    const int middleTop = kWindowHeight * LayoutShare(m_appSettings.m_arrLayoutMiddleTopHeight, 664) / 1000;
    const int rightTop = kWindowHeight * LayoutShare(m_appSettings.m_arrLayoutRightTopHeight, 280) / 1000;

    SPaneSpec window = LvMakePaneSpec(CMainFrame::class_ID, kPaneIDNone,
                                      QRect(0, 0, kWindowWidth, kWindowHeight), "untitled");

    SPaneSpec leftColumn =
        Column(kPaneLeftColumn, 0, left, leftTop,
               Holder(kPaneLeftTop, LvMakePaneSpec(CLayerTable::class_ID, kPaneLayers, QRect())),
               Holder(kPaneLeftBottom, LvMakePaneSpec(CTreeTable::class_ID, kPaneHierarchy, QRect())),
               kDividerLeftColumn, false);
    SPaneSpec middleColumn = Column(
        kPaneMiddleColumn, left + kDividerSize, middle, middleTop,
        LvMakePaneSpec(CStageView::class_ID, kPaneStage, QRect(), kGLKeywords),
        Holder(kPaneMiddleBottom, LvMakePaneSpec(CGraphView::class_ID, kPaneGraph, QRect(), kGLKeywords)),
        kDividerMiddleColumn, true);
    SPaneSpec rightColumn =
        Column(kPaneRightColumn, left + middle + 2 * kDividerSize, right, rightTop,
               LvMakePaneSpec(CPreviewView::class_ID, kPanePreview, QRect(), kGLKeywords),
               Holder(kPaneRightBottom, LvMakePaneSpec(CLibraryTable::class_ID, kPaneLibrary, QRect())),
               kDividerRightColumn, false);
    for (SPaneSpec* column : {&leftColumn, &middleColumn, &rightColumn})
        for (SPaneSpec& pane : column->arrSubPanes)
            FillHolder(pane);

    // A wider window widens the stage's column; the side columns keep their widths, the right
    // one moving with the window's right edge.
    window.arrSubPanes.push_back(Bound(Lv_MainToolbarLayout(kWindowWidth), true, true, true, false));
    window.arrSubPanes.push_back(Bound(std::move(leftColumn), true, true, false, true));
    window.arrSubPanes.push_back(
        Bound(Divider(kDividerLeft, QRect(left, kColumnsTop, kDividerSize, kColumnsHeight), kPaneLeftColumn,
                      kPaneMiddleColumn),
              true, true, false, true));
    window.arrSubPanes.push_back(Bound(std::move(middleColumn), true, true, true, true));
    window.arrSubPanes.push_back(Bound(
        Divider(kDividerRight, QRect(left + kDividerSize + middle, kColumnsTop, kDividerSize, kColumnsHeight),
                kPaneMiddleColumn, kPaneRightColumn),
        false, true, true, true));
    window.arrSubPanes.push_back(Bound(std::move(rightColumn), false, true, true, true));
    return window;
}

// The layers panel draws nothing while a project is read, however the read ends.
class StNoLayerDrawing
{
public:
    explicit StNoLayerDrawing(CLayerTable* layers) : m_pLayers(layers)
    {
        if (m_pLayers != nullptr)
            m_pLayers->m_bNoDrawing = 1;
    }
    ~StNoLayerDrawing()
    {
        if (m_pLayers != nullptr)
            m_pLayers->m_bNoDrawing = 0;
    }
    StNoLayerDrawing(const StNoLayerDrawing&) = delete;
    StNoLayerDrawing& operator=(const StNoLayerDrawing&) = delete;

private:
    CLayerTable* m_pLayers;
};
} // namespace

void CMainFrame::RegisterLayout()
{
    Lv_RegisterToolbarIcons();
    UReanimator::RegisterLayout(kMainWindowID, MainWindowLayout);
}

CMainFrame::CMainFrame(const SPaneSpec& spec, LCommander* super) : LWindow(spec, super)
{
    // Tab and Shift-Tab step through the stage's objects instead of moving the focus.
    GetWidget()->setProperty("lvTabKeys", true);
}

CMainFrame::~CMainFrame()
{
    WatchActionEnds(false);
    if (CTreeTable* tree = GetHierarchy())
        tree->Tree().SetGraph(nullptr);
    if (CPreviewView* preview = GetPreview())
        preview->StopAnimating();
    if (mainWindow == this)
        mainWindow = nullptr;
}

void CMainFrame::FinishCreateSelf()
{
    LWindow::FinishCreateSelf();
    m_pStage = FindRequiredPane<CStageView>(kPaneStage);
    FindRequiredPane<CPreviewView>(kPanePreview);
    FindRequiredPane<CLibraryTable>(kPaneLibrary);
    FindRequiredPane<CTreeTable>(kPaneHierarchy);
    FindRequiredPane<CLayerTable>(kPaneLayers);
    FindRequiredPane<CGraphView>(kPaneGraph);
    mainWindow = this;
    m_nLastTick = UTickClock::TickCount();
    ApplyWindowPlacement();
    FindToolbar();
    ConnectStage();
    FindRequiredPane<CLayerTable>(kPaneLayers)->SetStage(m_pStage);
    UpdateWindowTitle();
    StartIdling();
    WatchActionEnds(true);
}

CPreviewView* CMainFrame::GetPreview() const
{
    return dynamic_cast<CPreviewView*>(const_cast<CMainFrame*>(this)->FindPaneByID(kPanePreview));
}
CLibraryTable* CMainFrame::GetLibrary() const
{
    return dynamic_cast<CLibraryTable*>(const_cast<CMainFrame*>(this)->FindPaneByID(kPaneLibrary));
}
CTreeTable* CMainFrame::GetHierarchy() const
{
    return dynamic_cast<CTreeTable*>(const_cast<CMainFrame*>(this)->FindPaneByID(kPaneHierarchy));
}
CLayerTable* CMainFrame::GetLayers() const
{
    return dynamic_cast<CLayerTable*>(const_cast<CMainFrame*>(this)->FindPaneByID(kPaneLayers));
}
CGraphView* CMainFrame::GetGraph() const
{
    return dynamic_cast<CGraphView*>(const_cast<CMainFrame*>(this)->FindPaneByID(kPaneGraph));
}

void CMainFrame::AttemptClose()
{
    if (auto* app = dynamic_cast<CGlowmoteApp*>(m_appLinks.m_pApplication))
        app->DoQuit(CGlowmoteApp::kQuitAsk);
}

void CMainFrame::UpdateWindowTitle()
{
    const std::string name(m_appLinks.m_strProjectName);
    SetTitle(name.empty() ? "untitled" : name);
}

namespace
{
// The stage draws nothing while it lives, and the graph paints only at its next paint,
// whatever leaves the scope.
struct StStageHeld
{
    StStageHeld(CStageView* stage, CGraphView* graph)
        : m_pStage(stage), m_bWas(stage != nullptr ? stage->m_bInDraw : 0), m_pGraph(graph),
          m_bGraphWas(graph != nullptr && graph->IsDrawingHeld())
    {
        if (m_pStage != nullptr)
            m_pStage->m_bInDraw = 1;
        if (m_pGraph != nullptr)
            m_pGraph->HoldDrawing(true);
    }
    ~StStageHeld()
    {
        if (m_pStage != nullptr)
            m_pStage->m_bInDraw = m_bWas;
        if (m_pGraph != nullptr)
            m_pGraph->HoldDrawing(m_bGraphWas);
    }
    StStageHeld(const StStageHeld&) = delete;
    StStageHeld& operator=(const StStageHeld&) = delete;
    CStageView* m_pStage;
    unsigned char m_bWas;
    CGraphView* m_pGraph;
    bool m_bGraphWas;
};

// replaced: the project the new one replaced, freed once nothing shows it (null: none).
void ProjectShown(CMainFrame& frame, CReplacedProject* replaced)
{
    frame.UpdateWindowTitle();
    // The fields still show the last project's frames otherwise.
    frame.ShowProjectFrames();
    CStageView* stage = frame.GetStage();
    {
        // Rebuilding the panels asks the stage for a picture several times over (a selection,
        // the current layer, a panel painted at once with the stage waiting beside it); with
        // many handles each costs as much as reading the file. The stage draws once, after;
        // the graph, changed as often, paints once with the window.
        StStageHeld held(stage, frame.GetGraph());
        if (CTreeTable* tree = frame.GetHierarchy())
            tree->RebuildTree();
        if (CLayerTable* layers = frame.GetLayers())
            layers->AfterClickLayer();
    }
    if (CGraphView* graph = frame.GetGraph())
        graph->Refresh();
    // The model, the global state and the panels show the new project (or none): nothing
    // refers to the old one. It is freed while the stage re-simulates and draws, which is work
    // on this thread alone, rather than beside the window's paint, whose rasterizer runs on
    // every core.
    if (replaced != nullptr)
        replaced->FreeInBackground();
    if (stage != nullptr)
        stage->RedrawWindow();
}
} // namespace

void CMainFrame::NewProject()
{
    m_appLinks.m_pDoc->OnNewDocument();
    m_appLinks.m_pDoc->SetModifiedFlag(0);
    Lv_ForgetProjectFile(m_app);
    m_appSettings.m_nCurrentFrame = 0;
    ProjectShown(*this, nullptr);
    EditGotoFrame();
}

bool CMainFrame::LoadProject(const std::string& path)
{
    bool bRead = false;
    {
        StNoLayerDrawing noDrawing(GetLayers());
        CGlowmoteDoc& doc = *m_appLinks.m_pDoc;
        {
            // Neither the emptied stage nor a half-read one is worth a picture: the stage draws
            // once, when the panels show the project (or a paint behind a message below).
            StStageHeld held(GetStage(), GetGraph());
            if (doc.GetModel() != nullptr)
            {
                if (!m_pReplaced)
                    m_pReplaced = std::make_unique<CReplacedProject>();
                m_pReplaced->Take(*doc.GetModel(), m_app);
            }
            doc.DeleteContents();
            bRead = doc.Load(path);
        }
        // A read leaves the project changed when it found footage elsewhere.
        if (!bRead)
            doc.SetModifiedFlag(0);
        if (bRead)
        {
            Lv_AdoptProjectFile(m_app, path);
        }
        else
        {
            const std::string name = std::filesystem::path(path).filename().string();
            // A file that is no project has been reported by the reader itself.
            if (doc.GetLastRead() == LvProjectRead::kCannotOpen)
                AfxMessageBox(("The project \"" + name + "\" cannot be opened.").c_str(), kMsgBoxOKOnly);
            else if (doc.GetLastRead() == LvProjectRead::kDamaged)
                AfxMessageBox(("The project \"" + name +
                               "\" cannot be read: " + Lv_ArchiveFailureText(doc.GetLastCause()))
                                  .c_str(),
                              kMsgBoxOKOnly);
            doc.DeleteContents();
            Lv_ForgetProjectFile(m_app);
        }
    }
    ProjectShown(*this, m_pReplaced.get());
    return bRead;
}

bool CMainFrame::DoFinderLoad(const std::string& path)
{
    m_strFinderPath = path;
    m_bFinderLoad = 1;
    m_bLastOpenRead = false;
    ListenToMessage(Lv_Cmd("open"), nullptr);
    return m_bLastOpenRead;
}

void CMainFrame::CheckForUpdates(bool bAutomatic)
{
    if (CPreviewView* preview = GetPreview())
        preview->StopAnimating();
    if (m_appLinks.m_pDoc != nullptr && m_appLinks.m_pDoc->m_bModified != 0)
    {
        AfxMessageBox("Project must be saved before checking for updates!", kMsgBoxOKOnly);
        return;
    }
    ++m_nUpdateChecks;
    RunAutoUpdateDialog(this, bAutomatic);
}
