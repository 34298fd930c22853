// The name, layout-names and texture-memory dialogs run through their widgets: typed names
// come back on OK and not on Cancel, long names are cut where a character ends, and the
// memory figures add up in 64 bits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include <QLineEdit>
#include <QTest>

#include "CLayoutNamesDlg.h"
#include "CLvGlobal.h"
#include "CMemDlg.h"
#include "CMultiTexture.h"
#include "CNameDlg.h"
#include "CTexture.h"
#include "CTextureGroup.h"
#include "LControls.h"
#include "UModalScript.h"
#include "support_QtApp.h"

namespace
{
// Replaces the text of a field with key presses, as a person would. The pane's widget may be the
// line edit itself or a widget that contains one, so both are tried.
void TypeInto(LDialogBox& dlg, PaneIDT id, const std::string& text)
{
    QWidget* widget = dlg.FindRequiredPane<LPane>(id)->GetWidget();
    auto* edit = qobject_cast<QLineEdit*>(widget);
    if (edit == nullptr)
        edit = widget->findChild<QLineEdit*>();
    // A failed ASSERT returns from this helper only; the calling step carries on, with the failure
    // recorded.
    ASSERT_NE(edit, nullptr);
    // Typing replaces a selection. Without this the keys would be inserted into the offered text,
    // so "Sparks" would not become plain "Embers".
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromStdString(text));
}

// Does nothing unless the environment variable is set. The directory must already exist, because
// save does not create it and its result is ignored.
void Shot(LDialogBox& dlg, const char* name)
{
    if (const char* dir = std::getenv("LV_UI_SCREENSHOT_DIR"))
        dlg.GetWidget()->grab().save(QString(dir) + "/" + name);
}

// Queues two steps for the dialog: the action, run while its widgets exist, then OK or Cancel
// according to ok. The action's reference captures must outlive the modal call.
void AnswerNameDlg(ResIDT resID, std::function<void(LDialogBox&)> action, bool ok)
{
    SModalAnswer answer;
    answer.nResID = resID;
    answer.arrSteps.push_back(LvAct(std::move(action)));
    answer.arrSteps.push_back(LvPress(ok));
    UModalScript::PushAnswer(std::move(answer));
}

class NameAndMemoryDlgs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!LvHasQtApp())
            GTEST_SKIP() << "needs Qt's off-screen platform or a display";
        CNameDlg::Register();
        CLayoutNamesDlg::Register();
        CMemDlg::Register();
        // The memory dialog counts the global state's shapes: it must be alive, not the
        // storage an earlier test left behind.
        CLvGlobal::Create();
    }
    // Pairs with the Create in SetUp, so each test works on a global state of its own.
    void TearDown() override { CLvGlobal::Destroy(); }
    LCommander m_commander;
};

TEST_F(NameAndMemoryDlgs, NameDialogOffersTheNameAndTakesTheTypedOne)
{
    // Declared first, so that it is in place before the first answer is queued and lasts until the
    // final dialog has closed.
    StModalScript script;
    CNameDlg dlg;
    dlg.m_strName = "Sparks";
    dlg.m_strTitle = "New Stage Emitter Name";
    std::string shownName, shownTitle;
    AnswerNameDlg(
        CNameDlg::kResID,
        [&](LDialogBox& d) {
            // Read before anything is typed, so this is the name the dialog offered, not the one
            // entered below.
            shownName = d.FindRequiredPane<LPane>(CNameDlg::kPaneName)->GetDescriptor();
            shownTitle = d.GetWidget()->windowTitle().toStdString();
            TypeInto(d, CNameDlg::kPaneName, "Embers");
        },
        false);
    EXPECT_EQ(dlg.DoModal(&m_commander, CNameDlg::kResID), kDialogCancel);
    EXPECT_EQ(shownName, "Sparks");
    EXPECT_EQ(shownTitle, "New Stage Emitter Name");
    EXPECT_EQ(std::string(dlg.m_strName), "Sparks") << "Cancel keeps the name";

    // The same dialog object is run again. It still holds "Sparks" after the Cancel, so "Embers"
    // can only come from this second run.
    AnswerNameDlg(
        CNameDlg::kResID,
        [&](LDialogBox& d) {
            TypeInto(d, CNameDlg::kPaneName, "Embers");
            Shot(d, "name_dialog.png");
        },
        true);
    EXPECT_EQ(dlg.DoModal(&m_commander, CNameDlg::kResID), kDialogOK);
    EXPECT_EQ(std::string(dlg.m_strName), "Embers");

    // A name longer than the field shows is cut where a character ends, never inside one.
    std::string longName(126, 'a');
    longName += "\xC3\xA9\xC3\xA9"; // two-byte characters straddling 127 bytes
    dlg.m_strName = longName.c_str();
    AnswerNameDlg(
        CNameDlg::kResID,
        [&](LDialogBox& d) { shownName = d.FindRequiredPane<LPane>(CNameDlg::kPaneName)->GetDescriptor(); },
        false);
    // The result is not checked: this run is cancelled, and only the text shown on opening
    // matters.
    dlg.DoModal(&m_commander, CNameDlg::kResID);
    // The name is 126 + 2 + 2 = 130 bytes. The first two-byte character takes bytes 127 and 128,
    // so a plain cut at 127 would keep half of it; the whole character is dropped and 126 bytes
    // remain.
    EXPECT_EQ(shownName, std::string(126, 'a'));
}

