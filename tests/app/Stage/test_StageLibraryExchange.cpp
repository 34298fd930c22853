// A stage emitter added to the library and replaced by a library emitter, without windows:
// what each keeps and takes, the shapes the library gains, and what No and Cancel leave.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CDataKey.h"
#include "CEPoint.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CEmitterType.h"
#include "CKey.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "CMultiTexture.h"
#include "CStageLibraryExchange.h"
#include "LvLibraryReferences.h"
#include "CTextureGroup.h"
#include "support_ClipScene.h"

namespace
{
std::string ExchangeName(const CLvString& s)
{
    return static_cast<const char*>(s);
}

// The array must hold data keys and have one at index i; without an index the first key is read.
float KeyValue(CLvObArray& keys, int i = 0)
{
    return static_cast<CDataKey*>(keys[i])->m_fValue;
}

// A library of one folder holding one template (particle shapes by seed) and its library
// emitter with keyed values of its own.
struct LibraryScene : CClipScene
{
    // shapeFolders: the library's shape folders; its template's shape lives in the first, or
    // among the project's shapes when there is none.
    explicit LibraryScene(bool super = false, int shapeFolders = 1)
    {
        CMultiTexture* libShape = Shape(1);
        for (int i = 0; i < shapeFolders; ++i)
            m_app.m_arrTextureGroups.Add(new CTextureGroup);
        // The shape is placed in one list only, the first shape folder's or the project's, while
        // the template below merely points at it.
        if (shapeFolders > 0)
            static_cast<CTextureGroup*>(m_app.m_arrTextureGroups[0])->m_arrShapes.Add(libShape);
        else
            m_app.m_arrProjShapes.Add(libShape);
        folder = new CEmitterGroup;
        m_app.m_arrEmitterGroups.Add(folder);
        libType = new CEmitterType;
        libType->m_strName = "Fireworks";
        auto* pt = new CEmParticleType;
        pt->m_pShape = libShape;
        // The particle type starts switched off, so that a test can see the replacement switch it
        // on.
        pt->m_bEnabled = 0;
        libType->m_arrParticleTypes.Add(pt);
        folder->m_arrEmitterTypes.Add(libType);
        libEmitter = new CEmitter;
        libEmitter->m_pEmitterType = libType;
        // The values differ from those of the stage emitter below: tint 200 against 10, life 7
        // against 2, Size Y 3 against 9, one active key against two. Each result thereby shows
        // which side it came from.
        libEmitter->m_nTintR = 200;
        libEmitter->AddDataKey(0, kEmLife, 7.0f);
        libEmitter->AddDataKey(0, kEmActive, 1.0f);
        libEmitter->AddDataKey(0, kEmSizeY, 3.0f);
        libEmitter->AddDataKey(0, kEmBgBlend, 0.25f);
        libEmitter->m_nSeed = 4242;
        if (super)
        {
            libEmitter->m_bSuperEmitter = 1;
            // As a super emitter it launches the same template that it also has as its own.
            libEmitter->m_arrEmitterTypes.Add(libType);
        }
        folder->m_arrEmitters.Add(libEmitter);
        m_app.m_nSelGroup = 0;
        m_app.m_nSelEmitter = 0;
        // The project holds the library's shape already: a replacement adds none to it.
        m_app.m_arrProjShapes.Add(Shape(1));

        // The shape from seed 9 is one the library does not hold, which matters when this emitter
        // is added to it. The path runs from (30, 40) to (70, 60).
        stageEmitter = AddEmitter("Torch", 30, 40, {ProjectTemplate("Flame", {9})});
        stageEmitter->m_nTintR = 10;
        stageEmitter->AddDataKey(0, kEmLife, 2.0f);
        stageEmitter->AddDataKey(0, kEmActive, 1.0f);
        stageEmitter->AddDataKey(25, kEmActive, 0.0f);
        stageEmitter->AddDataKey(0, kEmSizeY, 9.0f);
        stage.SetCurEmitter(0);
        // The layer's remembered selection is set as well as the stage's, so that both name the
        // emitter to replace.
        Layer()->m_nSelEmitter = 0;
    }

