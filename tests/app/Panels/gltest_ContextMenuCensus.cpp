// Every item of the contextual menus of the hierarchy, layers, library and graph panes, chosen
// as a person does (a right click on the pane, a click on the item) on the shown main window
// with the demo project, and its effect checked: the dialog of the item's title shown, the
// model changed, an undo step named, or the item disabled in that state. The right click goes
// to a row (a key of the graph) other than the selected one, and the effect must land on the
// row clicked, not on the one selected before. The rows are looked up from the registered
// menus, so an item added without a row here fails, and a row whose item went fails too.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QScreen>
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
    // Puts the pane into the state the row needs; may push dialog answers, and may choose the
    // row the right click goes to (else the pane's other row is taken).
    std::function<void(MenuCensus&)> arrange;
    // Read before and after the click, for Changed.
    std::function<std::string(MenuCensus&)> probe;
    // After the click: that the effect is on the row clicked and not on the one selected.
    std::function<void(MenuCensus&)> onClicked;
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

    // The emitter the right click goes to: a plain one of the selected emitter's layer, not
    // the selected one.
    void PlainPair()
    {
        SelectPlainEmitter();
        if (HasFatalFailure())
            return;
        CLayer& layer = LayerNo(m_nLayer);
        for (int e = 0; e < layer.m_arrEmitters.GetSize() && m_nOther < 0; ++e)
            if (e != m_nEmitter && !static_cast<CEmitter*>(layer.m_arrEmitters[e])->m_bSuperEmitter)
                m_nOther = e;
        ASSERT_GE(m_nOther, 0);
        m_pA = static_cast<CEmitter*>(layer.m_arrEmitters[m_nEmitter]);
        m_pB = static_cast<CEmitter*>(layer.m_arrEmitters[m_nOther]);
        m_strA = Str(m_pA->m_strName);
        m_strB = Str(m_pB->m_strName);
        ASSERT_NE(m_strA, m_strB);
    }
    int IndexIn(const CLvObArray& list, const void* object) const
    {
        for (int i = 0; i < list.GetSize(); ++i)
            if (list[i] == object)
                return i;
        return -1;
    }
    int EmitterIndex(const CEmitter* e) { return IndexIn(LayerNo(m_nLayer).m_arrEmitters, e); }
    // The stage's current emitter is the one clicked, and the name button above the tree names it.
    // (By name: a cancelled properties dialog puts back a copy of the emitter.)
    void ExpectCurrentIsClicked()
    {
        ASSERT_EQ(Model().m_nCurLayer, m_nLayer);
        ASSERT_GE(Model().m_nCurEmitter, 0);
        EXPECT_EQ(
            Str(static_cast<CEmitter*>(LayerNo(m_nLayer).m_arrEmitters[Model().m_nCurEmitter])->m_strName),
            m_strB);
        EXPECT_EQ(mainWindow->FindPaneByID(CHierarchyButton::kPaneID)->GetDescriptor(), m_strB);
    }
    // The titles and texts of the dialogs shown since the click, for a failure's message.
    std::string ShownTexts() const
    {
        std::string all;
        for (std::size_t i = m_nShownBefore; i < UModalScript::Shown().size(); ++i)
        {
            const SShownDialog& d = UModalScript::Shown()[i];
            all += " \"" + d.strTitle + "\":";
            for (const auto& [pane, shown] : d.mapTexts)
                all += " \"" + shown + "\"";
        }
        return all;
    }
    // Whether a dialog shown since the click names text in its title or one of its panes.
    bool ShownNames(const std::string& text) const
    {
        for (std::size_t i = m_nShownBefore; i < UModalScript::Shown().size(); ++i)
        {
            const SShownDialog& d = UModalScript::Shown()[i];
            if (d.strTitle.find(text) != std::string::npos)
                return true;
            for (const auto& [pane, shown] : d.mapTexts)
                if (shown.find(text) != std::string::npos)
                    return true;
        }
        return false;
    }

    // The layer the right click goes to: another than the current one, holding emitters
    // named otherwise than the current layer's and no footage.
    void LayerPair()
    {
        m_pLayerA = &LayerNo(Model().m_nCurLayer);
        for (int l = Model().m_layers.GetSize() - 1; l >= 0 && m_pLayerB == nullptr; --l)
            if (l != Model().m_nCurLayer && !LayerNo(l).m_bBgLoaded &&
                EmitterNames(LayerNo(l)) != EmitterNames(*m_pLayerA))
                m_pLayerB = &LayerNo(l);
        ASSERT_NE(m_pLayerB, nullptr) << "the demo has two layers of different emitters";
    }
    static std::string EmitterNames(const CLayer& layer)
    {
        std::string names;
        for (int e = 0; e < layer.m_arrEmitters.GetSize(); ++e)
            names += Str(static_cast<CEmitter*>(layer.m_arrEmitters[e])->m_strName) + "|";
        return names;
    }

    // The library row the right click goes to: a template of another folder than the selected
    // one's, or else another template of its folder.
    void LibraryPair()
    {
        CLibraryTable& lib = Library();
        const int selected = lib.GetSelectedRow();
        STableItem chosen;
        ASSERT_TRUE(lib.GetItem(selected, chosen));
        int sameFolder = 0;
        for (int row = 1; row <= lib.Rows().CountAllRows() && m_nLibTarget == 0; ++row)
        {
            STableItem it;
            if (row == selected || !lib.GetItem(row, it) || it.kind != CLibraryTable::kKindEmitter)
                continue;
            if (it.object != chosen.object)
                m_nLibTarget = row;
            else if (sameFolder == 0)
                sameFolder = row;
        }
        if (m_nLibTarget == 0)
            m_nLibTarget = sameFolder;
        ASSERT_NE(m_nLibTarget, 0) << "the library has two templates";
        STableItem it;
        lib.GetItem(m_nLibTarget, it);
        m_nLibFolderB = it.object;
        m_nLibTemplateB = it.subObject;
        m_strLibTemplateB = Str(Folder(it.object)->GetEmitterType(it.subObject)->m_strName);
        m_strLibFolderB = Str(Folder(it.object)->m_strName);
    }
    static CEmitterGroup* Folder(int f) { return static_cast<CEmitterGroup*>(m_app.m_arrEmitterGroups[f]); }
    void ExpectLibraryPickIsClicked()
    {
        EXPECT_EQ(m_app.m_nSelGroup, m_nLibFolderB);
        EXPECT_EQ(m_app.m_nSelEmitter, m_nLibTemplateB);
    }

    // The key the right click goes to: key 2 of the graph, while key 1 is selected.
    void KeyPair()
    {
        CLvObArray& keys = *m_app.m_pGraphKeys;
        ASSERT_GE(keys.GetSize(), 3);
        m_pKeyA = keys[1];
        m_pKeyB = keys[2];
        m_bCurvedA = CGraphEditor::IsCurved(m_pKeyA);
        m_bCurvedB = CGraphEditor::IsCurved(m_pKeyB);
    }

    // Where the right click goes for a menu: on the row, layer, template or key chosen, which
    // is not the selected one.
    std::pair<QWidget*, QPoint> TargetPlace(const std::string& menu)
    {
        if (menu == "Hierarchy")
        {
            const int row = m_nTreeTarget != 0 ? m_nTreeTarget : TreeRow(kEmitter, m_nLayer, m_nOther);
            EXPECT_NE(row, 0);
            EXPECT_NE(row, Tree().GetSelectedRow()) << "the right click goes to a row not selected";
            Tree().Rows().RevealRow(row);
            Tree().AdjustImageSize();
            Tree().ScrollRowIntoView(row);
            QApplication::processEvents();
            return {Tree().GetViewport(), Tree().AdjustRectToText(row).center()};
        }
        if (menu == "Layers")
        {
            const int layer = IndexIn(Model().m_layers, m_pLayerB);
            EXPECT_NE(layer, Model().m_nCurLayer) << "the right click goes to a layer not current";
            Layers().ScrollImageTo(Layers().RowTop(layer));
            QApplication::processEvents();
            const int top = Layers().RowTop(layer) - Layers().GetScrollPosition();
            return {Layers().GetViewport(),
                    QPoint(Layers().GetViewport()->width() / 2, top + CLayerTable::kRowHeight / 2)};
        }
        if (menu == "Library")
        {
            EXPECT_NE(m_nLibTarget, Library().GetSelectedRow())
                << "the right click goes to a row not selected";
            Library().Rows().RevealRow(m_nLibTarget);
            Library().AdjustImageSize();
            Library().ScrollRowIntoView(m_nLibTarget);
            QApplication::processEvents();
            return {Library().GetViewport(), Library().GetCellRect(m_nLibTarget).center()};
        }
        SKeyPoints p;
        const int index = IndexIn(*m_app.m_pGraphKeys, m_pKeyB);
        EXPECT_NE(index, m_pGraph->GetEditor().SelectedIndex())
            << "the right click goes to a key not selected";
        EXPECT_TRUE(m_pGraph->GetEditor().KeyPoints(m_app.m_pGraphKeys, index, p));
        EXPECT_TRUE(m_pGraph->GetWidget()->rect().contains(QPoint(p.x, p.y))) << "the key shows";
        return {m_pGraph->GetWidget(), QPoint(p.x, p.y)};
    }

    // Where a set-up's right click goes for a menu: on the selected row, the current layer,
    // the selected template, or the graph's plot.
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
    std::size_t m_nShownBefore = 0;

    // What the right click goes to (B) and what was selected (A).
    int m_nOther = -1;
    CEmitter* m_pA = nullptr;
    CEmitter* m_pB = nullptr;
    int m_nTreeTarget = 0; // a hierarchy row other than B's emitter row
    CLayer* m_pLayerA = nullptr;
    CLayer* m_pLayerB = nullptr;
    int m_nLibTarget = 0;
    int m_nLibFolderB = -1;
    int m_nLibTemplateB = -1;
    std::string m_strLibTemplateB;
    std::string m_strLibFolderB;
    CLvObject* m_pKeyA = nullptr;
    CLvObject* m_pKeyB = nullptr;
    bool m_bCurvedA = false;
    bool m_bCurvedB = false;
    std::string m_strA;
    std::string m_strB;
    int m_nPasteLayer = -1;
    int m_nPasteCount = 0;
    int m_nSelectedCount = 0;
    int m_nLockedA = 0;

    void ForgetPair()
    {
        m_nLayer = m_nEmitter = m_nOther = -1;
        m_pA = m_pB = nullptr;
        m_nTreeTarget = 0;
        m_pLayerA = m_pLayerB = nullptr;
        m_nLibTarget = 0;
        m_nLibFolderB = m_nLibTemplateB = -1;
        m_strLibTemplateB.clear();
        m_strLibFolderB.clear();
        m_pKeyA = m_pKeyB = nullptr;
        m_strA.clear();
        m_strB.clear();
        m_nPasteLayer = -1;
    }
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
    const auto pair = [](MenuCensus& t) { t.PlainPair(); };
    const auto current = [](MenuCensus& t) { t.ExpectCurrentIsClicked(); };
    const auto layerCount = [](MenuCensus& t) { return std::to_string(t.Scene().m_layers.GetSize()); };
    const auto layerFlag = [](int CLayer::*member) {
        return [member](MenuCensus& t) {
            std::string flags;
            for (int l = 0; l < t.Scene().m_layers.GetSize(); ++l)
                flags += std::to_string(t.LayerNo(l).*member);
            return flags;
        };
    };
    // Only the layer clicked has the flag on.
    const auto onlyClickedHas = [](int CLayer::*member) {
        return [member](MenuCensus& t) {
            for (int l = 0; l < t.Scene().m_layers.GetSize(); ++l)
                EXPECT_EQ(t.LayerNo(l).*member, &t.LayerNo(l) == t.m_pLayerB ? 1 : 0) << "layer " << l;
        };
    };
    const auto layerIsClicked = [](MenuCensus& t) {
        EXPECT_EQ(t.Scene().m_nCurLayer, t.IndexIn(t.Scene().m_layers, t.m_pLayerB));
    };
    const auto pickIsClicked = [](MenuCensus& t) { t.ExpectLibraryPickIsClicked(); };
    const auto graph = [](MenuCensus& t) { t.GraphOnSize(); };
    // The emitter clicked moves one place up (+1) or down (-1); the one selected is the end
    // emitter that could not move so, the right click on the other end.
    const auto mover = [](int step) {
        return [step](MenuCensus& t) {
            t.PlainPair();
            if (::testing::Test::HasFatalFailure())
                return;
            CLayer& layer = t.LayerNo(t.m_nLayer);
            const int last = layer.m_arrEmitters.GetSize() - 1;
            t.m_nEmitter = step > 0 ? last : 0;
            t.m_nOther = step > 0 ? 0 : last;
            t.m_pA = static_cast<CEmitter*>(layer.m_arrEmitters[t.m_nEmitter]);
            t.m_pB = static_cast<CEmitter*>(layer.m_arrEmitters[t.m_nOther]);
            t.ClickTreeRow(t.TreeRow(kEmitter, t.m_nLayer, t.m_nEmitter));
            ASSERT_EQ(t.Scene().m_nCurEmitter, t.m_nEmitter);
        };
    };
    const auto moved = [](int step) {
        return [step](MenuCensus& t) { EXPECT_EQ(t.EmitterIndex(t.m_pB), t.m_nOther + step); };
    };
    std::vector<SCensusRow> rows = {
        // The hierarchy: a plain emitter selected, the right click on another of its layer.
        {"Hierarchy/Properties...", EEffect::Shown, "Emitter Properties", pair, {}, current},
        {"Hierarchy/Cut",
         EEffect::Undo,
         "Cut Emitter",
         pair,
         {},
         [](MenuCensus& t) {
             EXPECT_EQ(t.EmitterIndex(t.m_pB), -1) << "the emitter clicked went";
             EXPECT_NE(t.EmitterIndex(t.m_pA), -1) << "the emitter selected before stays";
             ASSERT_EQ(t.View().m_clip.m_clipEmitters.GetSize(), 1);
             EXPECT_EQ(Str(static_cast<CEmitter*>(t.View().m_clip.m_clipEmitters[0])->m_strName), t.m_strB);
         }},
        {"Hierarchy/Copy", EEffect::Changed, "",
         [](MenuCensus& t) {
             t.PlainPair();
             t.View().m_clip.Empty();
         },
         [](MenuCensus& t) { return std::to_string(t.View().m_clip.m_clipEmitters.GetSize()); },
         [](MenuCensus& t) {
             ASSERT_EQ(t.View().m_clip.m_clipEmitters.GetSize(), 1);
             EXPECT_EQ(Str(static_cast<CEmitter*>(t.View().m_clip.m_clipEmitters[0])->m_strName), t.m_strB);
         }},
        // The selected emitter copied, then pasted with a right click on another layer's row.
        {"Hierarchy/Paste",
         EEffect::Undo,
         "Paste Emitter",
         [](MenuCensus& t) {
             t.PlainPair();
             t.Choose("Hierarchy/Copy");
             for (int l = 0; l < t.Scene().m_layers.GetSize() && t.m_nTreeTarget == 0; ++l)
                 if (l != t.m_nLayer && t.LayerNo(l).m_arrEmitters.GetSize() > 0)
                 {
                     t.m_nPasteLayer = l;
                     t.m_nTreeTarget = t.TreeRow(kEmitter, l, 0);
                 }
             ASSERT_NE(t.m_nTreeTarget, 0) << "the demo has two layers of emitters";
             t.m_nPasteCount = t.LayerNo(t.m_nPasteLayer).m_arrEmitters.GetSize();
             t.m_nSelectedCount = t.LayerNo(t.m_nLayer).m_arrEmitters.GetSize();
         },
         {},
         [](MenuCensus& t) {
             EXPECT_EQ(t.LayerNo(t.m_nPasteLayer).m_arrEmitters.GetSize(), t.m_nPasteCount + 1)
                 << "pasted into the layer clicked";
             EXPECT_EQ(t.LayerNo(t.m_nLayer).m_arrEmitters.GetSize(), t.m_nSelectedCount);
         }},
        {"Hierarchy/Delete",
         EEffect::Undo,
         "Delete Emitter",
         pair,
         {},
         [](MenuCensus& t) {
             EXPECT_EQ(t.EmitterIndex(t.m_pB), -1) << "the emitter clicked went";
             EXPECT_NE(t.EmitterIndex(t.m_pA), -1) << "the emitter selected before stays";
         }},
        {"Hierarchy/Import/Keyframe Data...", EEffect::Shown, "Import Keyframes", pair, {}, current},
        {"Hierarchy/Export/Keyframe Data...", EEffect::Shown, "Export Keyframes", pair, {}, current},
        // On the Size row of the clicked emitter, the Size row of the selected one selected.
        {"Hierarchy/Lock Aspect", EEffect::Changed, "",
         [](MenuCensus& t) {
             t.PlainPair();
             ASSERT_NE(t.m_pA->m_pEmitterType, t.m_pB->m_pEmitterType);
             t.ClickTreeRow(t.TreeRow(kEmSizeX, t.m_nLayer, t.m_nEmitter));
             t.m_nTreeTarget = t.TreeRow(kEmSizeX, t.m_nLayer, t.m_nOther);
             t.m_nLockedA = t.m_pA->m_pEmitterType->m_bSizeLocked;
         },
         [](MenuCensus& t) { return std::to_string(t.m_pB->m_pEmitterType->m_bSizeLocked); },
         [](MenuCensus& t) { EXPECT_EQ(t.m_pA->m_pEmitterType->m_bSizeLocked, t.m_nLockedA); }},
        // The name field opens in place, or the renaming dialog of the object; a name typed
        // there is the clicked emitter's.
        {"Hierarchy/Rename...", EEffect::Changed, "", pair,
         [](MenuCensus& t) {
             return std::to_string(t.Tree().GetEditField() != nullptr || !UModalScript::Shown().empty());
         },
         [](MenuCensus& t) {
             if (t.Tree().GetEditField() == nullptr)
             {
                 EXPECT_TRUE(t.ShownNames(t.m_strB))
                     << "the renaming dialog offers the clicked emitter's name; shown:" << t.ShownTexts();
                 return;
             }
             EXPECT_EQ(t.Tree().GetEditRow(), t.TreeRow(kEmitter, t.m_nLayer, t.EmitterIndex(t.m_pB)));
             t.Tree().GetEditField()->selectAll();
             QTest::keyClicks(t.Tree().GetEditField(), "Named By Hand");
             QTest::keyClick(t.Tree().GetEditField(), Qt::Key_Return);
             EXPECT_EQ(Str(t.m_pB->m_strName), "Named By Hand");
             EXPECT_EQ(Str(t.m_pA->m_strName), t.m_strA);
         }},
        {"Hierarchy/Make Super Emitter",
         EEffect::Undo,
         "Make Super Emitter",
         pair,
         {},
         [](MenuCensus& t) {
             EXPECT_TRUE(t.m_pB->m_bSuperEmitter);
             EXPECT_FALSE(t.m_pA->m_bSuperEmitter);
         }},
        // The selected emitter made a super emitter with the same menu; the right click on a
        // plain one of its layer.
        {"Hierarchy/Add to Super Emitter...",
         EEffect::Shown,
         "Add to Super Emitter",
         [](MenuCensus& t) {
             t.PlainPair();
             t.Choose("Hierarchy/Make Super Emitter");
             ASSERT_TRUE(t.m_pA->m_bSuperEmitter);
             t.ClickTreeRow(t.TreeRow(kEmitter, t.m_nLayer, t.m_nEmitter));
         },
         {},
         current},
        {"Hierarchy/Move Up", EEffect::Undo, "Move Emitter in Hierarchy", mover(1), {}, moved(1)},
        {"Hierarchy/Move Down", EEffect::Undo, "Move Emitter in Hierarchy", mover(-1), {}, moved(-1)},
        // The layers panel: the right click on a layer other than the current one.
        {"Layers/New Layer",
         EEffect::Changed,
         "",
         [](MenuCensus&) { UModalScript::PushResult(kDialogOK, CLayerPropsDlg::kResID); },
         layerCount,
         {}},
        {"Layers/Duplicate Layer",
         EEffect::Changed,
         "",
         {},
         layerCount,
         [](MenuCensus& t) {
             const int top = t.Scene().m_layers.GetSize() - 1;
             EXPECT_EQ(MenuCensus::EmitterNames(t.LayerNo(top)), MenuCensus::EmitterNames(*t.m_pLayerB))
                 << "the copy is of the layer clicked";
         }},
        {"Layers/Delete Layer", EEffect::Changed, "",
         [](MenuCensus&) { UModalScript::PushResult(kDialogOK); }, layerCount,
         [](MenuCensus& t) {
             EXPECT_EQ(t.IndexIn(t.Scene().m_layers, t.m_pLayerB), -1) << "the layer clicked went";
             EXPECT_NE(t.IndexIn(t.Scene().m_layers, t.m_pLayerA), -1);
         }},
        {"Layers/Layer Footage...", EEffect::Shown, "Choose an Image or Movie", {}, {}, layerIsClicked},
        {"Layers/Transparency...", EEffect::Disabled, "", {}, {}, {}}, // no footage on the layer
        // The mode turned off first with the same menu: turned on from the layer clicked, only
        // that layer's objects can be edited.
        {"Layers/Current Layer Objects Only", EEffect::Changed, "",
         [](MenuCensus& t) {
             if (t.Layers().m_bCurrentOnlyObjects)
                 t.Choose("Layers/Current Layer Objects Only");
         },
         [](MenuCensus& t) { return std::to_string(t.Layers().m_bCurrentOnlyObjects); },
         onlyClickedHas(&CLayer::m_bEditable)},
        {"Layers/Current Layer Visible Only",
         EEffect::Changed,
         "",
         {},
         layerFlag(&CLayer::m_bShowObjects),
         onlyClickedHas(&CLayer::m_bShowObjects)},
        {"Layers/Current Layer Footage Only",
         EEffect::Changed,
         "",
         {},
         [](MenuCensus& t) { return std::to_string(t.Layers().m_bCurrentOnlyFootage); },
         layerIsClicked},
        {"Layers/Handles on Top",
         EEffect::Changed,
         "",
         {},
         [](MenuCensus& t) { return std::to_string(t.Layers().m_bAtop); },
         layerIsClicked},
        {"Layers/Rename Layer...",
         EEffect::Shown,
         "Layer Name",
         {},
         {},
         [](MenuCensus& t) {
             EXPECT_TRUE(t.ShownNames(Str(t.m_pLayerB->m_strName)))
                 << "the dialog offers the clicked layer's name; shown:" << t.ShownTexts();
             EXPECT_EQ(t.Scene().m_nCurLayer, t.IndexIn(t.Scene().m_layers, t.m_pLayerB));
         }},
        // The library panel: its first template picked, the right click on a template of
        // another folder.
        {"Library/Library", EEffect::Disabled, "", PickTemplate, {}, {}},
        {"Library/Emitter Properties...",
         EEffect::Shown,
         "Emitter Properties in Library: ",
         PickTemplate,
         {},
         pickIsClicked},
        {"Library/Load Library...",
         EEffect::Shown,
         "Select An Emitter Library File",
         PickTemplate,
         {},
         pickIsClicked},
        {"Library/Save Library As...",
         EEffect::Shown,
         "Save Emitter Library File",
         PickTemplate,
         {},
         pickIsClicked},
        {"Library/Manage Libraries...", EEffect::Shown, "Library Manager", PickTemplate, {}, {}},
        {"Library/New Folder", EEffect::Changed, "", PickTemplate,
         [](MenuCensus&) { return std::to_string(m_app.m_arrEmitterGroups.GetSize()); }, pickIsClicked},
        {"Library/Rename Emitter...",
         EEffect::Shown,
         "Rename Emitter",
         PickTemplate,
         {},
         [](MenuCensus& t) {
             EXPECT_TRUE(t.ShownNames(t.m_strLibTemplateB))
                 << "the dialog offers the clicked template's name; shown:" << t.ShownTexts();
         }},
        {"Library/Rename Folder...",
         EEffect::Shown,
         "Rename Library Folder",
         PickTemplate,
         {},
         [](MenuCensus& t) {
             EXPECT_TRUE(t.ShownNames(t.m_strLibFolderB))
                 << "the dialog offers the clicked folder's name; shown:" << t.ShownTexts();
         }},
        {"Library/Update Thumbnail", EEffect::Changed, "", PickTemplate,
         [](MenuCensus&) { return std::to_string(mainWindow->m_bLibraryModified); }, pickIsClicked},
        {"Library/Update All Thumbnails...",
         EEffect::Changed,
         "",
         [](MenuCensus& t) {
             PickTemplate(t);
             UModalScript::PushResult(kDialogOK); // "Update all thumbnail images?"
         },
         [](MenuCensus&) { return std::to_string(mainWindow->m_bLibraryModified); },
         {}},
        // The first entry is the library loaded already: a folder added first goes with the
        // reload.
        {"Library/Quick Load",
         EEffect::Changed,
         "",
         [](MenuCensus& t) {
             PickTemplate(t);
             t.Choose("Library/New Folder");
             mainWindow->m_bLibraryModified = 0;
         },
         [](MenuCensus&) { return std::to_string(m_app.m_arrEmitterGroups.GetSize()); },
         {}},
        // The update dialog, its lists got from the test's own server.
        {"Library/Check for Updates...",
         EEffect::Shown,
         "Lumivora Updates",
         [](MenuCensus& t) {
             PickTemplate(t);
             t.ServeUpdates();
         },
         {},
         pickIsClicked},
        // The graph, on the Size keys of a plain emitter: key 1 selected, the right click on key 2.
        {"Graph/Delete Point",
         EEffect::Undo,
         "Delete Data Key",
         graph,
         {},
         [](MenuCensus& t) {
             EXPECT_EQ(t.IndexIn(*m_app.m_pGraphKeys, t.m_pKeyB), -1) << "the key clicked went";
             EXPECT_NE(t.IndexIn(*m_app.m_pGraphKeys, t.m_pKeyA), -1) << "the key selected before stays";
         }},
        {"Graph/Reset", EEffect::Undo, "Reset Data Keys", graph, {}, {}},
        {"Graph/Scale Keys...", EEffect::Shown, "Scale Keys", graph, {}, {}},
        {"Graph/Mirror", EEffect::Disabled, "", graph, {}, {}}, // over-life curves only
        {"Graph/Flip", EEffect::Disabled, "", graph, {}, {}},   // over-life curves only
        {"Graph/Curved",
         EEffect::Undo,
         "Change Data Key",
         graph,
         {},
         [](MenuCensus& t) {
             EXPECT_NE(CGraphEditor::IsCurved(t.m_pKeyB), t.m_bCurvedB) << "the key clicked changed";
             EXPECT_EQ(CGraphEditor::IsCurved(t.m_pKeyA), t.m_bCurvedA) << "the key selected before did not";
         }},
        {"Graph/Connected", EEffect::Disabled, "", graph, {}, {}}, // the key clicked is not curved
        {"Graph/Reference Curves/Make Reference A",
         EEffect::Changed,
         "",
         graph,
         [](MenuCensus&) { return std::to_string(m_app.m_arrRefCurveA.GetSize()); },
         {}},
        {"Graph/Reference Curves/Make Reference B",
         EEffect::Changed,
         "",
         graph,
         [](MenuCensus&) { return std::to_string(m_app.m_arrRefCurveB.GetSize()); },
         {}},
        {"Graph/Reference Curves/Show Reference A",
         EEffect::Changed,
         "",
         [](MenuCensus& t) {
             t.GraphOnSize();
             t.Choose("Graph/Reference Curves/Make Reference A");
         },
         [](MenuCensus& t) { return std::to_string(t.Graph().GetEditor().m_bShowRefA); },
         {}},
        {"Graph/Reference Curves/Show Reference B",
         EEffect::Changed,
         "",
         [](MenuCensus& t) {
             t.GraphOnSize();
             t.Choose("Graph/Reference Curves/Make Reference B");
         },
         [](MenuCensus& t) { return std::to_string(t.Graph().GetEditor().m_bShowRefB); },
         {}},
        {"Graph/Zoom...", EEffect::Shown, "Graph Zoom", graph, {}, {}},
    };
    for (const char* name : {"None", "White", "Red", "Blue", "Green", "Yellow", "Magenta", "Grey", "Orange"})
        rows.push_back({std::string("Layers/Layer Color/") + name, EEffect::Changed, "",
                        [](MenuCensus& t) {
                            // From a colour no item sets, so that every item changes it.
                            t.LayerPair();
                            const int from = std::string(t.m_strRow).ends_with("Orange") ? 0 : 7;
                            t.m_pLayerA->SetColorIndex(from);
                            t.m_pLayerB->SetColorIndex(from);
                        },
                        [](MenuCensus& t) { return std::to_string(t.m_pLayerB->GetColorIndex()); },
                        [](MenuCensus& t) {
                            const int from = std::string(t.m_strRow).ends_with("Orange") ? 0 : 7;
                            EXPECT_EQ(t.m_pLayerA->GetColorIndex(), from)
                                << "the current layer keeps its colour";
                        }});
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
        ForgetPair();
        StModalScript script;
        m_app.m_pDoc->SetModifiedFlag(0);
        ASSERT_TRUE(mainWindow->LoadProject(DemoProjectPath()));
        m_app.ClearUndoArrays();
        QApplication::processEvents();
        const std::string menu = leaf.path.substr(0, leaf.path.find('/'));
        if (row.arrange)
            row.arrange(*this);
        if (menu == "Layers" && m_pLayerB == nullptr)
            LayerPair();
        else if (menu == "Library" && m_nLibTarget == 0)
            LibraryPair();
        else if (menu == "Graph" && m_pKeyB == nullptr)
            KeyPair();
        else if (menu == "Hierarchy" && m_nOther < 0 && m_nTreeTarget == 0)
            ADD_FAILURE() << "no row to click";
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
        m_nShownBefore = shown;
        const auto [widget, at] = TargetPlace(menu);
        if (HasFatalFailure())
            return;
        // A picture of the hierarchy's menu open on a row that is not the selected one.
        std::function<void(QMenu&)> shot;
        if (row.path == "Hierarchy/Delete")
            shot = [](QMenu& menu) {
                EXPECT_TRUE(QTest::qWaitForWindowExposed(&menu, 5000)) << "the menu drawn";
                QApplication::processEvents();
                SaveDialogPicture(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                                  "context_menu_on_another_row.png");
            };
        const SMenuClick click = LvContextMenuClick(widget, at, numbers, shot);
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
        if (row.onClicked)
            row.onClicked(*this);
        if (Tree().GetEditField() != nullptr)
            QTest::keyClick(Tree().GetEditField(), Qt::Key_Escape);
        mainWindow->m_bLibraryModified = 0;
    }
    for (const SCensusRow& r : rows)
        EXPECT_TRUE(covered.count(r.path) == 1) << "a census row for an item no menu has: " << r.path;
    std::printf("context-menu census: %d items checked\n", checked);
}
