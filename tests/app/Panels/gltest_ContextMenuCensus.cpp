// Every item of the contextual menus of the hierarchy, layers, library and graph panes, chosen
// as a person does (a right click on the pane, a click on the item) on the shown main window
// with the demo project, and its effect checked: the dialog of the item's title shown, the
// model changed, an undo step named, or the item disabled in that state. The rows are looked up from the
// registered menus, so an item added without a row here fails, and a row whose item went fails too.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSslCertificate>
#include <QTest>

#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "CAutoUpdater.h"
#include "CDataKey.h"
#include "CDialog.h"
#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CEmitterPropsDlg.h"
#include "CEmitterType.h"
#include "CGlowmoteApp.h"
#include "CGlowmoteDoc.h"
#include "CGraphEditor.h"
#include "CGraphLayout.h"
#include "CGraphView.h"
#include "CLayer.h"
#include "CLayerPropsDlg.h"
#include "CLayerTable.h"
#include "CLibraryManagerDlg.h"
#include "CLibraryTable.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CQuickLoadMenu.h"
#include "CStageView.h"
#include "CTreeTable.h"
#include "CUndoBuffer.h"
#include "LMenu.h"
#include "UModalScript.h"
#include "support_ContextMenu.h"
#include "support_GraphWindow.h"
#include "support_UpdateServer.h"
#include "support_app.h"

using namespace LvTreeKind;
using LvTreeCommand::kTreeMenu;

namespace
{
enum class EEffect
{
    Shown,    // the dialog or file dialog whose title begins with detail came up (the script cancels it)
    Undo,     // the newest undo step has this name
    Changed,  // the probe reads something else afterwards
    Disabled, // the item is disabled in the arranged state
};

class MenuCensus;

struct SCensusRow
{
    std::string path; // the menu's title, then the item texts: "Hierarchy/Import/Keyframe Data..."
    EEffect effect;
    std::string detail; // the undo step's name, or the dialog's title
    // Puts the pane into the state the row needs; may push dialog answers.
    std::function<void(MenuCensus&)> arrange;
    // Read before and after the click, for Changed.
    std::function<std::string(MenuCensus&)> probe;
};

// A leaf item of a registered menu: its text path and the item numbers down to it.
struct SLeaf
{
    std::string path;
    std::vector<int> numbers;
};

void CollectLeaves(ResIDT menu, const std::string& prefix, std::vector<int> numbers, std::vector<SLeaf>& out)
{
    const LMenu* m = LMenu::Find(menu);
    if (m == nullptr)
        return;
    for (int i = 1; i <= m->CountItems(); ++i)
    {
        const SMenuItem& item = m->GetItems()[static_cast<size_t>(i - 1)];
        if (item.strText == "-")
            continue;
        std::vector<int> here = numbers;
        here.push_back(i);
        const std::string path = prefix + "/" + item.strText;
        // The quick-load submenu lists the library files found at run time: one row stands
        // for its first entry.
        if (item.nSubmenuID == CQuickLoadMenu::kMenuID)
            out.push_back({path, here});
        else if (item.nSubmenuID != kResIDNone)
            CollectLeaves(item.nSubmenuID, path, here, out);
        else
            out.push_back({path, here});
    }
}

std::string Str(const CLvString& s)
{
    return static_cast<const char*>(s);
}

class MenuCensus : public GraphWindowTest
{
public:
    void SetUp() override
    {
        GraphWindowTest::SetUp();
        // The program's own dialogs behind the stage's and the library panel's commands
        // (other tests replace them).
        CStageView::EmitterPropertiesDialog() = &CEmitterPropsDlg::RunOnStageEmitter;
        CLibraryTable::SetPropertiesDialogRunner(&CEmitterPropsDlg::RunOnLibrary);
        CLibraryTable::SetManagerRunner(&CLibraryManagerDlg::Run);
    }

    CStageModel& Scene() { return Model(); }
    CGraphView& Graph() { return *m_pGraph; }
    CStageView& View() { return Stage(); }
    CLayer& LayerNo(int i) { return *static_cast<CLayer*>(Model().m_layers[i]); }
    CTreeTable& Tree() { return *mainWindow->GetHierarchy(); }
    CLayerTable& Layers() { return *mainWindow->GetLayers(); }
    CLibraryTable& Library() { return *mainWindow->GetLibrary(); }

