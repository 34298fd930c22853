// Mouse editing in the real main window on the demo project: each gesture is made with the
// mouse on the stage (and its contextual menu) and one Undo brings the project back byte for
// byte. Pictures of a drag in progress and of a polygon being drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QImage>
#include <QTest>

#include "CDeflector.h"
#include "CEmitter.h"
#include "CEmParticleType.h"
#include "CEmitterType.h"
#include "CForce.h"
#include "CGlowmoteApp.h"
#include "CKey.h"
#include "CLayer.h"
#include "CLvArchive.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CMessageDlg.h"
#include "LDialogBox.h"
#include "CStageMouse.h"
#include "CStageView.h"
#include "UModalScript.h"
#include "UModifiers.h"
#include "support_StageScene.h"
#include "support_DemoWindow.h"
#include "support_qt.h"
#include "GLPaneWidget.h"

namespace
{

// Fixture that turns pane points into input for the stage and serialises the project so two states
// can be compared byte for byte. Clicks and menu requests go through the GL widget as Qt events,
// while Hover calls the stage directly.
class StageMouseOnDemo : public DemoWindowTest
{
protected:
    StageMouseOnDemo() : DemoWindowTest({.bStageTarget = true, .bFrameZero = true}) {}
    void SetUp() override
    {
        DemoWindowTest::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that function, so it has to be
        // checked here before the stage is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        widget = stage->GetGLWidget();
    }
    void Hover(QPoint local)
    {
        // MouseWithin is handed the point shifted by the port frame's top left corner, whereas the
        // Qt events take the same pane point unshifted.
        stage->MouseWithin(local + stage->CalcPortFrameRect().topLeft(), EventRecord{});
    }
    // Clicks far enough apart in time never count as a double click.
    void Click(QPoint at)
    {
        QTest::mouseClick(widget, Qt::LeftButton, {}, at, 10);
        // The wait also runs the event loop, so work posted by the click is handled before the
        // next step of a gesture.
        QTest::qWait(QApplication::doubleClickInterval() + 20);
    }
    // QTest spaces every click past the double-click time, so the pair is sent with times of
    // its own, 50 ms apart.
    void DoubleClick(QPoint at)
    {
        for (const ulong time : {1ul, 51ul})
            for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            {
                // The buttons argument is the state after the event: left is down on the press and
                // nothing is down on the release.
                QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::LeftButton,
                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                  Qt::NoModifier);
                event.setTimestamp(time);
                QCoreApplication::sendEvent(widget, &event);
            }
        QTest::qWait(QApplication::doubleClickInterval() + 20);
    }
    // Opens the contextual menu at a pane point and picks the item at the given position. The
    // choice is queued first because sendEvent returns only after the widget has handled the
    // event, which is too late to supply an answer.
    void ContextChoose(QPoint at, int position)
    {
        UModalScript::PushMenuChoice(CStageMouse::kMenuEmitter, position);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
        QCoreApplication::sendEvent(widget, &event);
    }

