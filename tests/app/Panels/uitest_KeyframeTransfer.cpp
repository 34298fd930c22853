// Keyframe import and export over a small project: the target the selection names, the key
// replacement with its coordinates, the messages, Cancel at every step, the clipboard and
// the text file. Dialogs and questions are answered by script.
#include "CKeyframeTransfer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

#include <unistd.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "CDataKey.h"
#include "CBlocker.h"
#include "CDeflector.h"
#include "CEmitter.h"
#include "CEmitterType.h"
#include "CExportDlg.h"
#include "CForce.h"
#include "CImportDlg.h"
#include "CKey.h"
#include "CLayer.h"
#include "CLvArchive.h"
#include "CLvGlobal.h"
#include "CScriptedHostServices.h"
#include "CStageModel.h"
#include "LControls.h"
#include "LFileDialogs.h"
#include "LvGeometry.h"
#include "LvRegisterCoreClasses.h"
#include "UModalScript.h"
#include "support_QtApp.h"

namespace fs = std::filesystem;

namespace
{
// Wraps code that runs against the open dialog. The helpers below capture their arguments by value
// because the step runs long after they have returned.
SModalStep Act(std::function<void(LDialogBox&)> action)
{
    SModalStep s;
    s.action = std::move(action);
    return s;
}

// Items count from 1. The import and the export dialog both keep their choice in the pane "list",
// so one helper serves both.
SModalStep Pick(int item)
{
    return Act([item](LDialogBox& dlg) { LvPickPopupItem(dlg, LvFourCC("list"), item); });
}

// Reads the box before clicking, because a click on a box that is already off would turn it on.
SModalStep Untick(PaneIDT id)
{
    return Act([id](LDialogBox& dlg) {
        auto* box = dlg.FindRequiredPane<LControl>(id);
        if (box->GetValue() != 0)
            LvClickPane(dlg, id);
    });
}

SModalStep Press(bool ok)
{
    SModalStep s;
    s.nClickPane = ok ? LvFourCC("okay") : LvFourCC("canc");
    return s;
}

// Import options: source item (1..3), the layer boxes off unless asked, the flip box as given.
void AnswerImport(int sourceItem, bool rotate = false, bool offset = false, bool flip = false, bool ok = true)
{
    SModalAnswer a;
    a.nResID = CImportDlg::kResID;
    a.arrSteps.push_back(Pick(sourceItem));
    // A box that is asked for is left as the dialog opens it, not clicked on, so the tests that
    // pass true count on it opening ticked.
    if (!rotate)
        a.arrSteps.push_back(Untick(CImportDlg::kPaneAngle));
    if (!offset)
        a.arrSteps.push_back(Untick(CImportDlg::kPaneOffset));
    // The flip box opens as the last import left it.
    a.arrSteps.push_back(Act([flip](LDialogBox& dlg) {
        if ((dlg.FindRequiredPane<LControl>(CImportDlg::kPaneFlip)->GetValue() != 0) != flip)
            LvClickPane(dlg, CImportDlg::kPaneFlip);
    }));
    // The press has to be the last step, since the dialog reads its panes when it closes and takes
    // no steps afterwards.
    a.arrSteps.push_back(Press(ok));
    UModalScript::PushAnswer(std::move(a));
}

// Items 1 to 3 put text on the clipboard and item 4 writes a text file. With ok false the choices
// are still made first, so a cancel is tested with a full set of options.
void AnswerExport(int destinationItem, bool offset = false, bool ok = true)
{
    SModalAnswer a;
    a.nResID = CExportDlg::kResID;
    a.arrSteps.push_back(Pick(destinationItem));
    if (!offset)
        a.arrSteps.push_back(Untick(CExportDlg::kPaneOffset));
    a.arrSteps.push_back(Press(ok));
    UModalScript::PushAnswer(std::move(a));
}

// The bytes of the whole layer, so that comparing two results shows a change in its saved state
// anywhere, not just in the path under test.
std::vector<uint8_t> Serialised(CLayer& layer)
{
    CLvArchive ar;
    ar.CreateMemory(1);
    layer.Serialize(ar);
    return ar.GetMemoryData();
}

// A copy of a key's values, so it stays valid after an import has replaced the key objects it was
// read from.
struct SKeySeen
{
    int frame;
    float x, y;
};

// Keys made by the fixtures are linear, so the export writes them as key rows.
void MakeLinear(CEmitter* e)
{
    for (int i = 0; i < e->m_arrKeys.GetSize(); ++i)
        static_cast<CKey*>(e->m_arrKeys[i])->m_bLinear = 1;
}

// For paths made of CKey only: the cast is unchecked, and the layer's angle keys are CDataKey,
// which the tests read directly.
std::vector<SKeySeen> KeysSeen(const CLvObArray& path)
{
    std::vector<SKeySeen> out;
    for (int i = 0; i < path.GetSize(); ++i)
    {
        const auto* k = static_cast<const CKey*>(path[i]);
        out.push_back({k->m_nFrame, k->m_fX, k->m_fY});
    }
    return out;
}

// Runs the transfer against a small model with its surroundings replaced: choosers return
// m_strChosen, undo records are only listed, and messages go to the scripted host. A test queues
// its dialog answers, calls Import or Export, then looks at the keys and at these lists.
class KeyframeTransfer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!LvHasQtApp())
            GTEST_SKIP() << "needs Qt's off-screen platform or a display";
        Lv_RegisterCoreClasses();
        LvRegisterAppDialogs();
        // Must come before the assignments to m_app below, since the values are read when the
        // object is made. It also tells TearDown that the set-up got past the skip.
        m_saved = std::make_unique<SSaved>();
        m_pHost = std::make_unique<StHostServices>(m_host);
        UModalScript::Begin();
        // A frame other than 0, so that an import which moved the current frame would be noticed.
        m_app.m_nCurrentFrame = 3;
        m_app.m_nFps = 30;
        m_app.m_bPathKeysCurved = 1;

        // The stage size fixes the numbers in the tests: text coordinates count from the top left
        // corner and keys from the centre, so 320 and 240 are subtracted on import and added on
        // export.
        m_model.m_nStageWidth = 640;
        m_model.m_nStageHeight = 480;
        m_pLayer = new CLayer;
        m_model.m_layers.Add(m_pLayer);
        m_model.SetCurLayer(0);
        for (int i = 0; i < 2; ++i)
        {
            // Both emitters start with a single key at (5, 6), so a replaced path is easily told
            // from an untouched one.
            auto* e = new CEmitter(0, 0);
            e->m_pEmitterType = &m_type;
            e->m_pLayer = m_pLayer;
            e->AddKey(0, 5, 6);
            m_pLayer->m_arrEmitters.Add(e);
        }
        auto* d = new CDeflector;
        d->m_pLayer = m_pLayer;
        m_pLayer->m_arrDeflectors.Add(d);
        auto* b = new CBlocker;
        b->m_pLayer = m_pLayer;
        m_pLayer->m_arrBlockers.Add(b);
        auto* f = new CForce;
        f->m_pLayer = m_pLayer;
        m_pLayer->m_arrForces.Add(f);

        // The process id keeps test processes running at the same time out of each other's folder.
        m_dir = fs::temp_directory_path() / ("lv_keytext_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        m_hooks.pCommander = &m_commander;
        // An empty m_strChosen is how a test cancels the chooser. The start path is noted so a
        // test can check which folder or file was offered.
        m_hooks.chooseTextFile = [this](const std::string& start) {
            m_strStartPaths.push_back(start);
            return m_strChosen;
        };
        m_hooks.chooseSaveFile = [this](const std::string& start, const std::string& name) {
            m_strStartPaths.push_back(start);
            m_strDefaultName = name;
            return m_strChosen;
        };
        // Nothing is stored for a real undo here; only the action number, the step name and the
        // before or after flag are kept, in the order of the calls.
        m_hooks.recordUndo = [this](const SKeyTarget&, const SKeyUndoRecord& r, bool after) {
            m_arrUndo.push_back({r.nAction, r.pStepName, after});
        };
        m_hooks.importDone = [this] { ++m_nImportsDone; };
    }

    void TearDown() override
    {
        // A skipped SetUp leaves m_saved empty, and TearDown still runs. Without this return it
        // would end a script that was never begun and remove a folder at an empty path.
        if (!m_saved)
            return;
        UModalScript::End();
        m_pHost.reset();
        m_model.DeleteLayers();
        fs::remove_all(m_dir);
    }

    CEmitter* Emitter(int i) { return static_cast<CEmitter*>(m_pLayer->m_arrEmitters[i]); }

    // Selects the emitter as a side effect, so the model's current emitter stays at i after the
    // call. Tests for other object kinds have to set it back to -1.
    SKeyTarget EmitterTarget(int i)
    {
        m_model.SetCurEmitter(i);
        return CKeyframeTransfer::FindTarget(m_model, false, false);
    }

    // Binary mode keeps the \r and \n of the text as given. The stream is a temporary, so the file
    // is closed and complete before the path is returned.
    std::string WriteFile(const std::string& name, const std::string& bytes)
    {
        const std::string path = (m_dir / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::vector<std::string> Messages() const
    {
        std::vector<std::string> out;
        for (const auto& m : m_host.m_arrMessages)
            out.push_back(m.strText);
        return out;
    }

    // m_app's values the tests change, put back afterwards.
    struct SSaved
    {
        // The initialisers copy the values when the object is created, and the destructor writes
        // them back when the fixture itself is destroyed, after TearDown.
        int nFrame = m_app.m_nCurrentFrame, nFps = m_app.m_nFps, nImport = m_app.m_nImportMode,
            nExport = m_app.m_nExportMode;
        unsigned char bCurved = m_app.m_bPathKeysCurved, bFlip = m_app.m_bImportOption;
        CLvString strFolder4 = m_app.m_strFolder4, strFolder5 = m_app.m_strFolder5;
        ~SSaved()
        {
            m_app.m_nCurrentFrame = nFrame;
            m_app.m_nFps = nFps;
            m_app.m_nImportMode = nImport;
            m_app.m_nExportMode = nExport;
            m_app.m_bPathKeysCurved = bCurved;
            m_app.m_bImportOption = bFlip;
            m_app.m_strFolder4 = strFolder4;
            m_app.m_strFolder5 = strFolder5;
        }
    };
    // The step name is copied into a string, so it does not depend on the record passed to the
    // hook. The defaulted == lets whole lists of records be compared.
    struct SUndo
    {
        int action;
        std::string step;
        bool after;
        bool operator==(const SUndo&) const = default;
    };

    std::unique_ptr<SSaved> m_saved;
    CScriptedHostServices m_host;
    std::unique_ptr<StHostServices> m_pHost;
    LCommander m_commander;
    CEmitterType m_type;
    CStageModel m_model;
    CLayer* m_pLayer = nullptr;
    fs::path m_dir;
    SKeyTransferHost m_hooks;
    std::string m_strChosen;
    std::string m_strDefaultName;
    std::vector<std::string> m_strStartPaths;
    std::vector<SUndo> m_arrUndo;
    int m_nImportsDone = 0;
};

// The opening of 6.0 text as the export writes it, with bare \r line ends. Its 30, 640 and 480 are
// the frame rate and stage size from SetUp, so changing those breaks the comparison in the export
// test.
const std::string kHeader6 =
    "Adobe After Effects 6.0 Keyframe Data\r\r\tUnits Per Second\t30\r\tSource Width\t640\r"
    "\tSource Height\t480\r\tSource Pixel Aspect Ratio\t1\r\tComp Pixel Aspect Ratio\t1\r\r";
} // namespace