    int TreeRow(int kind, int layer, int object) const
    {
        CTreeTable& tree = *mainWindow->GetHierarchy();
        for (int row = 1; row <= tree.Rows().CountAllRows(); ++row)
        {
            STableItem it;
            tree.Tree().GetItem(row, it);
            if (it.kind == kind && it.layer == layer && (object < -1 || it.object == object))
                return row;
        }
        return 0;
    }
    // A left click on a hierarchy row's name, the row shown first.
    void ClickTreeRow(int row)
    {
        ASSERT_NE(row, 0);
        Tree().Rows().RevealRow(row);
        Tree().AdjustImageSize();
        Tree().ScrollRowIntoView(row);
        QApplication::processEvents();
        QTest::mouseClick(Tree().GetViewport(), Qt::LeftButton, {}, Tree().AdjustRectToText(row).center());
        QApplication::processEvents();
    }
    // The layer with the most plain emitters, its second plain emitter selected in the tree.
    void SelectPlainEmitter()
    {
        int best = 0, bestCount = -1;
        for (int l = 0; l < Model().m_layers.GetSize(); ++l)
        {
            int plain = 0;
            for (int e = 0; e < LayerNo(l).m_arrEmitters.GetSize(); ++e)
                plain += static_cast<CEmitter*>(LayerNo(l).m_arrEmitters[e])->m_bSuperEmitter ? 0 : 1;
            if (plain > bestCount)
                best = l, bestCount = plain;
        }
        ASSERT_GE(bestCount, 2) << "the demo has a layer with two plain emitters";
        int chosen = -1, seen = 0;
        for (int e = 0; e < LayerNo(best).m_arrEmitters.GetSize() && chosen < 0; ++e)
            if (!static_cast<CEmitter*>(LayerNo(best).m_arrEmitters[e])->m_bSuperEmitter && ++seen == 2)
                chosen = e;
        m_nLayer = best;
        m_nEmitter = chosen;
        ClickTreeRow(TreeRow(kEmitter, best, chosen));
        ASSERT_EQ(Model().m_nCurEmitter, chosen);
    }
    CEmitter* Selected()
    {
        return static_cast<CEmitter*>(LayerNo(Model().m_nCurLayer).m_arrEmitters[Model().m_nCurEmitter]);
    }
    // The selected emitter's Size row shown in the graph, and key 1 of it selected there.
    void GraphOnSize()
    {
        SelectPlainEmitter();
        const int row = TreeRow(kEmSizeX, m_nLayer, m_nEmitter);
        ClickTreeRow(row);
        ASSERT_NE(m_app.m_pGraphKeys, nullptr);
        CLvObArray& keys = *m_app.m_pGraphKeys;
        if (keys.GetSize() < 3)
        {
            // Keys added on empty plot where the graph has room.
            CGraphLayout& layout = m_pGraph->GetLayout();
            for (int frame : {20, 40})
            {
                const QPoint at(layout.KeyFrameToX(frame),
                                layout.ValueToY(layout.m_nFirstValue + 2 * layout.m_nValueStep));
                QTest::mouseClick(m_pGraph->GetWidget(), Qt::LeftButton, {}, at);
            }
        }
        ASSERT_GE(keys.GetSize(), 2);
        SKeyPoints p;
        m_pGraph->GetEditor().KeyPoints(&keys, 1, p);
        QTest::mouseClick(m_pGraph->GetWidget(), Qt::LeftButton, {}, QPoint(p.x, p.y));
        ASSERT_EQ(m_pGraph->GetEditor().SelectedIndex(), 1);
    }
    std::string UndoName() { return Str(mainWindow->GetUndoBuffer().UndoText()); }

    // Where the right click goes for a menu: on the selected row, the current layer, the
    // selected template, or the graph's plot.
    std::pair<QWidget*, QPoint> ClickPlace(const std::string& menu)
    {
        if (menu == "Hierarchy")
        {
            const int row = Tree().GetSelectedRow();
            if (row != 0)
            {
                Tree().ScrollRowIntoView(row);
                return {Tree().GetViewport(), Tree().AdjustRectToText(row).center()};
            }
            return {Tree().GetViewport(), QPoint(40, 10)};
        }
        if (menu == "Layers")
        {
            Layers().ScrollImageTo(Layers().RowTop(Model().m_nCurLayer));
            return {Layers().GetViewport(), QPoint(40, 30)};
        }
        if (menu == "Library")
        {
            const int row = Library().GetSelectedRow() != 0 ? Library().GetSelectedRow() : 1;
            Library().ScrollRowIntoView(row);
            return {Library().GetViewport(), Library().GetCellRect(row).center()};
        }
        QWidget* graph = m_pGraph->GetWidget();
        return {graph, QPoint(graph->width() / 2, 30)};
    }