    // Gives prepared answers in place of dialogs: yes answers the question, ok the options, and
    // mask stands for the ticked boxes. The confirm answer keeps a pointer to this scene, so the
    // result must not outlive it.
    SLibraryExchangeAsk Answers(bool yes, bool ok, unsigned mask)
    {
        SLibraryExchangeAsk ask;
        ask.confirm = [this, yes](const std::string& q) {
            question = q;
            return yes;
        };
        // The choice travels through m_app.m_nReplaceMask and not through the return value; on
        // Cancel the mask is left alone, as a dialog would leave it.
        ask.replaceOptions = [ok, mask](int, bool) {
            if (ok)
                m_app.m_nReplaceMask = static_cast<int>(mask);
            return ok;
        };
        // Declining the new name is what lets the emitter stay "Torch"; the checks also pin the
        // title and the suggested name.
        ask.stageName = [](const std::string& title, std::string& name) {
            EXPECT_EQ(title, "New Stage Emitter Name");
            EXPECT_EQ(name, "Torch");
            return false;
        };
        return ask;
    }

    CEmitterGroup* folder = nullptr;
    CEmitterType* libType = nullptr;
    CEmitter* libEmitter = nullptr;
    CEmitter* stageEmitter = nullptr;
    std::string question;
};
} // namespace

TEST(StageLibraryExchange, ReplaceWithAllBoxesClearTakesTheLibrarysKeysAndKeepsNamePathAndShape)
{
    LibraryScene s;
    s.stageEmitter->m_nShape = kShapeEllipse;
    CEmitter* n = Lv_ReplaceStageEmitter(s.undo, s.Answers(true, true, 0));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(s.question, "Replace emitter:   Torch\r\rwith library emitter:   Fireworks ?");
    ASSERT_EQ(s.Layer()->m_arrEmitters.GetSize(), 1);
    EXPECT_EQ(s.Emitter(0), n);
    EXPECT_EQ(ExchangeName(n->m_strName), "Torch");
    EXPECT_EQ(n->m_nShape, kShapeEllipse);
    EXPECT_EQ(n->m_arrKeys.GetSize(), 2);
    // The second key is still the stage emitter's: x = 30 + 40 = 70.
    EXPECT_FLOAT_EQ(static_cast<CKey*>(n->m_arrKeys[1])->m_fX, 70);
    EXPECT_FLOAT_EQ(KeyValue(n->m_arrLife), 7.0f);
    // The stage emitter had a second active key at frame 25; a single one shows that the library's
    // keys replaced them.
    EXPECT_EQ(n->m_arrActive.GetSize(), 1);
    EXPECT_FLOAT_EQ(KeyValue(n->m_arrSizeY), 3.0f);
    EXPECT_EQ(n->m_nTintR, 200);
    // The library's template is copied into the project, its particle types switched on.
    ASSERT_NE(n->m_pEmitterType, nullptr);
    EXPECT_NE(n->m_pEmitterType, s.libType);
    EXPECT_EQ(ExchangeName(n->m_pEmitterType->m_strName), "Fireworks");
    // The particle type of the library's own template is switched on too, not just that of the
    // copy.
    EXPECT_EQ(s.libType->GetParticleType(0)->m_bEnabled, 1);
    EXPECT_EQ(ExchangeName(s.undo.UndoText()), "Undo Replace Emitter");
    EXPECT_EQ(s.undo.CountSteps(), 1);
}

TEST(StageLibraryExchange, TickedBoxesKeepTheStageEmittersKeysButNeverSizeYOrBlend)
{
    struct Case
    {
        unsigned mask;
        int activeKeys;
        float life;
        int tint;
    };
    // With 0x2000 only the two active keys are the stage's; with 0x3FFFF life 2 and tint 10 stay
    // as well; 0x8001 keeps life and tint but takes the library's single active key. Size Y and
    // blend are the library's in each case, even with all 18 bits set.
    for (const Case& c : {Case{0x2000, 2, 7.0f, 200}, Case{0x3FFFF, 2, 2.0f, 10}, Case{0x8001, 1, 2.0f, 10}})
    {
        LibraryScene s;
        CEmitter* n = Lv_ReplaceStageEmitter(s.undo, s.Answers(true, true, c.mask));
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->m_arrActive.GetSize(), c.activeKeys) << std::hex << c.mask;
        EXPECT_FLOAT_EQ(KeyValue(n->m_arrLife), c.life) << std::hex << c.mask;
        EXPECT_EQ(n->m_nTintR, c.tint) << std::hex << c.mask;
        EXPECT_FLOAT_EQ(KeyValue(n->m_arrSizeY), 3.0f) << "Size Y is always the library's";
        EXPECT_FLOAT_EQ(KeyValue(n->m_arrBgBlend), 0.25f) << "so is Background Color Blend";
    }
}