TEST_F(KeyframeTransfer, SelectionNamesTheTargetInPriorityOrder)
{
    struct SCase
    {
        const char* name;
        bool angleRow, offsetRow;
        int emitter, deflector, blocker, force;
        EKeyTargetKind kind;
        int index;
    };
    // Each row leaves the lower-ranking selections in place where it can, so the result shows rank
    // and not just presence. In the last row emitter 7 does not exist, and the valid deflector 0
    // is still not taken in its place.
    const SCase cases[] = {
        {"angle row first", true, true, 1, 0, -1, 0, EKeyTargetKind::kLayerAngle, 0},
        {"then the offset row", false, true, 1, 0, -1, 0, EKeyTargetKind::kLayerOffset, 0},
        {"then the emitter", false, false, 1, 0, -1, 0, EKeyTargetKind::kEmitter, 1},
        {"then the deflector", false, false, -1, 0, -1, 0, EKeyTargetKind::kDeflector, 0},
        {"then the force", false, false, -1, -1, -1, 0, EKeyTargetKind::kForce, 0},
        {"nothing selected", false, false, -1, -1, -1, -1, EKeyTargetKind::kNone, -1},
        // A stale index names nothing rather than another object.
        {"index past the layer's objects", false, false, 7, 0, -1, 0, EKeyTargetKind::kNone, -1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_model.SetCurEmitter(c.emitter);
        m_model.m_nCurDeflector = c.deflector;
        m_model.m_nCurBlocker = c.blocker;
        m_model.m_nCurForce = c.force;
        const SKeyTarget t = CKeyframeTransfer::FindTarget(m_model, c.angleRow, c.offsetRow);
        EXPECT_EQ(t.eKind, c.kind);
        EXPECT_EQ(t.nIndex, c.index);
    }
}

TEST_F(KeyframeTransfer, TextFileImportReplacesThePathWithLinearKeys)
{
    struct SCase
    {
        const char* name;
        std::string text;
        bool flip;
        std::vector<SKeySeen> keys;
    };
    // With the centre at (320, 240), the text point (100, 200) becomes (-220, -40) and (300, 400)
    // becomes (-20, 160). The flip negates y after that subtraction, giving 40 and -160.
    const SCase cases[] = {
        {"two lines", "0,100,200\n10,300,400\n", false, {{0, -220, -40}, {10, -20, 160}}},
        {"flipped", "0,100,200\n10,300,400\n", true, {{0, -220, 40}, {10, -20, -160}}},
        {"no final line break", "0,100,200\n10,300,400", false, {{0, -220, -40}, {10, -20, 160}}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Only the undo list starts afresh for each case. The count of finished imports runs on,
        // which is why 3 is expected after the loop.
        m_arrUndo.clear();
        m_strChosen = WriteFile("keys.txt", c.text);
        AnswerImport(3, false, false, c.flip);
        CKeyframeTransfer::Import(m_model, EmitterTarget(0), m_hooks);
        const std::vector<SKeySeen> keys = KeysSeen(Emitter(0)->m_arrKeys);
        ASSERT_EQ(keys.size(), c.keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i)
        {
            EXPECT_EQ(keys[i].frame, c.keys[i].frame);
            EXPECT_FLOAT_EQ(keys[i].x, c.keys[i].x);
            EXPECT_FLOAT_EQ(keys[i].y, c.keys[i].y);
            // The keys must be linear although the setting for new keys is curved, and the next
            // check makes sure the import leaves that setting as it found it.
            EXPECT_EQ(static_cast<CKey*>(Emitter(0)->m_arrKeys[static_cast<int>(i)])->m_bLinear, 1);
        }
        EXPECT_EQ(m_app.m_bPathKeysCurved, 1);
        EXPECT_EQ(m_app.m_nCurrentFrame, 3);
        EXPECT_EQ(m_app.m_bImportOption, c.flip ? 1 : 0);
        // The full path of the chosen file is remembered, not just its folder.
        EXPECT_STREQ(m_app.m_strFolder4, m_strChosen.c_str());
        // An emitter's import records action 2 before the keys change and action 3 after, both
        // under the same step name.
        EXPECT_EQ(m_arrUndo, (std::vector<SUndo>{{2, "Import Position Data", false},
                                                 {3, "Import Position Data", true}}));
    }
    EXPECT_EQ(m_nImportsDone, 3);
    EXPECT_TRUE(m_host.m_arrMessages.empty());
    // The other emitter keeps its key.
    ASSERT_EQ(Emitter(1)->m_arrKeys.GetSize(), 1);
}

TEST_F(KeyframeTransfer, EveryObjectKindTakesTheKeysBetweenItsUndoRecords)
{
    // path refers to the object's own array, so it shows the new keys after the import. This
    // relies on the object staying in place while its keys are replaced.
    struct SCase
    {
        const char* name;
        int deflector, blocker, force;
        int before, after;
        const CLvObArray& path;
    };
    const SCase cases[] = {
        {"deflector", 0, -1, -1, 10, 11, static_cast<CDeflector*>(m_pLayer->m_arrDeflectors[0])->m_arrPath},
        {"blocker", -1, 0, -1, 15, 16, static_cast<CBlocker*>(m_pLayer->m_arrBlockers[0])->m_arrPath},
        {"force", -1, -1, 0, 20, 21, static_cast<CForce*>(m_pLayer->m_arrForces[0])->m_arrPath},
    };
    // Spaces separate the numbers here, where other files use commas; both are accepted. The
    // second row gives 300 - 320 = -20 and 200 - 240 = -40.
    m_strChosen = WriteFile("keys.txt", "0 330 250\n2 300 200\n");
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_arrUndo.clear();
        // An emitter outranks the other kinds, so it must be deselected or the keys would go to
        // it.
        m_model.SetCurEmitter(-1);
        m_model.m_nCurDeflector = c.deflector;
        m_model.m_nCurBlocker = c.blocker;
        m_model.m_nCurForce = c.force;
        AnswerImport(3);
        CKeyframeTransfer::Import(m_model, CKeyframeTransfer::FindTarget(m_model, false, false), m_hooks);
        const std::vector<SKeySeen> keys = KeysSeen(c.path);
        ASSERT_EQ(keys.size(), 2u);
        EXPECT_EQ(keys[1].frame, 2);
        EXPECT_FLOAT_EQ(keys[1].x, -20.0f);
        EXPECT_FLOAT_EQ(keys[1].y, -40.0f);
        EXPECT_EQ(m_arrUndo, (std::vector<SUndo>{{c.before, "Import Position Data", false},
                                                 {c.after, "Import Position Data", true}}));
    }
}

TEST_F(KeyframeTransfer, RotatedLayerPutsKeysWhereTheStageShowsTheText)
{
    // A new layer already has an angle key at index 0, so a single value turns the layer by 30
    // degrees at both frames used here.
    static_cast<CDataKey*>(m_pLayer->m_arrAngleKeys[0])->m_fValue = 30.0f;
    // The layer moves by (40, -30) from frame 0 to frame 4.
    m_pLayer->AddKey(0, 15, -25);
    m_pLayer->AddKey(4, 55, -55);
    m_strChosen = WriteFile("keys.txt", "0 100 50\n4 500 400\n");
    // Both layer boxes stay on, so the import has to undo the layer's angle and offset to find the
    // keys.
    AnswerImport(3, true, true);
    CKeyframeTransfer::Import(m_model, EmitterTarget(1), m_hooks);
    const std::vector<SKeySeen> keys = KeysSeen(Emitter(1)->m_arrKeys);
    ASSERT_EQ(keys.size(), 2u);
    const float text[2][2] = {{100, 50}, {500, 400}};
    for (int i = 0; i < 2; ++i)
    {
        // Where the stage draws a layer point at the key's frame: the offset added, then
        // turned by the layer angle about the centre.
        m_pLayer->GotoFrameOffset(keys[i].frame);
        float sx = 0, sy = 0;
        // This is the forward way, from key to stage, and so the inverse of the import. Getting
        // the text's points back, within 0.001 for float rotation, shows that the two agree
        // without repeating the import's own formula.
        Lv_RotatePoint(keys[i].x + m_pLayer->m_fOffsetX, keys[i].y + m_pLayer->m_fOffsetY, 30.0f, sx, sy);
        EXPECT_NEAR(sx + 320, text[i][0], 1e-3);
        EXPECT_NEAR(sy + 240, text[i][1], 1e-3);
    }
    // The loop ended at frame 4, where the offset is 55 - 15 = 40: it is the movement since the
    // first key, not the key's own value.
    EXPECT_FLOAT_EQ(m_pLayer->m_fOffsetX, 40.0f);
}

TEST_F(KeyframeTransfer, LayerTargetsTakeOffsetAndAngleKeys)
{
    // The file counts its frames from 1, and the keys land on frames 0 and 1. The second row gives
    // 330.5 - 320 = 10.5 and 200 - 240 = -40.
    m_strChosen = WriteFile("offset.txt", "1 320 240\n2 330.5 200\n");
    AnswerImport(3);
    CKeyframeTransfer::Import(m_model, CKeyframeTransfer::FindTarget(m_model, false, true), m_hooks);
    const std::vector<SKeySeen> offset = KeysSeen(m_pLayer->m_arrOffsetKeys);
    ASSERT_EQ(offset.size(), 2u);
    EXPECT_EQ(offset[1].frame, 1);
    EXPECT_FLOAT_EQ(offset[1].x, 10.5f);
    EXPECT_FLOAT_EQ(offset[1].y, -40.0f);
    EXPECT_EQ(m_arrUndo.back(), (SUndo{24, "Import Layer Offset Data", true}));

    // An angle row holds a frame and one value, which is stored as it stands, with no centre
    // subtracted.
    m_strChosen = WriteFile("angle.txt", "0 12.25\n8 -90.5\n");
    AnswerImport(3);
    CKeyframeTransfer::Import(m_model, CKeyframeTransfer::FindTarget(m_model, true, false), m_hooks);
    ASSERT_EQ(m_pLayer->m_arrAngleKeys.GetSize(), 2);
    const auto* k = static_cast<CDataKey*>(m_pLayer->m_arrAngleKeys[1]);
    EXPECT_EQ(k->m_nFrame, 8);
    EXPECT_FLOAT_EQ(k->m_fValue, -90.5f);
    // The list was not cleared between the two imports, so its front is the offset import's first
    // record and its back the angle import's last. Both kinds use actions 23 and 24 and differ in
    // the step name.
    EXPECT_EQ(m_arrUndo.front(), (SUndo{23, "Import Layer Offset Data", false}));
    EXPECT_EQ(m_arrUndo.back(), (SUndo{24, "Import Layer Angle Data", true}));
}

TEST_F(KeyframeTransfer, FailuresAndCancelChangeNothing)
{
    struct SCase
    {
        const char* name;
        int source;       // dialog item, 0: cancel the dialog
        std::string clip; // clipboard text
        std::string file; // chosen file's text: "" cancels the chooser, "missing" names none
        std::string message;
    };
    // Ends with one good row, so the cases that add a bad row after it also show that the good one
    // is not imported on its own.
    const std::string position =
        kHeader6 + "Position\r\n\tFrame\tX pixels\tY pixels\tZ pixels\r\t0\t1\t2\t0\r";
    const SCase cases[] = {
        {"cancel in the dialog", 0, "", "", ""},
        {"cancel in the chooser", 3, "", "", ""},
        {"empty clipboard", 1, "", "", "No data was found on the clipboard."},
        {"another program's text", 1, "Dear Sir,\r\r\r\r\r\r\r\r\r", "", "No valid clipboard data."},
        {"no rows", 1,
         kHeader6 + "Position\r\n\tFrame\tX pixels\tY pixels\tZ pixels\r\r\rEnd of Keyframe Data", "",
         "No valid data was found."},
        {"file that cannot be opened", 3, "", "missing", "Error opening text file"},
        {"file of letters", 3, "", "no numbers here\n", "No valid data was found."},
        // A row that is not one key's plain numbers: the import refused with the line named.
        {"a clipboard row holding inf", 1,
         position + "\t1\tinf\t2\t0\r\t2\t3\t4\t0\r\r\rEnd of Keyframe Data", "",
         "Line 12 of the clipboard data holds \"inf\", which is not a number:\r\"1 inf 2 0\"\rNothing was "
         "imported."},
        {"a clipboard row short of its Z value", 2,
         position + "\t1\t2\t3\r\n\t2\t3\t4\t0\r\n\r\nEnd of Keyframe Data", "",
         "Line 12 of the clipboard data holds 3 numbers where the column headings name 4: Frame, X pixels, Y "
         "pixels, Z pixels:\r\"1 2 3\"\rNothing was imported."},
        {"a file row holding 1.2.3", 3, "", "0 1 2\n1 1.2.3 4\n2 3 4\n",
         "Line 2 of the text file holds \"1.2.3\", which is not a number:\r\"1 1.2.3 4\"\rNothing was "
         "imported."},
    };
    // Taken once, before the first case. Since no case may change the layer, the same bytes serve
    // for all of them.
    const std::vector<uint8_t> before = Serialised(*m_pLayer);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_host.m_arrMessages.clear();
        CKeyframeTransfer::SetClipboardBytes(c.clip);
        // Three outcomes: an empty path cancels the chooser, "missing" gives a path where no file
        // exists, and other text is written to a real file.
        m_strChosen = c.file.empty()        ? ""
                      : c.file == "missing" ? (m_dir / "none.txt").string()
                                            : WriteFile("chosen.txt", c.file);
        // Source 0 is not a dialog item, so item 1 is picked and the dialog then cancelled.
        AnswerImport(c.source == 0 ? 1 : c.source, false, false, false, c.source != 0);
        CKeyframeTransfer::Import(m_model, EmitterTarget(0), m_hooks);
        EXPECT_EQ(Messages(),
                  c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
        EXPECT_EQ(Serialised(*m_pLayer), before);
    }
    // Not even a "before" record may appear, so the text has to be read and checked before the
    // undo recording starts.
    EXPECT_TRUE(m_arrUndo.empty());
    EXPECT_EQ(m_nImportsDone, 0);
    // No answer is left over, which shows that the options dialog opened in each case and the
    // failure came after it.
    EXPECT_EQ(UModalScript::PendingAnswers(), 0u);
}

TEST_F(KeyframeTransfer, DataStartingLaterAsksForItsFirstFrame)
{
    const std::string text =
        kHeader6 +
        "Position\r\n\tFrame\tX pixels\tY pixels\r\t5\t320\t240\r\t6\t330\t240\r\r\rEnd of Keyframe Data";
    // The question is of the Yes/No type, but its answers come back as the OK and Cancel codes.
    // Cancel means No here and does not stop the import.
    for (int answer : {kMsgBoxOK, kMsgBoxCancel})
    {
        SCOPED_TRACE(answer == kMsgBoxOK ? "Yes: frame 0 first" : "No: frame 1 first");
        CKeyframeTransfer::SetClipboardBytes(text);
        m_host.m_arrMessages.clear();
        m_host.QueueAnswer(answer);
        AnswerImport(2);
        CKeyframeTransfer::Import(m_model, EmitterTarget(0), m_hooks);
        ASSERT_EQ(m_host.m_arrMessages.size(), 1u);
        EXPECT_EQ(m_host.m_arrMessages[0].nType, kMsgBoxYesNo);
        EXPECT_EQ(m_host.m_arrMessages[0].strText, CKeyframeText::kFirstFrameQuestion);
        const std::vector<SKeySeen> keys = KeysSeen(Emitter(0)->m_arrKeys);
        ASSERT_EQ(keys.size(), 3u);
        // Yes keeps the text's frames 5 and 6; No takes the text as counting from 1, so they
        // become 4 and 5. Either way a key at frame 0 is added, which makes three keys out of two
        // rows.
        const int first = answer == kMsgBoxOK ? 5 : 4;
        EXPECT_EQ(keys[0].frame, 0);
        EXPECT_EQ(keys[1].frame, first);
        EXPECT_EQ(keys[2].frame, first + 1);
        EXPECT_FLOAT_EQ(keys[0].x, 0.0f);
        EXPECT_FLOAT_EQ(keys[2].x, 10.0f);
    }
}

TEST_F(KeyframeTransfer, ExportPutsTheLayoutOnTheClipboardAndChangesNothing)
{
    Emitter(0)->AddKey(10, 100, -100);
    // A key at the centre, (0, 0), must come out as 320.000 and 240.000, while the key at (100,
    // -100) comes out as 420.000 and 140.000.
    static_cast<CKey*>(Emitter(0)->m_arrKeys[0])->m_fX = 0;
    static_cast<CKey*>(Emitter(0)->m_arrKeys[0])->m_fY = 0;
    MakeLinear(Emitter(0));
    // Puts the emitter at a place between its two keys, so that an export which steps it through
    // the frames and leaves it elsewhere is caught by the position checks.
    Emitter(0)->GotoFrame(3, 1, 1.0f);
    const std::vector<uint8_t> before = Serialised(*m_pLayer);
    const float x = Emitter(0)->m_fX, y = Emitter(0)->m_fY;

    AnswerExport(2);
    CKeyframeTransfer::Export(m_model, EmitterTarget(0), m_hooks);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // Read as raw bytes because the mix of \r and \r\n line ends is part of the expected layout.
    const QByteArray bytes = data->data("text/plain");
    EXPECT_EQ(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())),
              kHeader6 + "Position\r\n\tFrame\tX pixels\tY pixels\tZ pixels\r"
                         "\t0\t320.000\t240.000\t0\r\t10\t420.000\t140.000\t0\r\r\rEnd of Keyframe Data");
    EXPECT_EQ(Serialised(*m_pLayer), before);
    EXPECT_FLOAT_EQ(Emitter(0)->m_fX, x);
    EXPECT_FLOAT_EQ(Emitter(0)->m_fY, y);
    EXPECT_TRUE(m_arrUndo.empty());
    // The remembered mode counts from 0, so dialog item 2 is kept as 1.
    EXPECT_EQ(m_app.m_nExportMode, 1);
}

