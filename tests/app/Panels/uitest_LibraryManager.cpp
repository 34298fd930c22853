// The library manager without its window: which buttons show, the frame-rate readout,
// clearing, the delete and add handlers with the shape rule and the super emitters' launched
// templates, copying from the browse library, loading, saving and Cancel's question; and the
// rows of its two trees and its file list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CEmitterType.h"
#include "CHierarchyTree.h"
#include "CLibMgrTree.h"
#include "CLibraryListTree.h"
#include "CLibraryManager.h"
#include "CLvGlobal.h"
#include "CMultiTexture.h"
#include "CScriptedHostServices.h"
#include "CTextureGroup.h"
#include "UModalScript.h"
#include "support_LibraryFixture.h"
#include "support_app.h"

namespace fs = std::filesystem;

namespace
{
CEmitterGroup* Folder(int i)
{
    return LvFolder(m_app.m_arrEmitterGroups, i);
}

std::vector<std::string> Messages(const CScriptedHostServices& host)
{
    std::vector<std::string> out;
    for (const auto& m : host.m_arrMessages)
        out.push_back(m.strText);
    return out;
}

class LibraryManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_app.DeleteGlobalData();
        m_app.DeleteBrowseData();
        m_dir = fs::path(m_state.DataHome()) / "mgr";
        fs::create_directories(m_dir);
    }

    // Folders "Fire" (torch: shapes s1 and s2; spark: s1) and "Smoke" (puff: s3); the shapes
    // s1, s2 in shape folder 0 and s3 in shape folder 1.
    void MakeLibrary()
    {
        s1 = LvTestShape(10), s2 = LvTestShape(20), s3 = LvTestShape(30);
        LvAddShapeFolder(m_app.m_arrTextureGroups, {s1, s2});
        LvAddShapeFolder(m_app.m_arrTextureGroups, {s3});
        CEmitterGroup* fire = LvAddFolder(m_app.m_arrEmitterGroups, "Fire");
        LvAddTemplate(*fire, "torch", {s1, s2});
        LvAddTemplate(*fire, "spark", {s1});
        CEmitterGroup* smoke = LvAddFolder(m_app.m_arrEmitterGroups, "Smoke");
        LvAddTemplate(*smoke, "puff", {s3});
    }

    std::string SaveLibrary(const char* name)
    {
        const std::string path = (m_dir / name).string();
        m_app.SaveLibrary(path.c_str());
        return path;
    }

    CAppTestState m_state;
    CScriptedHostServices m_host;
    StHostServices m_hostScope{m_host};
    SCountingHost m_window;
    CLibraryManager m_mgr{&m_window};
    fs::path m_dir;
    CMultiTexture *s1 = nullptr, *s2 = nullptr, *s3 = nullptr;
};
} // namespace

TEST(LibraryManagerRules, ButtonsFollowTheSelectionAsOneTable)
{
    struct Case
    {
        const char* name;
        SManagerButtonInputs in;
        SManagerButtons out;
    };
    auto inputs = [](SLibSelection left, int folders, int templates, int freeTypes, int particles) {
        SManagerButtonInputs in;
        in.left = left;
        in.folders = folders;
        in.templatesInFolder = templates;
        in.freeEmitterTypes = freeTypes;
        in.particleTypesOfTarget = particles;
        return in;
    };
    auto shown = [](std::initializer_list<bool SManagerButtons::*> on) {
        SManagerButtons b;
        for (auto m : on)
            b.*m = true;
        return b;
    };
    using B = SManagerButtons;
    const Case CASES[] = {
        {"no folder", inputs({}, 2, 0, 0, 0), shown({&B::bAddParticle})},
        {"folder of two", inputs({0, -1, -1, -1}, 2, 3, 0, 0), shown({&B::bDelFolder, &B::bAddEmitter})},
        {"the only folder", inputs({0, -1, -1, -1}, 1, 3, 0, 0), shown({&B::bAddEmitter})},
        {"template of two", inputs({0, 1, -1, -1}, 1, 2, 0, 1),
         shown({&B::bAddEmitter, &B::bDelEmitter, &B::bAddParticle})},
        {"the last template", inputs({0, 0, -1, -1}, 1, 1, 0, 1), shown({&B::bAddEmitter, &B::bAddParticle})},
        {"free type of two", inputs({0, 0, 1, -1}, 1, 1, 2, 1),
         shown({&B::bAddParticle, &B::bDelFreeEmitter})},
        {"the last free type", inputs({0, 0, 0, -1}, 1, 1, 1, 1), shown({&B::bAddParticle})},
        {"particle type of two", inputs({0, 0, -1, 1}, 1, 1, 0, 2),
         shown({&B::bAddParticle, &B::bDelParticle})},
        {"the last particle type", inputs({0, 0, 3, 0}, 1, 1, 4, 1), shown({&B::bAddParticle})},
    };
    for (const Case& c : CASES)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CLibraryManager::ButtonsFor(c.in), c.out);
    }
    // The path, browse and right-folder buttons follow their own state.
    SManagerButtonInputs in;
    in.bPathRow = true;
    in.bBrowseLoaded = true;
    in.right = {2, -1, -1, -1};
    const SManagerButtons b = CLibraryManager::ButtonsFor(in);
    EXPECT_TRUE(b.bDelPath && b.bMakeCurrent && b.bAddFromBrowse && b.bAddFolder && b.bClear);
}