    // An item chosen as part of a row's set-up, the same way as the rows' own.
    void Choose(const std::string& path);

    // The update check answered by a server of the test's own on 127.0.0.1: no updates.
    void ServeUpdates()
    {
        if (!m_bUpdatesServed)
        {
            ASSERT_TRUE(m_updates.Start());
            m_updates.Route("/updatecheck/FE.dat", Reply(200, "none\n"));
            m_updates.Route("/updatecheck/PE.dat", Reply(200, "http://127.0.0.1/paid\n"));
            m_updates.Route("/updatecheck/APM.dat", Reply(200, "http://127.0.0.1/upgrades\n"));
            m_bUpdatesServed = true;
        }
        m_updates.Install();
    }
    void TearDown() override
    {
        if (m_bUpdatesServed)
        {
            unsetenv("LV_UPDATE_BASE");
            CAutoUpdater::SetExtraCaCertificates({});
        }
        GraphWindowTest::TearDown();
    }

    CTestUpdateServer m_updates{false};
    bool m_bUpdatesServed = false;

    int m_nLayer = -1;
    int m_nEmitter = -1;
    std::string m_strRow;
};

std::vector<SLeaf> AllLeaves()
{
    std::vector<SLeaf> leaves;
    CollectLeaves(kTreeMenu, "Hierarchy", {}, leaves);
    CollectLeaves(CLayerTable::kMenuID, "Layers", {}, leaves);
    CollectLeaves(CLibraryTable::kMenuID, "Library", {}, leaves);
    CollectLeaves(CGraphEditor::kGraphMenu, "Graph", {}, leaves);
    return leaves;
}

void MenuCensus::Choose(const std::string& path)
{
    for (const SLeaf& leaf : AllLeaves())
        if (leaf.path == path)
        {
            const auto [widget, at] = ClickPlace(path.substr(0, path.find('/')));
            ASSERT_TRUE(LvContextMenuClick(widget, at, leaf.numbers).bClicked) << path;
            return;
        }
    ADD_FAILURE() << "no item " << path;
}

// The library panel's first template chosen with a click.
void PickTemplate(MenuCensus& t)
{
    CLibraryTable& lib = t.Library();
    for (int row = 1; row <= lib.Rows().CountAllRows(); ++row)
    {
        STableItem it;
        if (lib.GetItem(row, it) && it.kind == CLibraryTable::kKindEmitter)
        {
            lib.Rows().RevealRow(row);
            lib.AdjustImageSize();
            lib.ScrollRowIntoView(row);
            QApplication::processEvents();
            QTest::mouseClick(lib.GetViewport(), Qt::LeftButton, {}, lib.GetCellRect(row).center());
            return;
        }
    }
    ADD_FAILURE() << "no template row in the library panel";
}

std::vector<SCensusRow> Rows()
{
    const auto plain = [](MenuCensus& t) { t.SelectPlainEmitter(); };
    const auto layerCount = [](MenuCensus& t) { return std::to_string(t.Scene().m_layers.GetSize()); };
    const auto layerFlag = [](int CLayer::*member) {
        return [member](MenuCensus& t) {
            std::string flags;
            for (int l = 0; l < t.Scene().m_layers.GetSize(); ++l)
                flags += std::to_string(t.LayerNo(l).*member);
            return flags;
        };
    };
    const auto color = [](MenuCensus& t) {
        return std::to_string(t.LayerNo(t.Scene().m_nCurLayer).GetColorIndex());
    };
    const auto graph = [](MenuCensus& t) { t.GraphOnSize(); };
    std::vector<SCensusRow> rows = {
        // The hierarchy, on a plain emitter of the layer with the most of them.
        {"Hierarchy/Properties...", EEffect::Shown, "Emitter Properties", plain, {}},
        {"Hierarchy/Cut", EEffect::Undo, "Cut Emitter", plain, {}},
        {"Hierarchy/Copy", EEffect::Changed, "",
         [](MenuCensus& t) {
             t.SelectPlainEmitter();
             t.View().m_clip.Empty();
         },
         [](MenuCensus& t) { return std::to_string(t.View().m_clip.m_clipEmitters.GetSize()); }},
        {"Hierarchy/Paste", EEffect::Undo, "Paste Emitter", plain, {}},
        {"Hierarchy/Delete", EEffect::Undo, "Delete Emitter", plain, {}},
        {"Hierarchy/Import/Keyframe Data...", EEffect::Shown, "Import Keyframes", plain, {}},
        {"Hierarchy/Export/Keyframe Data...", EEffect::Shown, "Export Keyframes", plain, {}},
        {"Hierarchy/Lock Aspect", EEffect::Changed, "",
         [](MenuCensus& t) {
             t.SelectPlainEmitter();
             t.ClickTreeRow(t.TreeRow(kEmSizeX, t.m_nLayer, t.m_nEmitter));
         },
         [](MenuCensus& t) { return std::to_string(t.Selected()->m_pEmitterType->m_bSizeLocked); }},
        // The name field opens in place, or the renaming dialog of the object.
        {"Hierarchy/Rename...", EEffect::Changed, "", plain,
         [](MenuCensus& t) {
             return std::to_string(t.Tree().GetEditField() != nullptr || !UModalScript::Shown().empty());
         }},
        {"Hierarchy/Make Super Emitter", EEffect::Undo, "Make Super Emitter", plain, {}},
        {"Hierarchy/Add to Super Emitter...",
         EEffect::Shown,
         "Add to Super Emitter",
         [](MenuCensus& t) {
             // A super emitter beside the selected one, made with the same menu.
             t.SelectPlainEmitter();
             const int keep = t.m_nEmitter;
             CLayer& layer = t.LayerNo(t.m_nLayer);
             bool hasSuper = false;
             int other = -1;
             for (int e = 0; e < layer.m_arrEmitters.GetSize(); ++e)
             {
                 const bool super = static_cast<CEmitter*>(layer.m_arrEmitters[e])->m_bSuperEmitter != 0;
                 hasSuper = hasSuper || super;
                 if (!super && e != keep && other < 0)
                     other = e;
             }
             if (!hasSuper)
             {
                 t.ClickTreeRow(t.TreeRow(kEmitter, t.m_nLayer, other));
                 t.Choose("Hierarchy/Make Super Emitter");
             }
             t.ClickTreeRow(t.TreeRow(kEmitter, t.m_nLayer, keep));
         },
         {}},
        {"Hierarchy/Move Up",
         EEffect::Undo,
         "Move Emitter in Hierarchy",
         [](MenuCensus& t) {
             // The bottom emitter of a layer of two or more can go up.
             t.SelectPlainEmitter();
             t.ClickTreeRow(t.TreeRow(kEmitter, t.m_nLayer, 0));
         },
         {}},
        {"Hierarchy/Move Down", EEffect::Undo, "Move Emitter in Hierarchy", plain, {}},
        // The layers panel, on the current layer.
        {"Layers/New Layer", EEffect::Changed, "",
         [](MenuCensus&) { UModalScript::PushResult(kDialogOK, CLayerPropsDlg::kResID); }, layerCount},
        {"Layers/Duplicate Layer", EEffect::Changed, "", {}, layerCount},
        {"Layers/Delete Layer", EEffect::Changed, "",
         [](MenuCensus&) { UModalScript::PushResult(kDialogOK); }, layerCount},
        {"Layers/Layer Footage...", EEffect::Shown, "Choose an Image or Movie", {}, {}},
        {"Layers/Transparency...", EEffect::Disabled, "", {}, {}}, // no footage on the layer
        // The mode itself: the layers it limits may already be as it leaves them.
        {"Layers/Current Layer Objects Only",
         EEffect::Changed,
         "",
         {},
         [](MenuCensus& t) { return std::to_string(t.Layers().m_bCurrentOnlyObjects); }},
        {"Layers/Current Layer Visible Only", EEffect::Changed, "", {}, layerFlag(&CLayer::m_bShowObjects)},
        {"Layers/Current Layer Footage Only",
         EEffect::Changed,
         "",
         {},
         [](MenuCensus& t) { return std::to_string(t.Layers().m_bCurrentOnlyFootage); }},
        {"Layers/Handles on Top",
         EEffect::Changed,
         "",
         {},
         [](MenuCensus& t) { return std::to_string(t.Layers().m_bAtop); }},
        {"Layers/Rename Layer...", EEffect::Shown, "Layer Name", {}, {}},
        // The library panel, on its first template.
        {"Library/Library", EEffect::Disabled, "", PickTemplate, {}},
        {"Library/Emitter Properties...",
         EEffect::Shown,
         "Emitter Properties in Library: ",
         PickTemplate,
         {}},
        {"Library/Load Library...", EEffect::Shown, "Select An Emitter Library File", PickTemplate, {}},
        {"Library/Save Library As...", EEffect::Shown, "Save Emitter Library File", PickTemplate, {}},
        {"Library/Manage Libraries...", EEffect::Shown, "Library Manager", PickTemplate, {}},
        {"Library/New Folder", EEffect::Changed, "", PickTemplate,
         [](MenuCensus&) { return std::to_string(m_app.m_arrEmitterGroups.GetSize()); }},
        {"Library/Rename Emitter...", EEffect::Shown, "Rename Emitter", PickTemplate, {}},
        {"Library/Rename Folder...", EEffect::Shown, "Rename Library Folder", PickTemplate, {}},
        {"Library/Update Thumbnail", EEffect::Changed, "", PickTemplate,
         [](MenuCensus&) { return std::to_string(mainWindow->m_bLibraryModified); }},
        {"Library/Update All Thumbnails...", EEffect::Changed, "",
         [](MenuCensus& t) {
             PickTemplate(t);
             UModalScript::PushResult(kDialogOK); // "Update all thumbnail images?"
         },
         [](MenuCensus&) { return std::to_string(mainWindow->m_bLibraryModified); }},
        // The first entry is the library loaded already: a folder added first goes with the
        // reload.
        {"Library/Quick Load", EEffect::Changed, "",
         [](MenuCensus& t) {
             PickTemplate(t);
             t.Choose("Library/New Folder");
             mainWindow->m_bLibraryModified = 0;
         },
         [](MenuCensus&) { return std::to_string(m_app.m_arrEmitterGroups.GetSize()); }},
        // The update dialog, its lists got from the test's own server.
        {"Library/Check for Updates...",
         EEffect::Shown,
         "Lumivora Updates",
         [](MenuCensus& t) {
             PickTemplate(t);
             t.ServeUpdates();
         },
         {}},
        // The graph, on the Size keys of a plain emitter with key 1 selected.
        {"Graph/Delete Point", EEffect::Undo, "Delete Data Key", graph, {}},
        {"Graph/Reset", EEffect::Undo, "Reset Data Keys", graph, {}},
        {"Graph/Scale Keys...", EEffect::Shown, "Scale Keys", graph, {}},
        {"Graph/Mirror", EEffect::Disabled, "", graph, {}}, // over-life curves only
        {"Graph/Flip", EEffect::Disabled, "", graph, {}},   // over-life curves only
        {"Graph/Curved", EEffect::Undo, "Change Data Key", graph, {}},
        {"Graph/Connected", EEffect::Disabled, "", graph, {}}, // the selected key is not curved
        {"Graph/Reference Curves/Make Reference A", EEffect::Changed, "", graph,
         [](MenuCensus&) { return std::to_string(m_app.m_arrRefCurveA.GetSize()); }},
        {"Graph/Reference Curves/Make Reference B", EEffect::Changed, "", graph,
         [](MenuCensus&) { return std::to_string(m_app.m_arrRefCurveB.GetSize()); }},
        {"Graph/Reference Curves/Show Reference A", EEffect::Changed, "",
         [](MenuCensus& t) {
             t.GraphOnSize();
             t.Choose("Graph/Reference Curves/Make Reference A");
         },
         [](MenuCensus& t) { return std::to_string(t.Graph().GetEditor().m_bShowRefA); }},
        {"Graph/Reference Curves/Show Reference B", EEffect::Changed, "",
         [](MenuCensus& t) {
             t.GraphOnSize();
             t.Choose("Graph/Reference Curves/Make Reference B");
         },
         [](MenuCensus& t) { return std::to_string(t.Graph().GetEditor().m_bShowRefB); }},
        {"Graph/Zoom...", EEffect::Shown, "Graph Zoom", graph, {}},
    };
    for (const char* name : {"None", "White", "Red", "Blue", "Green", "Yellow", "Magenta", "Grey", "Orange"})
        rows.push_back({std::string("Layers/Layer Color/") + name, EEffect::Changed, "",
                        [](MenuCensus& t) {
                            // From a colour no item sets, so that every item changes it.
                            t.LayerNo(t.Scene().m_nCurLayer).SetColorIndex(7);
                            if (std::string(t.m_strRow).ends_with("Orange"))
                                t.LayerNo(t.Scene().m_nCurLayer).SetColorIndex(0);
                        },
                        color});
    return rows;
}
} // namespace