TEST_F(KeyframeTransfer, ExportToATextFileWritesItWholeOrNotAtAll)
{
    Emitter(0)->AddKey(4, -10.5f, 20.25f);
    MakeLinear(Emitter(0));
    m_app.m_strFolder5 = "/somewhere/last.txt";
    m_strChosen = (m_dir / "out.txt").string();
    AnswerExport(4);
    CKeyframeTransfer::Export(m_model, EmitterTarget(0), m_hooks);
    std::string written;
    ASSERT_TRUE(CKeyframeTransfer::ReadTextFile(m_strChosen, written));
    // The text file has no header and no Z column, and its lines end in \r\n. The second row is
    // -10.5 + 320 = 309.5 and 20.25 + 240 = 260.25.
    EXPECT_EQ(written, "0\t325.000\t246.000\r\n4\t309.500\t260.250\r\n");
    EXPECT_EQ(m_strDefaultName, "export_data.txt");
    // The path remembered from the last export is what the save chooser starts from; after a
    // successful write the new path takes its place.
    EXPECT_EQ(m_strStartPaths.back(), "/somewhere/last.txt");
    EXPECT_STREQ(m_app.m_strFolder5, m_strChosen.c_str());
    EXPECT_EQ(m_app.m_nExportMode, 3);

    // A folder that is not there: the message with the reason, no file, the remembered path kept.
    m_strChosen = (m_dir / "no folder" / "out.txt").string();
    AnswerExport(4);
    CKeyframeTransfer::Export(m_model, EmitterTarget(0), m_hooks);
    // The first export gave no message, so the single one here belongs to the failed write.
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].rfind("Error writing text file: ", 0), 0u) << Messages()[0];
    EXPECT_NE(Messages()[0].find("No such file or directory"), std::string::npos) << Messages()[0];
    // The export must not create the folder to make the write succeed.
    EXPECT_FALSE(fs::exists(m_dir / "no folder"));
    EXPECT_STREQ(m_app.m_strFolder5, (m_dir / "out.txt").string().c_str());

    // Cancel in the dialog or in the save dialog writes nothing.
    fs::remove(m_dir / "out.txt");
    // A usable path is set, so only the cancel in the options dialog can keep the file from being
    // written. The second export passes that dialog and is stopped by the empty path from the
    // chooser.
    m_strChosen = (m_dir / "out.txt").string();
    AnswerExport(4, false, false);
    CKeyframeTransfer::Export(m_model, EmitterTarget(0), m_hooks);
    m_strChosen.clear();
    AnswerExport(4);
    CKeyframeTransfer::Export(m_model, EmitterTarget(0), m_hooks);
    // The whole folder is checked, which would also show a partly written or temporary file left
    // under another name.
    EXPECT_TRUE(fs::is_empty(m_dir));
}

