// What a click in the hierarchy and in the library panel makes current, on the shown main
// window with the demo project, as a person clicks: a hierarchy row means its object alone, so
// the Delete key that follows removes only that object; a library folder clicked stays the
// current folder even while it holds no template, so renaming it, adding the stage's emitter
// to the library and the commands that read the current folder all reach that folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "CAddToLibNameDlg.h"
#include "CDataKey.h"
#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CEmitterType.h"
#include "CGraphDialogs.h"
#include "CGraphView.h"
#include "CGlowmoteDoc.h"
#include "CLayer.h"
#include "CLibraryTable.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CPreviewView.h"
#include "CStageModel.h"
#include "CStageMouse.h"
#include "CStageView.h"
#include "CTreeTable.h"
#include "GLPaneWidget.h"
#include "LControls.h"
#include "LDialogBox.h"
#include "LvMainToolbar.h"
#include "UModalScript.h"
#include "UModifierKeys.h"
#include "UModifiers.h"
#include "support_ContextMenu.h"
#include "support_DemoWindow.h"
#include "support_QtApp.h"
#include "support_app.h"
#include "support_qt.h"

// A namespace of its own: the display tests are compiled several files together.
namespace panel_selection_by_hand
{
namespace fs = std::filesystem;
using namespace LvTreeKind;

CommandT Code(const char* s)
{
    return static_cast<CommandT>(LvFourCCFromString(s));
}

// Selects a dialog field's text and types over it, as a person does.
void TypeInto(LDialogBox& dialog, PaneIDT pane, const std::string& text)
{
    QWidget* widget = dialog.FindRequiredPane<LPane>(pane)->GetWidget();
    auto* edit = qobject_cast<QLineEdit*>(widget);
    if (edit == nullptr)
        edit = widget->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromStdString(text));
}

// A dialog answered by typing name into its field and clicking OK; what the field showed when
// the dialog came up goes to shown.
void AnswerWithName(ResIDT dialog, const std::string& name, std::string* shown = nullptr)
{
    LvScriptDialog(dialog, {[=](LDialogBox& d) {
                       if (shown != nullptr)
                           *shown = d.FindRequiredPane<LEditText>(LvFourCC("name"))->GetText();
                       TypeInto(d, LvFourCC("name"), name);
                       LvClickPane(d, LvFourCC("okay"));
                   }},
                   msg_Nothing);
}

// The shown main window on the demo project, with the stage and the panels to click on.
class PanelSelectionByHand : public DemoWindowTest
{
protected:
    PanelSelectionByHand() : DemoWindowTest({.bShow = true, .bFrameZero = true, .bClearUndo = true}) {}
    void SetUp() override
    {
        DemoWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_pTree = mainWindow->GetHierarchy();
        ASSERT_NE(m_pTree, nullptr);
        WholeStageInView();
    }

    // Zoom to Fit from the stage's own menu: the whole stage in view, so that every object on
    // it can be clicked.
    void WholeStageInView()
    {
        ASSERT_TRUE(ChooseFromStageMenu(Code("ztof")).bClicked);
        QApplication::processEvents();
    }

    CLayer& LayerNo(int l) { return *static_cast<CLayer*>(Model().m_layers[l]); }

    QPoint EmitterPoint(int l, int i)
    {
        auto* e = static_cast<CEmitter*>(LayerNo(l).m_arrEmitters[i]);
        return PaneOf(e->m_fX, e->m_fY, l);
    }

    // The pointer brought onto the stage at a point: the stage takes the keyboard as it
    // arrives.
    void PointAtStage(QPoint at) { PointerOntoStage(at); }
    // A click on the stage, with the keyboard reporting the modifier keys held meanwhile;
    // clicks far enough apart in time never count as a double click.
    void StageClick(QPoint at, std::uint16_t held = 0)
    {
        PointAtStage(at);
        UModifiers::SetSource([held] { return held; });
        QTest::mouseClick(stage->GetGLWidget(), Qt::LeftButton, UModifiers::ToQt(held), at, 10);
        UModifiers::SetSource({});
        QTest::qWait(QApplication::doubleClickInterval() + 20);
    }
    bool StageClickSelects(int l, int i)
    {
        StageClick(EmitterPoint(l, i));
        return Model().m_nCurLayer == l && Model().m_nCurEmitter == i;
    }