    // The stored scene, the project's templates and shapes numbered in the order the scene
    // first uses them: an Undo puts an emitter back with fresh copies of its template and
    // shapes at the ends of those lists, which renumbers them without changing the project.
    std::vector<uint8_t> ProjectBytes()
    {
        // Templates in order of first use, walking layers, then emitters, then each emitter's
        // current template before its list. Nulls and repeats are dropped, so uses B, A, B give B,
        // A.
        std::vector<CLvObject*> templates;
        const auto use = [](std::vector<CLvObject*>& order, CLvObject* o) {
            if (o != nullptr && std::find(order.begin(), order.end(), o) == order.end())
                order.push_back(o);
        };
        for (int l = 0; l < stage->GetLayerCount(); ++l)
            for (int i = 0; i < stage->GetLayer(l)->m_arrEmitters.GetSize(); ++i)
            {
                auto* e = static_cast<CEmitter*>(stage->GetLayer(l)->m_arrEmitters[i]);
                use(templates, e->m_pEmitterType);
                for (int k = 0; k < e->m_arrEmitterTypes.GetSize(); ++k)
                    use(templates, e->m_arrEmitterTypes[k]);
            }
        // Shapes are collected from the ordered templates, so this pass has to come second: its
        // order depends on theirs.
        std::vector<CLvObject*> shapes;
        for (CLvObject* t : templates)
        {
            auto* type = static_cast<CEmitterType*>(t);
            // The cast pointer serves only as an identity to compare and to put back in the list.
            for (int p = 0; p < type->m_arrParticleTypes.GetSize(); ++p)
                use(shapes, reinterpret_cast<CLvObject*>(type->GetParticleType(p)->m_pShape));
        }
        // Both lists stay reordered while the return value is built. The destructors run after
        // that and put the project's own order back, so taking the bytes leaves the lists as they
        // were.
        StReordered t(m_app.m_arrProjEmitterTypes, templates);
        StReordered sh(m_app.m_arrProjShapes, shapes);
        return SceneBytes();
    }
    // A list put into an order for a scope: first the given elements, then the rest as they were.
    struct StReordered
    {
        // Takes its order by value because it extends it with the remaining elements.
        StReordered(CLvObArray& list, std::vector<CLvObject*> first) : m_list(list)
        {
            for (int i = 0; i < list.GetSize(); ++i)
            {
                m_saved.push_back(list[i]);
                // With list A, B, C and first C, X, the order grows to C, X, A, B. X was never in
                // the list, so the loop below leaves it out and the list becomes C, A, B.
                if (std::find(first.begin(), first.end(), list[i]) == first.end())
                    first.push_back(list[i]);
            }
            list.RemoveAll();
            for (CLvObject* o : first)
                if (std::find(m_saved.begin(), m_saved.end(), o) != m_saved.end())
                    list.Add(o);
        }
        // Refills the list from the saved pointers, so an element added to the list during the
        // scope would be lost. The objects themselves must survive RemoveAll, as the same pointers
        // go back in.
        ~StReordered()
        {
            m_list.RemoveAll();
            for (CLvObject* o : m_saved)
                m_list.Add(o);
        }
        CLvObArray& m_list;
        std::vector<CLvObject*> m_saved;
    };
    std::vector<uint8_t> SceneBytes() { return LvStageSceneBytes(stage->GetModel().m_layers); }

    QWidget* widget = nullptr;
    // The state one Undo must bring back. It is a member so that a gesture with preparatory steps
    // can take it again after them.
    std::vector<uint8_t> m_arrBefore;
};

} // namespace

