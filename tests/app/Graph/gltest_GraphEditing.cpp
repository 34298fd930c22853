// Key editing in the main window's graph on the demo project, as a person does it: the Size
// row selected in the hierarchy, a click on empty plot, drags of the key, its handle and all
// keys, the contextual menu's Delete and Reset, each a named undo step that Ctrl+Z takes back;
// a value and a frame typed after N and F, the zoom dialog's sliders, and the keys kept
// through a save and a reload. Screenshots show the graph with its menu open and the dialogs.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QScreen>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <memory>
#include <string>
#include <vector>

#include "CCMAttachment.h"
#include "CDataKey.h"
#include "CEmitter.h"
#include "CGlowmoteApp.h"
#include "CGraphDialogs.h"
#include "CGraphView.h"
#include "CHierarchyTree.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CStageView.h"
#include "CTreeTable.h"
#include "CUndoBuffer.h"
#include "LControls.h"
#include "LMenu.h"
#include "UModalScript.h"
#include "support_GraphWindow.h"

namespace
{
class GraphEditing : public GraphWindowTest
{
protected:
    void SetUp() override
    {
        GraphWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_pWidget = m_pGraph->GetWidget();
    }

    // Selects the Size row of the current layer's first emitter in the hierarchy.
    bool SelectSizeRow()
    {
        CTreeTable* tree = mainWindow->GetHierarchy();
        const int layer = mainWindow->GetStage()->GetModel().m_nCurLayer;
        for (int row = 1; row <= tree->Rows().CountAllRows(); ++row)
        {
            STableItem it;
            tree->Tree().GetItem(row, it);
            if (it.kind == kEmSizeX && it.layer == layer && it.object == 0)
            {
                tree->SelectRow(row);
                QApplication::processEvents();
                return m_app.m_nGraphProperty == kEmSizeX;
            }
        }
        return false;
    }
    CLvObArray& Keys() { return *m_app.m_pGraphKeys; }
    CDataKey* Key(int i) { return static_cast<CDataKey*>(Keys()[i]); }
    SKeyPoints Points(int i)
    {
        SKeyPoints p;
        m_pGraph->GetEditor().KeyPoints(&Keys(), i, p);
        return p;
    }
    CGraphLayout& Layout() { return m_pGraph->GetLayout(); }
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::mousePress(m_pWidget, Qt::LeftButton, mods, from);
        QTest::mouseMove(m_pWidget, (from + to) / 2);
        QTest::mouseMove(m_pWidget, to);
        QTest::mouseRelease(m_pWidget, Qt::LeftButton, mods, to);
    }
    void MenuChoice(int menu, int item)
    {
        UModalScript::PushMenuChoice(menu, item);
        const QPoint at(m_pWidget->width() / 2, 40);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, m_pWidget->mapToGlobal(at));
        QApplication::sendEvent(m_pWidget, &event);
    }
    std::string UndoText() { return std::string(mainWindow->GetUndoBuffer().UndoText()); }
    // A key typed with the pointer over the graph (the graph has the keyboard then); the
    // window's shortcuts and key handler take it from there.
    void PressKey(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        LCommander::SwitchTarget(m_pGraph);
        QTest::keyClick(m_pWidget, static_cast<Qt::Key>(key), mods);
        QApplication::processEvents();
    }

    QWidget* m_pWidget = nullptr;
};
} // namespace

