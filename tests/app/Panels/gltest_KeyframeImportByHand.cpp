// Keyframe text imported from a file as a person does it on the shown main window with the demo
// project: a right click on an emitter's row in the hierarchy, Import > Keyframe Data..., the
// options dialog set to a text file with the mouse and keyboard, the path typed into the file
// dialog. No script answers for them; a damaged or oversized file ends in a message that says
// so, with the emitter's keys as they were.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "CEmitter.h"
#include "CKey.h"
#include "CKeyframeText.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CStageModel.h"
#include "CTreeTable.h"
#include "CUndoBuffer.h"
#include "support_ContextMenu.h"
#include "support_qt.h"
#include "support_DemoWindow.h"
#include "support_app.h"

using namespace LvTreeKind;

namespace
{
using Keys = std::vector<std::array<float, 3>>;

Keys KeysOf(const CEmitter& e)
{
    Keys out;
    for (int i = 0; i < e.m_arrKeys.GetSize(); ++i)
    {
        const auto* k = static_cast<const CKey*>(e.m_arrKeys[i]);
        out.push_back({static_cast<float>(k->m_nFrame), k->m_fX, k->m_fY});
    }
    return out;
}

// What the person did and saw in the windows that came up during one import.
struct SImportRun
{
    bool bOptionsShown = false;
    bool bFileDialogShown = false;
    std::vector<std::string> messages;
    int nOtherWindows = 0;
};

class KeyframeImportByHand : public DemoWindowTest
{
protected:
    KeyframeImportByHand() : DemoWindowTest({.bShow = true, .bFrameZero = true, .bClearUndo = true}) {}

    void SetUp() override
    {
        DemoWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        MakeScratchFolder("keyframes");
        // The options dialog opens on the clipboard and with the flip box off, as on a first run.
        m_app.m_nImportMode = 0;
        m_app.m_bImportOption = 0;
    }

    CTreeTable& Tree() { return *mainWindow->GetHierarchy(); }