TEST_F(KeyframeTransfer, ExportedPathImportsOntoAnotherEmitter)
{
    Emitter(0)->AddKey(7, -100.125f, 33.5f);
    Emitter(0)->AddKey(12, 250, -240);
    MakeLinear(Emitter(0));
    // Emitter 1 keeps its keys from one round to the next, so from the second round on the equal
    // key count also shows that an import replaces the path and does not add to it.
    for (int dest = 1; dest <= 4; ++dest)
    {
        SCOPED_TRACE(testing::Message() << "destination item " << dest);
        // Used only by destination 4, where the export writes this file and the import reads it
        // back. The other three go through the clipboard.
        m_strChosen = (m_dir / "path.txt").string();
        AnswerExport(dest);
        CKeyframeTransfer::Export(m_model, EmitterTarget(0), m_hooks);
        // 7.0 and 6.0 text carries a Z column, 4.0 text none.
        AnswerImport(dest == 4 ? 3 : dest == 3 ? 2 : 1);
        CKeyframeTransfer::Import(m_model, EmitterTarget(1), m_hooks);
        const std::vector<SKeySeen> a = KeysSeen(Emitter(0)->m_arrKeys), b = KeysSeen(Emitter(1)->m_arrKeys);
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i)
        {
            EXPECT_EQ(a[i].frame, b[i].frame);
            // Frames must match exactly, but coordinates pass through text with three decimals, so
            // half a thousandth is allowed.
            EXPECT_NEAR(a[i].x, b[i].x, 5e-4);
            EXPECT_NEAR(a[i].y, b[i].y, 5e-4);
        }
    }
}

