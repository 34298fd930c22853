// Each undoable command done by hand on the demo project, then Ctrl+Z until nothing is left to
// undo and Ctrl+Shift+Z until nothing is left to redo: the project saved before the command
// and the one saved after the undo are the same bytes, so are the one saved after the command
// and the one saved after the redo, and LvRender draws the same frames from both. A redo that
// puts back less than the command left (a typed size whose locked twin follows it after the
// step was recorded), an undo that puts a template elsewhere in the project's list, shows here.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <unordered_set>
#include <string>
#include <vector>

#include "CDataKey.h"
#include "CEmitter.h"
#include "CEmitterPropsDlg.h"
#include "CEmitterType.h"
#include "CForce.h"
#include "CBlocker.h"
#include "CBlockerPropertiesDlg.h"
#include "CDeflectorPropsDlg.h"
#include "CForcePropertiesDlg.h"
#include "CGlowmoteDoc.h"
#include "CGraphDialogs.h"
#include "CGraphView.h"
#include "CHierarchyTree.h"
#include "CImportDlg.h"
#include "CLayer.h"
#include "CLibraryTable.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CPropertiesPage.h"
#include "CStageMouse.h"
#include "CStageView.h"
#include "CTreeTable.h"
#include "CUndoBuffer.h"
#include "GLPaneWidget.h"
#include "LControls.h"
#include "LDragAndDrop.h"
#include "LInPlaceEditField.h"
#include "LvLibraryReferences.h"
#include "LvAppMenus.h"
#include "LvLibraryFolders.h"
#include "UModalScript.h"
#include "support_app.h"
#include "support_DemoWindow.h"
#include "support_QtApp.h"

namespace
{
namespace fs = std::filesystem;
using LvTreeCommand::kTreeMenu;
using LvTreeKind::kEmitter;

std::vector<char> FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Where two files differ: the ranges of differing bytes, the first few of them.
std::string ByteDifferences(const std::vector<char>& a, const std::vector<char>& b)
{
    if (a.size() != b.size())
        return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    std::string text;
    int ranges = 0;
    for (size_t i = 0; i < a.size() && ranges < 6; ++i)
    {
        if (a[i] == b[i])
            continue;
        size_t end = i;
        while (end < a.size() && a[end] != b[end])
            ++end;
        text += " bytes " + std::to_string(i) + "-" + std::to_string(end - 1) + ";";
        ++ranges;
        i = end;
    }
    return text;
}

// The pixels that differ between two renders of the same frames, frame by frame.
std::string RenderDifferences(const fs::path& a, const fs::path& b, int first, int last)
{
    std::string text;
    for (int f = first; f <= last; ++f)
    {
        char name[24];
        std::snprintf(name, sizeof name, "f%04d.png", f);
        const QImage ia =
            QImage(QString::fromStdString((a / name).string())).convertToFormat(QImage::Format_ARGB32);
        const QImage ib =
            QImage(QString::fromStdString((b / name).string())).convertToFormat(QImage::Format_ARGB32);
        if (ia.isNull() || ib.isNull() || ia.size() != ib.size())
        {
            text += std::string(" frame ") + std::to_string(f) + ": not rendered alike;";
            continue;
        }
        // Colour and alpha apart: a pixel both leave clear must still have the same colour.
        int colour = 0, alpha = 0;
        for (int y = 0; y < ia.height(); ++y)
            for (int x = 0; x < ia.width(); ++x)
            {
                colour += qRgb(qRed(ia.pixel(x, y)), qGreen(ia.pixel(x, y)), qBlue(ia.pixel(x, y))) !=
                                  qRgb(qRed(ib.pixel(x, y)), qGreen(ib.pixel(x, y)), qBlue(ib.pixel(x, y)))
                              ? 1
                              : 0;
                alpha += qAlpha(ia.pixel(x, y)) != qAlpha(ib.pixel(x, y)) ? 1 : 0;
            }
        if (colour > 0 || alpha > 0)
            text += " frame " + std::to_string(f) + ": " + std::to_string(colour) + " pixels in colour, " +
                    std::to_string(alpha) + " in alpha;";
    }
    return text;
}

class UndoRedoKeepsEdits : public DemoWindowTest
{
protected:
    UndoRedoKeepsEdits()
        : DemoWindowTest({.bShow = true,
                          .bEmitterLayer = true,
                          .bStageTarget = true,
                          .bFrameZero = true,
                          .bClearUndo = true,
                          .bEmitterDialogs = true})
    {
    }
    void SetUp() override
    {
        DemoWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        MakeScratchFolder("undo_redo_");
        m_pStageWidget = stage->GetGLWidget();
        m_pGraph = mainWindow->GetGraph();
        ASSERT_NE(m_pGraph, nullptr);
        m_pGraphWidget = m_pGraph->GetWidget();
    }

