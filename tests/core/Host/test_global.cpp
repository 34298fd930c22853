/*
 * Checks the application-wide CLvGlobal object: its starting values, its creation and destruction,
 * and the order in which it frees what it owns. Tests put CProbe objects into its arrays, trigger
 * a cleanup, then compare the names the probes left in gDeleted with the expected sequence. Where
 * the global relies on code outside itself, tests supply function pointers in the static
 * CLvGlobal::sm_hooks. Both gDeleted and the hooks outlive a single test, so the fixture clears
 * the one and saves and restores the other around each test. The last test checks the built-in
 * emitter icon.
 */
#include "CLvGlobal.h"
#include "CScriptedHostServices.h"
#include "LvEmitterIcon.h"
#include "support_global.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Records its destruction, so a test can see what was deleted and in which order.
std::vector<std::string> gDeleted;

// Stands in for any object the global owns. The name identifies it in gDeleted, and m_nTemplates
// is the count that the folder hook reports in the selection test.
class CProbe : public CLvObject
{
public:
    explicit CProbe(std::string name, int templates = 0) : m_strName(std::move(name)), m_nTemplates(templates)
    {
    }
    // Works through a base pointer because the destructor is virtual, so deleting a CLvObject*
    // still records the name.
    ~CProbe() override { gDeleted.push_back(m_strName); }
    std::string m_strName;
    int m_nTemplates;
};

class GlobalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gDeleted.clear();
        m_savedHooks = CLvGlobal::sm_hooks;
    }
    // The hooks are static, so without this a lambda installed by one test would be called by
    // globals made in later tests.
    void TearDown() override { CLvGlobal::sm_hooks = m_savedHooks; }

    LvGlobalHooks m_savedHooks;
};
} // namespace

TEST_F(GlobalTest, FreshObjectHoldsTheDefaults)
{
    auto g = std::make_unique<CLvGlobal>();
    EXPECT_EQ(g->m_nDefStageWidth, 640);
    EXPECT_EQ(g->m_nDefStageHeight, 480);
    EXPECT_EQ(g->m_nDefLength, 120);
    EXPECT_EQ(g->m_nFps, 30);
    EXPECT_EQ(g->m_nDefaultFps, 30);
    EXPECT_EQ(g->m_nFpsHundredths, 0);
    EXPECT_EQ(g->m_nOutputStart, 0);
    // Frame ranges count from 0 and include the last frame, so a length of 120 ends at 119.
    EXPECT_EQ(g->m_nOutputEnd, 119);
    EXPECT_EQ(g->m_nPlayStart, 0);
    EXPECT_EQ(g->m_nPlayEnd, 119);
    EXPECT_EQ(g->m_nUndoDepth, 20);
    EXPECT_EQ(g->m_nMaxBackups, 4);
    EXPECT_EQ(g->m_nMaxRecent, 8);
    EXPECT_EQ(g->m_nResimQuality, 16);
    EXPECT_STREQ(g->m_strProjectName, "untitled");
    ASSERT_NE(g->m_pDefaultIcon, nullptr);
    // Compares as many bytes as EMITTER_ICON holds, so the buffer behind m_pDefaultIcon must be at
    // least that long.
    EXPECT_TRUE(std::equal(EMITTER_ICON.begin(), EMITTER_ICON.end(), g->m_pDefaultIcon));

    // Selection: every index 0 except these three.
    EXPECT_EQ(g->m_nSelGroup, 0);
    EXPECT_EQ(g->m_nSelEmitter, 0);
    EXPECT_EQ(g->m_nSelTextureGroup, 0);
    EXPECT_EQ(g->m_nSelTexture, 0);
    EXPECT_EQ(g->m_nCurrentFrame, 0);
    // In these three, -1 means that nothing is chosen, since 0 would be a valid index.
    EXPECT_EQ(g->m_nSelSubItem, -1);
    EXPECT_EQ(g->m_nPreviewImage, -1);
    EXPECT_EQ(g->m_nGraphProperty, -1);

    EXPECT_EQ(g->m_nRefCodeA, -1);
    EXPECT_EQ(g->m_nRefCodeLifeB, -1);
    EXPECT_EQ(g->m_nMaxTextureSize, -1);
    EXPECT_EQ(g->m_nUndoPos, -1);
    EXPECT_EQ(g->m_nUndoEmitterPos, -1);
    // Every kind position starts at -1: a blocker position of 0 would name a copy that is not there.
    EXPECT_EQ(g->m_nUndoBlockerPos, -1);
    EXPECT_EQ(g->m_fAlphaThreshold, 1.0f);
    EXPECT_EQ(g->m_fBlurAlpha, 0);
    EXPECT_EQ(g->m_fBlurLength, 0);
    EXPECT_EQ(g->m_bLibraryLoaded, 1);
    EXPECT_EQ(g->m_bLoop, 1);
    EXPECT_EQ(g->m_nLibThumbSize, 20);
    EXPECT_EQ(g->m_bAddOnce, 1);
    EXPECT_EQ(g->m_nUpdateDays, 5);
    EXPECT_EQ(g->m_tLastCheck, 0);
    EXPECT_EQ(g->m_nDefSafeRed, 160);
    EXPECT_EQ(g->m_nDefSafeGreen, 0);
    EXPECT_EQ(g->m_nImportMode, 2);
    EXPECT_EQ(g->m_nExportMode, 2);
    EXPECT_EQ(g->m_nPrefExtra, 5);
    EXPECT_EQ(g->m_bHQBlurFullSize, 1);
    EXPECT_EQ(g->m_bRightColumnActive, 1);
    EXPECT_EQ(g->m_bAppendExtension, 1);
    EXPECT_EQ(g->m_bCombinedRead, 0);
    EXPECT_EQ(g->m_bHalfFrame, 0);
    EXPECT_EQ(g->m_pMainFrame, nullptr);
    EXPECT_EQ(g->m_pGraphKeys, nullptr);
    EXPECT_EQ(g->m_pApplication, nullptr);
    EXPECT_TRUE(g->m_fsProject.m_strFolder.empty());
    EXPECT_TRUE(g->m_fsProject.m_strName.empty());
    EXPECT_EQ(g->m_strFolder1.GetLength(), 0);
    EXPECT_EQ(g->m_strFolder7.GetLength(), 0);
    EXPECT_EQ(g->m_arrEmitterGroups.GetSize(), 0);
    EXPECT_EQ(g->m_arrRecentFiles.GetSize(), 0);
}

