// The two dialogs that edit the current library, opened and left as a person does on the running
// main window: Cancel or Escape in the library manager (Ctrl+M) and in the emitter dialog of a
// template (a double click in the library panel) gives the library back as its file was, shape
// for shape, and unchanged; and the emitter dialog's graph on a template speaks of the
// template, not of the emitter selected on the stage.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CEmitterPropsDlg.h"
#include "CEmitterType.h"
#include "CGraphView.h"
#include "CHierarchyTree.h"
#include "CLayer.h"
#include "CLibraryManagerDlg.h"
#include "CLibraryTable.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CMultiTexture.h"
#include "CPreviewView.h"
#include "CTextureGroup.h"
#include "CTreeTable.h"
#include "LPane.h"
#include "LWindow.h"
#include "UModalScript.h"
#include "support_AppFiles.h"
#include "support_ContextMenu.h"
#include "support_DemoWindow.h"
#include "support_LibraryFixture.h"
#include "support_app.h"

namespace
{
namespace fs = std::filesystem;

using SPlace = std::pair<int, int>; // shape folder, shape

// The shown window of class T, if one is up.
template <class T>
T* ShownWindow()
{
    for (LWindow* w : LWindow::GetWindows())
        if (auto* d = dynamic_cast<T*>(w); d != nullptr && d->GetWidget()->isVisible())
            return d;
    return nullptr;
}

class LibraryDialogsByHand : public DemoWindowTest
{
protected:
    LibraryDialogsByHand() : DemoWindowTest({.bShow = true, .bFrameZero = true, .bEmitterDialogs = true}) {}
    void SetUp() override
    {
        DemoWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        CLibraryTable::SetManagerRunner(&CLibraryManagerDlg::Run);
        MakeScratchFolder("libdialogs");
        MakeLibrary();
    }

    // "Sky": shape folders [drop, flake] and [spark]; the templates Rain (flake, spark), Snow
    // (flake) and, in "Fire", Embers (spark, flake): no particle type uses the first shape.
    // Written, read back and written again, so that the file is what a later save writes;
    // then loaded by the library panel as a person's own library.
    void MakeLibrary()
    {
        CPreviewView* preview = mainWindow->GetPreview();
        preview->ReleaseLibraryTextures();
        m_app.DeleteGlobalData();
        CMultiTexture* drop = LvTestShape(60);
        CMultiTexture* flake = LvTestShape(90, 2);
        CMultiTexture* spark = LvTestShape(120);
        LvAddShapeFolder(m_app.m_arrTextureGroups, {drop, flake});
        LvAddShapeFolder(m_app.m_arrTextureGroups, {spark});
        CEmitterGroup* sky = LvAddFolder(m_app.m_arrEmitterGroups, "Sky");
        LvAddTemplate(*sky, "Rain", {flake, spark});
        LvAddTemplate(*sky, "Snow", {flake});
        LvAddTemplate(*LvAddFolder(m_app.m_arrEmitterGroups, "Fire"), "Embers", {spark, flake});
        m_arrPlaces = {{0, 1}, {1, 0}, {0, 1}, {1, 0}, {0, 1}};
        const fs::path made = folder / "made.lv3";
        m_app.SaveLibrary(made.c_str());
        ASSERT_EQ(m_app.LoadLibrary(made.c_str()), 1);
        m_path = folder / "Own Library.lv3";
        m_app.SaveLibrary(m_path.c_str());
        m_arrFile = ReadFileBytes(m_path.string());
        ASSERT_FALSE(m_arrFile.empty());
        StModalScript script;
        ASSERT_TRUE(mainWindow->GetLibrary()->LoadLibraryFile(m_path.string(), false));
        ASSERT_EQ(Places(), m_arrPlaces);
        mainWindow->m_bLibraryModified = 0;
    }