TEST(StageLibraryExchange, LinePointsAreKeptOnlyForALineEmitter)
{
    for (int shape : {kShapeLine, kShapePoint, kShapeArea})
    {
        LibraryScene s;
        // All three shapes start with the same two points and a clear mask, so the shape alone
        // decides whether the points stay.
        s.stageEmitter->m_nShape = shape;
        s.stageEmitter->m_arrPoints.Add(new CEPoint(-20.0f, 0.0f));
        s.stageEmitter->m_arrPoints.Add(new CEPoint(20.0f, 5.0f));
        CEmitter* n = Lv_ReplaceStageEmitter(s.undo, s.Answers(true, true, 0));
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->m_arrPoints.GetSize(), shape == kShapeLine ? 2 : 0) << shape;
    }
}

TEST(StageLibraryExchange, NoOrCancelChangesNothingAndOneUndoBringsTheOldEmitterBack)
{
    // First the question is answered with No, then it is confirmed and the options are cancelled.
    for (bool yes : {false, true})
    {
        LibraryScene s;
        const std::string before = s.Signature();
        const int types = m_app.m_arrProjEmitterTypes.GetSize();
        // A mask from an earlier use is put in place, so that a change to it would be noticed;
        // 0x2000 may not arrive, because the options are never confirmed.
        m_app.m_nReplaceMask = 0x5;
        EXPECT_EQ(Lv_ReplaceStageEmitter(s.undo, s.Answers(yes, false, 0x2000)), nullptr);
        EXPECT_EQ(s.Signature(), before);
        // The very same object must still be there, not an equal one put in its place.
        EXPECT_EQ(s.Emitter(0), s.stageEmitter);
        EXPECT_EQ(s.undo.CountSteps(), 0);
        EXPECT_EQ(m_app.m_arrProjEmitterTypes.GetSize(), types);
        EXPECT_EQ(m_app.m_nReplaceMask, 0x5);
    }

    LibraryScene s;
    const std::string before = s.Signature();
    ASSERT_NE(Lv_ReplaceStageEmitter(s.undo, s.Answers(true, true, 0)), nullptr);
    // Makes sure that the replacement shows in the signature, for otherwise the comparison after
    // the undo would prove nothing. The template name, for one, goes from "Flame" to "Fireworks".
    EXPECT_NE(s.Signature(), before);
    s.undo.Undo();
    EXPECT_EQ(s.Signature(), before);
    EXPECT_EQ(ExchangeName(s.Emitter(0)->m_strName), "Torch");
}

TEST(StageLibraryExchange, AReplacedSuperEmitterGetsANewSeedAndTheLibraryEmitterKeepsItsOwn)
{
    LibraryScene s(true);
    CEmitter* n = Lv_ReplaceStageEmitter(s.undo, s.Answers(true, true, 0));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->m_bSuperEmitter, 1);
    ASSERT_EQ(n->m_arrEmitterTypes.GetSize(), 1);
    EXPECT_NE(n->m_arrEmitterTypes[0], s.libType);
    // Its own template too is the project's copy (the one it launches, as the library emitter
    // launches its own), never the library's, which a library load frees.
    EXPECT_EQ(n->m_pEmitterType, n->m_arrEmitterTypes[0]);
    EXPECT_EQ(Lv_FindStrayTemplates(m_app, s.stage.m_layers), std::vector<std::string>{});
    EXPECT_EQ(s.libEmitter->m_nSeed, 4242u);
    // The seed is copied out now, because the next call replaces this emitter and n need not stay
    // valid.
    const uint32_t first = n->m_nSeed;
    CEmitter* again = Lv_ReplaceStageEmitter(s.undo, s.Answers(true, true, 0));
    ASSERT_NE(again, nullptr);
    // Both replacements start from the same library emitter with seed 4242, so the seed has to be
    // drawn anew each time.
    EXPECT_NE(again->m_nSeed, first);
}