TEST_F(NameAndMemoryDlgs, LayoutNamesOkRenamesAndCancelKeeps)
{
    StModalScript script;
    CLvStringArray names;
    // Ten names for the fields FieldID(0) to FieldID(9). Each holds its own index, so a name that
    // lands in the wrong field is noticed.
    for (int i = 0; i < 10; ++i)
        names.Add(CLvString(("Layout " + std::to_string(i)).c_str()));
    std::string shown;
    AnswerNameDlg(
        CLayoutNamesDlg::kResID,
        [&](LDialogBox& d) {
            // The last field is read to show that the list reaches its end, while the typing goes
            // to the first.
            shown = d.FindRequiredPane<LPane>(CLayoutNamesDlg::FieldID(9))->GetDescriptor();
            TypeInto(d, CLayoutNamesDlg::FieldID(0), "Editing");
        },
        false);
    EXPECT_FALSE(CLayoutNamesDlg::Run(&m_commander, names));
    EXPECT_EQ(shown, "Layout 9");
    EXPECT_EQ(std::string(names.GetAt(0)), "Layout 0");

    AnswerNameDlg(
        CLayoutNamesDlg::kResID,
        [&](LDialogBox& d) {
            TypeInto(d, CLayoutNamesDlg::FieldID(0), "Editing");
            TypeInto(d, CLayoutNamesDlg::FieldID(9), "Graph");
            Shot(d, "layout_names_dialog.png");
        },
        true);
    EXPECT_TRUE(CLayoutNamesDlg::Run(&m_commander, names));
    EXPECT_EQ(std::string(names.GetAt(0)), "Editing");
    EXPECT_EQ(std::string(names.GetAt(9)), "Graph");
    // A field nobody typed into must come back with its old name, not empty or shifted.
    EXPECT_EQ(std::string(names.GetAt(5)), "Layout 5");
}

// A shape of frames frames of w x h at depth bits, with the colour flag.
CMultiTexture* Shape(int frames, int w, int h, int depth, int color)
{
    auto* shape = new CMultiTexture;
    for (int i = 0; i < frames; ++i)
    {
        auto* t = new CTexture;
        t->m_nWidth = w;
        t->m_nHeight = h;
        t->m_nDepth = depth;
        t->m_bColor = color;
        shape->m_arrFrames.Add(t);
    }
    return shape;
}