// Runs a table of gestures through one check: set the frame and tool, take the bytes, make the
// gesture, compare the Undo text and step count, undo, and compare the bytes.
TEST_F(StageMouseOnDemo, EachGestureIsOneUndoStep)
{
    ASSERT_GT(Layer()->m_arrEmitters.GetSize(), 0);
    CStageMouse& mouse = stage->GetMouse();
    StModalScript script;
    struct Gesture
    {
        const char* name;
        int frame;
        std::function<void()> make;
        const char* undo;
    };
    // Looks the emitter up afresh at each call, so the point follows its position at the current
    // frame and after earlier edits.
    const auto emitterAt = [this] {
        auto* e = static_cast<CEmitter*>(Layer()->m_arrEmitters[0]);
        return PaneOf(e->m_fX, e->m_fY);
    };
    const std::vector<Gesture> gestures = {
        {"drag an emitter at frame 20", 20,
         [&] {
             // The start point is kept, since the emitter moves during the drag. The moves end at
             // an offset of (40, 160), and the release comes at that same point, adding no further
             // movement.
             const QPoint from = emitterAt();
             QTest::mousePress(widget, Qt::LeftButton, {}, from, 10);
             for (int i = 1; i <= 4; ++i)
                 QTest::mouseMove(widget, from + QPoint(10 * i, 40 * i), 10);
             EXPECT_TRUE(mouse.m_bMoveUndoTaken);
             stage->RedrawWindow();
             LvSaveScreenshot(stage->ReadPicture(), "stage_mouse_drag.png");
             QTest::mouseRelease(widget, Qt::LeftButton, {}, from + QPoint(40, 160), 10);
             auto* e = static_cast<CEmitter*>(Layer()->m_arrEmitters[0]);
             EXPECT_NE(e->GetKey(20), nullptr) << "the drag keys the frame it was made at";
         },
         "Undo Move Emitter"},
        {"place a force", 0,
         [&] {
             stage->m_bSelectTool = 0;
             m_app.m_bAddForce = 1;
             const int before = Layer()->m_arrForces.GetSize();
             Click(PaneOf(-60, 40));
             EXPECT_EQ(Layer()->m_arrForces.GetSize(), before + 1);
             stage->m_bSelectTool = 1;
         },
         "Undo Add Force"},
        {"draw a deflector", 0,
         [&] {
             stage->m_bSelectTool = 0;
             m_app.m_bAddDeflector = 1;
             const int before = Layer()->m_arrDeflectors.GetSize();
             Click(PaneOf(-80, -60));
             Hover(PaneOf(-20, -70));
             Click(PaneOf(-20, -70));
             Hover(PaneOf(-40, -20));
             EXPECT_TRUE(mouse.m_bPolygonMode);
             stage->RedrawWindow();
             LvSaveScreenshot(stage->ReadPicture(), "stage_mouse_polygon.png");
             LvSaveScreenshot(mainWindow->GetWidget()->grab().toImage(), "stage_mouse_polygon_window.png");
             // Two single clicks and this double click must give three points: the pair adds one
             // corner and ends polygon mode, rather than adding two.
             DoubleClick(PaneOf(-40, -20));
             EXPECT_FALSE(mouse.m_bPolygonMode);
             // Fatal, because the next line indexes the new element at the old count.
             ASSERT_EQ(Layer()->m_arrDeflectors.GetSize(), before + 1);
             EXPECT_EQ(static_cast<CDeflector*>(Layer()->m_arrDeflectors[before])->m_arrPoints.GetSize(), 3);
             stage->m_bSelectTool = 1;
         },
         "Undo Add Deflector"},
        {"make a line from the contextual menu", 0,
         [&] {
             ContextChoose(emitterAt(), 8);
             EXPECT_EQ(static_cast<CEmitter*>(Layer()->m_arrEmitters[0])->m_nShape, kShapeLine);
         },
         "Undo Make Line"},
        {"add a point from the contextual menu", 0,
         [&] {
             ContextChoose(emitterAt(), 8);
             // Making the line was only preparation. Its undo step is dropped and the bytes are
             // taken again, so the single Undo has to lead back to the line, not to the emitter
             // before it.
             m_app.ClearUndoArrays();
             m_arrBefore = ProjectBytes();
             ContextChoose(emitterAt(), 3);
             EXPECT_TRUE(mouse.m_bAddPoint);
             const QPoint to = emitterAt() + QPoint(50, 25);
             Hover(to);
             Click(to);
             EXPECT_EQ(static_cast<CEmitter*>(Layer()->m_arrEmitters[0])->m_arrPoints.GetSize(), 3);
         },
         "Undo Add Point"},
        {"record a position path while playing", 10,
         [&] {
             m_app.m_bLoop = 1;
             // The answer to the notice has to be queued before the menu choice that opens it.
             UModalScript::PushResult(101);
             ContextChoose(emitterAt(), 17);
             ASSERT_TRUE(stage->m_bRecordArmed);
             // Taken again once armed, just before the click that starts playing.
             m_arrBefore = ProjectBytes();
             QPoint at = emitterAt();
             Click(at);
             EXPECT_TRUE(m_app.m_bPlaying);
             {
                 // The block ends the fake ticks before the click that stops the recording.
                 StFakeTicks ticks(2.0);
                 for (int i = 0; i < 6; ++i)
                 {
                     at += QPoint(6, 3);
                     Hover(at);
                     stage->SpendTime(EventRecord{});
                 }
             }
             Click(at);
             EXPECT_FALSE(m_app.m_bPlaying);
             EXPECT_FALSE(stage->m_bRecordArmed);
             // Recording must leave the loop setting as it was set above.
             EXPECT_EQ(m_app.m_bLoop, 1);
             auto* e = static_cast<CEmitter*>(Layer()->m_arrEmitters[0]);
             int recorded = 0;
             // The gesture starts at frame 10, so only keys beyond it show that playing recorded
             // something.
             for (int k = 0; k < e->m_arrKeys.GetSize(); ++k)
                 recorded += static_cast<CKey*>(e->m_arrKeys[k])->m_nFrame > 10 ? 1 : 0;
             EXPECT_GT(recorded, 0) << "keys at the frames drawn while recording";
         },
         "Undo Record Position"},
    };
    for (const Gesture& g : gestures)
    {
        SCOPED_TRACE(g.name);
        // Emptied first so that the step count below covers this gesture alone.
        m_app.ClearUndoArrays();
        stage->SetCurrentFrame(g.frame);
        stage->m_bSelectTool = 1;
        // Taken after the frame is set, because the frame decides where objects stand and so what
        // the bytes hold.
        m_arrBefore = ProjectBytes();
        g.make();
        EXPECT_EQ(std::string(static_cast<const char*>(mouse.Undo().UndoText())), g.undo);
        EXPECT_EQ(mouse.Undo().CountSteps(), 1);
        mouse.Undo().Undo();
        // Objects the gesture did not record stand where the frame it ended at put them.
        stage->SetCurrentFrame(g.frame);
        const auto after = ProjectBytes();
        // Ends at the first differing byte, or at the shorter length when one state is a prefix of
        // the other.
        size_t at = 0;
        while (at < after.size() && at < m_arrBefore.size() && after[at] == m_arrBefore[at])
            ++at;
        EXPECT_TRUE(after == m_arrBefore)
            << "one Undo restores the project; first difference at " << at << " of " << m_arrBefore.size()
            << "/" << after.size() << " " << [&] {
                   std::string t;
                   for (size_t i = at > 24 ? at - 24 : 0; i < at + 16 && i < after.size(); ++i)
                       t += std::to_string(m_arrBefore[i]) + "/" + std::to_string(after[i]) + " ";
                   return t;
               }();
        m_app.ClearUndoArrays();
    }
}