TEST_F(MenuCensus, EveryContextMenuItemDoesWhatItSays)
{
    const std::vector<SCensusRow> rows = Rows();
    std::map<std::string, const SCensusRow*> byPath;
    for (const SCensusRow& r : rows)
        byPath[r.path] = &r;
    const std::vector<SLeaf> leaves = AllLeaves();
    ASSERT_GT(leaves.size(), 40u);

    std::set<std::string> covered;
    int checked = 0;
    for (const SLeaf& leaf : leaves)
    {
        SCOPED_TRACE(leaf.path);
        const auto found = byPath.find(leaf.path);
        if (found == byPath.end())
        {
            ADD_FAILURE() << "a menu item without a census row";
            continue;
        }
        const SCensusRow& row = *found->second;
        covered.insert(row.path);
        m_strRow = row.path;
        StModalScript script;
        m_app.m_pDoc->SetModifiedFlag(0);
        ASSERT_TRUE(mainWindow->LoadProject(DemoProjectPath()));
        m_app.ClearUndoArrays();
        QApplication::processEvents();
        if (row.arrange)
            row.arrange(*this);
        if (HasFatalFailure())
            return;
        std::vector<int> numbers = leaf.numbers;
        if (row.path == "Library/Quick Load")
        {
            const LMenu* quick = LMenu::Find(CQuickLoadMenu::kMenuID);
            ASSERT_NE(quick, nullptr);
            ASSERT_GT(quick->CountItems(), 0) << "the library folders hold a library";
            numbers.push_back(1);
        }
        const std::string before = row.probe ? row.probe(*this) : "";
        const std::size_t shown = UModalScript::Shown().size();
        const std::string menu = leaf.path.substr(0, leaf.path.find('/'));
        const auto [widget, at] = ClickPlace(menu);
        const SMenuClick click = LvContextMenuClick(widget, at, numbers);
        ASSERT_TRUE(click.bShown) << "the menu opened";
        ASSERT_TRUE(click.bFound);
        ++checked;
        if (row.effect == EEffect::Disabled)
        {
            EXPECT_FALSE(click.bEnabled) << "disabled in this state";
            continue;
        }
        EXPECT_TRUE(click.bEnabled) << "enabled in this state";
        if (!click.bEnabled)
            continue;
        EXPECT_TRUE(click.bClicked);
        switch (row.effect)
        {
        case EEffect::Shown: {
            std::string seen;
            bool found = false;
            for (std::size_t i = shown; i < UModalScript::Shown().size(); ++i)
            {
                found = found || UModalScript::Shown()[i].strTitle.starts_with(row.detail);
                seen += " \"" + UModalScript::Shown()[i].strTitle + "\"";
            }
            EXPECT_TRUE(found) << "no dialog \"" << row.detail
                               << "\"; shown:" << (seen.empty() ? " none" : seen);
            if (row.detail == "Lumivora Updates")
            {
                EXPECT_TRUE(LvMessagesShown().empty()) << LvMessagesShown().front();
                EXPECT_GE(m_updates.Requests("/updatecheck/FE.dat"), 1) << "the dialog asked the server";
            }
            break;
        }
        case EEffect::Undo:
            EXPECT_EQ(UndoName(), "Undo " + row.detail);
            break;
        case EEffect::Changed:
            EXPECT_NE(row.probe(*this), before);
            break;
        case EEffect::Disabled:
            break;
        }
        if (Tree().GetEditField() != nullptr)
            QTest::keyClick(Tree().GetEditField(), Qt::Key_Escape);
        mainWindow->m_bLibraryModified = 0;
    }
    for (const SCensusRow& r : rows)
        EXPECT_TRUE(covered.count(r.path) == 1) << "a census row for an item no menu has: " << r.path;
    std::printf("context-menu census: %d items checked\n", checked);
}