TEST(LibraryManagerRules, FrameRateShowsFramesPerSecondOfTicksAndSkipsAnEmptyInterval)
{
    EXPECT_EQ(CLibraryManager::FrameRateText(30, 60), "30.0 fps");
    EXPECT_EQ(CLibraryManager::FrameRateText(7, 120), "3.5 fps");
    SCountingHost window;
    CLibraryManager mgr(&window);
    mgr.m_nLastTick = 100;
    int frames = 12;
    mgr.UpdateFrameRate(frames, 100);
    EXPECT_EQ(frames, 12);
    EXPECT_EQ(window.strFrameRate, "");
    mgr.UpdateFrameRate(frames, 124);
    EXPECT_EQ(window.strFrameRate, "30.0 fps");
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(mgr.m_nLastTick, 124u);
}

TEST_F(LibraryManager, ButtonsCountTheLeftSelectionsOwnObjects)
{
    MakeLibrary();
    CEmitterGroup* fire = Folder(0);
    LvMakeSuper(*fire, 1, {fire->GetEmitterType(0), Folder(1)->GetEmitterType(0)});
    m_mgr.Init();
    m_mgr.m_left = {0, 1, 0, 1}; // torch's second particle type, as spark's first free type
    EXPECT_TRUE(m_mgr.UpdateButtons().bDelParticle);
    m_mgr.m_left = {0, 1, 1, 0}; // puff has one particle type
    EXPECT_FALSE(m_mgr.UpdateButtons().bDelParticle);
    m_mgr.m_left = {0, 1, 1, -1};
    EXPECT_TRUE(m_mgr.UpdateButtons().bDelFreeEmitter);
}

TEST_F(LibraryManager, ClearingKeepsACopyOfTheFirstShapeOrNoneAndAnsweringNoChangesNothing)
{
    MakeLibrary();
    m_mgr.Init();
    const auto before = m_app.SnapshotLibrary();
    m_host.QueueAnswer(kMsgBoxCancel);
    m_mgr.OnButtonClear();
    EXPECT_EQ(m_app.SnapshotLibrary(), before);
    EXPECT_EQ(m_window.LibraryModified(), 0);

    m_host.QueueAnswer(kMsgBoxOK);
    m_mgr.OnButtonClear();
    EXPECT_EQ(Messages(m_host).back(), "Delete All Emitters in Library?");
    EXPECT_EQ(LvTemplateNames(m_app.m_arrEmitterGroups), std::vector<std::string>{"New Folder/New Emitter"});
    ASSERT_EQ(LvShapeCount(), 1);
    CMultiTexture* kept = static_cast<CTextureGroup*>(m_app.m_arrTextureGroups[0])->GetShape(0);
    std::unique_ptr<CMultiTexture> original(LvTestShape(10));
    EXPECT_TRUE(kept->IsEqual(*original));
    CEmParticleType* pt = Folder(0)->GetEmitterType(0)->GetParticleType(0);
    EXPECT_EQ(pt->m_pShape, kept);
    ASSERT_EQ(pt->m_arrColorPoints.GetSize(), 1);
    EXPECT_EQ(m_mgr.m_left, (SLibSelection{0, 0, -1, -1}));
    EXPECT_EQ(m_window.LibraryModified(), 1);
    EXPECT_TRUE(m_window.bPlaying);
    EXPECT_TRUE(LvLibraryConsistent());

    // A library without any shape: the default particle type has none.
    m_mgr.PlayNothing();
    m_app.DeleteGlobalData();
    LvAddTemplate(*LvAddFolder(m_app.m_arrEmitterGroups, "Bare"), "x", {nullptr});
    m_host.QueueAnswer(kMsgBoxOK);
    m_mgr.OnButtonClear();
    EXPECT_EQ(LvShapeCount(), 0);
    EXPECT_EQ(Folder(0)->GetEmitterType(0)->GetParticleType(0)->m_pShape, nullptr);
}