// "Record Position" tells how recording goes on; its box offers OK, which arms, and Cancel,
// which leaves the emitter unarmed: nothing to say Yes or No to.
TEST_F(StageMouseOnDemo, RecordPositionNoticeOffersOKAndCancel)
{
    ASSERT_GT(Layer()->m_arrEmitters.GetSize(), 0);
    auto* e = static_cast<CEmitter*>(Layer()->m_arrEmitters[0]);
    const QPoint at = PaneOf(e->m_fX, e->m_fY);
    StModalScript script;
    // Cancel goes first so that the second pass also starts unarmed. OK goes last and leaves the
    // emitter armed for the check after the loop; in the other order the second choice would
    // disarm without opening the box.
    for (const PaneIDT answer : {LvFourCC("canc"), LvFourCC("okay")})
    {
        std::string okText, cancelText;
        SModalAnswer box;
        box.nResID = kMessageDialogID;
        SModalStep look;
        // Reads the button texts as the first step, while the box is still open; the click that
        // answers it is the second.
        look.action = [&](LDialogBox& d) {
            okText = d.FindRequiredPane<LPane>(LvFourCC("okay"))->GetDescriptor();
            cancelText = d.FindRequiredPane<LPane>(LvFourCC("canc"))->GetDescriptor();
        };
        box.arrSteps.push_back(look);
        SModalStep click;
        click.nClickPane = answer;
        box.arrSteps.push_back(click);
        UModalScript::PushAnswer(box);
        ContextChoose(at, 17);
        // The strings start empty on each pass, so these checks also fail if the box never opened.
        EXPECT_EQ(okText, "OK");
        EXPECT_EQ(cancelText, "Cancel");
        EXPECT_EQ(stage->m_bRecordArmed != 0, answer == LvFourCC("okay"));
    }
    // Choosing it again disarms without a word.
    const std::size_t shown = UModalScript::Shown().size();
    ContextChoose(at, 17);
    EXPECT_FALSE(stage->m_bRecordArmed);
    EXPECT_EQ(UModalScript::Shown().size(), shown);
}