    void ClickEmitterRow(int l, int i, Qt::KeyboardModifiers mods = {})
    {
        const int row = LvTreeRowOf(*m_pTree, kEmitter, l, i);
        ASSERT_NE(row, 0);
        LvClickTreeRow(*m_pTree, row, mods);
        QTest::qWait(QApplication::doubleClickInterval() + 20);
    }
    // The names of layer l's emitter rows, as the hierarchy lists them (the last emitter
    // first).
    std::vector<std::string> EmitterRowNames(int l)
    {
        std::vector<std::string> names;
        for (int row = 1; row <= m_pTree->Rows().CountAllRows(); ++row)
        {
            STableItem it;
            if (m_pTree->Tree().GetItem(row, it) && it.kind == kEmitter && it.layer == l)
                names.push_back(it.GetName());
        }
        return names;
    }
    void PressKey(Qt::Key key)
    {
        QTest::keyClick(mainWindow->GetWidget()->window()->windowHandle(), key);
        QApplication::processEvents();
    }

    // The demo project as it was opened, on frame 0.
    void ReopenDemo()
    {
        m_app.m_pDoc->SetModifiedFlag(0);
        ASSERT_TRUE(mainWindow->LoadProject(DemoProjectPath()));
        stage = mainWindow->GetStage();
        stage->SetCurrentFrame(0);
        m_app.ClearUndoArrays();
        WholeStageInView();
    }

    void ClickTemplate(int f, int t)
    {
        CLibraryTable& library = *mainWindow->GetLibrary();
        const int row = LvLibraryTemplateRow(f, t);
        ASSERT_NE(row, 0);
        QTest::mouseClick(library.GetViewport(), Qt::LeftButton, {}, library.GetCellRect(row).center());
        QTest::qWait(QApplication::doubleClickInterval() + 20);
    }
    // The select tool's key (A), the stage having the keyboard: the pointer moved into the
    // stage's corner gives it the keyboard. (The toolbar's button ignores a click while the
    // window is not the active one, which another window on the display may make it at any
    // time.)
    void ToggleSelectTool(bool on)
    {
        PointAtStage(QPoint(5, 5));
        PressKey(Qt::Key_A);
        ASSERT_EQ(stage->m_bSelectTool != 0, on) << "the A key did not switch the select tool";
    }

    // Two emitters of different templates placed in the current layer with the select tool
    // off, a third and two thirds across the stage pane: layer, A and B.
    void PlaceTwo(int& layer, int& a, int& b)
    {
        int f = 0;
        while (f < m_app.m_arrEmitterGroups.GetSize() &&
               static_cast<CEmitterGroup*>(m_app.m_arrEmitterGroups[f])->m_arrEmitterTypes.GetSize() < 2)
            ++f;
        ASSERT_LT(f, m_app.m_arrEmitterGroups.GetSize()) << "the library has a folder of two templates";
        layer = Model().m_nCurLayer;
        const int count = Layer()->m_arrEmitters.GetSize();
        const QSize pane = stage->GetFrameSize();
        ToggleSelectTool(false);
        ClickTemplate(f, 0);
        StageClick(QPoint(pane.width() / 3, pane.height() / 2));
        ClickTemplate(f, 1);
        StageClick(QPoint(pane.width() * 2 / 3, pane.height() / 2));
        ToggleSelectTool(true);
        ASSERT_EQ(Layer()->m_arrEmitters.GetSize(), count + 2) << "two emitters placed";
        a = count, b = count + 1;
    }

    CTreeTable* m_pTree = nullptr;
};

// How many emitters of layer l have a name that starts with the text.
int EmittersNamed(CStageModel& model, int l, const std::string& start)
{
    auto* layer = static_cast<CLayer*>(model.m_layers[l]);
    int n = 0;
    for (int i = 0; i < layer->m_arrEmitters.GetSize(); ++i)
        n += std::string(static_cast<CEmitter*>(layer->m_arrEmitters[i])->m_strName).starts_with(start) ? 1
                                                                                                        : 0;
    return n;
}