    // Where each particle type's shape lies in the current library, template by template.
    static std::vector<SPlace> Places()
    {
        std::vector<SPlace> places;
        for (int f = 0; f < m_app.m_arrEmitterGroups.GetSize(); ++f)
        {
            CEmitterGroup* group = LvFolder(m_app.m_arrEmitterGroups, f);
            for (int t = 0; t < group->m_arrEmitterTypes.GetSize(); ++t)
                for (int p = 0; p < group->GetEmitterType(t)->m_arrParticleTypes.GetSize(); ++p)
                {
                    int sf = -1, s = -1;
                    if (!CTextureGroup::FindShape(m_app.m_arrTextureGroups,
                                                  group->GetEmitterType(t)->GetParticleType(p)->m_pShape, sf,
                                                  s))
                        sf = s = -1;
                    places.emplace_back(sf, s);
                }
        }
        return places;
    }

    CLibraryTable& Library() { return *mainWindow->GetLibrary(); }

    // Opens a dialog the way open says, runs inside on the dialog once it is up, and makes
    // sure nothing stays open; whether the dialog came up.
    template <class T>
    bool WithDialog(const std::function<void()>& open, const std::function<void(T&)>& inside)
    {
        bool up = false;
        QTimer poll;
        poll.setInterval(100);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            T* dialog = ShownWindow<T>();
            if (dialog == nullptr)
                return;
            poll.stop();
            up = true;
            QTest::qWait(200);
            inside(*dialog);
        });
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            while (QWidget* w = QApplication::activeModalWidget())
                w->hide();
        });
        poll.start();
        guard.start(20000);
        open();
        poll.stop();
        guard.stop();
        QApplication::processEvents();
        return up;
    }

    void OpenManager() { QTest::keyClick(mainWindow->GetWidget(), Qt::Key_M, Qt::ControlModifier); }
    void OpenTemplateDialog(int f, int t)
    {
        const int row = LvLibraryTemplateRow(f, t);
        ASSERT_NE(row, 0);
        QTest::mouseDClick(Library().GetViewport(), Qt::LeftButton, {}, Library().GetCellRect(row).center());
    }

    // Save Library As... from the library panel's contextual menu, into path.
    void SaveLibraryAs(const fs::path& path)
    {
        const int row = LvLibraryTemplateRow(0, 0);
        ASSERT_NE(row, 0);
        StModalScript script;
        UModalScript::PushFile(path.string());
        EXPECT_TRUE(LvLibraryMenuClick(row, {"Save Library As..."}).bClicked);
    }

    fs::path m_path;
    Bytes m_arrFile;
    std::vector<SPlace> m_arrPlaces;
};

// Cancel clicked or Escape pressed, with nothing changed, in either dialog: every particle type
// keeps its shape, the library is not marked changed, and Save Library As writes the file it
// was loaded from, byte for byte.
TEST_F(LibraryDialogsByHand, CancelOrEscapeInEitherDialogGivesTheLibraryBackAsItsFile)
{
    struct Case
    {
        const char* name;
        bool manager;
        bool escape;
    };
    const Case CASES[] = {
        {"library manager, Escape", true, true},
        {"library manager, Cancel", true, false},
        {"template's emitter dialog, Escape", false, true},
        {"template's emitter dialog, Cancel", false, false},
    };
    int n = 0;
    for (const Case& c : CASES)
    {
        SCOPED_TRACE(c.name);
        const auto leave = [&c](LDialogBox& d) {
            if (c.escape)
                QTest::keyClick(d.GetWidget(), Qt::Key_Escape);
            else
                QTest::mouseClick(d.FindRequiredPane<LPane>(LvFourCC("canc"))->GetWidget(), Qt::LeftButton);
        };
        bool up = false;
        if (c.manager)
            up = WithDialog<CLibraryManagerDlg>([this] { OpenManager(); }, leave);
        else
            up = WithDialog<CEmitterPropsDlg>([this] { OpenTemplateDialog(0, 1); }, leave);
        ASSERT_TRUE(up) << "the dialog did not come up";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the dialog did not close";
        EXPECT_EQ(Places(), m_arrPlaces) << "a particle type lost its shape";
        EXPECT_EQ(mainWindow->m_bLibraryModified, 0) << "the library is marked changed";
        const fs::path saved = folder / ("after " + std::to_string(++n) + ".lv3");
        SaveLibraryAs(saved);
        EXPECT_EQ(ReadFileBytes(saved.string()), m_arrFile) << "the saved library differs from its file";
    }
}