TEST_F(LibraryManager, DeletingATemplateKeepsSharedShapesAndRemovesItsOwnOnce)
{
    MakeLibrary();
    // A third template in Fire whose two particle types share one shape no one else uses.
    CMultiTexture* own = LvTestShape(40);
    static_cast<CTextureGroup*>(m_app.m_arrTextureGroups[1])->m_arrShapes.Add(own);
    LvAddTemplate(*Folder(0), "twin", {own, own});
    m_app.m_nSelTextureGroup = 1;
    m_app.m_nSelTexture = 1;
    m_mgr.Init();

    // torch uses s1 (shared with spark) and s2 (its own).
    m_mgr.m_left = {0, 0, -1, -1};
    m_mgr.UpdatePreviewEmitter(false);
    m_host.QueueAnswer(kMsgBoxOK);
    m_mgr.OnButtonDelEmitter();
    EXPECT_EQ(LvTemplateNames(m_app.m_arrEmitterGroups),
              (std::vector<std::string>{"Fire/spark", "Fire/twin", "Smoke/puff"}));
    EXPECT_EQ(LvShapeCount(), 3);
    EXPECT_EQ(static_cast<CTextureGroup*>(m_app.m_arrTextureGroups[0])->GetShape(0), s1);
    EXPECT_EQ(m_window.nTextures, 1);
    EXPECT_FALSE(m_window.bPlaying);
    EXPECT_EQ(m_mgr.GetPreviewEmitter()->m_pEmitterType, nullptr);

    // twin's shape goes once although two of its particle types use it.
    m_mgr.m_left = {0, 1, -1, -1};
    m_host.QueueAnswer(kMsgBoxOK);
    m_mgr.OnButtonDelEmitter();
    EXPECT_EQ(LvShapeCount(), 2);
    EXPECT_EQ(m_app.m_nSelTextureGroup, 1);
    EXPECT_EQ(m_app.m_nSelTexture, 0);
    EXPECT_EQ(m_window.nTextures, 2);
    EXPECT_EQ(m_mgr.m_left, (SLibSelection{0, -1, -1, -1}));
    EXPECT_TRUE(LvLibraryConsistent());

    // No keeps everything.
    const auto before = m_app.SnapshotLibrary();
    m_mgr.m_left = {0, 0, -1, -1};
    m_host.QueueAnswer(kMsgBoxCancel);
    m_mgr.OnButtonDelEmitter();
    EXPECT_EQ(m_app.SnapshotLibrary(), before);
    EXPECT_EQ(m_window.nStops, m_window.nStarts);
}

TEST_F(LibraryManager, DeletingParticleTypesFreeTypesAndFolders)
{
    MakeLibrary();
    CEmitterGroup* fire = Folder(0);
    CEmitter* super = LvMakeSuper(*Folder(1), 0, {fire->GetEmitterType(0), fire->GetEmitterType(1)});
    m_mgr.Init();

    // torch's own shape s2 goes with its particle type; s1 stays with the other user.
    m_mgr.m_left = {0, 0, -1, 1};
    m_host.QueueAnswer(kMsgBoxOK);
    m_mgr.OnButtonDelParticleType();
    EXPECT_EQ(fire->GetEmitterType(0)->m_arrParticleTypes.GetSize(), 1);
    EXPECT_EQ(LvShapeCount(), 2);
    // The last particle type is never deleted.
    m_mgr.m_left = {0, 0, -1, 0};
    m_mgr.OnButtonDelParticleType();
    EXPECT_EQ(fire->GetEmitterType(0)->m_arrParticleTypes.GetSize(), 1);

    // A free-emitter type goes as a reference: the template it launched stays in Fire.
    m_mgr.m_left = {1, 0, 1, -1};
    m_host.QueueAnswer(kMsgBoxOK);
    m_mgr.OnButtonDelFreeEmitter();
    ASSERT_EQ(super->m_arrEmitterTypes.GetSize(), 1);
    EXPECT_EQ(super->m_arrEmitterTypes[0], fire->GetEmitterType(0));
    EXPECT_EQ(fire->m_arrEmitterTypes.GetSize(), 2);

    // A folder needs two Yes answers; a No at the second keeps it.
    m_mgr.m_left = {1, -1, -1, -1};
    m_host.QueueAnswer(kMsgBoxOK);
    m_host.QueueAnswer(kMsgBoxCancel);
    m_mgr.OnButtonDelFolder();
    EXPECT_EQ(m_app.m_arrEmitterGroups.GetSize(), 2);
    EXPECT_EQ(Messages(m_host).back(), "Are you sure?\n\n (All Emitters in it will be deleted too)");
    m_host.QueueAnswer(kMsgBoxOK);
    m_host.QueueAnswer(kMsgBoxOK);
    m_mgr.OnButtonDelFolder();
    EXPECT_EQ(LvTemplateNames(m_app.m_arrEmitterGroups),
              (std::vector<std::string>{"Fire/torch", "Fire/spark"}));
    EXPECT_EQ(LvShapeCount(), 2); // a folder takes no shapes with it
    EXPECT_TRUE(LvLibraryConsistent());
}