// Campfire chosen in the library with a click, A pressed, then one click on the stage: the
// pointer moved there as a hand moves it (the real pointer, which the stage follows at idle
// time), in one jump pressed at once, or gliding onto it first. One click places one emitter,
// as the project saved with Ctrl+S and opened again shows.
TEST_F(PanelSelectionByHand, OneClickAfterTheLibraryPlacesOneEmitterHoweverThePointerCame)
{
    // The idler that follows the pointer waits for the tick clock to pass its last run, which
    // the start-up's stand-in clock put far ahead: this test's clock runs on from beyond it.
    const StRealTimeTicks realClock;
    MakeScratchFolder("firstclick");
    const fs::path project = folder / "Placed.lp3";
    fs::copy_file(DemoProjectPath(), project);
    ASSERT_TRUE(mainWindow->LoadProject(project.string()));
    stage = mainWindow->GetStage();
    WholeStageInView();
    int f = -1, t = -1;
    for (int g = 0; g < m_app.m_arrEmitterGroups.GetSize() && f < 0; ++g)
    {
        auto* group = static_cast<CEmitterGroup*>(m_app.m_arrEmitterGroups[g]);
        for (int i = 0; i < group->m_arrEmitterTypes.GetSize(); ++i)
            if (std::string(static_cast<CEmitterType*>(group->m_arrEmitterTypes[i])->m_strName) == "Campfire")
                f = g, t = i;
    }
    ASSERT_GE(f, 0) << "no Campfire in the library";
    const int layer = Model().m_nCurLayer;
    const int before = EmittersNamed(Model(), layer, "Campfire");

    CLibraryTable& library = *mainWindow->GetLibrary();
    QWidget* pane = stage->GetGLWidget();
    QWindow* window = pane->window()->windowHandle();
    QApplication::setActiveWindow(pane->window());
    const QSize size = stage->GetFrameSize();
    std::uint64_t time = 500000;
    // A press and a release of the left button at a point of the stage, as the window system
    // delivers them: nothing runs in between the pointer's move and the press.
    const auto pressAndRelease = [&](QPoint at) {
        const QPointF inWindow(pane->mapTo(pane->window(), at));
        const QPointF global(pane->mapToGlobal(at));
        time += QApplication::doubleClickInterval() + 100;
        qt_handleMouseEvent(window, inWindow, global, Qt::LeftButton, Qt::LeftButton,
                            QEvent::MouseButtonPress, Qt::NoModifier, time);
        time += 40;
        qt_handleMouseEvent(window, inWindow, global, Qt::NoButton, Qt::LeftButton,
                            QEvent::MouseButtonRelease, Qt::NoModifier, time);
        QTest::qWait(QApplication::doubleClickInterval() + 20);
    };
    const struct
    {
        const char* what;
        bool bJump;
        QPoint at;
    } cases[] = {
        {"the pointer jumped from the library onto the stage and pressed at once", true,
         QPoint(size.width() / 3, size.height() / 3)},
        {"the pointer glided onto the stage, then a click", false,
         QPoint(size.width() * 2 / 3, size.height() / 3)},
    };
    int placed = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const int row = LvLibraryTemplateRow(f, t);
        ASSERT_NE(row, 0);
        const QPoint rowPoint = library.GetCellRect(row).center();
        QCursor::setPos(library.GetViewport()->mapToGlobal(rowPoint));
        ASSERT_TRUE(WaitUntil([&] { return LPane::GetLastPaneMoused() != stage; }, 5000))
            << "the pointer never left the stage";
        QTest::mouseClick(library.GetViewport(), Qt::LeftButton, {}, rowPoint);
        QTest::qWait(QApplication::doubleClickInterval() + 20);
        if (stage->m_bSelectTool != 0)
            PressKey(Qt::Key_A);
        ASSERT_EQ(stage->m_bSelectTool, 0) << "the A key did not turn the select tool off";
        ASSERT_NE(LCommander::GetTarget(), stage) << "the library has the keyboard";
        const int count = Layer()->m_arrEmitters.GetSize();
        if (c.bJump)
        {
            QCursor::setPos(pane->mapToGlobal(c.at));
        }
        else
        {
            const QPoint from = pane->mapToGlobal(QPoint(0, c.at.y())) - QPoint(40, 0);
            for (int step = 0; step <= 10; ++step)
            {
                QCursor::setPos(from + (pane->mapToGlobal(c.at) - from) * step / 10);
                QTest::qWait(20);
            }
            ASSERT_TRUE(WaitUntil([&] { return LPane::GetLastPaneMoused() == stage; }, 5000))
                << "the stage never noticed the pointer";
        }
        pressAndRelease(c.at);
        ++placed;
        EXPECT_EQ(Layer()->m_arrEmitters.GetSize(), count + 1) << "one click placed one emitter";
    }

    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_TRUE(mainWindow->LoadProject(project.string()));
    EXPECT_EQ(EmittersNamed(Model(), layer, "Campfire"), before + placed) << "in the saved project";
}