TEST_F(KeyframeTransfer, ExportSubtractsTheLayerOffsetWhenAsked)
{
    // The layer moves by (40, -30) from frame 0 to frame 4; the emitter stands still.
    m_pLayer->AddKey(0, 0, 0);
    m_pLayer->AddKey(4, 40, -30);
    Emitter(0)->AddKey(4, 5, 6);
    MakeLinear(Emitter(0));
    std::vector<SKeyTextRow> rows;
    // Calls the row builder directly, without dialog or text, so the numbers are checked before
    // rounding.
    ASSERT_TRUE(CKeyframeTransfer::TargetRows(m_model, EmitterTarget(0), true, rows));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FLOAT_EQ(rows[0].fX, 325.0f);
    // At frame 4 the layer has moved by (40, -30), so the standing emitter gives 5 + 320 - 40 =
    // 285 and 6 + 240 + 30 = 276. At frame 0 nothing is subtracted and x is 325.
    EXPECT_FLOAT_EQ(rows[1].fX, 285.0f);
    EXPECT_FLOAT_EQ(rows[1].fY, 276.0f);
    // The layer's own offset keys are written as they are.
    rows.clear();
    ASSERT_TRUE(CKeyframeTransfer::TargetRows(m_model, CKeyframeTransfer::FindTarget(m_model, false, true),
                                              true, rows));
    ASSERT_EQ(rows.size(), 2u);
    // The flag is still true, but subtracting the offset from itself would leave only the centre.
    // The rows hold 40 + 320 = 360 and -30 + 240 = 210 instead.
    EXPECT_FLOAT_EQ(rows[1].fX, 360.0f);
    EXPECT_FLOAT_EQ(rows[1].fY, 210.0f);
}