TEST_F(LibraryManager, TemplatesASuperEmitterLaunchesAreNotDeletedAndDuplicatesShareThem)
{
    MakeLibrary();
    CEmitterGroup* fire = Folder(0);
    LvAddTemplate(*Folder(1), "show", {s3});
    CEmitter* super = LvMakeSuper(*Folder(1), 1, {fire->GetEmitterType(1)});
    m_mgr.Init();

    m_mgr.m_left = {0, 1, -1, -1}; // spark, launched by show
    m_mgr.OnButtonDelEmitter();
    EXPECT_EQ(fire->m_arrEmitterTypes.GetSize(), 2);
    EXPECT_NE(Messages(m_host).back().find("\"show\""), std::string::npos);
    m_mgr.m_left = {0, -1, -1, -1}; // Fire holds spark
    m_mgr.OnButtonDelFolder();
    EXPECT_EQ(m_app.m_arrEmitterGroups.GetSize(), 2);
    EXPECT_NE(Messages(m_host).back().find("\"show\""), std::string::npos);

    // The duplicate of show launches the same spark.
    m_mgr.m_left = {1, 1, -1, -1};
    m_mgr.OnButtonAddEmitter();
    ASSERT_EQ(Folder(1)->m_arrEmitters.GetSize(), 3);
    CEmitter* copy = Folder(1)->GetEmitter(2);
    EXPECT_STREQ(Folder(1)->GetEmitterType(2)->m_strName, "show");
    ASSERT_EQ(copy->m_arrEmitterTypes.GetSize(), 1);
    EXPECT_EQ(copy->m_arrEmitterTypes[0], fire->GetEmitterType(1));

    // Deleting the super emitters themselves leaves the templates they launched.
    for (int i = 0; i < 2; ++i)
    {
        m_mgr.m_left = {1, 1, -1, -1};
        m_host.QueueAnswer(kMsgBoxOK);
        m_mgr.OnButtonDelEmitter();
    }
    EXPECT_EQ(LvTemplateNames(m_app.m_arrEmitterGroups),
              (std::vector<std::string>{"Fire/torch", "Fire/spark", "Smoke/puff"}));
    (void)super;
    // Now spark may go.
    m_mgr.m_left = {0, 1, -1, -1};
    m_host.QueueAnswer(kMsgBoxOK);
    m_mgr.OnButtonDelEmitter();
    EXPECT_EQ(fire->m_arrEmitterTypes.GetSize(), 1);
    EXPECT_TRUE(LvLibraryConsistent());
}

TEST_F(LibraryManager, AddingEmittersFromEachRowKindAndParticleTypes)
{
    MakeLibrary();
    m_mgr.Init();
    struct Case
    {
        SLibSelection left;
        const char* name;
    };
    const Case CASES[] = {
        {{1, -1, -1, -1}, "New Emitter"}, {{1, 0, -1, -1}, "puff"}, {{1, 0, -1, 0}, "New Emitter"}};
    for (const Case& c : CASES)
    {
        m_mgr.m_left = c.left;
        m_mgr.OnButtonAddEmitter();
        CEmitterGroup* smoke = Folder(1);
        CEmitterType* added = smoke->GetEmitterType(smoke->m_arrEmitterTypes.GetSize() - 1);
        EXPECT_STREQ(added->m_strName, c.name);
        ASSERT_EQ(added->m_arrParticleTypes.GetSize(), 1);
        // A duplicate shares the library's shapes; a default one takes the first shape.
        EXPECT_EQ(added->GetParticleType(0)->m_pShape, c.left.emitter == -1 ? s1 : s3);
    }
    EXPECT_EQ(LvShapeCount(), 3);
    EXPECT_TRUE(LvLibraryConsistent());

    // A particle type: a default one with none selected, a named copy of the selected one.
    m_mgr.m_left = {0, 0, -1, -1};
    m_mgr.OnButtonAddParticleType();
    m_mgr.m_left = {0, 0, -1, 1};
    m_mgr.OnButtonAddParticleType();
    CEmitterType* torch = Folder(0)->GetEmitterType(0);
    ASSERT_EQ(torch->m_arrParticleTypes.GetSize(), 4);
    EXPECT_EQ(torch->GetParticleType(2)->m_pShape, s1);
    EXPECT_STREQ(torch->GetParticleType(3)->m_strName, "p1");
    EXPECT_EQ(torch->GetParticleType(3)->m_pShape, s2);
    EXPECT_EQ(m_window.LibraryModified(), 1);
}