// The emitter dialog on a template while the stage's selected emitter reads otherwise: the
// graph's titles follow the template (its shape and aspect lock) and its owner line names it.
TEST_F(LibraryDialogsByHand, TheTemplatesGraphSpeaksOfTheTemplateNotTheStageSelection)
{
    const int index = PlainEmitter();
    ASSERT_GE(index, 0);
    SelectEmitter(index);
    CEmitter* onStage = Emitter(index);
    ASSERT_NE(onStage->m_pEmitterType, nullptr);
    struct Case
    {
        const char* name;
        int stageShape, stageCircle, stageLocked;
        int shape, circle, locked;
        const char* size;
        const char* radius;
        const char* picture;
    };
    const Case CASES[] = {
        {"round locked template, stage area unlocked", kShapeArea, 0, 0, kShapeEllipse, 1, 1,
         "Size = ", "Radius = ", "emitter_dialog_template"},
        {"area unlocked template, stage round locked", kShapeEllipse, 1, 1, kShapeArea, 0, 0,
         "Size X = ", "Width = ", nullptr},
    };
    const int savedShape = onStage->m_nShape, savedCircle = onStage->m_bCircle;
    const int savedLocked = onStage->m_pEmitterType->m_bSizeLocked;
    for (const Case& c : CASES)
    {
        SCOPED_TRACE(c.name);
        onStage->m_nShape = c.stageShape;
        onStage->m_bCircle = c.stageCircle;
        onStage->m_pEmitterType->m_bSizeLocked = c.stageLocked;
        CEmitterGroup* fire = LvFolder(m_app.m_arrEmitterGroups, 1);
        fire->GetEmitter(0)->m_nShape = c.shape;
        fire->GetEmitter(0)->m_bCircle = c.circle;
        fire->GetEmitterType(0)->m_bSizeLocked = c.locked;

        std::string size, radius, owner;
        const bool up = WithDialog<CEmitterPropsDlg>(
            [this] { OpenTemplateDialog(1, 0); },
            [&](CEmitterPropsDlg& d) {
                CTreeTable& tree = *d.HierarchyTable();
                CGraphView* graph = d.GetGraph(false);
                ASSERT_NE(graph, nullptr);
                const auto choose = [&](int code) -> std::string {
                    for (int row = 1; row <= tree.Rows().CountAllRows(); ++row)
                    {
                        STableItem it;
                        if (!tree.Tree().GetItem(row, it) || it.kind != code || it.layer != 1 ||
                            it.object != 0)
                            continue;
                        tree.Rows().RevealRow(row);
                        tree.AdjustImageSize();
                        tree.ScrollRowIntoView(row);
                        QApplication::processEvents();
                        QTest::mouseClick(tree.GetViewport(), Qt::LeftButton, {},
                                          tree.AdjustRectToText(row).center());
                        QApplication::processEvents();
                        return graph->GetTitle(m_app.m_nGraphProperty, m_app.m_pGraphKeys);
                    }
                    return "no row " + std::to_string(code);
                };
                const auto picture = [&](const char* suffix) {
                    if (c.picture == nullptr)
                        return;
                    d.GetWidget()->raise();
                    QTest::qWait(500);
                    SaveDialogPicture(d.GetWidget()->grab().toImage(),
                                      (c.picture + std::string(suffix)).c_str());
                };
                radius = choose(kEmWidth);
                picture("_radius.png");
                size = choose(kEmSizeX);
                owner = graph->GetName();
                picture("_size.png");
                QTest::keyClick(d.GetWidget(), Qt::Key_Escape);
            });
        ASSERT_TRUE(up) << "the dialog did not come up";
        EXPECT_EQ(size.rfind(c.size, 0), 0u) << size;
        EXPECT_EQ(radius.rfind(c.radius, 0), 0u) << radius;
        EXPECT_EQ(owner, "emitter:  Embers");
    }
    onStage->m_nShape = savedShape;
    onStage->m_bCircle = savedCircle;
    onStage->m_pEmitterType->m_bSizeLocked = savedLocked;
}
} // namespace