TEST_F(GraphEditing, AnArtistEditsTheSizeCurveAndUndoesEachStep)
{
    StModalScript script;
    ASSERT_TRUE(SelectSizeRow());
    const int before = Keys().GetSize();

    // A click on empty plot: the key lands under the pointer.
    const int x = Layout().KeyFrameToX(24);
    const int y = Layout().ValueToY(Layout().m_nFirstValue + 3 * Layout().m_nValueStep);
    QTest::mouseClick(m_pWidget, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    ASSERT_EQ(Keys().GetSize(), before + 1);
    const int added = m_pGraph->GetEditor().SelectedIndex();
    ASSERT_GE(added, 0);
    EXPECT_EQ(Key(added)->m_nFrame, 24);
    EXPECT_EQ(Points(added).x, x);
    EXPECT_EQ(UndoText(), "Undo Add Data Key");

    // Dragged straight up its frame stays.
    const float value = Key(added)->m_fValue;
    Drag(QPoint(x, Points(added).y), QPoint(x, Points(added).y - 30));
    EXPECT_EQ(Key(added)->m_nFrame, 24);
    EXPECT_GT(Key(added)->m_fValue, value);
    EXPECT_EQ(UndoText(), "Undo Move Data Key");

    // Alt-click: curved, with handles; then a handle dragged.
    SKeyPoints p = Points(added);
    QTest::mouseClick(m_pWidget, Qt::LeftButton, Qt::AltModifier, QPoint(p.x, p.y));
    EXPECT_EQ(Key(added)->m_bLinear, 0);
    p = Points(added);
    ASSERT_TRUE(p.bHandles);
    EXPECT_EQ(UndoText(), "Undo Change Data Key");
    Drag(QPoint(p.outX, p.outY), QPoint(p.outX + 10, p.outY - 20));
    EXPECT_FLOAT_EQ(Key(added)->m_fInY, -Key(added)->m_fOutY);
    EXPECT_EQ(UndoText(), "Undo Move Control Point");

    // Ctrl-drag: all keys after the first move by the same frames.
    std::vector<int> frames;
    for (int i = 0; i < Keys().GetSize(); ++i)
        frames.push_back(Key(i)->m_nFrame);
    p = Points(added);
    Drag(QPoint(p.x, p.y), QPoint(Layout().KeyFrameToX(27), p.y), Qt::ControlModifier);
    EXPECT_EQ(Key(added)->m_nFrame, 27);
    for (int i = 1; i < Keys().GetSize(); ++i)
        EXPECT_EQ(Key(i)->m_nFrame, frames[static_cast<size_t>(i)] + 3) << "key " << i;
    EXPECT_EQ(UndoText(), "Undo Move Data Key");

    // The menu's Delete Point on the selected key, then Reset.
    const int count = Keys().GetSize();
    MenuChoice(CGraphEditor::kGraphMenu, 1);
    EXPECT_EQ(Keys().GetSize(), count - 1);
    EXPECT_EQ(UndoText(), "Undo Delete Data Key");
    MenuChoice(CGraphEditor::kGraphMenu, 2);
    EXPECT_EQ(Keys().GetSize(), 1);
    EXPECT_EQ(UndoText(), "Undo Reset Data Keys");

    // Ctrl+Z takes the steps back one by one. The window's action that carries the shortcut is
    // triggered as the shortcut does: several test windows may share the display, and only
    // the active one gets shortcuts.
    QAction* undo = nullptr;
    for (QAction* a : mainWindow->GetWidget()->window()->findChildren<QAction*>())
        if (a->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_Z))
            undo = a;
    ASSERT_NE(undo, nullptr);
    const char* steps[] = {"Reset Data Keys", "Delete Data Key", "Move Data Key", "Move Control Point",
                           "Change Data Key", "Move Data Key",   "Add Data Key"};
    for (const char* step : steps)
    {
        EXPECT_EQ(UndoText(), std::string("Undo ") + step);
        // The menu asks for its items' status before it is used.
        if (QMenu* menu = qobject_cast<QMenu*>(undo->parent()))
            LMenuBar::UpdateMenuStatus(*menu);
        ASSERT_TRUE(undo->isEnabled());
        undo->trigger();
        QApplication::processEvents();
    }
    EXPECT_EQ(UndoText(), "Undo");
    ASSERT_NE(m_app.m_pGraphKeys, nullptr);
    EXPECT_EQ(Keys().GetSize(), before);
}