// The main window's keys go where the pointer is, also while the Frame field still has the
// keyboard after a frame was typed there (the field takes digits, not letters): A with the
// pointer over the library turns the select tool off, and a click on the stage then places the
// emitter picked in the library; N with the pointer over the graph asks for the value of the
// graph's property (the layer's angle) at the current frame and keys it there.
TEST_F(PanelSelectionByHand, KeysGoWhereThePointerIsWhileTheFrameFieldHasTheKeyboard)
{
    StModalScript script;
    const StRealTimeTicks realClock;
    QWidget* frameField = mainWindow->FindPaneByID(kPaneFrameNum)->GetWidget();
    const auto fieldHasKeyboard = [&] {
        QWidget* focus = QApplication::focusWidget();
        return focus != nullptr && (focus == frameField || frameField->isAncestorOf(focus));
    };
    const auto pointAt = [](QWidget* widget, QPoint at, LPane* pane, const char* what) {
        QCursor::setPos(widget->mapToGlobal(at));
        return WaitedFor([pane] { return LPane::GetLastPaneMoused() == pane; }, what);
    };

    CLibraryTable& library = *mainWindow->GetLibrary();
    const int row = LvLibraryTemplateRow(0, 0);
    ASSERT_NE(row, 0);
    ClickTemplate(0, 0);
    TypeFrame(11);
    ASSERT_TRUE(fieldHasKeyboard()) << "the Frame field has the keyboard after its Return";
    ASSERT_TRUE(pointAt(library.GetViewport(), library.GetCellRect(row).center(), &library,
                        "the library to notice the pointer"));
    ASSERT_EQ(stage->m_bSelectTool, 1);
    PressKey(Qt::Key_A);
    EXPECT_EQ(stage->m_bSelectTool, 0) << "A with the pointer over the library";
    EXPECT_EQ(dynamic_cast<LControl*>(mainWindow->FindPaneByID(kPaneFrameNum))->GetValue(), 11)
        << "the Frame field took the letter";
    const int count = Layer()->m_arrEmitters.GetSize();
    const QSize size = stage->GetFrameSize();
    StageClick(QPoint(size.width() / 2, size.height() / 3));
    EXPECT_EQ(Layer()->m_arrEmitters.GetSize(), count + 1) << "the click on the stage placed the emitter";
    PressKey(Qt::Key_A);
    ASSERT_EQ(stage->m_bSelectTool, 1) << "A with the pointer on the stage";

    const int l = Model().m_nCurLayer;
    LvClickTreeRow(*m_pTree, LvTreeRowOf(*m_pTree, LvTreeKind::kAngle, l, -2));
    ASSERT_EQ(m_app.m_pGraphKeys, &Layer()->m_arrAngleKeys) << "the graph shows the layer's angle";
    TypeFrame(21);
    ASSERT_TRUE(fieldHasKeyboard()) << "the Frame field has the keyboard after its Return";
    CGraphView& graph = *mainWindow->GetGraph();
    ASSERT_TRUE(pointAt(graph.GetWidget(), graph.GetWidget()->rect().center(), &graph,
                        "the graph to notice the pointer"));
    SModalAnswer typed;
    typed.nResID = CNumericDlg::kResID;
    typed.arrSteps.push_back(ActionStep([](LDialogBox& d) {
        auto* field = d.FindRequiredPane<LEditText>(CNumericDlg::kPaneEdit);
        field->SelectAll();
        QTest::keyClicks(field->GetWidget(), "30");
    }));
    typed.arrSteps.push_back({kPaneIDNone, msg_OK, {}});
    UModalScript::PushAnswer(typed);
    PressKey(Qt::Key_N);
    EXPECT_EQ(LvDialogsShown(CNumericDlg::kResID), 1) << "N with the pointer over the graph";
    const CDataKey* at20 = nullptr;
    for (int i = 0; i < Layer()->m_arrAngleKeys.GetSize(); ++i)
        if (auto* k = static_cast<CDataKey*>(Layer()->m_arrAngleKeys[i]); k->m_nFrame == 20)
            at20 = k;
    ASSERT_NE(at20, nullptr) << "no angle key at the frame typed";
    EXPECT_FLOAT_EQ(at20->m_fValue, 30.0f);
}