TEST_F(KeyframeTransfer, ExportRefusesAPathOfMillionsOfFrames)
{
    Emitter(0)->AddKey(5'000'000, 0, 0);
    // With a first key that is not linear, the stretch up to frame 5,000,000 cannot be written as
    // two key rows, so the export runs into its row limit.
    static_cast<CKey*>(Emitter(0)->m_arrKeys[0])->m_bLinear = 0;
    // A marker that must survive, showing that the refusal comes before the clipboard is touched.
    CKeyframeTransfer::SetClipboardBytes("kept");
    AnswerExport(1);
    CKeyframeTransfer::Export(m_model, EmitterTarget(0), m_hooks);
    EXPECT_EQ(Messages(), std::vector<std::string>{CKeyframeText::kTooManyRows});
    EXPECT_EQ(CKeyframeTransfer::ClipboardBytes(), "kept");
}

TEST_F(KeyframeTransfer, ProgramChoosersAskWithTheirTitles)
{
    // With these hooks empty the transfer falls back on the program's own file choosers, which the
    // modal script answers through PushFile and PushFileCancel.
    m_hooks.chooseTextFile = nullptr;
    m_hooks.chooseSaveFile = nullptr;
    MakeLinear(Emitter(0));
    const std::string path = (m_dir / "chosen.txt").string();
    UModalScript::PushFile(path);
    AnswerExport(4);
    CKeyframeTransfer::Export(m_model, EmitterTarget(0), m_hooks);
    UModalScript::PushFile(path);
    AnswerImport(3);
    CKeyframeTransfer::Import(m_model, EmitterTarget(1), m_hooks);
    // The source has a single key, and so must the target after the trip through the file.
    EXPECT_EQ(KeysSeen(Emitter(1)->m_arrKeys).size(), 1u);
    std::vector<std::string> titles;
    for (const SShownDialog& shown : UModalScript::Shown())
    {
        // The script lists the option dialogs too, so the entries are filtered down to the two
        // chooser kinds. Their titles then stand in the order shown, save before select.
        if (shown.nResID == kFileChooserResID || shown.nResID == kFileDesignatorResID)
            titles.push_back(shown.strTitle);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Save A Text File", "Select A Text File"}));

    // Cancel in the save dialog writes nothing.
    fs::remove(path);
    UModalScript::PushFileCancel();
    AnswerExport(4);
    CKeyframeTransfer::Export(m_model, EmitterTarget(0), m_hooks);
    EXPECT_FALSE(fs::exists(path));
}
