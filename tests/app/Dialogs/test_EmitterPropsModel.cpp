// The emitter properties dialog's edits without its windows: the edit buttons for each
// selection, adding and deleting folders, templates, particle and free-emitter types, the
// preview's copy of a library emitter and its copy back, and who owns a super emitter's
// launched templates through all of it.
#include <gtest/gtest.h>

#include <string>

#include "CAlphaPoint.h"
#include "CColorPoint.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CEmitterPropsModel.h"
#include "CEmitterType.h"
#include "CLvGlobal.h"
#include "CMultiTexture.h"
#include "CTextureGroup.h"
#include "LvKeyArrays.h"
#include "support_EmitterLibrary.h"
#include "support_app.h"

namespace
{
// Converting to std::string makes EXPECT_EQ compare the characters, not two pointers, and print
// both texts on a mismatch.
std::string Name(const CLvString& s)
{
    return static_cast<const char*>(s);
}

// The folder is looked up anew on each call, so once a test has deleted a folder the same index
// can mean another one. Neither the index nor the cast is checked here.
CEmitterGroup* Folder(int f)
{
    return static_cast<CEmitterGroup*>(m_app.m_arrEmitterGroups[f]);
}

class EmitterPropsModel : public ::testing::Test
{
protected:
    // The tests count on what this builds: folder 0 holds Burst with two particle types, Spark
    // with one, and Fireworks, a super emitter launching those two; folder 1 holds Puff alone;
    // folder 2 is empty. A change to that library shifts the indices and counts expected
    // throughout.
    void SetUp() override
    {
        LvBuildDialogLibrary();
        m_preview.m_pApp = &m_app;
    }
    void TearDown() override
    {
        // The preview borrows its templates from the library. Its references are dropped before
        // the global data goes, because the member itself lives on until after TearDown.
        m_preview.m_pEmitterType = nullptr;
        m_preview.m_arrEmitterTypes.RemoveAll();
        m_app.DeleteGlobalData();
        // Templates and shapes that tests made with new and put into the project arrays are freed
        // here. A test that deletes one itself has to take it out of its array first, and a shape
        // shared by several particle types may stand in the array only once.
        Lv_DeleteObjects(m_app.m_arrProjEmitterTypes);
        Lv_DeleteObjects(m_app.m_arrProjShapes);
    }
    // The library model with the dialog's preview emitter on the selection.
    CEmitterPropsModel Library(int folder, int emitter, int sub = -1)
    {
        // The selection lives in m_app, not in the model, and has to be in place before
        // UpdatePreviewEmitter fills the preview from it. A second call in a test therefore moves
        // the selection for the models made earlier as well.
        m_app.m_nSelGroup = folder;
        m_app.m_nSelEmitter = emitter;
        m_app.m_nSelSubItem = sub;
        CEmitterPropsModel model(m_app, true, &m_preview);
        model.UpdatePreviewEmitter(false);
        return model;
    }
    // A stage emitter on a project template of n particle types with shapes of their own.
    CEmitter& StageEmitter(int n)
    {
        auto* type = new CEmitterType;
        type->m_strName = "Stage Template";
        for (int i = 0; i < n; ++i)
        {
            auto* pt = new CEmParticleType;
            // The particle type only refers to its shape. The project array owns it, which is what
            // lets several types share one shape.
            pt->m_pShape = LvDialogTestShape(10 + i);
            m_app.m_arrProjShapes.Add(pt->m_pShape);
            type->m_arrParticleTypes.Add(pt);
        }
        // The project array owns the template and m_stage merely points to it. Further calls add
        // further templates, and m_stage then edits the newest.
        m_app.m_arrProjEmitterTypes.Add(type);
        m_stage.m_pEmitterType = type;
        m_stage.m_bInProject = 1;
        return m_stage;
    }