// A clicked hierarchy row selects its object alone, with or without a modifier and also when
// the row was selected already; the Delete key then removes that object and leaves the one
// clicked on the stage before. An object added on the stage with Ctrl still goes along.
TEST_F(PanelSelectionByHand, AHierarchyRowClickedSelectsItsObjectAloneForTheDeleteKey)
{
    StModalScript script;
    int l = -1, a = -1, b = -1;
    PlaceTwo(l, a, b);
    if (HasFatalFailure())
        return;
    const std::vector<std::string> before = EmitterRowNames(l);
    // Emitter i's place among the rows.
    const auto RowPlace = [&before](int i) { return static_cast<int>(before.size()) - 1 - i; };
    ASSERT_NE(before[static_cast<size_t>(RowPlace(a))], before[static_cast<size_t>(RowPlace(b))]);

    enum class EStep
    {
        Stage,
        StageCtrl,
        Row,
        RowCtrl,
        RowShift,
    };
    struct SStep
    {
        EStep step;
        bool onA;
    };
    struct Case
    {
        const char* name;
        std::vector<SStep> steps;
        bool aGoesToo;
    };
    const Case CASES[] = {
        {"A on the stage, then B's row", {{EStep::Stage, true}, {EStep::Row, false}}, false},
        {"A's row, then B's row", {{EStep::Row, true}, {EStep::Row, false}}, false},
        {"A on the stage, then Ctrl on B's row", {{EStep::Stage, true}, {EStep::RowCtrl, false}}, false},
        {"A on the stage, then Shift on B's row", {{EStep::Stage, true}, {EStep::RowShift, false}}, false},
        {"A and Ctrl B on the stage, then B's row, selected already",
         {{EStep::Stage, true}, {EStep::StageCtrl, false}, {EStep::Row, false}},
         false},
        {"B's row twice, then A and Ctrl B on the stage",
         {{EStep::Row, false}, {EStep::Row, false}, {EStep::Stage, true}, {EStep::StageCtrl, false}},
         true},
    };
    bool shot = false;
    for (const Case& c : CASES)
    {
        SCOPED_TRACE(c.name);
        for (const SStep& s : c.steps)
        {
            const int i = s.onA ? a : b;
            switch (s.step)
            {
            case EStep::Stage:
                StageClick(EmitterPoint(l, i));
                break;
            case EStep::StageCtrl:
                StageClick(EmitterPoint(l, i), kCommandKey);
                break;
            case EStep::Row:
                ClickEmitterRow(l, i);
                break;
            case EStep::RowCtrl:
                ClickEmitterRow(l, i, Qt::ControlModifier);
                break;
            case EStep::RowShift:
                ClickEmitterRow(l, i, Qt::ShiftModifier);
                break;
            }
            ASSERT_EQ(Model().m_nCurEmitter, i) << "the click did not reach the emitter";
        }
        // The hierarchy shows B, the last object clicked.
        const int shownRow = m_pTree->Rows().GetSelected();
        EXPECT_EQ(shownRow, LvTreeRowOf(*m_pTree, kEmitter, l, b));
        PressKey(Qt::Key_Delete);
        if (!shot)
        {
            stage->RedrawWindow();
            QTest::qWait(300);
            LvSaveScreenshot(mainWindow->GetWidget()->window()->grab().toImage(), "hierarchy-click.png");
            shot = true;
        }
        // The rows read before, less B's (and A's when both were selected on the stage).
        std::vector<std::string> expected;
        for (int i = 0; i < static_cast<int>(before.size()); ++i)
            if (i != RowPlace(b) && (i != RowPlace(a) || !c.aGoesToo))
                expected.push_back(before[static_cast<size_t>(i)]);
        EXPECT_EQ(EmitterRowNames(l), expected);
        ReopenDemo();
        PlaceTwo(l, a, b);
        ASSERT_EQ(EmitterRowNames(l), before);
    }
}