TEST_F(LibraryManager, CopyingFromTheBrowseLibraryReusesEqualShapesAndBringsLaunchedTemplatesOnce)
{
    MakeLibrary();
    // The browse library: "Sky" with a template on a shape equal to s1, one on a new shape,
    // and a super emitter launching the first twice over its own template list.
    CMultiTexture* b1 = LvTestShape(10);
    CMultiTexture* b2 = LvTestShape(99, 2);
    LvAddShapeFolder(m_app.m_arrBrowseTextureGroups, {b1, b2});
    CEmitterGroup* sky = LvAddFolder(m_app.m_arrBrowseEmitterGroups, "Sky");
    CEmitterType* same = LvAddTemplate(*sky, "same", {b1});
    LvAddTemplate(*sky, "other", {b2, b2});
    LvAddTemplate(*sky, "burst", {b1});
    LvMakeSuper(*sky, 2, {same, same});
    m_mgr.Init();

    // One template into the left folder: no shape added.
    m_mgr.m_left = {1, -1, -1, -1};
    m_mgr.m_right = {0, 0, -1, -1};
    m_mgr.OnButtonAdd();
    EXPECT_EQ(LvShapeCount(), 3);
    EXPECT_EQ(Folder(1)->GetEmitterType(1)->GetParticleType(0)->m_pShape, s1);
    EXPECT_EQ(m_window.nTextures, 0);

    // The super emitter alone brings what it launches, once, into the same folder; the new
    // shape goes to the current shape folder (folder 0 when none is current).
    m_app.m_nSelTextureGroup = -1;
    m_mgr.m_right = {0, 2, -1, -1};
    m_mgr.OnButtonAdd();
    EXPECT_EQ(LvTemplateNames(m_app.m_arrEmitterGroups),
              (std::vector<std::string>{"Fire/torch", "Fire/spark", "Smoke/puff", "Smoke/same", "Smoke/burst",
                                        "Smoke/same"}));
    CEmitter* burst = Folder(1)->GetEmitter(2);
    ASSERT_EQ(burst->m_arrEmitterTypes.GetSize(), 2);
    EXPECT_EQ(burst->m_arrEmitterTypes[0], Folder(1)->GetEmitterType(3));
    EXPECT_EQ(burst->m_arrEmitterTypes[1], Folder(1)->GetEmitterType(3));
    EXPECT_TRUE(LvLibraryConsistent());

    // The whole folder: a new folder "Sky"; other's two-frame shape copied once into folder 0.
    m_app.m_nSelTextureGroup = -1;
    m_mgr.m_right = {0, -1, -1, -1};
    m_mgr.OnButtonAdd();
    ASSERT_EQ(m_app.m_arrEmitterGroups.GetSize(), 3);
    EXPECT_STREQ(Folder(2)->m_strName, "Sky");
    EXPECT_EQ(Folder(2)->m_arrEmitterTypes.GetSize(), 3);
    EXPECT_EQ(m_mgr.m_left.folder, 2);
    EXPECT_EQ(LvShapeCount(), 4);
    EXPECT_EQ(static_cast<CTextureGroup*>(m_app.m_arrTextureGroups[0])->m_arrShapes.GetSize(), 3);
    CEmitterType* other = Folder(2)->GetEmitterType(1);
    EXPECT_EQ(other->GetParticleType(0)->m_pShape, other->GetParticleType(1)->m_pShape);
    EXPECT_EQ(Folder(2)->GetEmitter(2)->m_arrEmitterTypes[0], Folder(2)->GetEmitterType(0));
    EXPECT_EQ(m_window.nTextures, 1);
    EXPECT_TRUE(LvLibraryConsistent());
    m_app.DeleteBrowseData();
    EXPECT_TRUE(LvLibraryConsistent());
}

TEST_F(LibraryManager, AFailedLoadKeepsTheLibraryAndItsModifiedFlag)
{
    MakeLibrary();
    const std::string good = SaveLibrary("good.lv3");
    std::ofstream((m_dir / "damaged.lv3").string()) << "LUMIVORA3lib and nothing else";
    m_app.DeleteGlobalData();
    LvAddTemplate(*LvAddFolder(m_app.m_arrEmitterGroups, "Mine"), "mine", {nullptr});
    m_app.m_strLibraryName = "mine.lv3";
    m_mgr.Init();
    m_window.LibraryModified() = 1;
    const auto before = m_app.SnapshotLibrary();
    for (const char* bad : {"missing.lv3", "damaged.lv3"})
    {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(m_mgr.DoLoad((m_dir / bad).string()));
        EXPECT_EQ(m_app.SnapshotLibrary(), before);
        EXPECT_STREQ(m_app.m_strLibraryName, "mine.lv3");
        EXPECT_EQ(m_window.LibraryModified(), 1);
        EXPECT_NE(Messages(m_host).back().find(bad), std::string::npos);
        EXPECT_TRUE(m_window.bPlaying);
    }
    EXPECT_TRUE(m_mgr.DoLoad(good));
    EXPECT_EQ(LvTemplateNames(m_app.m_arrEmitterGroups),
              (std::vector<std::string>{"Fire/torch", "Fire/spark", "Smoke/puff"}));
    EXPECT_EQ(m_window.LibraryModified(), 0);
    EXPECT_EQ(m_app.m_nSelGroup, 1); // the last folder with a template
    EXPECT_EQ(m_app.m_nSelTextureGroup, 1);
    EXPECT_EQ(m_window.strLeft, "good.lv3");
}