TEST_F(NameAndMemoryDlgs, TextureMemoryAddsProjectAndLibraryShapes)
{
    struct Row
    {
        int frames, w, h, depth, color;
        // The first row is 64 x 64 x 4 bytes = 16 KB; with the colour flag the expected figure is
        // one and a half times that, 24, and without it one and a quarter, 20. In the last row 3 x
        // 100 bytes is 300, or 375 with the extra quarter, which is under 1 KB and gives 0.
        std::int64_t kb;
    };
    const Row rows[] = {
        {1, 64, 64, 32, 1, 24},
        {1, 64, 64, 32, 0, 20},
        {0, 64, 64, 32, 1, 0},
        // 64 frames of 1024 x 1024 at 32 bits: n x w x h x d passes 2^31.
        {64, 1024, 1024, 32, 1, 64 * 1024 * 6},
        {3, 10, 10, 8, 0, 0},
    };
    for (const Row& r : rows)
    {
        std::unique_ptr<CMultiTexture> shape(Shape(r.frames, r.w, r.h, r.depth, r.color));
        // For the 64-frame row the product is 2^6 x 2^20 x 2^5 = 2^31, one more than a signed
        // 32-bit integer holds, so the sum has to be done in 64 bits to reach 393216.
        EXPECT_EQ(CMemDlg::ShapeKilobytes(*shape), r.kb) << r.frames << " x " << r.w << " x " << r.h;
    }

    StModalScript script;
    // The program's own shapes step aside for the test.
    std::vector<CLvObject*> savedProject, savedLibrary;
    for (int i = 0; i < m_app.m_arrProjShapes.GetSize(); ++i)
        savedProject.push_back(m_app.m_arrProjShapes[i]);
    for (int i = 0; i < m_app.m_arrTextureGroups.GetSize(); ++i)
        savedLibrary.push_back(m_app.m_arrTextureGroups[i]);
    // The saved pointers are added back at the end, so this relies on RemoveAll forgetting the
    // objects without deleting them.
    m_app.m_arrProjShapes.RemoveAll();
    m_app.m_arrTextureGroups.RemoveAll();
    std::map<PaneIDT, std::string> texts;
    // The texts are copied while the dialog is open, because its panes are not available once Run
    // returns. A second call overwrites the first run's entries.
    const auto read = [&](LDialogBox& d) {
        for (PaneIDT id : {CMemDlg::kPaneProjectShapes, CMemDlg::kPaneProjectTotal,
                           CMemDlg::kPaneLibraryShapes, CMemDlg::kPaneTotal, CMemDlg::kPaneMegabytes})
            texts[id] = d.FindRequiredPane<LPane>(id)->GetDescriptor();
    };
    AnswerNameDlg(CMemDlg::kResID, read, true);
    CMemDlg::Run(&m_commander);
    EXPECT_EQ(texts[CMemDlg::kPaneProjectShapes], "0 KB");
    EXPECT_EQ(texts[CMemDlg::kPaneTotal], "0 KB");
    EXPECT_EQ(texts[CMemDlg::kPaneMegabytes], "(0.0 MB)");

    // The project holds 24 + 393216 = 393240 KB and the library 20 KB, which makes 393260 KB.
    // Divided by 1024 that is 384.04, shown as 384.0 MB.
    m_app.m_arrProjShapes.Add(Shape(1, 64, 64, 32, 1));
    m_app.m_arrProjShapes.Add(Shape(64, 1024, 1024, 32, 1));
    auto* group = new CTextureGroup;
    group->m_arrShapes.Add(Shape(1, 64, 64, 32, 0));
    m_app.m_arrTextureGroups.Add(group);
    AnswerNameDlg(
        CMemDlg::kResID,
        [&](LDialogBox& d) {
            read(d);
            Shot(d, "texture_memory_dialog.png");
        },
        true);
    CMemDlg::Run(&m_commander);
    EXPECT_EQ(CMemDlg::CalcProjectTextureSize(), 24 + 393216);
    EXPECT_EQ(texts[CMemDlg::kPaneProjectShapes], "393240 KB");
    EXPECT_EQ(texts[CMemDlg::kPaneProjectTotal], "393240 KB");
    EXPECT_EQ(texts[CMemDlg::kPaneLibraryShapes], "20 KB");
    EXPECT_EQ(texts[CMemDlg::kPaneTotal], "393260 KB");
    EXPECT_EQ(texts[CMemDlg::kPaneMegabytes], "(384.0 MB)");

    // The test's own shapes are deleted before the arrays are emptied, as the project array holds
    // the only pointers to them.
    for (int i = 0; i < m_app.m_arrProjShapes.GetSize(); ++i)
        delete m_app.m_arrProjShapes[i];
    delete group;
    m_app.m_arrProjShapes.RemoveAll();
    m_app.m_arrTextureGroups.RemoveAll();
    // The earlier entries go back in their old order, and only after the test's shapes have been
    // taken out.
    for (CLvObject* o : savedProject)
        m_app.m_arrProjShapes.Add(o);
    for (CLvObject* o : savedLibrary)
        m_app.m_arrTextureGroups.Add(o);
}
} // namespace