// The shown main window with a scratch copy of the starter library in its library panel.
class EmptyLibraryFolderByHand : public PanelSelectionByHand
{
protected:
    void SetUp() override
    {
        PanelSelectionByHand::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        MakeScratchFolder("emptyfolder");
        m_pLibrary = mainWindow->GetLibrary();
        ASSERT_NE(m_pLibrary, nullptr);
        LoadStarterCopy(folder / "Starter Copy.lv3");
        if (HasFatalFailure())
            return;
        mainWindow->m_bLibraryModified = 0;
        QApplication::processEvents();
    }

    // The library panel's shown row of folder f, scrolled to; 0 when there is none.
    int FolderRow(int f)
    {
        for (int row = 1; row <= m_pLibrary->Rows().CountAllRows(); ++row)
        {
            STableItem it;
            if (m_pLibrary->GetItem(row, it) && it.kind == CLibraryTable::kKindFolder && it.object == f)
            {
                m_pLibrary->AdjustImageSize();
                m_pLibrary->ScrollRowIntoView(row);
                QApplication::processEvents();
                return row;
            }
        }
        return 0;
    }
    QPoint RowPoint(int row) { return m_pLibrary->GetCellRect(row).center(); }
    // The row of the library panel that shows as selected.
    STableItem SelectedLibraryRow()
    {
        STableItem it;
        m_pLibrary->GetItem(m_pLibrary->GetSelectedRow(), it);
        return it;
    }

    // Each folder of a library file with its templates' names, read by the library reader
    // into the manager's browse library, away from the library the panel shows.
    using SFolders = std::vector<std::pair<std::string, std::vector<std::string>>>;
    static SFolders ReadFolders(const std::string& path)
    {
        SFolders folders;
        m_app.DeleteBrowseData();
        EXPECT_EQ(m_app.LoadBrowseLibrary(path.c_str()), 1) << path;
        for (int f = 0; f < m_app.m_arrBrowseEmitterGroups.GetSize(); ++f)
        {
            auto* group = static_cast<CEmitterGroup*>(m_app.m_arrBrowseEmitterGroups[f]);
            std::vector<std::string> names;
            for (int t = 0; t < group->m_arrEmitterTypes.GetSize(); ++t)
                names.emplace_back(group->GetEmitterType(t)->m_strName);
            folders.emplace_back(std::string(group->m_strName), names);
        }
        m_app.DeleteBrowseData();
        return folders;
    }

    CLibraryTable* m_pLibrary = nullptr;
};