TEST_F(LibraryManager, SaveLoadAndMakeCurrentWithTheModifiedFlag)
{
    MakeLibrary();
    m_mgr.Init();
    m_window.LibraryModified() = 1;
    StModalScript script;
    const std::string saved = (m_dir / "Saved.lv3").string();
    UModalScript::PushFile(saved);
    m_mgr.OnButtonSave();
    EXPECT_TRUE(fs::exists(saved));
    EXPECT_STREQ(m_app.m_strLibraryName, "Saved.lv3");
    EXPECT_EQ(std::string(m_app.m_strLibraryFolder), m_dir.string() + "/");
    EXPECT_EQ(m_window.LibraryModified(), 0);

    // Make current of a browsed file, asked to save first: No loads without saving.
    m_mgr.PlayNothing();
    m_app.DeleteGlobalData();
    LvAddTemplate(*LvAddFolder(m_app.m_arrEmitterGroups, "Other"), "o", {nullptr});
    const std::string other = (m_dir / "Other.lv3").string();
    m_app.SaveLibrary(other.c_str());
    ASSERT_TRUE(m_mgr.DoLoad(saved));
    ASSERT_TRUE(m_mgr.ReadBrowseFile(other));
    EXPECT_EQ(m_mgr.m_bBrowseLoaded, 1);
    EXPECT_EQ(m_window.strRight, "Other.lv3");
    m_window.LibraryModified() = 1;
    m_host.QueueAnswer(kMsgBoxCancel);
    m_mgr.OnButtonMakeCurrent();
    EXPECT_EQ(Messages(m_host).back(), "Library has changed.  Save before loading?");
    EXPECT_EQ(LvTemplateNames(m_app.m_arrEmitterGroups), std::vector<std::string>{"Other/o"});
    EXPECT_EQ(m_window.LibraryModified(), 0);

    // Load through the open dialog.
    UModalScript::PushFile(saved);
    m_mgr.OnButtonLoad();
    EXPECT_EQ(LvTemplateNames(m_app.m_arrEmitterGroups),
              (std::vector<std::string>{"Fire/torch", "Fire/spark", "Smoke/puff"}));
    // Without a tree to select folder 0, the left side is the last folder with a template.
    EXPECT_EQ(m_mgr.m_left, (SLibSelection{1, 0, -1, -1}));
    EXPECT_EQ(m_mgr.GetPreviewEmitter()->m_pEmitterType, Folder(1)->GetEmitterType(0));
}

TEST_F(LibraryManager, CancelAsksOnlyAboutAModifiedLibrary)
{
    MakeLibrary();
    m_mgr.Init();
    EXPECT_TRUE(m_mgr.MayCancel());
    EXPECT_TRUE(m_host.m_arrMessages.empty());
    m_window.LibraryModified() = 1;
    m_host.QueueAnswer(kMsgBoxCancel);
    EXPECT_FALSE(m_mgr.MayCancel());
    EXPECT_EQ(m_mgr.m_bKeepOpen, 1);
    EXPECT_EQ(Messages(m_host).back(), "Really want to exit without saving changes?");
    m_host.QueueAnswer(kMsgBoxOK);
    EXPECT_TRUE(m_mgr.MayCancel());
    EXPECT_EQ(m_mgr.m_bKeepOpen, 0);
}

TEST_F(LibraryManager, ABrowseFileThatCannotBeReadIsReportedAndLeavesTheRightSideEmpty)
{
    MakeLibrary();
    m_mgr.Init();
    std::ofstream((m_dir / "bad.lv3").string()) << "LUMIVORA3lib";
    for (const char* name : {"bad.lv3", "none.lv3"})
    {
        EXPECT_FALSE(m_mgr.ReadBrowseFile((m_dir / name).string()));
        EXPECT_EQ(m_app.m_arrBrowseEmitterGroups.GetSize(), 0);
        EXPECT_EQ(m_app.m_bBrowseIO, 0);
        EXPECT_EQ(m_mgr.m_bBrowseLoaded, 0);
        EXPECT_FALSE(m_window.bPlaying);
        EXPECT_NE(Messages(m_host).back().find(name), std::string::npos);
    }
}

// ---- Trees ------------------------------------------------------------------------------------

namespace
{
std::vector<std::string> ShownRows(const LHierarchyRows& rows)
{
    std::vector<std::string> out;
    for (int s = 1; s <= rows.CountShownRows(); ++s)
    {
        STableItem item;
        rows.GetRowData(rows.GetWideOpenIndex(s), &item, sizeof(item));
        out.push_back(std::to_string(item.kind) + " " + item.GetName());
    }
    return out;
}
} // namespace