    // Declared first, so the application state is constructed before the two emitters and
    // destroyed after them.
    CAppTestState m_state;
    CEmitter m_preview;
    CEmitter m_stage;
};

// Goes through the struct as a range, so the order of its members has to match the columns listed
// below. One character for each button shows at a glance which one differs.
std::string Shown(const SEmitterDlgButtons& b)
{
    std::string s;
    for (bool on : b)
        s += on ? 'Y' : '.';
    return s;
}

// Columns: add folder, delete folder, add emitter, delete emitter, add particle type,
// delete particle type, delete free-emitter type, add to library.
TEST_F(EmitterPropsModel, ButtonsFollowTheSelection)
{
    struct SCase
    {
        const char* what;
        bool library;
        // The first three go into the application's selection, the last two into the model's own.
        // -1 means that nothing is selected there.
        int folder, emitter, sub, particle, free;
        int stageTypes; // stage mode: particle types of the edited template (0: a super emitter)
        const char* shown;
    };
    // A delete button needs something of the same kind to remain: folder 0 may go because Puff is
    // still in folder 1, while Puff, alone in its folder, may not. The button does not look at
    // launches: Burst shows it lit although Fireworks launches Burst, and the refusal comes later,
    // from DelEmitter.
    const SCase cases[] = {
        {"stage, nothing", false, 0, 0, -1, -1, -1, 1, "....Y..Y"},
        {"stage, the only particle type", false, 0, 0, -1, 0, -1, 1, "....Y..Y"},
        {"stage, one of two particle types", false, 0, 0, -1, 1, -1, 2, "....YY.Y"},
        {"stage, free type of two", false, 0, 0, -1, -1, 0, 0, "....Y.YY"},
        {"library folder with emitters elsewhere", true, 2, -1, -1, -1, -1, 0, "YYY....."},
        {"library folder holding the other emitters", true, 0, -1, -1, -1, -1, 0, "YYY....."},
        {"library emitter of three", true, 0, 0, -1, -1, -1, 0, "Y.YYY..."},
        {"library emitter alone in its folder", true, 1, 0, -1, -1, -1, 0, "Y.Y.Y..."},
        {"library free type of two", true, 0, 2, -1, -1, 1, 0, "Y...Y.Y."},
        {"library particle type of two", true, 0, 0, 1, 1, -1, 0, "Y...YY.."},
        {"library only particle type", true, 0, 1, 0, 0, -1, 0, "Y...Y..."},
        {"library, no folder", true, -1, -1, -1, -1, -1, 0, "Y......."},
    };
    for (const SCase& c : cases)
    {
        m_app.m_nSelGroup = c.folder;
        m_app.m_nSelEmitter = c.emitter;
        m_app.m_nSelSubItem = c.sub;
        CEmitter* edited = &m_preview;
        if (!c.library)
        {
            edited = &m_stage;
            if (c.stageTypes > 0)
                StageEmitter(c.stageTypes);
            else
            {
                // Two launched templates, borrowed from the library, so that deleting one would
                // still leave one. That is why this row expects the free-emitter delete button on.
                m_stage.m_bSuperEmitter = 1;
                m_stage.m_arrEmitterTypes.RemoveAll();
                m_stage.m_arrEmitterTypes.Add(LvLibraryTemplate(0, 0));
                m_stage.m_arrEmitterTypes.Add(LvLibraryTemplate(0, 1));
            }
        }
        CEmitterPropsModel model(m_app, c.library, edited);
        // In library mode the edited emitter is the preview, which has to be filled from the
        // selection just set. In stage mode the model edits m_stage directly.
        if (c.library)
            model.UpdatePreviewEmitter(false);
        model.m_nParticle = c.particle;
        model.m_nFree = c.free;
        EXPECT_EQ(Shown(model.Buttons()), c.shown) << c.what;
        // m_stage serves several rows and may hold library templates here, so the flag and the
        // references are undone before the next row and before TearDown frees the library.
        m_stage.m_bSuperEmitter = 0;
        m_stage.m_arrEmitterTypes.RemoveAll();
    }
    // The only folder holding emitters cannot be deleted: the library keeps one.
    Folder(1)->m_arrEmitterTypes.RemoveAll();
    delete Folder(1)->m_arrEmitters[0];
    Folder(1)->m_arrEmitters.RemoveAll();
    // The same folder row gave "YYY....." above. With Puff gone no other folder holds an emitter,
    // and the second column goes dark.
    EXPECT_EQ(Shown(Library(0, -1).Buttons()), "Y.Y.....");
}

TEST_F(EmitterPropsModel, AddEmitterMakesADefaultOrADuplicateWithTheNextSerialNumber)
{
    // Read before the first add: the two adds have to take serial and serial + 1 and leave the
    // counter at serial + 2.
    const int serial = m_app.m_nNextTemplateId;
    // A folder row: the default emitter.
    CEmitterPropsModel folderRow = Library(2, -1);
    // AddEmitter returns the new emitter's index in its folder: 0 in the empty folder 2, and 3
    // behind the three of folder 0 further down. It is asserted because the lookups that follow
    // use that index.
    ASSERT_EQ(folderRow.AddEmitter(), 0);
    CEmitterType* added = LvLibraryTemplate(2, 0);
    EXPECT_EQ(Name(added->m_strName), "New Emitter");
    EXPECT_EQ(added->m_nID, static_cast<uint32_t>(serial));
    ASSERT_EQ(added->m_arrParticleTypes.GetSize(), 1);
    CEmParticleType* pt = added->GetParticleType(0);
    EXPECT_EQ(Name(pt->m_strName), "New Particle Type");
    ASSERT_EQ(pt->m_arrColorPoints.GetSize(), 1);
    ASSERT_EQ(pt->m_arrAlphaPoints.GetSize(), 1);
    const auto* c = static_cast<CColorPoint*>(pt->m_arrColorPoints[0]);
    // The sum reaches 3 * 255 only if each byte is 255, so one comparison proves white.
    EXPECT_EQ(c->m_byRed + c->m_byGreen + c->m_byBlue, 3 * 255);
    EXPECT_EQ(static_cast<CAlphaPoint*>(pt->m_arrAlphaPoints[0])->m_byAlpha, 255);
    EXPECT_EQ(pt->m_pShape, m_app.FindFirstTexture(-1));
    EXPECT_EQ(m_app.m_nSelEmitter, 0);

    // An emitter row: a duplicate under the same name, its settings and keys, the next number.
    LvLibraryEmitter(0, 0)->m_nTintR = 17;
    // The tint and the key are set on the library emitter before Library(0, 0) fills the preview.
    // Both therefore carry them by the time AddEmitter makes its copy.
    LvLibraryEmitter(0, 0)->AddDataKey(40, kEmNumber, 3.5f);
    CEmitterPropsModel emitterRow = Library(0, 0);
    ASSERT_EQ(emitterRow.AddEmitter(), 3);
    CEmitterType* copy = LvLibraryTemplate(0, 3);
    EXPECT_EQ(Name(copy->m_strName), "Burst");
    EXPECT_EQ(copy->m_nID, static_cast<uint32_t>(serial + 1));
    EXPECT_EQ(copy->m_arrParticleTypes.GetSize(), 2);
    EXPECT_NE(copy->GetParticleType(0), LvLibraryTemplate(0, 0)->GetParticleType(0)) << "a deep copy";
    EXPECT_EQ(LvLibraryEmitter(0, 3)->m_nTintR, 17);
    EXPECT_NE(CEmitter::GetDataKey(&LvLibraryEmitter(0, 3)->m_arrNumber, 40), nullptr);
    // The new emitter has to point to the duplicated template. Left on Burst's, an edit of one
    // would change the other.
    EXPECT_EQ(LvLibraryEmitter(0, 3)->m_pEmitterType, copy);
    EXPECT_EQ(m_app.m_nNextTemplateId, serial + 2);
}

TEST_F(EmitterPropsModel, AddParticleTypeCopiesTheSelectedOneOrAddsAWhiteOne)
{
    // Glow is named twice: the last argument is the application's list row, m_nParticle the
    // model's own index.
    CEmitterPropsModel model = Library(0, 0, 1);
    model.m_nParticle = 1;
    ASSERT_EQ(model.AddParticleType(), 2);
    CEmitterType* burst = LvLibraryTemplate(0, 0);
    EXPECT_EQ(Name(burst->GetParticleType(2)->m_strName), "Copy of Glow");
    // The copy shares the shape by pointer; no second picture is made.
    EXPECT_EQ(burst->GetParticleType(2)->m_pShape, burst->GetParticleType(1)->m_pShape);
    EXPECT_EQ(m_app.m_nSelSubItem, 2);
    // A name at the string's limit stays within it.
    burst->GetParticleType(0)->m_strName = std::string(2047, 'x').c_str();
    model.m_nParticle = 0;
    model.AddParticleType();
    // The limit is 2047 characters. "Copy of " takes 8 of them, so 2039 of the 2047 x's remain.
    EXPECT_EQ(Name(burst->GetParticleType(3)->m_strName), "Copy of " + std::string(2039, 'x'));

    model.m_nParticle = -1;
    model.AddParticleType();
    EXPECT_EQ(Name(burst->GetParticleType(4)->m_strName), "New Particle Type");
    EXPECT_EQ(burst->GetParticleType(4)->m_pShape, m_app.FindFirstTexture(-1));

    // A super emitter adds to its selected free-emitter type.
    CEmitterPropsModel super = Library(0, 2);
    // Free type 1 of Fireworks is Spark. The new particle type lands in the folder's own Spark
    // template, whose count goes from 1 to 2, so Spark changes wherever it is used.
    super.m_nFree = 1;
    super.AddParticleType();
    EXPECT_EQ(LvLibraryTemplate(0, 1)->m_arrParticleTypes.GetSize(), 2);
}

TEST_F(EmitterPropsModel, TheLastOfEachKindStaysAndLaunchedTemplatesCannotGo)
{
    CEmitterPropsModel spark = Library(0, 1, 0);
    spark.m_nParticle = 0;
    // The deleting methods return the refusal as text for the user. An empty string means that the
    // deletion was done.
    EXPECT_FALSE(spark.DelParticleType().empty());
    EXPECT_EQ(LvLibraryTemplate(0, 1)->m_arrParticleTypes.GetSize(), 1);

    CEmitterPropsModel burst = Library(0, 0, 1);
    burst.m_nParticle = 1;
    EXPECT_TRUE(burst.DelParticleType().empty());
    EXPECT_EQ(LvLibraryTemplate(0, 0)->m_arrParticleTypes.GetSize(), 1);
    EXPECT_EQ(m_app.m_nSelSubItem, 0) << "past the end: the last one";

    // Burst is launched by Fireworks: it stays, and the user is told by whom.
    const std::string refused = Library(0, 0).DelEmitter();
    EXPECT_NE(refused.find("Fireworks"), std::string::npos) << refused;
    EXPECT_EQ(Folder(0)->m_arrEmitterTypes.GetSize(), 3);

    // A folder whose template a super emitter of another folder launches stays too.
    LvLibraryEmitter(1, 0)->m_bSuperEmitter = 1;
    // Puff, in folder 1, now launches a template of folder 0 and would be left pointing to a
    // deleted one, so the refusal has to name it. Fireworks launches from folder 0 as well but
    // would go together with it.
    LvLibraryEmitter(1, 0)->m_arrEmitterTypes.Add(LvLibraryTemplate(0, 2));
    const std::string folderRefused = Library(0, -1).DelFolder();
    EXPECT_NE(folderRefused.find("Puff"), std::string::npos) << folderRefused;
    EXPECT_EQ(m_app.m_arrEmitterGroups.GetSize(), 3);
    // Puff's reference is withdrawn again, because it points to the template of Fireworks, which
    // is deleted next.
    LvLibraryEmitter(1, 0)->m_arrEmitterTypes.RemoveAll();
    LvLibraryEmitter(1, 0)->m_bSuperEmitter = 0;

    // The super emitter goes; the templates it launched stay in their folder.
    EXPECT_TRUE(Library(0, 2).DelEmitter().empty());
    EXPECT_EQ(Folder(0)->m_arrEmitterTypes.GetSize(), 2);
    // Burst was refused at the start of this test and can go now that Fireworks no longer launches
    // it. Spark then moves up to index 0.
    EXPECT_TRUE(Library(0, 0).DelEmitter().empty());
    EXPECT_EQ(Name(LvLibraryTemplate(0, 0)->m_strName), "Spark");
    // A folder's deletion moves the selection back to folder 0 when it was the last.
    EXPECT_TRUE(Library(2, -1).DelFolder().empty());
    EXPECT_EQ(m_app.m_nSelGroup, 0);
}

TEST_F(EmitterPropsModel, CheckSaveEmitterWritesThePreviewBackOnlyOnASelection)
{
    CEmitterPropsModel model = Library(0, 1);
    // These edits reach the preview alone. The library emitter keeps its old values until
    // CheckSaveEmitter copies them back.
    m_preview.m_nTintG = 99;
    m_preview.AddDataKey(25, kEmLife, 4.0f);
    m_app.m_nSelEmitter = -1;
    model.CheckSaveEmitter(12);
    EXPECT_NE(LvLibraryEmitter(0, 1)->m_nTintG, 99);
    // Without a selection the pre-run argument is dropped along with the preview's edits.
    EXPECT_EQ(LvLibraryEmitter(0, 1)->m_nPreRun, 0);

    m_app.m_nSelEmitter = 1;
    model.CheckSaveEmitter(12);
    EXPECT_EQ(LvLibraryEmitter(0, 1)->m_nTintG, 99);
    EXPECT_EQ(LvLibraryEmitter(0, 1)->m_nPreRun, 12) << "the pre-run from the page";
    EXPECT_NE(CEmitter::GetDataKey(&LvLibraryEmitter(0, 1)->m_arrLife, 25), nullptr);
    EXPECT_NE(&LvLibraryEmitter(0, 1)->m_arrLife, &m_preview.m_arrLife);
}

TEST_F(EmitterPropsModel, ThePreviewShowsTheSelectedTypesUnlessAllAreAsked)
{
    CEmitterPropsModel model = Library(0, 2);
    // Free type 0 is Burst and particle type 1 is Glow, so one type of one launched template is
    // selected. Everything else the super emitter launches has to go dark, Spark's type included.
    model.m_nFree = 0;
    model.m_nParticle = 1;
    model.ActivateParticleTypes(false);
    CEmitterType* burst = LvLibraryTemplate(0, 0);
    CEmitterType* spark = LvLibraryTemplate(0, 1);
    EXPECT_EQ(burst->GetParticleType(0)->m_bEnabled, 0);
    EXPECT_EQ(burst->GetParticleType(1)->m_bEnabled, 1);
    EXPECT_EQ(spark->GetParticleType(0)->m_bEnabled, 0);
    model.ActivateParticleTypes(true);
    EXPECT_EQ(burst->GetParticleType(0)->m_bEnabled + spark->GetParticleType(0)->m_bEnabled, 2);
    EXPECT_EQ(m_preview.m_pEmitterType, LvLibraryTemplate(0, 2));
    EXPECT_EQ(m_preview.m_arrEmitterTypes.GetSize(), 2);
    EXPECT_EQ(m_preview.m_arrEmitterTypes[0], burst) << "the library's own templates, not copies";
}

TEST_F(EmitterPropsModel, LaunchedTemplatesKeepOneOwnerThroughDeleteDuplicateAndSave)
{
    CEmitterType* burst = LvLibraryTemplate(0, 0);
    CEmitterType* spark = LvLibraryTemplate(0, 1);
    // Duplicate: the copy launches the same templates.
    Library(0, 2).AddEmitter();
    CEmitter* copy = LvLibraryEmitter(0, 3);
    ASSERT_EQ(copy->m_arrEmitterTypes.GetSize(), 2);
    // Equal pointers are wanted here: a super emitter refers to templates that the folder owns, so
    // a duplicate must not bring copies of its own.
    EXPECT_EQ(copy->m_arrEmitterTypes[0], burst);
    EXPECT_EQ(copy->m_arrEmitterTypes[1], spark);

    // Delete a free-emitter type: the reference goes, the folder's template stays.
    CEmitterPropsModel model = Library(0, 2);
    model.m_nFree = 1;
    EXPECT_TRUE(model.DelFreeEmitterType().empty());
    EXPECT_EQ(LvLibraryEmitter(0, 2)->m_arrEmitterTypes.GetSize(), 1);
    // The preview's list has to shrink with the library's, or it would go on launching Spark.
    EXPECT_EQ(m_preview.m_arrEmitterTypes.GetSize(), 1);
    EXPECT_EQ(LvLibraryTemplate(0, 1), spark);
    model.m_nFree = 0;
    EXPECT_FALSE(model.DelFreeEmitterType().empty()) << "the last one stays";

    // Saved and read back: every launched template is a folder's.
    const std::vector<uint8_t> bytes = m_app.SnapshotLibrary();
    ASSERT_FALSE(bytes.empty());
    // Restoring replaces the library whose templates the preview borrows, so the preview lets go
    // of them first. For the same reason burst and spark are not used below; the templates are
    // looked up afresh.
    m_preview.m_pEmitterType = nullptr;
    m_preview.m_arrEmitterTypes.RemoveAll();
    ASSERT_EQ(m_app.RestoreLibrary(bytes), 1);
    EXPECT_EQ(LvLibraryEmitter(0, 2)->m_arrEmitterTypes.GetSize(), 1);
    // Had reading back built separate templates for the launched list, these pointers would
    // differ.
    EXPECT_EQ(LvLibraryEmitter(0, 2)->m_arrEmitterTypes[0], LvLibraryTemplate(0, 0));
    // The duplicate still launches both templates, since the deletion above touched emitter 2
    // alone.
    EXPECT_EQ(LvLibraryEmitter(0, 3)->m_arrEmitterTypes[1], LvLibraryTemplate(0, 1));
}

TEST_F(EmitterPropsModel, AddToLibraryGivesEveryLaunchedTypeItsFolderPlace)
{
    // A stage super emitter launching two project templates.
    CEmitter& stage = StageEmitter(1);
    CEmitterType* a = stage.m_pEmitterType;
    CEmitter other;
    auto* b = new CEmitterType;
    b->m_strName = "B";
    b->m_arrParticleTypes.Add(new CEmParticleType);
    b->GetParticleType(0)->m_pShape = LvDialogTestShape(40);
    m_app.m_arrProjShapes.Add(b->GetParticleType(0)->m_pShape);
    m_app.m_arrProjEmitterTypes.Add(b);
    stage.m_bSuperEmitter = 1;
    stage.m_arrEmitterTypes.Add(a);
    stage.m_arrEmitterTypes.Add(b);
    m_app.m_nSelGroup = -1; // no folder selected: folder 0
    // The old count is also the index at which the first new entry will stand.
    const int before = Folder(0)->m_arrEmitterTypes.GetSize();
    const int shapes = static_cast<CTextureGroup*>(m_app.m_arrTextureGroups[0])->m_arrShapes.GetSize();
    CEmitterPropsModel model(m_app, false, &stage);
    EXPECT_TRUE(model.AddToLibrary("Saved Super"));
    // Three entries: the super emitter itself at before, then the copies of a and b at before + 1
    // and before + 2.
    ASSERT_EQ(Folder(0)->m_arrEmitterTypes.GetSize(), before + 3);
    // A folder keeps a template and its emitter at the same index, so both arrays have to grow by
    // the same number.
    ASSERT_EQ(Folder(0)->m_arrEmitters.GetSize(), before + 3);
    EXPECT_EQ(Name(LvLibraryTemplate(0, before)->m_strName), "Saved Super");
    CEmitter* added = LvLibraryEmitter(0, before);
    ASSERT_EQ(added->m_arrEmitterTypes.GetSize(), 2);
    EXPECT_EQ(added->m_arrEmitterTypes[0], LvLibraryTemplate(0, before + 1));
    EXPECT_EQ(added->m_arrEmitterTypes[1], LvLibraryTemplate(0, before + 2));
    EXPECT_NE(added->m_arrEmitterTypes[1], b) << "a copy: the project keeps its own";
    // Two different shapes are involved, a's and b's, and the three new templates add each of them
    // once.
    EXPECT_EQ(static_cast<CTextureGroup*>(m_app.m_arrTextureGroups[0])->m_arrShapes.GetSize(), shapes + 2);
    EXPECT_EQ(m_app.m_bLibraryShapesChanged, 1);
    EXPECT_EQ(m_app.SnapshotLibrary().empty(), false);
    // The stage emitter lives longer than the project templates, which TearDown deletes, so its
    // references to them end here.
    stage.m_arrEmitterTypes.RemoveAll();
    stage.m_bSuperEmitter = 0;
    m_stage.m_pEmitterType = nullptr;
}

TEST_F(EmitterPropsModel, StageDeletionDropsAProjectShapeOnlyWhenNothingElseUsesIt)
{
    CEmitter& stage = StageEmitter(4);
    CEmitterType* type = stage.m_pEmitterType;
    // Type 2 shares type 1's shape; another template shares type 0's; type 3's is its own.
    CMultiTexture* shared = type->GetParticleType(1)->m_pShape;
    CMultiTexture* own = type->GetParticleType(2)->m_pShape;
    // The shape leaves the project array before it is deleted, or TearDown would delete it a
    // second time. It stands there once, so going on after RemoveAt skips no match.
    for (int s = 0; s < m_app.m_arrProjShapes.GetSize(); ++s)
        if (m_app.m_arrProjShapes[s] == own)
            m_app.m_arrProjShapes.RemoveAt(s);
    delete own;
    type->GetParticleType(2)->m_pShape = shared;
    auto* other = new CEmitterType;
    other->m_arrParticleTypes.Add(new CEmParticleType);
    other->GetParticleType(0)->m_pShape = type->GetParticleType(0)->m_pShape;
    m_app.m_arrProjEmitterTypes.Add(other);
    // Four shapes were added and one was removed, leaving those of types 0, 1 and 3.
    ASSERT_EQ(m_app.m_arrProjShapes.GetSize(), 3);

    CEmitterPropsModel model(m_app, false, &stage);
    // Deleting type 3 and then type 2 works from the end, so the indices of the remaining types
    // hold still.
    model.m_nParticle = 3;
    EXPECT_TRUE(model.DelParticleType().empty());
    EXPECT_EQ(m_app.m_arrProjShapes.GetSize(), 2) << "nothing else used it";
    EXPECT_TRUE(model.m_bProjectShapesChanged);
    // Cleared by hand, so that the last check can tell whether the next two deletions set it
    // again.
    model.m_bProjectShapesChanged = false;
    model.m_nParticle = 2;
    EXPECT_TRUE(model.DelParticleType().empty());
    EXPECT_EQ(m_app.m_arrProjShapes.GetSize(), 2) << "type 1 still uses it";
    model.m_nParticle = 0;
    EXPECT_TRUE(model.DelParticleType().empty());
    EXPECT_EQ(m_app.m_arrProjShapes.GetSize(), 2) << "the other template still uses it";
    EXPECT_FALSE(model.m_bProjectShapesChanged);
    // Index 0 is now what began as type 1, the only particle type left.
    model.m_nParticle = 0;
    EXPECT_FALSE(model.DelParticleType().empty()) << "the last one stays";
    m_stage.m_pEmitterType = nullptr;
}
} // namespace