    // The project saved as path with the layers' remembered selections left out: an undo and
    // a redo select what they put back, as the user expects, so the selections follow them
    // rather than the command.
    bool SaveLeavingOutSelections(const fs::path& path)
    {
        std::vector<std::array<int, 4>> kept;
        for (int l = 0; l < Model().m_layers.GetSize(); ++l)
        {
            auto* layer = static_cast<CLayer*>(Model().m_layers[l]);
            kept.push_back(
                {layer->m_nSelEmitter, layer->m_nSelDeflector, layer->m_nSelBlocker, layer->m_nSelForce});
            layer->m_nSelEmitter = layer->m_nSelDeflector = layer->m_nSelBlocker = layer->m_nSelForce = -1;
        }
        const bool saved = m_app.m_pDoc->Save(path.string());
        for (int l = 0; l < Model().m_layers.GetSize(); ++l)
        {
            auto* layer = static_cast<CLayer*>(Model().m_layers[l]);
            const auto& k = kept[static_cast<size_t>(l)];
            layer->m_nSelEmitter = k[0], layer->m_nSelDeflector = k[1], layer->m_nSelBlocker = k[2],
            layer->m_nSelForce = k[3];
        }
        return saved;
    }
    // A key as a person types it in the main window, where the window's shortcuts take it.
    void WindowKey(Qt::Key key, Qt::KeyboardModifiers mods = {})
    {
        QApplication::setActiveWindow(mainWindow->GetWidget());
        QTest::keyClick(mainWindow->GetWidget()->window()->windowHandle(), key, mods);
        QApplication::processEvents();
    }
    // A key typed with the pointer over the graph, which has the keyboard then.
    void GraphKey(Qt::Key key)
    {
        LCommander::SwitchTarget(m_pGraph);
        QTest::keyClick(m_pGraphWidget, key);
        QApplication::processEvents();
    }
    // The number dialog answered by typing text over what it shows, then OK.
    static void AnswerNumber(const char* text)
    {
        LvScriptDialog(CNumericDlg::kResID, {[text](LDialogBox& d) {
                           auto* field = d.FindRequiredPane<LEditText>(CNumericDlg::kPaneEdit);
                           field->SelectAll();
                           QTest::keyClicks(field->GetWidget(), text);
                       }},
                       msg_OK);
    }
    void GraphMenu(int menu, int item)
    {
        UModalScript::PushMenuChoice(menu, item);
        const QPoint at(m_pGraphWidget->width() / 2, 40);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, m_pGraphWidget->mapToGlobal(at));
        QApplication::sendEvent(m_pGraphWidget, &event);
        QApplication::processEvents();
    }
    void GraphDrag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = {})
    {
        QTest::mousePress(m_pGraphWidget, Qt::LeftButton, mods, from);
        QTest::mouseMove(m_pGraphWidget, (from + to) / 2);
        QTest::mouseMove(m_pGraphWidget, to);
        QTest::mouseRelease(m_pGraphWidget, Qt::LeftButton, mods, to);
        QApplication::processEvents();
    }
    // A property row of the current layer's emitter e chosen with a click in the hierarchy.
    void ClickPropertyRow(int code, int e)
    {
        CTreeTable& tree = *mainWindow->GetHierarchy();
        const int row = LvTreeRowOf(tree, code, Model().m_nCurLayer, e);
        ASSERT_GT(row, 0) << "row " << code << " of emitter " << e;
        LvClickTreeRow(tree, row);
        ASSERT_EQ(m_app.m_nGraphProperty, code);
    }
    CDataKey* KeyAt(int frame)
    {
        CLvObArray* keys = m_app.m_pGraphKeys;
        for (int i = 0; keys != nullptr && i < keys->GetSize(); ++i)
            if (auto* k = static_cast<CDataKey*>((*keys)[i]); k->m_nFrame == frame)
                return k;
        return nullptr;
    }
    QPoint KeyPoint(int frame, int* handleOutX = nullptr, int* handleOutY = nullptr)
    {
        CLvObArray* keys = m_app.m_pGraphKeys;
        for (int i = 0; keys != nullptr && i < keys->GetSize(); ++i)
            if (static_cast<CDataKey*>((*keys)[i])->m_nFrame == frame)
            {
                SKeyPoints p;
                m_pGraph->GetEditor().KeyPoints(keys, i, p);
                if (handleOutX != nullptr)
                    *handleOutX = p.outX, *handleOutY = p.outY;
                return {p.x, p.y};
            }
        ADD_FAILURE() << "no key at frame " << frame;
        return {};
    }
    // The pointer over a point of the stage pane, as the stage follows it.
    void StageHover(QPoint at)
    {
        LCommander::SwitchTarget(stage);
        stage->MouseWithin(at + stage->CalcPortFrameRect().topLeft(), EventRecord{});
    }
    void StageClick(QPoint at)
    {
        StageHover(at);
        QTest::mouseClick(m_pStageWidget, Qt::LeftButton, {}, at, 10);
        QTest::qWait(QApplication::doubleClickInterval() + 20);
    }
    QPoint EmitterPoint(int i) { return PaneOf(Emitter(i)->m_fX, Emitter(i)->m_fY); }
    // Emitter e's row of the hierarchy clicked, then an item of the row's menu.
    void EmitterRowMenu(int e, const std::string& item)
    {
        CTreeTable& tree = *mainWindow->GetHierarchy();
        const int row = LvTreeRowOf(tree, kEmitter, Model().m_nCurLayer, e);
        ASSERT_GT(row, 0);
        LvClickTreeRow(tree, row);
        const SMenuClick click = LvContextMenuClick(tree.GetViewport(), LvTreeRowPoint(tree, row),
                                                    {LvMenuItemNumber(kTreeMenu, item)});
        ASSERT_TRUE(click.bClicked) << item;
    }

    // Emitter name of the layer called layer, selected with a click on its hierarchy row; its
    // index, -1 when there is none.
    int SelectEmitterRow(const std::string& layer, const std::string& name)
    {
        for (int l = 0; l < Model().m_layers.GetSize(); ++l)
        {
            auto* each = static_cast<CLayer*>(Model().m_layers[l]);
            if (std::string(each->m_strName) != layer)
                continue;
            for (int e = 0; e < each->m_arrEmitters.GetSize(); ++e)
                if (std::string(static_cast<CEmitter*>(each->m_arrEmitters[e])->m_strName) == name)
                {
                    CTreeTable& tree = *mainWindow->GetHierarchy();
                    const int row = LvTreeRowOf(tree, kEmitter, l, e);
                    if (row == 0)
                        return -1;
                    LvClickTreeRow(tree, row);
                    return Model().m_nCurLayer == l && Model().m_nCurEmitter == e ? e : -1;
                }
        }
        return -1;
    }
    // Import > Keyframe Data... from the selected emitter row's menu; the options set to the
    // text-file source and OK, the file chosen. The count of messages that came up.
    void ImportKeyframesByHand(const std::string& text)
    {
        const std::string path = (folder / "keys.txt").string();
        std::ofstream(path, std::ios::binary) << text;
        LvScriptDialog(
            CImportDlg::kResID, {[](LDialogBox& d) {
                d.FindRequiredPane<LControl>(CImportDlg::kPaneSource)->SetValue(CImportDlg::kTextFile + 1);
            }},
            msg_OK);
        UModalScript::PushFile(path);
        const int shown = LvDialogsShown(CImportDlg::kResID);
        CTreeTable& tree = *mainWindow->GetHierarchy();
        const int row = tree.GetSelectedRow();
        ASSERT_NE(row, 0);
        tree.ScrollRowIntoView(row);
        const std::vector<int> item = LvMenuItemNumbers(kTreeMenu, {"Import", "Keyframe Data..."});
        ASSERT_FALSE(item.empty()) << "the hierarchy menu has Import > Keyframe Data...";
        const SMenuClick click =
            LvContextMenuClick(tree.GetViewport(), tree.AdjustRectToText(row).center(), item);
        ASSERT_TRUE(click.bClicked) << "Import > Keyframe Data... is there and enabled";
        ASSERT_EQ(LvDialogsShown(CImportDlg::kResID), shown + 1) << "the import options came up";
    }
    // The stage as drawn with nothing selected (a click on an empty place), so that a picture
    // taken before a command and one taken after its undo show the scene alone.
    QImage ScenePicture()
    {
        StageClick(EmptyStagePlace());
        stage->RedrawWindow();
        return stage->ReadPicture().convertToFormat(QImage::Format_RGBA8888);
    }
    // The Emitter Properties dialog opened from the emitter's row menu, its spin set to a value
    // when one is given, and closed with answer.
    void EmitterDialogByHand(int e, std::optional<int> value, MessageT answer)
    {
        LvScriptDialog(
            CEmitterPropsDlg::kResID, {[value](LDialogBox& box) {
                if (!value)
                    return;
                auto& d = dynamic_cast<CEmitterPropsDlg&>(box);
                d.GetPropertiesPage()->FindRequiredPane<LControl>(LvFourCC("arpl"))->SetValue(*value);
            }},
            answer);
        const int shown = LvDialogsShown(CEmitterPropsDlg::kResID);
        EmitterRowMenu(e, "Properties...");
        ASSERT_EQ(LvDialogsShown(CEmitterPropsDlg::kResID), shown + 1) << "Properties... opened the dialog";
    }

    // Nothing of the project, the undo buffer or the stage's clipboard points into the library:
    // the next library read frees what they would point at.
    void ExpectNothingNamesTheLibrary(const char* when)
    {
        std::vector<std::string> found = Lv_FindStrayTemplates(m_app, Model().m_layers);
        const std::unordered_set<const void*> library = Lv_LibraryObjects(m_app);
        const CLvObArray& clip = stage->m_clip.m_clipEmitters;
        for (int i = 0; i < clip.GetSize(); ++i)
            Lv_FindLibraryReferences(*static_cast<CEmitter*>(clip[i]), library,
                                     "clipboard emitter " + std::to_string(i), found);
        EXPECT_EQ(found, std::vector<std::string>{}) << when;
    }
    // Library > Quick Load > Other (or Another, when Other is the library in use), a copy of
    // the library in use put among the user's libraries.
    void QuickLoadOther()
    {
        if (!m_bQuickLoadReady)
        {
            // The copies lie among the user's libraries when the menu is made, as when the
            // program starts.
            const std::string libraries = Lv_UserFolder(kLvLibrariesFolderName, true);
            ASSERT_FALSE(libraries.empty());
            for (const char* copy : {"Other.lv3", "Another.lv3"})
                fs::copy_file(m_app.LibraryFilePath(), fs::path(libraries) / copy,
                              fs::copy_options::overwrite_existing);
            m_app.BuildQuickLoadLibraryMenu();
            Lv_RebuildQuickLoadMenus();
            m_bQuickLoadReady = true;
        }
        const std::string name = std::string(m_app.m_strLibraryName) == "Other.lv3" ? "Another" : "Other";
        ASSERT_TRUE(LvLibraryMenuClick(1, {"Quick Load", name}).bClicked) << "Quick Load lists " << name;
        ASSERT_EQ(std::string(m_app.m_strLibraryName), name + ".lv3") << "Quick Load read " << name;
    }
    // The row of the current layer's blocker name, -1 when there is none.
    int BlockerRow(const char* name)
    {
        CLayer* layer = Layer();
        for (int b = 0; layer != nullptr && b < layer->m_arrBlockers.GetSize(); ++b)
            if (std::string(static_cast<CBlocker*>(layer->m_arrBlockers[b])->m_strName) == name)
                return LvTreeRowOf(*mainWindow->GetHierarchy(), LvTreeKind::kBlocker, Model().m_nCurLayer, b);
        return -1;
    }
    // A double click on the row's name, the name typed over and Return.
    void RenameInPlace(int row, const char* name)
    {
        CTreeTable& tree = *mainWindow->GetHierarchy();
        ASSERT_GT(row, 0);
        QTest::mouseDClick(tree.GetViewport(), Qt::LeftButton, {}, LvTreeRowPoint(tree, row));
        ASSERT_NE(tree.GetEditField(), nullptr) << "the double click opened the name in place";
        tree.GetEditField()->selectAll();
        QTest::keyClicks(tree.GetEditField(), name);
        QTest::keyClick(tree.GetEditField(), Qt::Key_Return);
        ASSERT_EQ(tree.GetEditField(), nullptr) << "Return ended the editing";
    }

    bool m_bQuickLoadReady = false;
    QWidget* m_pStageWidget = nullptr;
    CGraphView* m_pGraph = nullptr;
    QWidget* m_pGraphWidget = nullptr;
};