// New Folder, a click on the new empty folder: the commands that read the current folder touch
// no other folder, Rename Folder proposes and renames the new folder, Add to Library puts the
// stage's emitter into it, and the library saved then holds the starter library's folders as
// they were with the renamed folder and its one template after them.
TEST_F(EmptyLibraryFolderByHand, AClickedEmptyFolderStaysCurrentForRenameAndAddToLibrary)
{
    StModalScript script;
    const SFolders starter = ReadFolders(StarterLibraryPath());
    ASSERT_GT(starter.size(), 1u);
    const int folders = m_app.m_arrEmitterGroups.GetSize();
    ASSERT_EQ(static_cast<size_t>(folders), starter.size());

    ASSERT_TRUE(LvLibraryMenuClick(FolderRow(0), {"New Folder"}).bClicked);
    const int fresh = FolderRow(folders);
    ASSERT_NE(fresh, 0) << "no row for the new folder";
    QTest::mouseClick(m_pLibrary->GetViewport(), Qt::LeftButton, {}, RowPoint(fresh));
    QTest::qWait(QApplication::doubleClickInterval() + 20);
    EXPECT_EQ(SelectedLibraryRow().object, folders) << "the clicked folder is not the one shown selected";

    // Every command that reads the current folder or its emitter, with the empty folder
    // current: no folder changes, no dialog opens, the stage gets nothing, the folder stays
    // current.
    struct Command
    {
        const char* name;
        std::function<void()> run;
    };
    const Command COMMANDS[] = {
        {"Rename Emitter...",
         [&] {
             AnswerWithName(CLibraryTable::kRenameDlgID, "Not This One");
             LvLibraryMenuClick(FolderRow(folders), {"Rename Emitter..."});
         }},
        {"Update Thumbnail", [&] { LvLibraryMenuClick(FolderRow(folders), {"Update Thumbnail"}); }},
        {"Emitter Properties...", [&] { LvLibraryMenuClick(FolderRow(folders), {"Emitter Properties..."}); }},
        {"a double click on the folder",
         [&] {
             QTest::mouseDClick(m_pLibrary->GetViewport(), Qt::LeftButton, {}, RowPoint(FolderRow(folders)));
         }},
        {"the preview playing",
         [&] {
             // Ten frames drawn by the preview's own timer.
             int frames = 0;
             const QMetaObject::Connection counted =
                 QObject::connect(mainWindow->GetPreview()->GetGLWidget(), &GLPaneWidget::frameSwapped,
                                  [&frames] { ++frames; });
             EXPECT_TRUE(WaitedFor([&] { return frames >= 10; }, "the preview to play ten frames"))
                 << "the preview did not play";
             QObject::disconnect(counted);
         }},
        {"a click on the stage without the select tool",
         [&] {
             ToggleSelectTool(false);
             StageClick(QPoint(stage->GetFrameSize().width() / 2, stage->GetFrameSize().height() / 2));
             ToggleSelectTool(true);
         }},
    };
    for (const Command& c : COMMANDS)
    {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> library = m_app.SnapshotLibrary();
        const int emitters = Layer()->m_arrEmitters.GetSize();
        const size_t dialogs = UModalScript::Shown().size();
        c.run();
        QTest::qWait(QApplication::doubleClickInterval() + 20);
        EXPECT_TRUE(m_app.SnapshotLibrary() == library) << "the library changed";
        EXPECT_EQ(Layer()->m_arrEmitters.GetSize(), emitters) << "the stage got an emitter";
        EXPECT_EQ(UModalScript::Shown().size(), dialogs) << "a dialog came up";
        EXPECT_EQ(SelectedLibraryRow().object, folders) << "another folder became current";
    }
    // The rename answer that no dialog took goes with the script.
    UModalScript::End();
    UModalScript::Begin();

    // Rename Folder... proposes the new folder's name and renames it.
    std::string proposed;
    AnswerWithName(CLibraryTable::kRenameDlgID, "My Emitters", &proposed);
    ASSERT_TRUE(LvLibraryMenuClick(FolderRow(folders), {"Rename Folder..."}).bClicked);
    EXPECT_EQ(proposed, "New Emitter Folder");

    // Add to Library... from the stage's menu on an emitter clicked there.
    const int l = Model().m_nCurLayer;
    int e = 0;
    while (e < Layer()->m_arrEmitters.GetSize() && !StageClickSelects(l, e))
        ++e;
    ASSERT_LT(e, Layer()->m_arrEmitters.GetSize()) << "no emitter of the current layer answers a click";
    const int item = LvMenuItemOfCommand(CStageMouse::kMenuEmitter, Code("ad2l"));
    ASSERT_NE(item, 0);
    AnswerWithName(CAddToLibNameDlg::kResID, "Stage Emitter");
    EXPECT_TRUE(LvContextMenuClick(stage->GetGLWidget(), EmitterPoint(l, e), {item}).bClicked);

    m_pLibrary->Rows().Expand(FolderRow(folders));
    m_pLibrary->AdjustImageSize();
    m_pLibrary->ScrollRowIntoView(FolderRow(folders) + 1);
    QTest::qWait(300);
    LvSaveScreenshot(mainWindow->GetWidget()->window()->grab().toImage(), "library-empty-folder.png");

    const fs::path saved = folder / "Saved.lv3";
    UModalScript::PushFile(saved.string());
    ASSERT_TRUE(LvLibraryMenuClick(FolderRow(folders), {"Save Library As..."}).bClicked);
    SFolders expected = starter;
    expected.emplace_back("My Emitters", std::vector<std::string>{"Stage Emitter"});
    EXPECT_EQ(ReadFolders(saved.string()), expected);
}