TEST_F(GlobalTest, ModifierKeysAtConstructionSetShiftAndAutoUpdate)
{
    struct Case
    {
        bool shift, option;
        int shiftAtLaunch, autoUpdate;
    };
    // The four rows cover every combination of the two keys and show that they act independently:
    // shift alone decides the launch flag, and option alone turns automatic updating off. With
    // both held the result is 1 and 0.
    const Case cases[] = {{false, false, 0, 1}, {true, false, 1, 1}, {false, true, 0, 0}, {true, true, 1, 0}};
    for (const Case& c : cases)
    {
        CScriptedHostServices host;
        // The services must be installed before the global is constructed, because the constructor
        // is where the keys are read.
        StHostServices installed(host);
        host.SetPressed(kShiftKeyCode, c.shift);
        host.SetPressed(kOptionKeyCode, c.option);
        auto g = std::make_unique<CLvGlobal>();
        EXPECT_EQ(g->m_bShiftAtLaunch, c.shiftAtLaunch) << c.shift << c.option;
        EXPECT_EQ(g->m_bAutoUpdate, c.autoUpdate) << c.shift << c.option;
    }
}

TEST_F(GlobalTest, TheGlobalInstanceLivesBetweenCreateAndDestroy)
{
    // The rest of the test needs to start without an instance; one left over would make the first
    // Create keep old values.
    ASSERT_FALSE(CLvGlobal::Exists());
    CScriptedHostServices host;
    StHostServices installed(host);
    host.SetPressed(kShiftKeyCode, true);
    CLvGlobal::Create();
    EXPECT_TRUE(CLvGlobal::Exists());
    EXPECT_EQ(m_app.m_bShiftAtLaunch, 1);
    // 25 differs from the default of 30, so a second Create that rebuilt the object would be
    // noticed.
    m_app.m_nFps = 25;
    CLvGlobal::Create(); // a second call keeps the instance
    EXPECT_EQ(m_app.m_nFps, 25);
    m_app.m_arrProjShapes.Add(new CProbe("shape"));
    CLvGlobal::Destroy();
    EXPECT_FALSE(CLvGlobal::Exists());
    EXPECT_EQ(gDeleted, std::vector<std::string>{"shape"});
    // Destroying again with no instance present must be harmless, and the Create below must still
    // work afterwards.
    CLvGlobal::Destroy();

    // Releasing shift before the new Create shows that the key is read again for each instance and
    // not remembered.
    host.SetPressed(kShiftKeyCode, false);
    CLvGlobal::Create();
    EXPECT_EQ(m_app.m_nFps, 30) << "a new instance starts from the defaults";
    EXPECT_EQ(m_app.m_bShiftAtLaunch, 0);
    CLvGlobal::Destroy();
}