    std::string WriteText(const char* name, const std::string& text)
    {
        const std::string path = (folder / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // The first emitter of the demo that is not a super emitter, selected with a click on its row.
    CEmitter* SelectEmitterRow()
    {
        CStageModel& model = Model();
        for (int l = 0; l < model.m_layers.GetSize(); ++l)
        {
            auto* layer = static_cast<CLayer*>(model.m_layers[l]);
            for (int e = 0; e < layer->m_arrEmitters.GetSize(); ++e)
            {
                auto* em = static_cast<CEmitter*>(layer->m_arrEmitters[e]);
                if (em->m_bSuperEmitter)
                    continue;
                const int row = LvTreeRowOf(Tree(), kEmitter, l, e);
                if (row == 0)
                    continue;
                LvClickTreeRow(Tree(), row);
                if (model.m_nCurLayer == l && model.m_nCurEmitter == e)
                    return em;
            }
        }
        return nullptr;
    }

    // Right-clicks the selected row and chooses Import > Keyframe Data...; answers the windows
    // that come up as a person would: the text-file source picked (or the first, the clipboard
    // with a Z column), the layer boxes unticked and OK clicked; the path typed into the file
    // dialog; a message read and closed with Return.
    SImportRun ImportByHand(const std::string& path, const char* shotPrefix = nullptr,
                            bool bClipboard = false)
    {
        SImportRun run;
        const auto answer = [&](QWidget* w) {
            if (auto* files = qobject_cast<QFileDialog*>(w))
            {
                run.bFileDialogShown = true;
                auto* name = files->findChild<QLineEdit*>("fileNameEdit");
                if (name == nullptr)
                {
                    files->reject();
                    return;
                }
                // The path put into the name field whole and entered: keys typed one by one
                // there open the field's completion list, which takes the Return for its
                // first entry. Entered once the field is seen to hold it.
                name->setFocus();
                name->setText(QString::fromStdString(path));
                if (shotPrefix != nullptr)
                    SaveDialogPicture(w->grab().toImage(), (std::string(shotPrefix) + "_file.png").c_str());
                PostEntry(name, QString::fromStdString(path), "the file dialog's name field");
                return;
            }
            if (auto* source = w->findChild<QComboBox*>())
            {
                run.bOptionsShown = true;
                source->setFocus();
                QTest::keyClick(source, bClipboard ? Qt::Key_Home : Qt::Key_End);
                for (QCheckBox* box : w->findChildren<QCheckBox*>())
                    if (box->isChecked())
                        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
                if (shotPrefix != nullptr)
                    SaveDialogPicture(w->grab().toImage(),
                                      (std::string(shotPrefix) + "_options.png").c_str());
                if (QAbstractButton* ok = LvButtonLabelled(*w, "OK"))
                    PostClick(ok);
                return;
            }
            if (!w->findChildren<QLabel*>().isEmpty())
            {
                run.messages.push_back(LvLabelsText(*w));
                if (shotPrefix != nullptr)
                    SaveDialogPicture(w->grab().toImage(),
                                      (std::string(shotPrefix) + "_message.png").c_str());
                PostKeyClick(w, Qt::Key_Return);
                return;
            }
            ++run.nOtherWindows;
            w->hide();
        };
        const int row = Tree().GetSelectedRow();
        EXPECT_NE(row, 0);
        Tree().ScrollRowIntoView(row);
        const std::vector<int> item =
            LvMenuItemNumbers(LvTreeCommand::kTreeMenu, {"Import", "Keyframe Data..."});
        EXPECT_FALSE(item.empty()) << "the hierarchy menu has Import > Keyframe Data...";
        {
            const CModalAnswerer answerer(answer);
            const SMenuClick click =
                LvContextMenuClick(Tree().GetViewport(), Tree().AdjustRectToText(row).center(), item);
            EXPECT_TRUE(click.bClicked) << "Import > Keyframe Data... is there and enabled";
        }
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        return run;
    }
};
} // namespace

TEST_F(KeyframeImportByHand, TextFileChosenThroughTheHierarchyMenuBecomesTheEmittersPath)
{
    CEmitter* emitter = SelectEmitterRow();
    ASSERT_NE(emitter, nullptr) << "the demo has a plain emitter in the hierarchy";
    const std::string path = WriteText("path.txt", "0\t100\t200\r\n15\t150.5\t250.25\r\n30\t300\t100\r\n");

    const SImportRun run = ImportByHand(path, "keyframe_import");
    EXPECT_TRUE(run.bOptionsShown);
    EXPECT_TRUE(run.bFileDialogShown);
    EXPECT_TRUE(run.messages.empty()) << run.messages.front();
    EXPECT_EQ(run.nOtherWindows, 0);

    // Stage pixels from the top left become layer positions about the stage centre.
    const float halfW = static_cast<float>(Model().m_nStageWidth / 2);
    const float halfH = static_cast<float>(Model().m_nStageHeight / 2);
    const Keys expected = {
        {0, 100 - halfW, 200 - halfH}, {15, 150.5f - halfW, 250.25f - halfH}, {30, 300 - halfW, 100 - halfH}};
    EXPECT_EQ(KeysOf(*emitter), expected);
    EXPECT_EQ(std::string(static_cast<const char*>(mainWindow->GetUndoBuffer().UndoText())),
              "Undo Import Position Data");
    EXPECT_EQ(m_app.m_nImportMode, 2) << "the text-file source is kept for next time";
    ShootWholeStage("keyframe_import_stage.png");
}

TEST_F(KeyframeImportByHand, DamagedOrOversizedFilesEndInAMessageWithTheKeysAsTheyWere)
{
    CEmitter* emitter = SelectEmitterRow();
    ASSERT_NE(emitter, nullptr);
    const Keys before = KeysOf(*emitter);

    struct SCase
    {
        const char* what;
        std::function<std::string()> make;
        std::string message;
        const char* shot = nullptr;
    };
    const auto oversized = [this] {
        // Sparse: the size without the disk.
        const std::string path = WriteText("huge.txt", "");
        EXPECT_EQ(truncate(path.c_str(), 8LL << 30), 0);
        return path;
    };
    const SCase cases[] = {
        {"letters and no numbers", [this] { return WriteText("letters.txt", "frame x y\r\nnone here\r\n"); },
         CKeyframeText::kNoValidData},
        {"binary bytes without numbers",
         [this] {
             // Every byte value but the number characters.
             std::string bytes;
             for (int i = 0; i < 4096; ++i)
             {
                 const char b = static_cast<char>((i * 151 + 7) % 256);
                 if ((b < '0' || b > '9') && b != '.' && b != '-')
                     bytes.push_back(b);
             }
             return WriteText("binary.txt", bytes);
         },
         CKeyframeText::kNoValidData},
        {"decimal commas, as a comma-decimal desktop writes them",
         [this] { return WriteText("commas.txt", "0\t100,5\t200,5\r\n120\t300,25\t100\r\n"); },
         "Line 1 of the text file holds 5 numbers where a key needs 3: frame, x and y:\n\"0 100,5 200,5\"\n"
         "Write decimals with a point (100.5, not 100,5).\nNothing was imported.",
         "keyframe_import_commas"},
        {"a row cut short by the end of the file",
         [this] { return WriteText("short.txt", "0 1 2\n12\t-7.5\t"); },
         "Line 2 of the text file holds 2 numbers where a key needs 3: frame, x and y:\n\"12 -7.5 \"\n"
         "Nothing was imported."},
        {"a frame out of range among good rows",
         [this] { return WriteText("range.txt", "0 1 2\n2000000 1 2\n5 6 7\n"); },
         "Line 2 of the text file holds the frame \"2000000\", outside 0 to 1000000:\n\"2000000 1 2\"\n"
         "Nothing was imported."},
        {"a value past any coordinate",
         [this] { return WriteText("large.txt", "0 1 2\n5 99999999999999999 1\n"); },
         "Line 2 of the text file holds \"99999999999999999\", too large for a position:\n"
         "\"5 99999999999999999 1\"\nNothing was imported."},
        {"infinity, as a spreadsheet writes it",
         [this] { return WriteText("inf.txt", "0 1 2\n1 -inf 210\n2 3 4\n"); },
         "Line 2 of the text file holds \"-inf\", which is not a number:\n\"1 -inf 210\"\nNothing was "
         "imported.",
         "keyframe_import_inf"},
        {"a file of eight gigabytes", oversized, CKeyframeText::kTooLargeToImport, "keyframe_import_huge"},
        {"more rows than an import takes",
         [this] {
             std::string text;
             for (std::size_t i = 0; i <= CKeyframeText::kMaxImportRows; ++i)
                 text += std::to_string(i) + "\t1\t2\r\n";
             return WriteText("many.txt", text);
         },
         CKeyframeText::kTooManyRowsToImport, "keyframe_import_many"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = c.make();
        const SImportRun run = ImportByHand(path, c.shot);
        EXPECT_TRUE(run.bFileDialogShown);
        EXPECT_EQ(run.messages, std::vector<std::string>{c.message});
        EXPECT_EQ(KeysOf(*emitter), before);
    }
    EXPECT_EQ(std::string(static_cast<const char*>(mainWindow->GetUndoBuffer().UndoText())), "Undo");
}

// Keyframe data pasted from the clipboard through the same menu: a row with a number written
// with an exponent is refused with its line named and the emitter's keys kept, where it was
// read across the line end into keys no line holds; the same data with the row written out
// becomes the path.
TEST_F(KeyframeImportByHand, PastedKeyframeDataIsTakenOnlyWhenEveryRowIsOneKey)
{
    CEmitter* emitter = SelectEmitterRow();
    ASSERT_NE(emitter, nullptr);
    const Keys before = KeysOf(*emitter);
    const auto clipboardText = [](const char* middleRow) {
        return std::string("Adobe After Effects 6.0 Keyframe Data\r\n\r\n\tUnits Per Second\t30\r\n"
                           "\tSource Width\t640\r\n\tSource Height\t480\r\n\tSource Pixel Aspect Ratio\t1\r\n"
                           "\tComp Pixel Aspect Ratio\t1\r\n\r\nTransform\tPosition\r\n"
                           "\tFrame\tX pixels\tY pixels\tZ pixels\r\n\t0\t200\t100\t0\r\n") +
               middleRow + "\t2\t220\t140\t0\r\n\r\n\r\nEnd of Keyframe Data";
    };

    QGuiApplication::clipboard()->setText(QString::fromStdString(clipboardText("\t1\t1e5\t120\t0\r\n")));
    SImportRun run = ImportByHand("", "keyframe_paste_refused", true);
    EXPECT_TRUE(run.bOptionsShown);
    EXPECT_FALSE(run.bFileDialogShown);
    EXPECT_EQ(run.messages,
              std::vector<std::string>{"Line 12 of the clipboard data holds \"1e5\", which is not a "
                                       "number:\n\"1 1e5 120 0\"\nNothing was imported."});
    EXPECT_EQ(KeysOf(*emitter), before);
    EXPECT_EQ(std::string(static_cast<const char*>(mainWindow->GetUndoBuffer().UndoText())), "Undo");

    QGuiApplication::clipboard()->setText(QString::fromStdString(clipboardText("\t1\t100000\t120\t0\r\n")));
    run = ImportByHand("", nullptr, true);
    EXPECT_TRUE(run.messages.empty()) << run.messages.front();
    const float halfW = static_cast<float>(Model().m_nStageWidth / 2);
    const float halfH = static_cast<float>(Model().m_nStageHeight / 2);
    const Keys expected = {
        {0, 200 - halfW, 100 - halfH}, {1, 100000 - halfW, 120 - halfH}, {2, 220 - halfW, 140 - halfH}};
    EXPECT_EQ(KeysOf(*emitter), expected);
    EXPECT_EQ(std::string(static_cast<const char*>(mainWindow->GetUndoBuffer().UndoText())),
              "Undo Import Position Data");
    EXPECT_EQ(m_app.m_nImportMode, 0) << "the clipboard source is kept for next time";
}