TEST_F(GraphEditing, TypedValueAndFrameZoomDialogAndSaveReload)
{
    StModalScript script;
    ASSERT_TRUE(SelectSizeRow());
    // N: the value at the current frame, typed as a person would.
    m_app.m_nCurrentFrame = 40;
    auto type = [](const char* text) {
        SModalAnswer a;
        a.nResID = CNumericDlg::kResID;
        a.arrSteps.push_back({kPaneIDNone, msg_Nothing, [text](LDialogBox& d) {
                                  auto* field = d.FindRequiredPane<LEditText>(CNumericDlg::kPaneEdit);
                                  SaveDialogPicture(d.GetWidget()->grab().toImage(),
                                                    "graph_numeric_dialog.png");
                                  field->SelectAll();
                                  QTest::keyClicks(field->GetWidget(), text);
                              }});
        a.arrSteps.push_back({kPaneIDNone, msg_OK, {}});
        UModalScript::PushAnswer(a);
    };
    type("250");
    PressKey(Qt::Key_N);
    int at40 = -1;
    for (int i = 0; i < Keys().GetSize(); ++i)
        if (static_cast<CDataKey*>(Keys()[i])->m_nFrame == 40)
            at40 = i;
    ASSERT_GE(at40, 0);
    EXPECT_FLOAT_EQ(static_cast<CDataKey*>(Keys()[at40])->m_fValue, 2.5f);
    EXPECT_EQ(UndoText(), "Undo Add Data Key");

    // F: a frame.
    type("75");
    PressKey(Qt::Key_F);
    EXPECT_EQ(m_app.m_nCurrentFrame, 74);

    // Cancel in the number dialog changes nothing.
    const int steps = mainWindow->GetUndoBuffer().CountSteps();
    UModalScript::PushResult(kDialogCancel, CNumericDlg::kResID);
    PressKey(Qt::Key_N);
    EXPECT_EQ(mainWindow->GetUndoBuffer().CountSteps(), steps);

    // Alt+Z: each slider move is applied at once; Cancel keeps it.
    SModalAnswer zoom;
    zoom.nResID = CGraphZoomDlg::kResID;
    zoom.arrSteps.push_back(
        {kPaneIDNone, msg_Nothing, [this](LDialogBox& d) {
             d.FindRequiredPane<LControl>(CGraphZoomDlg::kPaneFrameSlider)->SetValue(0);
             EXPECT_FLOAT_EQ(Layout().m_fXZoom, 22.0f);
             EXPECT_EQ(d.FindRequiredPane<LPane>(CGraphZoomDlg::kPaneFrameText)->GetDescriptor(),
                       "Frame (X) Zoom:  1");
             d.FindRequiredPane<LControl>(CGraphZoomDlg::kPaneValueSlider)->SetValue(3);
             QApplication::processEvents();
             SaveDialogPicture(d.GetWidget()->grab().toImage(), "graph_zoom_dialog.png");
         }});
    zoom.arrSteps.push_back({kPaneIDNone, msg_Cancel, {}});
    UModalScript::PushAnswer(zoom);
    PressKey(Qt::Key_Z, Qt::AltModifier);
    EXPECT_EQ(Layout().m_nXZoomLevel, 0);
    EXPECT_EQ(Layout().m_nYZoomLevel, 3);
    EXPECT_EQ(Layout().m_nValueStep, 20);
    EXPECT_FALSE(gFocusLocked);

    // Saved and read again: the typed key is there.
    const std::string path =
        QDir::tempPath().toStdString() + "/graph_editing_" + std::to_string(::getpid()) + ".lp3";
    UModalScript::PushFile(path);
    ASSERT_TRUE(mainWindow->SaveProjectAs());
    ASSERT_TRUE(mainWindow->LoadProject(path));
    ASSERT_TRUE(SelectSizeRow());
    bool found = false;
    for (int i = 0; i < Keys().GetSize(); ++i)
        if (auto* k = static_cast<CDataKey*>(Keys()[i]); k->m_nFrame == 40)
            found = k->m_fValue == 2.5f;
    EXPECT_TRUE(found);
    std::remove(path.c_str());
}

TEST_F(GraphEditing, ScreenshotOfTheEditedGraphWithItsMenuOpen)
{
    ASSERT_TRUE(SelectSizeRow());
    // A curve with a curved key, reference A behind it, the curved key selected.
    StModalScript script;
    const int y = Layout().ValueToY(Layout().m_nFirstValue + 6 * Layout().m_nValueStep);
    QTest::mouseClick(m_pWidget, Qt::LeftButton, Qt::NoModifier, QPoint(Layout().KeyFrameToX(40), y));
    m_pGraph->GetEditor().OnMakeReference(1);
    const int i = m_pGraph->GetEditor().SelectedIndex();
    SKeyPoints p = Points(i);
    Drag(QPoint(p.x, p.y), QPoint(p.x, p.y - 40));
    p = Points(i);
    QTest::mouseClick(m_pWidget, Qt::LeftButton, Qt::AltModifier, QPoint(p.x, p.y));
    p = Points(i);
    Drag(QPoint(p.outX, p.outY), QPoint(p.outX + 8, p.outY + 25));
    m_pGraph->Invalidate();

    // The menu as the right click shows it, with its status applied, open over the graph.
    auto* attachment = m_pGraph->FindAttachment<CCMAttachment>();
    ASSERT_NE(attachment, nullptr);
    std::unique_ptr<QMenu> menu(attachment->PrepareMenu());
    const QList<QAction*> items = menu->actions();
    ASSERT_GE(items.size(), 10);
    EXPECT_TRUE(items[0]->isEnabled()) << "Delete Point on the added key";
    EXPECT_FALSE(items[3]->isEnabled()) << "Mirror only over life";
    EXPECT_TRUE(items[6]->isChecked()) << "Curved";
    EXPECT_TRUE(items[7]->isChecked()) << "Connected";
    menu->popup(m_pWidget->mapToGlobal(QPoint(p.x + 20, 30)));
    QTest::qWait(200);
    QScreen* screen = QGuiApplication::primaryScreen();
    const QPoint origin = m_pWidget->mapToGlobal(QPoint(0, 0));
    const QImage shot = screen
                            ->grabWindow(0, origin.x(), origin.y(), m_pWidget->width() + 120,
                                         std::max(m_pWidget->height(), menu->height() + 40))
                            .toImage();
    menu->close();
    SaveDialogPicture(shot, "graph_edited_menu.png");
}