struct SRow
{
    const char* name;
    // What the row needs before its command, recorded in no step.
    std::function<void()> prepare;
    std::function<void()> command;
    // The Edit menu's text once the command is done.
    const char* undoText;
    // The frame (from 1) the command worked at: LvRender draws a few frames from there.
    int frame;
    // The stage's picture after the undo is compared with the one before the command (the
    // command leaves the frame as it found it).
    bool bPicture = false;
    // The row's steps are undone again at its end, for the rows after it.
    bool bUndoneAfter = false;
};

// Two pictures' colour and alpha compared apart: the number of pixels that differ in each.
std::string PictureDifferences(const QImage& a, const QImage& b)
{
    if (a.isNull() || b.isNull() || a.size() != b.size())
        return "pictures of other sizes or none";
    int colour = 0, alpha = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
        {
            const QRgb pa = a.pixel(x, y), pb = b.pixel(x, y);
            colour += (pa & 0xffffffu) != (pb & 0xffffffu) ? 1 : 0;
            alpha += qAlpha(pa) != qAlpha(pb) ? 1 : 0;
        }
    if (colour == 0 && alpha == 0)
        return "";
    return std::to_string(colour) + " pixels of other colour, " + std::to_string(alpha) + " of other alpha";
}
} // namespace

TEST_F(UndoRedoKeepsEdits, EachCommandSavesTheSameAfterUndoAndRedo)
{
    StModalScript script;
    const int em = PlainEmitter();
    ASSERT_GE(em, 0);
    const int other = em == 0 ? 1 : 0;
    ASSERT_GT(Layer()->m_arrEmitters.GetSize(), other);
    const auto sizeRow = [&] {
        SelectEmitter(em);
        ClickPropertyRow(kEmSizeX, em);
    };
    const auto lockSizes = [&](int locked) {
        sizeRow();
        Emitter(em)->m_pEmitterType->m_bSizeLocked = locked;
    };

    const std::string keys = "0\t100\t200\r\n15\t150.5\t250.25\r\n30\t300\t100\r\n";
    const auto importOnto = [&](const char* name) {
        ASSERT_GE(SelectEmitterRow("Sky", name), 0) << name;
        ImportKeyframesByHand(keys);
    };
    const auto rowMenuOf = [&](const char* name, const char* item) {
        const int e = SelectEmitterRow("Sky", name);
        ASSERT_GE(e, 0) << name;
        EmitterRowMenu(e, item);
    };
    const auto atFrame41 = [&] { TypeFrame(41); };
    // The layer's blocker Hill chosen in the hierarchy, then Shift+Right on the stage.
    const auto selectBlocker = [&](const char* name) {
        const int row = BlockerRow(name);
        ASSERT_GT(row, 0) << "the layer has the blocker " << name;
        LvClickTreeRow(*mainWindow->GetHierarchy(), row);
        ASSERT_GE(Model().m_nCurBlocker, 0);
    };
    const auto nudgeOnStage = [&] {
        PointerOntoStage(EmptyStagePlace());
        WindowKey(Qt::Key_Right, Qt::ShiftModifier);
    };

    const std::vector<SRow> rows = {
        // First, on the project as opened: everything undone gives it back.
        {"undo to the start: imports, a dialog's change, a Delete and a Cut", atFrame41,
         [&] {
             importOnto("Snowfall");
             importOnto("Fireworks");
             SelectEmitter(em);
             EmitterDialogByHand(em, 40, msg_OK);
             rowMenuOf("Fireworks", "Delete");
             rowMenuOf("Snowfall", "Cut");
         },
         "Undo Cut Emitter", 41, true, true},
        {"hierarchy: keyframe text imported onto a plain emitter", atFrame41, [&] { importOnto("Snowfall"); },
         "Undo Import Position Data", 41, true},
        {"hierarchy: keyframe text imported onto a super emitter", atFrame41,
         [&] { importOnto("Fireworks"); }, "Undo Import Position Data", 41, true},
        {"emitter dialog: a change undone, then the dialog cancelled: Redo still does it",
         [&] { SelectEmitter(em); },
         [&] {
             EmitterDialogByHand(em, 35, msg_OK);
             const fs::path changed = folder / "changed.lp3", redone = folder / "redone.lp3";
             ASSERT_TRUE(SaveLeavingOutSelections(changed));
             PointerOntoStage(EmptyStagePlace());
             WindowKey(Qt::Key_Z, Qt::ControlModifier);
             ASSERT_EQ(RedoText(), "Redo Emitter Properties Change");
             EmitterDialogByHand(em, std::nullopt, msg_Cancel);
             ASSERT_EQ(RedoText(), "Redo Emitter Properties Change") << "Cancel kept the redo step";
             PointerOntoStage(EmptyStagePlace());
             WindowKey(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
             ASSERT_TRUE(SaveLeavingOutSelections(redone));
             const std::vector<char> a = FileBytes(changed), b = FileBytes(redone);
             EXPECT_TRUE(a == b) << "the redo after the Cancel put back the change:" << ByteDifferences(a, b);
         },
         "Undo Emitter Properties Change", 3},
        {"graph: a click on empty plot adds a key", sizeRow,
         [&] {
             const int y = m_pGraph->GetLayout().ValueToY(m_pGraph->GetLayout().m_nFirstValue +
                                                          5 * m_pGraph->GetLayout().m_nValueStep);
             QTest::mouseClick(m_pGraphWidget, Qt::LeftButton, {},
                               QPoint(m_pGraph->GetLayout().KeyFrameToX(24), y));
         },
         "Undo Add Data Key", 25},
        {"graph: the key dragged up", sizeRow,
         [&] {
             const QPoint at = KeyPoint(24);
             GraphDrag(at, at - QPoint(0, 30));
         },
         "Undo Move Data Key", 25},
        {"graph: Alt-click makes the key curved", sizeRow,
         [&] { QTest::mouseClick(m_pGraphWidget, Qt::LeftButton, Qt::AltModifier, KeyPoint(24)); },
         "Undo Change Data Key", 25},
        {"graph: its handle dragged", sizeRow,
         [&] {
             int hx = 0, hy = 0;
             KeyPoint(24, &hx, &hy);
             GraphDrag(QPoint(hx, hy), QPoint(hx + 10, hy - 20));
         },
         "Undo Move Control Point", 25},
        {"graph: N on a locked size, a new key", [&] { lockSizes(1); },
         [&] {
             TypeFrame(41);
             AnswerNumber("120");
             GraphKey(Qt::Key_N);
             ASSERT_NE(KeyAt(40), nullptr);
             EXPECT_FLOAT_EQ(KeyAt(40)->m_fValue, 1.2f);
         },
         "Undo Add Data Key", 41},
        {"graph: N on a locked size, the key typed again", [&] { lockSizes(1); },
         [&] {
             TypeFrame(41);
             AnswerNumber("35");
             GraphKey(Qt::Key_N);
         },
         "Undo Add Data Key", 41},
        {"graph: N on a free row",
         [&] {
             SelectEmitter(em);
             ClickPropertyRow(kEmNumber, em);
         },
         [&] {
             TypeFrame(31);
             AnswerNumber("75");
             GraphKey(Qt::Key_N);
         },
         "Undo Add Data Key", 31},
        {"graph: the menu's Delete Point",
         [&] {
             sizeRow();
             QTest::mouseClick(m_pGraphWidget, Qt::LeftButton, {}, KeyPoint(24));
         },
         [&] { GraphMenu(CGraphEditor::kGraphMenu, 1); }, "Undo Delete Data Key", 25},
        {"graph: reference A made (no step) and the menu's Reset", sizeRow,
         [&] {
             GraphMenu(CGraphEditor::kReferenceMenu, 1);
             GraphMenu(CGraphEditor::kGraphMenu, 2);
         },
         "Undo Reset Data Keys", 41},
        {"stage: an emitter dragged at frame 20",
         [&] {
             TypeFrame(21);
             SelectEmitter(em);
         },
         [&] {
             const QPoint from = EmitterPoint(em);
             StageHover(from);
             QTest::mousePress(m_pStageWidget, Qt::LeftButton, {}, from, 10);
             for (int i = 1; i <= 4; ++i)
                 QTest::mouseMove(m_pStageWidget, from + QPoint(10 * i, 20 * i), 10);
             QTest::mouseRelease(m_pStageWidget, Qt::LeftButton, {}, from + QPoint(40, 80), 10);
         },
         "Undo Move Emitter", 21},
        {"stage: Shift+Right nudges", [&] { SelectEmitter(em); },
         [&] { WindowKey(Qt::Key_Right, Qt::ShiftModifier); }, "Undo Nudge Emitter", 21},
        {"stage: a force placed", [&] { TypeFrame(1); },
         [&] {
             stage->m_bSelectTool = 0;
             m_app.m_bAddForce = 1;
             StageClick(PaneOf(-60, 40));
             stage->m_bSelectTool = 1;
         },
         "Undo Add Force", 1},
        // The super emitter's own template is the project's copy, not the library's: Quick Load
        // frees the library, and the frame typed after it, the undo and the redo draw with
        // what the project holds. The redo adds no template of the new library's.
        {"clipboard: Fireworks copied in the hierarchy, Ctrl+V on the stage, Quick Load, a frame typed",
         [&] { rowMenuOf("Fireworks", "Copy"); },
         [&] {
             PointerOntoStage(EmptyStagePlace());
             WindowKey(Qt::Key_V, Qt::ControlModifier);
             ASSERT_EQ(UndoText(), "Undo Paste Emitter");
             ExpectNothingNamesTheLibrary("after the paste");
             QuickLoadOther();
             TypeFrame(31);
         },
         "Undo Paste Emitter", 30, false, true},
        // The demo's other emitter there is the super emitter Fireworks, which launches its own
        // template.
        {"stage: Delete on the selected emitter", [&] { SelectEmitter(other); },
         [&] { WindowKey(Qt::Key_Delete); }, "Undo Delete Emitter", 1, true},
        {"emitter dialog: emitter page and particles page", [&] { SelectEmitter(em); },
         [&] {
             LvScriptDialog(
                 CEmitterPropsDlg::kResID, {[](LDialogBox& box) {
                     auto& d = dynamic_cast<CEmitterPropsDlg&>(box);
                     d.GetPropertiesPage()->FindRequiredPane<LControl>(LvFourCC("arpl"))->SetValue(25);
                     d.FindRequiredPane<LControl>(LvFourCC("bnap"))->SimulateHotSpotClick();
                 }},
                 msg_OK);
             const int shown = LvDialogsShown(CEmitterPropsDlg::kResID);
             EmitterRowMenu(em, "Properties...");
             ASSERT_EQ(LvDialogsShown(CEmitterPropsDlg::kResID), shown + 1)
                 << "Properties... opened the dialog";
         },
         "Undo Emitter Properties Change", 3},
        // A name typed in place is a step: Undo takes it back and Redo brings it again, also
        // when it came after another step on the same object.
        {"hierarchy: a blocker nudged, then renamed in place", [&] { selectBlocker("Hill"); },
         [&] {
             nudgeOnStage();
             ASSERT_EQ(UndoText(), "Undo Nudge Blocker");
             RenameInPlace(BlockerRow("Hill"), "HillZ");
         },
         "Undo Rename Blocker", 1},
        {"hierarchy: a blocker nudged, renamed in place and nudged again", [&] { selectBlocker("HillZ"); },
         [&] {
             nudgeOnStage();
             RenameInPlace(BlockerRow("HillZ"), "HillY");
             selectBlocker("HillY");
             nudgeOnStage();
         },
         "Undo Nudge Blocker", 1},
        {"clipboard: the emitter's row copied, then its menu's Paste",
         [&] {
             SelectEmitter(em);
             EmitterRowMenu(em, "Copy");
         },
         [&] { EmitterRowMenu(em, "Paste"); }, "Undo Paste Emitter", 1},
        // Last: the emitter is a super emitter from here on.
        {"hierarchy: Make Super Emitter", [&] { SelectEmitter(em); },
         [&] { EmitterRowMenu(em, "Make Super Emitter"); }, "Undo Make Super Emitter", 1},
        // Takes an emitter away for good.
        {"hierarchy: Cut of an emitter", atFrame41, [&] { rowMenuOf("Snowfall", "Cut"); }, "Undo Cut Emitter",
         41, true},
    };

    for (size_t n = 0; n < rows.size(); ++n)
    {
        const SRow& row = rows[n];
        SCOPED_TRACE(row.name);
        QImage pictureBefore;
        if (row.bPicture)
        {
            if (row.prepare)
                row.prepare();
            pictureBefore = ScenePicture();
        }
        if (row.prepare)
            row.prepare();
        m_app.ClearUndoArrays();
        const fs::path s = folder / ("s" + std::to_string(n) + ".lp3");
        const fs::path a = folder / ("a" + std::to_string(n) + ".lp3");
        const fs::path u = folder / ("u" + std::to_string(n) + ".lp3");
        const fs::path b = folder / ("b" + std::to_string(n) + ".lp3");
        ASSERT_TRUE(SaveLeavingOutSelections(s));
        const int frameBefore = m_app.m_nCurrentFrame;
        row.command();
        ASSERT_EQ(UndoText(), row.undoText);
        ExpectNothingNamesTheLibrary("after the command");
        ASSERT_TRUE(SaveLeavingOutSelections(a));
        const int frameAfter = m_app.m_nCurrentFrame;
        // The pointer brought onto the stage takes the keyboard from the frame field, which
        // keeps Ctrl+Z for its own text.
        PointerOntoStage(EmptyStagePlace());
        WindowKey(Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(RedoText(), std::string("Redo") + (row.undoText + 4)) << "Ctrl+Z took the step back";
        for (int more = 0; more < 10 && mainWindow->GetUndoBuffer().CanUndo(); ++more)
            WindowKey(Qt::Key_Z, Qt::ControlModifier);
        ASSERT_FALSE(mainWindow->GetUndoBuffer().CanUndo()) << "Ctrl+Z took every step of the row back";
        // An emitter stores its values at the shown frame: the saves compared are made at the
        // same frame.
        const auto showFrame = [&](int frame) {
            if (m_app.m_nCurrentFrame == frame)
                return;
            TypeFrame(frame + 1);
            PointerOntoStage(EmptyStagePlace());
        };
        showFrame(frameBefore);
        ExpectNothingNamesTheLibrary("after the undo");
        ASSERT_TRUE(SaveLeavingOutSelections(u));
        const std::vector<char> bytesS = FileBytes(s), bytesU = FileBytes(u);
        EXPECT_TRUE(bytesS == bytesU)
            << "saved before the command and after its undo differ:" << ByteDifferences(bytesS, bytesU);
        if (row.bPicture)
        {
            const QImage pictureAfter = ScenePicture();
            LvSaveScreenshot(pictureAfter, ("undo_row" + std::to_string(n) + "_stage.png").c_str());
            EXPECT_EQ(PictureDifferences(pictureBefore, pictureAfter), "") << "the stage after the undo";
            PointerOntoStage(EmptyStagePlace());
        }
        for (int more = 0; more < 10 && mainWindow->GetUndoBuffer().CanRedo(); ++more)
            WindowKey(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_EQ(UndoText(), row.undoText) << "Ctrl+Shift+Z did the steps again";
        showFrame(frameAfter);
        ExpectNothingNamesTheLibrary("after the redo");
        ASSERT_TRUE(SaveLeavingOutSelections(b));

        const std::vector<char> bytesA = FileBytes(a), bytesB = FileBytes(b);
        EXPECT_TRUE(bytesA == bytesB)
            << "saved after the command and after undo + redo differ:" << ByteDifferences(bytesA, bytesB);

        const int first = row.frame + 1, last = row.frame + 3;
        const SLvRenderRun ra = LvRunLvRender(a, folder / ("ra" + std::to_string(n)) / "f.png", first, last);
        const SLvRenderRun rb = LvRunLvRender(b, folder / ("rb" + std::to_string(n)) / "f.png", first, last);
        ASSERT_EQ(ra.nStatus, 0) << ra.strErrors;
        ASSERT_EQ(rb.nStatus, 0) << rb.strErrors;
        const std::string differences = RenderDifferences(folder / ("ra" + std::to_string(n)),
                                                          folder / ("rb" + std::to_string(n)), first, last);
        EXPECT_EQ(differences, "") << "LvRender's frames " << first << "-" << last;
        if (row.bUndoneAfter)
        {
            PointerOntoStage(EmptyStagePlace());
            for (int more = 0; more < 10 && mainWindow->GetUndoBuffer().CanUndo(); ++more)
                WindowKey(Qt::Key_Z, Qt::ControlModifier);
            ASSERT_FALSE(mainWindow->GetUndoBuffer().CanUndo()) << "the row's steps undone for the next rows";
        }
    }
}

// A layer's Angle keyed with a click on the stage while its Angle row is selected, then Ctrl+Z
// and Ctrl+Shift+Z: the row stays selected and the graph on the angle keys, so the next click
// keys the angle again without the row clicked anew.
TEST_F(UndoRedoKeepsEdits, AnAngleKeyUndoneAndRedoneKeepsTheAngleRowSelected)
{
    TypeFrame(11);
    CTreeTable& tree = *mainWindow->GetHierarchy();
    const int layer = Model().m_nCurLayer;
    const int row = LvTreeRowOf(tree, LvTreeKind::kAngle, layer, -1);
    ASSERT_GT(row, 0) << "the layer has an Angle row";
    LvClickTreeRow(tree, row);
    const int property = m_app.m_nGraphProperty;
    CLvObArray* const angleKeys = m_app.m_pGraphKeys;
    ASSERT_NE(angleKeys, nullptr) << "the graph shows the angle keys";
    m_app.ClearUndoArrays();
    StageClick(PaneOf(120, -80));
    ASSERT_EQ(UndoText(), "Undo Layer Angle Change");
    const auto angleRowSelected = [&] {
        STableItem item;
        return tree.Tree().GetItem(tree.GetSelectedRow(), item) && item.kind == LvTreeKind::kAngle &&
               item.layer == layer;
    };
    PointerOntoStage(EmptyStagePlace());
    WindowKey(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(RedoText(), "Redo Layer Angle Change");
    LvSaveScreenshot(mainWindow->GetWidget()->window()->grab().toImage(), "undo_angle_key_row_kept.png");
    EXPECT_TRUE(angleRowSelected()) << "after the undo";
    EXPECT_EQ(m_app.m_nGraphProperty, property) << "after the undo";
    EXPECT_EQ(m_app.m_pGraphKeys, angleKeys) << "after the undo";
    WindowKey(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(UndoText(), "Undo Layer Angle Change");
    EXPECT_TRUE(angleRowSelected()) << "after the redo";
    EXPECT_EQ(m_app.m_nGraphProperty, property) << "after the redo";
    EXPECT_EQ(m_app.m_pGraphKeys, angleKeys) << "after the redo";
}

// Delete with the pointer over the graph editor: a selected key goes, and only it; a key that
// may not go stays and nothing else goes either; with no key selected Delete deletes the
// selected emitter as everywhere else.
TEST_F(UndoRedoKeepsEdits, DeleteOverTheGraphDeletesTheSelectedKey)
{
    StModalScript script;
    const int em = PlainEmitter();
    ASSERT_GE(em, 0);
    struct Case
    {
        const char* name;
        // The frame of the key clicked before Delete; -1 clicks none.
        int nKeyFrame;
        bool bKeyGoes;
        int nEmittersLost;
        const char* undoText;
    };
    const Case cases[] = {
        {"a key added at frame 24, selected", 24, true, 0, "Undo Delete Data Key"},
        {"the curve's first key, selected", 0, false, 0, "Undo"},
        // Another row graphed: the selection of the last one is forgotten.
        {"no key selected", -1, false, 1, "Undo Delete Emitter"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SelectEmitter(em);
        ClickPropertyRow(c.nKeyFrame >= 0 ? kEmSizeX : kEmNumber, em);
        if (c.nKeyFrame > 0 && KeyAt(c.nKeyFrame) == nullptr)
        {
            const CGraphLayout& layout = m_pGraph->GetLayout();
            QTest::mouseClick(m_pGraphWidget, Qt::LeftButton, {},
                              QPoint(layout.KeyFrameToX(c.nKeyFrame),
                                     layout.ValueToY(layout.m_nFirstValue + 5 * layout.m_nValueStep)));
            ASSERT_NE(KeyAt(c.nKeyFrame), nullptr) << "the click added the key";
        }
        if (c.nKeyFrame >= 0)
            QTest::mouseClick(m_pGraphWidget, Qt::LeftButton, {}, KeyPoint(c.nKeyFrame));
        m_app.ClearUndoArrays();
        const int emitters = Layer()->m_arrEmitters.GetSize();
        const int keys = m_app.m_pGraphKeys != nullptr ? m_app.m_pGraphKeys->GetSize() : 0;
        GraphKey(Qt::Key_Delete);
        EXPECT_EQ(Layer()->m_arrEmitters.GetSize(), emitters - c.nEmittersLost);
        EXPECT_EQ(UndoText(), c.undoText);
        if (c.nEmittersLost == 0)
        {
            ASSERT_NE(m_app.m_pGraphKeys, nullptr);
            EXPECT_EQ(m_app.m_pGraphKeys->GetSize(), keys - (c.bKeyGoes ? 1 : 0));
            EXPECT_EQ(KeyAt(c.nKeyFrame) == nullptr, c.bKeyGoes);
        }
    }
}

// OK in a properties dialog that changed nothing records no step and leaves the project
// unchanged; the same dialog with a change records its step.
TEST_F(UndoRedoKeepsEdits, AnOkThatChangedNothingRecordsNoStep)
{
    StModalScript script;
    const int em = PlainEmitter();
    ASSERT_GE(em, 0);
    CTreeTable& tree = *mainWindow->GetHierarchy();
    const auto objectRow = [&](int kind, const char* layerName) {
        for (int l = 0; l < Model().m_layers.GetSize(); ++l)
            if (std::string(static_cast<CLayer*>(Model().m_layers[l])->m_strName) == layerName)
                return LvTreeRowOf(tree, kind, l, 0);
        return 0;
    };
    struct Case
    {
        const char* name;
        int nKind;
        const char* layer;
        ResIDT nDialog;
    };
    const Case cases[] = {
        {"the emitter dialog", kEmitter, "", CEmitterPropsDlg::kResID},
        {"the blocker dialog", LvTreeKind::kBlocker, "Sky", CBlockerPropertiesDlg::kResID},
        {"the force dialog", LvTreeKind::kForce, "Sky", CForcePropertiesDlg::kResID},
        {"the deflector dialog", LvTreeKind::kDeflector, "Ground", CDeflectorPropsDlg::kResID},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The object chosen in the hierarchy first: the project remembers the selection.
        int row = 0;
        if (c.nKind == kEmitter)
        {
            SelectEmitter(em);
            row = LvTreeRowOf(tree, kEmitter, Model().m_nCurLayer, em);
        }
        else
            row = objectRow(c.nKind, c.layer);
        ASSERT_GT(row, 0);
        LvClickTreeRow(tree, row);
        m_app.ClearUndoArrays();
        const std::vector<std::uint8_t> before = ProjectBytes();
        m_app.m_pDoc->SetModifiedFlag(0);
        LvScriptDialog(c.nDialog, {}, msg_OK);
        const int shown = LvDialogsShown(c.nDialog);
        const SMenuClick click = LvContextMenuClick(tree.GetViewport(), LvTreeRowPoint(tree, row),
                                                    {LvMenuItemNumber(kTreeMenu, "Properties...")});
        ASSERT_TRUE(click.bClicked);
        ASSERT_EQ(LvDialogsShown(c.nDialog), shown + 1) << "Properties... opened the dialog";
        EXPECT_EQ(UndoText(), "Undo") << "no step";
        EXPECT_EQ(m_app.m_pDoc->m_bModified, 0) << "the project is not marked changed";
        EXPECT_TRUE(ProjectBytes() == before) << "the project's bytes changed";
    }
    // A change is a step.
    SelectEmitter(em);
    EmitterDialogByHand(em, 30, msg_OK);
    EXPECT_EQ(UndoText(), "Undo Emitter Properties Change");
}

// An emitter row of the library panel dragged onto the stage is placed where it is dropped,
// one undo step; a folder row, or a drag from anywhere else, is refused over the stage (the
// pointer shows it cannot drop) and places nothing.
TEST_F(UndoRedoKeepsEdits, ALibraryEmitterDroppedOnTheStageIsPlacedThere)
{
    StModalScript script;
    CLibraryTable& library = *mainWindow->GetLibrary();
    const int templateRow = LvLibraryTemplateRow(0, 0);
    ASSERT_GT(templateRow, 0) << "the library shows its first template";
    QMimeData mime;
    mime.setData(LDragAndDrop::MimeTypeOf(CLibraryTable::kFlavor), "emitter");
    QWidget stranger;
    const QPointF layerPoint(60, -40);
    const QPoint at = PaneOf(static_cast<float>(layerPoint.x()), static_cast<float>(layerPoint.y()));
    const int emitters = Layer()->m_arrEmitters.GetSize();
    m_app.ClearUndoArrays();

    // The drag's press on the folder row selects the folder, whose row does not place.
    QTest::mouseClick(library.GetViewport(), Qt::LeftButton, {}, library.GetCellRect(1).center());
    EXPECT_FALSE(stage->TakeLibraryDrag(&mime, library.GetDragSource(), at, false)) << "a folder row";
    // The press on a template row; a drag of the same data from elsewhere is refused.
    QTest::mouseClick(library.GetViewport(), Qt::LeftButton, {}, library.GetCellRect(templateRow).center());
    EXPECT_FALSE(stage->TakeLibraryDrag(&mime, &stranger, at, false)) << "another source";
    EXPECT_FALSE(stage->TakeLibraryDrag(&mime, &stranger, at, true)) << "another source";
    EXPECT_EQ(Layer()->m_arrEmitters.GetSize(), emitters) << "refused drags placed nothing";

    EXPECT_TRUE(stage->TakeLibraryDrag(&mime, library.GetDragSource(), at, false)) << "over the stage";
    ASSERT_TRUE(stage->TakeLibraryDrag(&mime, library.GetDragSource(), at, true)) << "the drop";
    ASSERT_EQ(Layer()->m_arrEmitters.GetSize(), emitters + 1);
    const CEmitter* placed = Emitter(emitters);
    EXPECT_NEAR(placed->m_fX, layerPoint.x(), 1.0);
    EXPECT_NEAR(placed->m_fY, layerPoint.y(), 1.0);
    EXPECT_EQ(Model().m_nCurEmitter, emitters);
    EXPECT_EQ(UndoText().rfind("Undo Add", 0), 0u) << UndoText();
    ExpectNothingNamesTheLibrary("after the drop");
    LvSaveScreenshot(mainWindow->GetWidget()->window()->grab().toImage(), "undo_library_drop.png");
}

// The super emitter Fireworks copied in the hierarchy and pasted with Ctrl+V on the stage,
// then another library read (Quick Load, or Load Library...), then what a person does next
// with the pasted emitter: a frame typed, Ctrl+Z, Ctrl+Z and Ctrl+Shift+Z, Delete, Cut, another
// paste. Nothing of the project, the undo buffer or the clipboard names the library at any
// point, so nothing is left pointing into the one the load freed (the sanitizer build reports
// any use of it); a second load after each walk frees the library the walk used.
TEST_F(UndoRedoKeepsEdits, APastedSuperEmitterOutlivesALibraryLoad)
{
    StModalScript script;
    const auto rowMenuOf = [&](const char* name, const char* item) {
        const int e = SelectEmitterRow("Sky", name);
        ASSERT_GE(e, 0) << name;
        EmitterRowMenu(e, item);
    };
    const auto keys = [&](Qt::Key key, Qt::KeyboardModifiers mods) {
        PointerOntoStage(EmptyStagePlace());
        WindowKey(key, mods);
    };
    const auto loadLibrary = [&] {
        const std::string current = m_app.LibraryFilePath();
        const fs::path copy =
            folder / (std::string(m_app.m_strLibraryName) == "Chosen.lv3" ? "Again.lv3" : "Chosen.lv3");
        fs::copy_file(current, copy, fs::copy_options::overwrite_existing);
        UModalScript::PushFile(copy.string());
        ASSERT_TRUE(LvLibraryMenuClick(1, {"Load Library..."}).bClicked);
        ASSERT_EQ(std::string(m_app.m_strLibraryName), copy.filename().string())
            << "Load Library read the copy";
    };
    struct Walk
    {
        const char* name;
        std::function<void()> then;
    };
    const Walk walks[] = {
        {"a frame typed", [&] { TypeFrame(25); }},
        {"Ctrl+Z", [&] { keys(Qt::Key_Z, Qt::ControlModifier); }},
        {"Ctrl+Z, Ctrl+Shift+Z, a frame typed",
         [&] {
             keys(Qt::Key_Z, Qt::ControlModifier);
             keys(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
             TypeFrame(12);
         }},
        {"Delete", [&] { keys(Qt::Key_Delete, {}); }},
        {"Cut in the hierarchy, then pasted again",
         [&] {
             const int pasted = Model().m_nCurEmitter;
             ASSERT_GE(pasted, 0);
             EmitterRowMenu(pasted, "Cut");
             keys(Qt::Key_V, Qt::ControlModifier);
             TypeFrame(8);
         }},
    };
    for (const bool quickLoad : {true, false})
        for (const Walk& walk : walks)
        {
            SCOPED_TRACE(std::string(quickLoad ? "Quick Load, " : "Load Library..., ") + walk.name);
            m_app.ClearUndoArrays();
            TypeFrame(1);
            rowMenuOf("Fireworks", "Copy");
            const int emitters = Layer()->m_arrEmitters.GetSize();
            keys(Qt::Key_V, Qt::ControlModifier);
            ASSERT_EQ(UndoText(), "Undo Paste Emitter");
            ASSERT_EQ(Layer()->m_arrEmitters.GetSize(), emitters + 1);
            ExpectNothingNamesTheLibrary("after the paste");
            if (quickLoad)
                QuickLoadOther();
            else
                loadLibrary();
            walk.then();
            ExpectNothingNamesTheLibrary("after the walk");
            if (quickLoad)
                loadLibrary();
            else
                QuickLoadOther();
            TypeFrame(20);
            ExpectNothingNamesTheLibrary("after a second load");
            // What the walk left goes, for the next walk.
            for (int more = 0; more < 10 && mainWindow->GetUndoBuffer().CanUndo(); ++more)
                keys(Qt::Key_Z, Qt::ControlModifier);
        }
}