// New Folder, then clicks on the new empty folder's disclosure triangle: the row shows a closed
// triangle drawn as a closed folder's is, opens to a triangle drawn as an open folder's is with
// nothing shown under it, and closes again; the triangle clicks leave the selection and the
// library as they were.
TEST_F(EmptyLibraryFolderByHand, ANewEmptyFolderOpensAndClosesByItsTriangle)
{
    StModalScript script;
    const int folders = m_app.m_arrEmitterGroups.GetSize();
    ASSERT_TRUE(LvLibraryMenuClick(FolderRow(0), {"New Folder"}).bClicked);
    ASSERT_EQ(m_app.m_arrEmitterGroups.GetSize(), folders + 1);
    const int fresh = FolderRow(folders);
    ASSERT_NE(fresh, 0) << "no row for the new folder";

    // Folder rows other than the selected row, one closed and one open, drawn the same way.
    int closed = 0, open = 0;
    for (int f = 0; f < folders; ++f)
    {
        const int row = FolderRow(f);
        if (row == 0 || row == m_pLibrary->GetSelectedRow())
            continue;
        int& kept = m_pLibrary->Rows().IsExpanded(row) ? open : closed;
        if (kept == 0)
            kept = row;
    }
    if (open == 0 && closed != 0)
    {
        QTest::mouseClick(m_pLibrary->GetViewport(), Qt::LeftButton, {},
                          m_pLibrary->GetTriangleRect(closed).center());
        open = closed;
        closed = 0;
        for (int f = 0; f < folders && closed == 0; ++f)
            if (const int row = FolderRow(f);
                row != open && row != m_pLibrary->GetSelectedRow() && !m_pLibrary->Rows().IsExpanded(row))
                closed = row;
    }
    ASSERT_NE(closed, 0) << "no closed folder to compare with";
    ASSERT_NE(open, 0) << "no open folder to compare with";

    // The triangle's place of a row as the panel shows it.
    const auto triangle = [&](int row) {
        m_pLibrary->ScrollRowIntoView(fresh);
        QApplication::processEvents();
        QTest::qWait(50);
        return m_pLibrary->GetViewport()->grab().toImage().copy(m_pLibrary->GetTriangleRect(row));
    };
    const std::vector<std::uint8_t> library = m_app.SnapshotLibrary();
    const STableItem selected = SelectedLibraryRow();
    const int shownRows = m_pLibrary->Rows().CountShownRows();
    ASSERT_FALSE(m_pLibrary->Rows().IsExpanded(closed));
    ASSERT_NE(triangle(closed), triangle(open)) << "the two triangles are drawn alike";
    EXPECT_EQ(triangle(fresh), triangle(closed)) << "the new folder shows no closed triangle";
    EXPECT_FALSE(m_pLibrary->Rows().IsExpanded(fresh));

    struct Step
    {
        const char* name;
        bool bOpen;
    };
    const Step STEPS[] = {{"opened", true}, {"closed again", false}};
    for (const Step& step : STEPS)
    {
        SCOPED_TRACE(step.name);
        QTest::mouseClick(m_pLibrary->GetViewport(), Qt::LeftButton, {},
                          m_pLibrary->GetTriangleRect(fresh).center());
        QTest::qWait(QApplication::doubleClickInterval() + 20);
        EXPECT_EQ(m_pLibrary->Rows().IsExpanded(fresh), step.bOpen);
        EXPECT_EQ(triangle(fresh), triangle(step.bOpen ? open : closed));
        EXPECT_EQ(m_pLibrary->Rows().CountShownRows(), shownRows) << "rows shown under the empty folder";
        EXPECT_EQ(SelectedLibraryRow().object, selected.object) << "the triangle changed the selection";
        EXPECT_EQ(SelectedLibraryRow().subObject, selected.subObject) << "the triangle changed the selection";
        EXPECT_TRUE(m_app.SnapshotLibrary() == library) << "the library changed";
        if (step.bOpen)
            LvSaveScreenshot(mainWindow->GetWidget()->window()->grab().toImage(),
                             "library-empty-folder-opened.png");
    }
}
} // namespace panel_selection_by_hand