TEST_F(LibraryManager, TreesRebuildSelectAndRename)
{
    MakeLibrary();
    CEmitterGroup* smoke = Folder(1);
    LvAddTemplate(*smoke, "show", {s3});
    LvMakeSuper(*smoke, 1, {Folder(0)->GetEmitterType(0)});
    Folder(0)->m_strName = "A folder named with forty characters!!!!";
    m_mgr.Init();
    LHierarchyRows leftRows, rightRows;
    CLibMgrTree left(leftRows), right(rightRows);
    left.SetManager(&m_mgr);
    right.SetManager(&m_mgr);
    right.m_bBrowseMode = 1;

    // The left tree: collapsed except the way to the current emitter; names cut to 31.
    m_app.m_nSelGroup = 1, m_app.m_nSelEmitter = 1, m_app.m_nSelSubItem = -1;
    left.RebuildTree(false);
    EXPECT_EQ(ShownRows(leftRows), (std::vector<std::string>{"300 A folder named with forty chara",
                                                             "300 Smoke", "71 puff", "71 show"}));
    EXPECT_EQ(left.m_nFolderCount, 2);
    // The selection a rebuild makes is not applied.
    EXPECT_EQ(m_mgr.m_left, (SLibSelection{0, 0, -1, -1}));

    // A particle type under the super emitter's free type: renaming it renames torch's own.
    left.SelectItem(1, 1, 1, 0);
    EXPECT_EQ(m_mgr.m_left, (SLibSelection{1, 1, 0, 1}));
    EXPECT_EQ(m_mgr.GetPreviewEmitter()->m_pEmitterType, smoke->GetEmitterType(1));
    left.StopInPlaceEdit(leftRows.GetSelected(), "Ember "
                                                 "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                                                 "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
    EXPECT_STREQ(
        Folder(0)->GetEmitterType(0)->GetParticleType(1)->m_strName,
        "Ember "
        "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
    EXPECT_EQ(m_window.LibraryModified(), 1);

    // The right tree after a browse read: folder 0 open, template 0 selected, nothing else open.
    m_app.DeleteBrowseData();
    CEmitterGroup* b0 = LvAddFolder(m_app.m_arrBrowseEmitterGroups, "B0");
    LvAddTemplate(*b0, "b00", {nullptr, nullptr});
    LvAddTemplate(*b0, "b01", {nullptr});
    LvAddTemplate(*LvAddFolder(m_app.m_arrBrowseEmitterGroups, "B1"), "b10", {nullptr});
    m_mgr.m_right = {0, 0, -1, -1};
    right.RebuildTree(false);
    EXPECT_EQ(ShownRows(rightRows), (std::vector<std::string>{"300 B0", "71 b00", "71 b01", "300 B1"}));
    STableItem item;
    ASSERT_TRUE(right.GetItem(rightRows.GetSelected(), item));
    EXPECT_EQ(item.GetName(), "b00");
    // The right tree neither renames nor drags; the browse library's flags stay 0.
    EXPECT_FALSE(right.MayEdit(rightRows.GetSelected()));
    EXPECT_FALSE(right.MayDrag(rightRows.GetSelected()));
    EXPECT_FALSE(right.ReceiveDrop(rightRows.GetSelected(), 0));
    right.StopInPlaceEdit(rightRows.GetSelected(), "renamed");
    EXPECT_STREQ(b0->GetEmitterType(0)->m_strName, "b00");
    right.RebuildTree(false);
    EXPECT_EQ(b0->m_bExpanded, 0);
    // A click on a right row plays that browse template.
    right.SelectItem(1, 0, -1, -1);
    EXPECT_EQ(m_mgr.m_right, (SLibSelection{1, 0, -1, -1}));
    EXPECT_EQ(m_mgr.GetPreviewEmitter()->m_bBrowse, 1);
}

TEST_F(LibraryManager, LeftTreeDropsMoveTemplatesWithTheirEmittersAndFolders)
{
    MakeLibrary();
    LvAddTemplate(*Folder(0), "flare", {s1});
    Folder(0)->m_bExpanded = 1;
    Folder(1)->m_bExpanded = 1;
    m_mgr.Init();
    LHierarchyRows rows;
    CLibMgrTree tree(rows);
    tree.SetManager(&m_mgr);
    auto rebuild = [&] {
        m_app.m_nSelGroup = 0, m_app.m_nSelEmitter = 0, m_app.m_nSelSubItem = -1;
        tree.RebuildTree(true);
    };
    auto rowOf = [&](const std::string& name) {
        for (int s = 1; s <= rows.CountShownRows(); ++s)
        {
            STableItem item;
            tree.GetItem(rows.GetWideOpenIndex(s), item);
            if (item.GetName() == name)
                return rows.GetWideOpenIndex(s);
        }
        return 0;
    };
    auto lineUnder = [&](const std::string& name) { return rows.GetShownIndex(rowOf(name)); };
    // Rows: Fire, torch, spark, flare, Smoke, puff.
    rebuild();
    m_window.LibraryModified() = 0;
    // A template above the first row: nothing, not even the flag.
    EXPECT_FALSE(tree.ReceiveDrop(rowOf("flare"), 0));
    EXPECT_EQ(m_window.LibraryModified(), 0);
    // flare under Fire: first of its folder.
    EXPECT_TRUE(tree.ReceiveDrop(rowOf("flare"), lineUnder("Fire")));
    EXPECT_EQ(LvTemplateNames(m_app.m_arrEmitterGroups),
              (std::vector<std::string>{"Fire/flare", "Fire/torch", "Fire/spark", "Smoke/puff"}));
    EXPECT_EQ(m_app.m_nSelGroup, 0);
    EXPECT_EQ(m_app.m_nSelEmitter, 0);
    EXPECT_EQ(m_window.LibraryModified(), 1);
    // torch right under flare, its predecessor: stays, still marked modified.
    m_window.LibraryModified() = 0;
    EXPECT_TRUE(tree.ReceiveDrop(rowOf("torch"), lineUnder("flare")));
    EXPECT_EQ(LvTemplateNames(m_app.m_arrEmitterGroups)[1], "Fire/torch");
    EXPECT_EQ(m_window.LibraryModified(), 1);
    // flare under puff: moves to Smoke with its library emitter.
    CEmitter* flareEmitter = Folder(0)->GetEmitter(0);
    EXPECT_TRUE(tree.ReceiveDrop(rowOf("flare"), lineUnder("puff")));
    EXPECT_EQ(LvTemplateNames(m_app.m_arrEmitterGroups),
              (std::vector<std::string>{"Fire/torch", "Fire/spark", "Smoke/puff", "Smoke/flare"}));
    EXPECT_EQ(Folder(1)->GetEmitter(1), flareEmitter);
    EXPECT_EQ(m_app.m_nSelGroup, 1);
    EXPECT_EQ(m_app.m_nSelEmitter, 1);
    EXPECT_EQ(m_mgr.m_left, (SLibSelection{1, 1, -1, -1}));
    EXPECT_TRUE(LvLibraryConsistent());
    // A folder above the first row becomes folder 0 and current.
    EXPECT_TRUE(tree.ReceiveDrop(rowOf("Smoke"), 0));
    EXPECT_STREQ(Folder(0)->m_strName, "Smoke");
    EXPECT_EQ(m_app.m_nSelGroup, 0);
    // A particle-type row moves its whole template.
    tree.SelectItem(1, 0, 1, -1);
    const int particleRow = rows.GetSelected();
    ASSERT_NE(particleRow, 0);
    EXPECT_TRUE(tree.ReceiveDrop(particleRow, lineUnder("Smoke")));
    EXPECT_EQ(LvTemplateNames(m_app.m_arrEmitterGroups),
              (std::vector<std::string>{"Smoke/torch", "Smoke/puff", "Smoke/flare", "Fire/spark"}));
    EXPECT_EQ(Folder(0)->GetEmitterType(0)->m_arrParticleTypes.GetSize(), 2);
    EXPECT_TRUE(LvLibraryConsistent());
}

// ---- File list --------------------------------------------------------------------------------

TEST_F(LibraryManager, FileListNamesKindsOrderAndShowFlags)
{
    const fs::path folder = m_dir / "libs";
    fs::create_directories(folder / "sub");
    for (const char* name :
         {"Sparks.lv3", "Old.lvl", "Combo.elc", "notes.txt", "Sparks.lv3.bak", "SPARKS.LV3", "a.lv3"})
        std::ofstream((folder / name).string()) << "x";
    std::ofstream((folder / "sub" / "Deep.lv3").string()) << "x";
    using L = std::vector<std::pair<std::string, int>>;
    EXPECT_EQ(CLibraryListTree::ListFolder(folder.string(), true, true),
              (L{{"Combo.elc", 1}, {"Old.lvl", 1}, {"Sparks.lv3", 2}, {"Sparks.lv3.bak", 2}, {"a.lv3", 2}}));
    EXPECT_EQ(CLibraryListTree::ListFolder(folder.string(), false, true),
              (L{{"Sparks.lv3", 2}, {"Sparks.lv3.bak", 2}, {"a.lv3", 2}}));
    EXPECT_EQ(CLibraryListTree::ListFolder(folder.string(), true, false),
              (L{{"Combo.elc", 1}, {"Old.lvl", 1}}));
    EXPECT_TRUE(CLibraryListTree::ListFolder((m_dir / "missing").string(), true, true).empty());
}