TEST_F(GlobalTest, DocumentIsMadeAndFreedThroughTheHooks)
{
    // These are static so that the lambdas can use them without a capture; a lambda with a capture
    // could not convert to a plain function pointer.
    static int made = 0;
    static int freed = 0;
    // Only the address of this byte is used, as a recognisable document pointer. It is never
    // dereferenced as a CGlowmoteDoc.
    static char document = 0;
    made = freed = 0;
    CLvGlobal::sm_hooks.pfnNewDocument = [] {
        ++made;
        return reinterpret_cast<CGlowmoteDoc*>(&document);
    };
    CLvGlobal::sm_hooks.pfnDeleteDocument = [](CGlowmoteDoc* doc) {
        EXPECT_EQ(doc, reinterpret_cast<CGlowmoteDoc*>(&document));
        ++freed;
    };
    {
        // The inner scope ends the global's life at a known point, so the free can be counted
        // while the hooks are still installed.
        CLvGlobal g;
        EXPECT_EQ(g.m_pDoc, reinterpret_cast<CGlowmoteDoc*>(&document));
        EXPECT_EQ(made, 1);
        EXPECT_EQ(freed, 0);
    }
    EXPECT_EQ(freed, 1);

    // With empty hooks the constructor has nothing to call and the document stays null; the
    // destructor must cope with that too.
    CLvGlobal::sm_hooks = LvGlobalHooks{};
    CLvGlobal withoutDocument;
    EXPECT_EQ(withoutDocument.m_pDoc, nullptr);
}

TEST_F(GlobalTest, DeleteGlobalDataDeletesShapeFoldersThenEmitterFolders)
{
    CLvGlobal g;
    g.m_arrEmitterGroups.Add(new CProbe("emitters 0"));
    // A null entry must be skipped without disturbing its neighbours, which is why the probes are
    // numbered 0 and 2.
    g.m_arrEmitterGroups.Add(nullptr);
    g.m_arrEmitterGroups.Add(new CProbe("emitters 2"));
    g.m_arrTextureGroups.Add(new CProbe("shapes 0"));
    g.m_arrBrowseTextureGroups.Add(new CProbe("browse shapes"));
    g.DeleteGlobalData();
    // Shape folders go first although they were added last, so the order comes from the method and
    // not from insertion. The browse shapes are absent because only DeleteBrowseData frees them
    // here.
    EXPECT_EQ(gDeleted, (std::vector<std::string>{"shapes 0", "emitters 0", "emitters 2"}));
    EXPECT_EQ(g.m_arrEmitterGroups.GetSize(), 0);
    EXPECT_EQ(g.m_arrTextureGroups.GetSize(), 0);
    g.DeleteGlobalData();
    EXPECT_EQ(gDeleted.size(), 3u) << "a second call finds nothing to delete";

    // Emptied so that the next comparison sees the browse deletions alone.
    gDeleted.clear();
    g.m_arrBrowseEmitterGroups.Add(new CProbe("browse emitters"));
    g.DeleteBrowseData();
    EXPECT_EQ(gDeleted, (std::vector<std::string>{"browse shapes", "browse emitters"}));
    EXPECT_EQ(g.m_arrBrowseTextureGroups.GetSize(), 0);
}

TEST_F(GlobalTest, ClearUndoArraysDeletesEveryRecordAndResetsPositions)
{
    // Clearing a global with no undo records must work and leave the positions at -1.
    CLvGlobal empty;
    empty.ClearUndoArrays();
    for (int pos : {empty.m_nUndoPos, empty.m_nUndoEmitterPos, empty.m_nUndoDeflectorPos,
                    empty.m_nUndoBlockerPos, empty.m_nUndoForcePos, empty.m_nUndoLayerPos})
        EXPECT_EQ(pos, -1);

    static std::vector<std::string> released;
    released.clear();
    // The hook takes over ownership of an emitter copy and must delete it. It reads the name
    // first, since the probe is gone after the delete. The other four kinds do not pass through
    // it, so "released" holds one name while gDeleted holds all five.
    CLvGlobal::sm_hooks.pfnDeleteUndoEmitter = [](CLvObject* copy) {
        released.push_back(static_cast<CProbe*>(copy)->m_strName);
        delete copy;
    };
    CLvGlobal g;
    g.m_arrUndoEmitters.Add(new CProbe("emitter"));
    g.m_arrUndoDeflectors.Add(new CProbe("deflector"));
    g.m_arrUndoBlockers.Add(new CProbe("blocker"));
    g.m_arrUndoForces.Add(new CProbe("force"));
    g.m_arrUndoLayers.Add(new CProbe("layer"));
    // One entry goes into each parallel array, so an array forgotten by the cleanup would show a
    // size of 1 below.
    for (CLvDWordArray* words :
         {&g.m_arrUndoAction, &g.m_arrUndoObject, &g.m_arrUndoLayer, &g.m_arrUndoStepStart})
        words->Add(1);
    g.m_arrUndoNames.Add("Move");
    g.m_nUndoPos = 4;
    g.m_nUndoEmitterPos = 0;
    g.m_nUndoLayerPos = 0;
    g.ClearUndoArrays();
    EXPECT_EQ(released, std::vector<std::string>{"emitter"});
    EXPECT_EQ(gDeleted, (std::vector<std::string>{"emitter", "deflector", "blocker", "force", "layer"}));
    for (CLvObArray* copies : {&g.m_arrUndoEmitters, &g.m_arrUndoDeflectors, &g.m_arrUndoBlockers,
                               &g.m_arrUndoForces, &g.m_arrUndoLayers})
        EXPECT_EQ(copies->GetSize(), 0);
    for (CLvDWordArray* words :
         {&g.m_arrUndoAction, &g.m_arrUndoObject, &g.m_arrUndoLayer, &g.m_arrUndoStepStart})
        EXPECT_EQ(words->GetSize(), 0);
    EXPECT_EQ(g.m_arrUndoNames.GetSize(), 0);
    EXPECT_EQ(g.m_nUndoPos, -1);
    EXPECT_EQ(g.m_nUndoEmitterPos, -1);
    EXPECT_EQ(g.m_nUndoLayerPos, -1);
}