TEST(StageLibraryExchange, AddingAnEmitterWhoseShapesTheLibraryHoldsAddsNone)
{
    LibraryScene s;
    // The stage template's shape equals the library's shape 0.
    s.stageEmitter->m_pEmitterType->GetParticleType(0)->m_pShape = CClipScene::Shape(1);
    m_app.m_arrProjShapes.Add(s.stageEmitter->m_pEmitterType->GetParticleType(0)->m_pShape);
    SLibraryExchangeAsk ask;
    ask.libraryName = [](CLvString& name) {
        // The name suggested is the template's, "Flame", not the emitter's "Torch"; the answer is
        // written back through the reference.
        EXPECT_EQ(ExchangeName(name), "Flame");
        name = "Torch Flame";
        return true;
    };
    const SAddToLibraryResult result = Lv_AddStageEmitterToLibrary(m_app, s.stage, ask);
    EXPECT_TRUE(result.bAdded);
    EXPECT_FALSE(result.bShapesAdded);
    auto* shapes = static_cast<CTextureGroup*>(m_app.m_arrTextureGroups[0]);
    EXPECT_EQ(shapes->m_arrShapes.GetSize(), 1);
    // The folder began with one template and one emitter, so the new pair is at index 1 in both
    // lists.
    ASSERT_EQ(s.folder->m_arrEmitterTypes.GetSize(), 2);
    ASSERT_EQ(s.folder->m_arrEmitters.GetSize(), 2);
    CEmitterType* added = s.folder->GetEmitterType(1);
    EXPECT_EQ(ExchangeName(added->m_strName), "Torch Flame");
    // The added template must point at the library's own shape, not at the stage's equal one,
    // which belongs to the project.
    EXPECT_EQ(added->GetParticleType(0)->m_pShape, shapes->GetShape(0));
    EXPECT_EQ(s.folder->GetEmitter(1)->m_pEmitterType, added);
    EXPECT_EQ(s.folder->GetEmitter(1)->m_arrKeys.GetSize(), 0) << "a library emitter has no path";
    // Adding to the library leaves the stage as it was and records no undo step.
    EXPECT_EQ(s.undo.CountSteps(), 0);
}

TEST(StageLibraryExchange, NewShapesGoToTheCurrentShapeFolderOrToOneMadeForThem)
{
    for (int folders : {0, 2})
    {
        LibraryScene s(false, folders);
        // With two folders the second is current; with none the index is -1 and a folder has to be
        // made.
        m_app.m_nSelTextureGroup = folders - 1;
        SLibraryExchangeAsk ask;
        ask.libraryName = [](CLvString&) { return true; };
        const SAddToLibraryResult result = Lv_AddStageEmitterToLibrary(m_app, s.stage, ask);
        EXPECT_TRUE(result.bShapesAdded);
        ASSERT_EQ(m_app.m_arrTextureGroups.GetSize(), std::max(folders, 1));
        // For 0 folders the target is the new one at index 0, for 2 it is the current one at index
        // 1. Neither held a shape before, so the one found there is the shape of "Flame".
        auto* target = static_cast<CTextureGroup*>(m_app.m_arrTextureGroups[std::max(folders - 1, 0)]);
        ASSERT_EQ(target->m_arrShapes.GetSize(), 1);
        EXPECT_EQ(s.folder->GetEmitterType(1)->GetParticleType(0)->m_pShape, target->GetShape(0));
    }
}

TEST(StageLibraryExchange, AddingASuperEmitterPutsEachOfItsTemplatesIntoTheFolder)
{
    LibraryScene s;
    CEmitter* super =
        s.AddEmitter("Burst", 0, 0, {s.ProjectTemplate("A", {11}), s.ProjectTemplate("B", {12})}, true);
    (void)super;
    // "Torch" from the scene's constructor is emitter 0, so "Burst" is at index 1.
    s.stage.SetCurEmitter(1);
    s.Layer()->m_nSelEmitter = 1;
    SLibraryExchangeAsk ask;
    ask.libraryName = [](CLvString&) { return true; };
    ASSERT_TRUE(Lv_AddStageEmitterToLibrary(m_app, s.stage, ask).bAdded);
    // The new pair, then one pair per template of the list: every template is the folder's.
    ASSERT_EQ(s.folder->m_arrEmitterTypes.GetSize(), 4);
    ASSERT_EQ(s.folder->m_arrEmitters.GetSize(), 4);
    CEmitter* b = s.folder->GetEmitter(1);
    EXPECT_EQ(b->m_bSuperEmitter, 1);
    ASSERT_EQ(b->m_arrEmitterTypes.GetSize(), 2);
    // The super emitter's list has to refer to the folder's copies at 2 and 3, in the order it
    // launched them on the stage, and not to the project's templates.
    EXPECT_EQ(b->m_arrEmitterTypes[0], s.folder->GetEmitterType(2));
    EXPECT_EQ(b->m_arrEmitterTypes[1], s.folder->GetEmitterType(3));
    EXPECT_EQ(ExchangeName(s.folder->GetEmitterType(3)->m_strName), "B");
    EXPECT_EQ(s.folder->GetEmitter(3)->m_pEmitterType, s.folder->GetEmitterType(3));

    // Cancel adds nothing.
    ask.libraryName = [](CLvString&) { return false; };
    EXPECT_FALSE(Lv_AddStageEmitterToLibrary(m_app, s.stage, ask).bAdded);
    // The four templates of the first call remain; the cancelled one leaves no half-made entry
    // behind.
    EXPECT_EQ(s.folder->m_arrEmitterTypes.GetSize(), 4);
}