TEST_F(GlobalTest, SelectFirstEmitterPicksTheFirstFolderWithTemplates)
{
    // The count comes through a hook that receives a bare CLvObject, so the cast is valid only
    // because this test fills the array with probes alone.
    CLvGlobal::sm_hooks.pfnFolderTemplateCount = [](const CLvObject* folder) {
        return static_cast<const CProbe*>(folder)->m_nTemplates;
    };
    CLvGlobal g;
    // 7 and 3 are deliberately not what a search would give, so any write to the selection shows
    // up.
    g.m_nSelGroup = 7;
    g.m_nSelEmitter = 3;
    g.m_arrEmitterGroups.Add(new CProbe("a", 0));
    g.m_arrEmitterGroups.Add(new CProbe("b", 0));
    g.SelectFirstEmitter();
    EXPECT_EQ(g.m_nSelGroup, 7) << "no folder holds a template: nothing changes";
    EXPECT_EQ(g.m_nSelEmitter, 3);

    g.m_arrEmitterGroups.Add(new CProbe("c", 2));
    g.m_arrEmitterGroups.Add(new CProbe("d", 5));
    g.SelectFirstEmitter();
    // The counts are 0, 0, 2, 5, so index 2 is the first folder above zero. The fuller folder at
    // index 3 must not win.
    EXPECT_EQ(g.m_nSelGroup, 2);
    EXPECT_EQ(g.m_nSelEmitter, 0);
}

TEST_F(GlobalTest, DestructionReleasesEverythingItOwns)
{
    {
        CLvGlobal g;
        g.m_arrEmitterGroups.Add(new CProbe("library folder"));
        g.m_arrProjShapes.Add(new CProbe("project shape"));
        g.m_arrProjEmitterTypes.Add(new CProbe("project template"));
        g.m_arrRefCurveA.Add(new CProbe("curve A"));
        g.m_arrRefCurveLifeB.Add(new CProbe("curve life B"));
        g.m_arrGradientCopy.Add(new CProbe("gradient copy"));
        // This is a single owned pointer rather than an array entry, so it needs its own delete in
        // the destructor.
        g.m_pColorCopy = new CProbe("colour copy");
        g.m_arrUndoForces.Add(new CProbe("undo force"));
        g.m_arrBrowseEmitterGroups.Add(new CProbe("browse folder"));
        g.m_arrRecentFiles.Add("/home/user/a.lvp");
    }
    // The whole sequence is compared, so changing the order of cleanup in the destructor fails
    // this test even if nothing leaks.
    EXPECT_EQ(gDeleted, (std::vector<std::string>{"library folder", "project shape", "project template",
                                                  "curve A", "curve life B", "gradient copy", "colour copy",
                                                  "undo force", "browse folder"}));
}

TEST(EmitterIcon, IsAnOpaqueCentreFadingToAClearRim)
{
    const auto alphaAt = [](int row, int col) {
        // Pixels are stored row by row in four bytes with alpha last. For row 24, column 24 the
        // index is (24 * 48 + 24) * 4 + 3 = 4707; the corner at 47, 47 gives 9215, the last of the
        // 9216 bytes.
        return EMITTER_ICON[(row * kEmitterIconSize + col) * 4 + 3];
    };
    EXPECT_EQ(EMITTER_ICON.size(), 9216u);
    EXPECT_GT(alphaAt(24, 24), 240);
    EXPECT_EQ(alphaAt(0, 0), 0);
    EXPECT_EQ(alphaAt(47, 47), 0);
    // Swapping row and column mirrors the point across the diagonal, where a round shape has equal
    // alpha.
    EXPECT_EQ(alphaAt(10, 30), alphaAt(30, 10)) << "symmetric";
}
