// The stage clipboard over a scene without windows: what a copy holds, where and when a
// paste puts its objects, the names they get, the cut's selection, and the undo steps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CBlocker.h"
#include "CDataKey.h"
#include "CDeflector.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CEmitterType.h"
#include "CForce.h"
#include "CKey.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "CMultiTexture.h"
#include "CStageClipboard.h"
#include "CTextureGroup.h"
#include "LvLibraryReferences.h"
#include "LvKeyArrays.h"
#include "LvRandom.h"
#include "support_ClipScene.h"

namespace
{
CKey* Key(CLvObArray& path, int i)
{
    return static_cast<CKey*>(path[i]);
}

// An empty array gives -1, which is no frame the tests expect, so the comparison fails instead of
// reading past the end.
int FirstActiveFrame(CLvObArray& active)
{
    return active.GetSize() > 0 ? static_cast<CDataKey*>(active[0])->m_nFrame : -1;
}

// The copy into std::string lets the checks compare the text rather than the addresses of two
// character pointers.
std::string Name(const CLvString& s)
{
    return static_cast<const char*>(s);
}

// The force goes into layer 0 whichever layer is current. It is flagged as selected, but the test
// still has to set m_nCurForce itself.
CForce* AddForce(CClipScene& s, const char* name, float x, float y)
{
    auto* f = new CForce(x, y);
    f->m_strName = name;
    f->m_pLayer = s.Layer();
    f->m_pApp = &m_app;
    f->AddKey(0, x, y);
    f->m_bSelected = 1;
    s.Layer()->m_arrForces.Add(f);
    return f;
}

CForce* Force(CClipScene& s, int i, int layer = 0)
{
    return static_cast<CForce*>(s.Layer(layer)->m_arrForces[i]);
}
} // namespace

TEST(StageClipboard, ASuperEmitterAndASecondEmitterEachPasteWithTheirOwnTemplates)
{
    CClipScene s;
    CEmitterType* a = s.ProjectTemplate("Sparks", {1});
    CEmitterType* b = s.ProjectTemplate("Smoke", {2, 3});
    CEmitterType* c = s.ProjectTemplate("Dust", {4});
    CEmitterType* own = s.ProjectTemplate("Rain", {5});
    s.AddEmitter("Super", 0, 0, {a, b, c}, true);
    s.AddEmitter("Second", 50, 0, {own});
    // AddEmitter flagged both emitters, so both are copied although just the second is the current
    // one.
    s.stage.SetCurEmitter(1);

    CStageClipboard clip;
    clip.Copy(s.stage);
    ASSERT_EQ(clip.m_clipEmitters.GetSize(), 2);
    ASSERT_EQ(clip.m_clipEmitterTypes.GetSize(), 4);
    auto* second = static_cast<CEmitter*>(clip.m_clipEmitters[1]);
    // The super emitter's three templates come first, at 0 to 2, so the second emitter's "Rain" is
    // at 3.
    EXPECT_EQ(second->m_pEmitterType, clip.m_clipEmitterTypes[3]);
    // The clipboard's templates draw nothing from the project: their shapes are their own.
    auto* clipSmoke = static_cast<CEmitterType*>(clip.m_clipEmitterTypes[1]);
    // Particle type 1 of "Smoke" has the shape made from seed 3: the copy must be another object
    // with the same pixels.
    EXPECT_NE(clipSmoke->GetParticleType(1)->m_pShape, b->GetParticleType(1)->m_pShape);
    EXPECT_TRUE(clipSmoke->GetParticleType(1)->m_pShape->IsEqual(*b->GetParticleType(1)->m_pShape));

    const int projectTypes = m_app.m_arrProjEmitterTypes.GetSize();
    const int projectShapes = m_app.m_arrProjShapes.GetSize();
    // A paste goes into the current layer, so switching to the empty layer 1 puts the two emitters
    // at indices 0 and 1 there.
    s.stage.SetCurLayer(1);
    clip.Paste(s.undo, std::nullopt);
    CEmitter* pastedSuper = s.Emitter(0, 1);
    CEmitter* pastedSecond = s.Emitter(1, 1);
    ASSERT_EQ(pastedSuper->m_arrEmitterTypes.GetSize(), 3);
    EXPECT_EQ(Name(static_cast<CEmitterType*>(pastedSuper->m_arrEmitterTypes[2])->m_strName), "Dust");
    ASSERT_NE(pastedSecond->m_pEmitterType, nullptr);
    EXPECT_EQ(Name(pastedSecond->m_pEmitterType->m_strName), "Rain");
    // The original "Rain" is still in the project, yet the paste brings a new copy of it; four
    // copied templates make the project's list four longer.
    EXPECT_NE(pastedSecond->m_pEmitterType, own);
    EXPECT_EQ(m_app.m_arrProjEmitterTypes.GetSize(), projectTypes + 4);
    // Equal project shapes are shared again: the paste adds none.
    EXPECT_EQ(m_app.m_arrProjShapes.GetSize(), projectShapes);
    EXPECT_EQ(pastedSecond->m_pEmitterType->GetParticleType(0)->m_pShape, own->GetParticleType(0)->m_pShape);
    EXPECT_EQ(pastedSecond->m_pLayer, s.Layer(1));
    // The last pasted emitter becomes current, and the layer remembers the same index as the stage
    // model.
    EXPECT_EQ(s.stage.m_nCurEmitter, 1);
    EXPECT_EQ(s.Layer(1)->m_nSelEmitter, 1);
    EXPECT_EQ(s.undo.CountSteps(), 1);
    EXPECT_EQ(Name(s.undo.UndoText()), "Undo Paste Emitter");
}

TEST(StageClipboard, PastedSuperEmittersGetFreshSeedsEvenWhenTheGlobalGeneratorRepeats)
{
    CClipScene s;
    s.AddEmitter("Super", 0, 0, {s.ProjectTemplate("Sparks", {1})}, true);
    s.stage.SetCurEmitter(0);
    CStageClipboard clip;
    clip.Copy(s.stage);
    // Both pastes begin with the generator in the same state, so seeds drawn from it alone would
    // come out equal.
    Lv_srand(9);
    clip.Paste(s.undo, std::nullopt);
    Lv_srand(9); // as a re-simulation between the two pastes does
    clip.Paste(s.undo, std::nullopt);
    EXPECT_NE(s.Emitter(1)->m_nSeed, s.Emitter(2)->m_nSeed);
    // The original holds "Super", so the first paste takes "Super 1"; that name is then taken too
    // and the second moves on to 2.
    EXPECT_EQ(Name(s.Emitter(1)->m_strName), "Super 1");
    EXPECT_EQ(Name(s.Emitter(2)->m_strName), "Super 2");
}

TEST(StageClipboard, PasteThenUndoLeavesTheLayerAsItWas)
{
    CClipScene s;
    for (int i = 0; i < 2; ++i)
    {
        auto* d = new CDeflector(10.0f * i, 20);
        d->m_strName = i == 0 ? "Wall" : "Floor";
        d->m_pLayer = s.Layer();
        d->AddKey(0, d->m_fX, d->m_fY);
        s.Layer()->m_arrDeflectors.Add(d);
    }
    s.AddEmitter("Emitter", 5, 5, {s.ProjectTemplate("Sparks", {1})});
    // Of "Wall" and "Floor" only the second is flagged, so one deflector is expected on the
    // clipboard.
    static_cast<CDeflector*>(s.Layer()->m_arrDeflectors[1])->m_bSelected = 1;
    s.stage.m_nCurDeflector = 1;
    CStageClipboard clip;
    clip.Copy(s.stage);
    ASSERT_EQ(clip.m_clipDeflectors.GetSize(), 1);

    const std::string before = s.Signature();
    clip.Paste(s.undo, std::nullopt);
    ASSERT_EQ(s.Layer()->m_arrDeflectors.GetSize(), 3);
    // The pasted object is added at the end, behind the two that were there, and its name is
    // counted up from "Floor".
    EXPECT_EQ(Name(static_cast<CDeflector*>(s.Layer()->m_arrDeflectors[2])->m_strName), "Floor 1");
    s.undo.Undo();
    EXPECT_EQ(s.Layer()->m_arrDeflectors.GetSize(), 2);
    EXPECT_EQ(s.Signature(), before);

    // The same for an emitter, whose templates go with it.
    s.Deselect();
    s.Emitter(0)->m_bSelected = 1;
    s.stage.SetCurEmitter(0);
    clip.Copy(s.stage);
    const int types = m_app.m_arrProjEmitterTypes.GetSize();
    clip.Paste(s.undo, std::nullopt);
    // One copied template raises the count by one, and the undo has to take it out again together
    // with the emitter.
    EXPECT_EQ(m_app.m_arrProjEmitterTypes.GetSize(), types + 1);
    s.undo.Undo();
    EXPECT_EQ(s.Signature(), before);
    EXPECT_EQ(m_app.m_arrProjEmitterTypes.GetSize(), types);
    // The clipboard is unchanged by pasting.
    EXPECT_EQ(clip.m_clipEmitters.GetSize(), 1);
}

TEST(StageClipboard, NameRule)
{
    const std::string longName(CLvString::kMaxLength, 'x');
    // 1023 two-byte characters and an 'x': the room for " 1" ends inside a character.
    std::string wide;
    // Each pair of bytes is one UTF-8 character, so 1023 of them and the 'x' make 2 * 1023 + 1 =
    // 2047 bytes, exactly the limit.
    for (int i = 0; i < 1023; ++i)
        wide += "\xC3\xA9";
    wide += "x";
    ASSERT_EQ(wide.size(), static_cast<size_t>(CLvString::kMaxLength));
    struct Case
    {
        std::string name;
        std::vector<std::string> taken;
        std::string expected;
    };
    // A free name is kept, and case counts: "emitter" does not block "Emitter". Otherwise the
    // number at the end is counted up until the name is free, so "Emitter 1" with 1 and 2 taken
    // becomes 3, and 9 grows to 10. Without a number " 1" is appended. A name at the limit of 2047
    // bytes is shortened first: 2045 times 'x' and " 1". The wide name would be cut at byte 2045,
    // in the middle of a two-byte character, so it goes back to 2044.
    const Case cases[] = {
        {"Emitter", {"Emitter"}, "Emitter 1"},
        {"Emitter 1", {"Emitter 1", "Emitter 2"}, "Emitter 3"},
        {"Emitter 9", {"Emitter 9"}, "Emitter 10"},
        {"Emitter 19", {"Emitter 19"}, "Emitter 20"},
        {"Emitter 99", {"Emitter 99"}, "Emitter 100"},
        {"Force", {"Force", "Force 1"}, "Force 2"},
        {"9", {"9"}, "10"},
        {"", {""}, " 1"},
        {"Emitter", {"emitter", "Emitter 1"}, "Emitter"},
        {longName, {longName}, std::string(CLvString::kMaxLength - 2, 'x') + " 1"},
        {wide, {wide}, wide.substr(0, 2044) + " 1"},
    };
    for (const Case& c : cases)
    {
        CLvString name(c.name.c_str());
        CStageClipboard::MakeNameUnique(name, c.taken);
        // Only the first 40 bytes of the name go into the message, as two of the names are 2047
        // bytes long.
        EXPECT_EQ(Name(name), c.expected) << c.name.substr(0, 40);
        EXPECT_LE(name.GetLength(), CLvString::kMaxLength);
    }
}

TEST(StageClipboard, NamesAreUniqueOnlyAmongObjectsOfTheSameKind)
{
    CClipScene s;
    s.AddEmitter("Gate", 0, 0, {s.ProjectTemplate("Sparks", {1})});
    auto* b = new CBlocker(5, 5);
    b->m_strName = "Gate";
    b->m_pLayer = s.Layer();
    b->AddKey(0, 5, 5);
    s.Layer()->m_arrBlockers.Add(b);
    // AddEmitter left the emitter selected; without this it could be copied along with the
    // blocker.
    s.Deselect();
    b->m_bSelected = 1;
    s.stage.m_nCurBlocker = 0;
    CStageClipboard clip;
    clip.Copy(s.stage);
    s.stage.SetCurLayer(1);
    clip.Paste(s.undo, std::nullopt);
    EXPECT_EQ(Name(static_cast<CBlocker*>(s.Layer(1)->m_arrBlockers[0])->m_strName), "Gate")
        << "no blocker of that name in the other layer";
    // The copy must belong to the layer it was pasted into, not to the one it was copied from.
    EXPECT_EQ(static_cast<CBlocker*>(s.Layer(1)->m_arrBlockers[0])->m_pLayer, s.Layer(1));
    s.stage.SetCurLayer(0);
    clip.Paste(s.undo, std::nullopt);
    // Here the source blocker still holds "Gate", so the copy has to give way; the emitter of the
    // same name plays no part.
    EXPECT_EQ(Name(static_cast<CBlocker*>(s.Layer()->m_arrBlockers[1])->m_strName), "Gate 1");
    EXPECT_EQ(Name(s.Emitter(0)->m_strName), "Gate");
}

TEST(StageClipboard, AContextualPasteMovesTheFirstObjectToThePointAndKeepsTheSpacing)
{
    CClipScene s;
    // All three forces are flagged by AddForce, and the first of them is the one whose place
    // decides how far the others move.
    AddForce(s, "A", 10, 5);
    AddForce(s, "B", 30, 5);
    AddForce(s, "C", 50, 25);
    s.stage.m_nCurForce = 0;
    CStageClipboard clip;
    clip.Copy(s.stage);
    s.stage.SetCurLayer(1);
    clip.Paste(s.undo, SClipPoint{100, 200});
    // The shift is the point minus the first force's place: (100, 200) - (10, 5) = (90, 195). It
    // takes B from (30, 5) to (120, 200) and C from (50, 25) to (140, 220).
    const float expected[3][2] = {{100, 200}, {120, 200}, {140, 220}};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(Key(Force(s, i, 1)->m_arrPath, 0)->m_fX, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(Key(Force(s, i, 1)->m_arrPath, 0)->m_fY, expected[i][1]) << i;
        // The object's own position has to follow its path key, otherwise the two would disagree
        // until the next change of frame.
        EXPECT_FLOAT_EQ(Force(s, i, 1)->m_fX, expected[i][0]) << i;
    }
    // The menu's paste keeps the copied places.
    clip.Paste(s.undo, std::nullopt);
    // The second paste fills indices 3 to 5 of the layer, so 5 is C, at its copied place (50, 25)
    // without the shift of the first paste.
    EXPECT_FLOAT_EQ(Key(Force(s, 5, 1)->m_arrPath, 0)->m_fX, 50);
    EXPECT_FLOAT_EQ(Key(Force(s, 5, 1)->m_arrPath, 0)->m_fY, 25);
    // The first paste already brought a "C" into this layer.
    EXPECT_EQ(Name(Force(s, 5, 1)->m_strName), "C 1");
    EXPECT_EQ(s.undo.CountSteps(), 2) << "each paste one step";
    // Only the objects just pasted stay selected.
    EXPECT_EQ(Force(s, 0, 1)->m_bSelected, 0);
    EXPECT_EQ(Force(s, 5, 1)->m_bSelected, 1);
    EXPECT_EQ(s.stage.m_nCurForce, 5);
}

TEST(StageClipboard, APasteAtFrame50StartsThere)
{
    CClipScene s;
    CEmitter* e = s.AddEmitter("Emitter", 10, 10, {s.ProjectTemplate("Sparks", {1})});
    // Switched on at frame 20: the copy keeps its timing from there.
    static_cast<CDataKey*>(e->m_arrActive[0])->m_nFrame = 20;
    // The path is moved to frames 20 and 30 to match the active key, so the object as a whole
    // begins at 20.
    Key(e->m_arrKeys, 0)->m_nFrame = 20;
    Key(e->m_arrKeys, 1)->m_nFrame = 30;
    s.stage.SetCurEmitter(0);
    CStageClipboard clip;
    clip.Copy(s.stage);
    auto* copied = static_cast<CEmitter*>(clip.m_clipEmitters[0]);
    // Copying takes the start frame off: 20 and 30 become 0 and 10. The clipboard thus holds times
    // relative to the start, and a paste can add any current frame to them.
    EXPECT_EQ(FirstActiveFrame(copied->m_arrActive), 0);
    EXPECT_EQ(Key(copied->m_arrKeys, 1)->m_nFrame, 10);

    m_app.m_nCurrentFrame = 50;
    clip.Paste(s.undo, std::nullopt);
    CEmitter* n = s.Emitter(1);
    EXPECT_EQ(FirstActiveFrame(n->m_arrActive), 50);
    std::vector<int> frames;
    for (int i = 0; i < n->m_arrKeys.GetSize(); ++i)
        frames.push_back(Key(n->m_arrKeys, i)->m_nFrame);
    // The copied frames 0 and 10 plus the current frame 50 give 50 and 60. The key at 0 is an
    // extra one, so that the path has a place before the object starts.
    EXPECT_EQ(frames, (std::vector<int>{0, 50, 60}));
    // Index 0 is the extra key, so the copied ones follow at 1 and 2, with the x values 10 and 10
    // + 40 that AddEmitter gave them.
    EXPECT_FLOAT_EQ(Key(n->m_arrKeys, 1)->m_fX, 10);
    EXPECT_FLOAT_EQ(Key(n->m_arrKeys, 2)->m_fX, 50);

    // A deflector too: a key at 0 where its path starts, its own keys from 50 on.
    auto* d = new CDeflector(7, 8);
    d->m_pLayer = s.Layer();
    d->AddKey(0, 7, 8);
    s.Layer()->m_arrDeflectors.Add(d);
    s.Deselect();
    d->m_bSelected = 1;
    s.stage.m_nCurDeflector = 0;
    clip.Copy(s.stage);
    clip.Paste(s.undo, std::nullopt);
    auto* nd = static_cast<CDeflector*>(s.Layer()->m_arrDeflectors[1]);
    // The single copied key has moved to 50, and the added one at 0 makes two.
    ASSERT_EQ(nd->m_arrPath.GetSize(), 2);
    EXPECT_EQ(Key(nd->m_arrPath, 0)->m_nFrame, 0);
    EXPECT_EQ(Key(nd->m_arrPath, 1)->m_nFrame, 50);
    EXPECT_EQ(FirstActiveFrame(nd->m_arrActive), 50);
}

TEST(StageClipboard, CutSelectionRuleAndOneUndoRestoresTheCut)
{
    struct Case
    {
        int forces;
        int cut;
        int expected;
    };
    // With two or more forces left the first becomes current, otherwise none does: 3 - 1 and 4 - 2
    // leave two and give 0, while 2 - 1 and 1 - 1 leave one and none and give -1.
    for (const Case& c : {Case{3, 1, 0}, Case{2, 1, -1}, Case{1, 1, -1}, Case{4, 2, 0}})
    {
        CClipScene s;
        // AddForce selects what it adds, so the flag is set anew here: only the first c.cut forces
        // stay selected.
        for (int i = 0; i < c.forces; ++i)
            AddForce(s, "F", 10.0f * i, 0)->m_bSelected = i < c.cut ? 1 : 0;
        s.stage.m_nCurForce = 0;
        const std::string before = s.Signature();
        CStageClipboard clip;
        clip.Cut(s.undo);
        EXPECT_EQ(s.Layer()->m_arrForces.GetSize(), c.forces - c.cut);
        EXPECT_EQ(clip.m_clipForces.GetSize(), c.cut);
        EXPECT_EQ(s.stage.m_nCurForce, c.expected) << c.forces << " forces, " << c.cut << " cut";
        // The layer's remembered selection must agree with the stage's current force, also when
        // that is -1.
        EXPECT_EQ(s.Layer()->m_nSelForce, c.expected);
        EXPECT_EQ(Name(s.undo.UndoText()), "Undo Cut Force");
        s.undo.Undo();
        EXPECT_EQ(s.Signature(), before);
    }

    // Emitters: the second one is selected while two or more are left.
    CClipScene s;
    // The odd ones, "Emitter 1" and "Emitter 3", are flagged for the cut; 0, 2 and 4 remain.
    for (int i = 0; i < 5; ++i)
        s.AddEmitter(("Emitter " + std::to_string(i)).c_str(), 10.0f * i, 0,
                     {s.ProjectTemplate("Sparks", {1})})
            ->m_bSelected = i % 2;
    s.stage.SetCurEmitter(1);
    const std::string before = s.Signature();
    CStageClipboard clip;
    clip.Cut(s.undo);
    ASSERT_EQ(s.Layer()->m_arrEmitters.GetSize(), 3);
    // After the cut "Emitter 2" has moved up to index 1, which is also the index made current.
    EXPECT_EQ(Name(s.Emitter(1)->m_strName), "Emitter 2");
    EXPECT_EQ(s.stage.m_nCurEmitter, 1);
    EXPECT_GT(s.host.nModified, 0);
    EXPECT_EQ(s.undo.CountSteps(), 1);
    s.undo.Undo();
    EXPECT_EQ(s.Signature(), before);
    // The undo puts the emitter back at its old index and not at the end of the layer.
    EXPECT_EQ(Name(s.Emitter(3)->m_strName), "Emitter 3");
    // What was cut pastes back.
    clip.Paste(s.undo, std::nullopt);
    // The undo restored all five, and the clipboard still holds the two that were cut, which makes
    // seven.
    ASSERT_EQ(s.Layer()->m_arrEmitters.GetSize(), 7);
    // The names 0 to 4 are all taken again. "Emitter 1" is counted up to 5, and "Emitter 3" then
    // finds 5 taken as well and gets 6.
    EXPECT_EQ(Name(s.Emitter(5)->m_strName), "Emitter 5");
    EXPECT_EQ(Name(s.Emitter(6)->m_strName), "Emitter 6");
}

TEST(StageClipboard, NothingSelectedEmptiesTheClipboardAndAnEmptyPasteOnlyMarksModified)
{
    CClipScene s;
    AddForce(s, "F", 0, 0);
    s.stage.m_nCurForce = 0;
    CStageClipboard clip;
    clip.Copy(s.stage);
    ASSERT_FALSE(clip.IsEmpty());
    s.Deselect();
    // A cut with nothing selected still replaces the earlier clipboard contents, here with
    // nothing, and records no undo step.
    clip.Cut(s.undo);
    EXPECT_TRUE(clip.IsEmpty());
    EXPECT_EQ(s.undo.CountSteps(), 0);
    // Earlier calls may have raised the counter, so the empty paste is measured from here.
    const int modified = s.host.nModified;
    clip.Paste(s.undo, std::nullopt);
    EXPECT_EQ(s.Layer()->m_arrForces.GetSize(), 1);
    EXPECT_EQ(s.host.nModified, modified + 1);
    EXPECT_EQ(s.undo.CountSteps(), 0);
}

namespace
{
// A library folder of one template, whose particle type draws with a shape of the library's
// shape folder, and its library emitter, made the library's selection: the template a new
// emitter starts with.
void AddLibraryFolder(const char* name, int seed)
{
    auto* shapes = new CTextureGroup;
    shapes->m_arrShapes.Add(CClipScene::Shape(seed));
    m_app.m_arrTextureGroups.Add(shapes);
    auto* type = new CEmitterType;
    type->m_strName = name;
    auto* pt = new CEmParticleType;
    // The particle type points at the very shape the folder holds, so it becomes invalid as soon
    // as FreeLibrary deletes the shape folders.
    pt->m_pShape = static_cast<CMultiTexture*>(shapes->m_arrShapes[0]);
    type->m_arrParticleTypes.Add(pt);
    auto* folder = new CEmitterGroup;
    folder->m_arrEmitterTypes.Add(type);
    auto* libraryEmitter = new CEmitter(CEmitter::kNoTemplate);
    libraryEmitter->m_pEmitterType = type;
    folder->m_arrEmitters.Add(libraryEmitter);
    m_app.m_arrEmitterGroups.Add(folder);
    m_app.m_bLibraryLoaded = 1;
    // The folder just added becomes the selected one. After FreeLibrary the next call therefore
    // selects the new library's template, which is the one that must not slip into the project.
    m_app.m_nSelGroup = m_app.m_arrEmitterGroups.GetSize() - 1;
    m_app.m_nSelEmitter = 0;
}

// What reading another library does to the one loaded: its folders and shapes are freed.
void FreeLibrary()
{
    // Only the objects go; the selection indices and the loaded flag stay as they were.
    Lv_DeleteObjects(m_app.m_arrEmitterGroups);
    Lv_DeleteObjects(m_app.m_arrTextureGroups);
}

std::vector<std::string> ProjectTemplateNames()
{
    // The names are listed in project order, so comparing two lists also notices templates that
    // changed places.
    std::vector<std::string> names;
    for (int i = 0; i < m_app.m_arrProjEmitterTypes.GetSize(); ++i)
        names.push_back(Name(static_cast<CEmitterType*>(m_app.m_arrProjEmitterTypes[i])->m_strName));
    return names;
}

// Pointers are compared, not names: a template of equal name that belongs to the library or the
// clipboard does not count.
bool IsProjectTemplate(const CEmitterType* type)
{
    for (int i = 0; i < m_app.m_arrProjEmitterTypes.GetSize(); ++i)
        if (m_app.m_arrProjEmitterTypes[i] == type)
            return true;
    return false;
}
} // namespace

// A super emitter draws with a template of its own besides the ones it launches. Copied and
// pasted while a library is loaded, it and its clipboard copy point at nothing of the library;
// the library freed (another one read in its place, with another template selected), the
// paste is undone and redone: the project holds the same templates as after the paste, none
// of the new library's. Under AddressSanitizer a pointer left into the freed library reports.
TEST(StageClipboard, APastedSuperEmitterDrawsOnlyWithProjectTemplatesThroughALibraryLoadUndoAndRedo)
{
    struct Case
    {
        const char* name;
        // The super emitter's own template is also the first one it launches, as a super
        // emitter read from a project file has it.
        bool bOwnLaunched;
        int nTemplatesAdded;
    };
    // With a template of its own the emitter needs three copies: "Fireworks", "Sparkle" and
    // "Trail". When its own is also the first launched, that one is copied once and shared, which
    // makes two.
    for (const Case& c : {Case{"own template apart", false, 3}, Case{"own template launched too", true, 2}})
    {
        SCOPED_TRACE(c.name);
        CClipScene s;
        AddLibraryFolder("Campfire", 9);
        CEmitterType* own = s.ProjectTemplate("Fireworks", {1});
        CEmitterType* sparkle = s.ProjectTemplate("Sparkle", {2});
        CEmitterType* trail = s.ProjectTemplate("Trail", {3, 4});
        CEmitter* source = s.AddEmitter("Fireworks", 0, 0, {sparkle, trail}, true);
        source->m_pEmitterType = c.bOwnLaunched ? sparkle : own;
        // The cleared lock marks the source's own template, so that the paste can be checked for
        // carrying it over.
        source->m_pEmitterType->m_bSizeLocked = 0;
        source->RebuildSingleArray();
        s.stage.SetCurEmitter(0);
        // The scene must be free of stray templates before the copy, so that one found later can
        // only come from the steps under test. Comparing with an empty list instead of calling
        // empty() makes a failure print the entries.
        ASSERT_EQ(Lv_FindStrayTemplates(m_app, s.stage.m_layers), std::vector<std::string>{});

        CStageClipboard clip;
        clip.Copy(s.stage);
        ASSERT_EQ(clip.m_clipEmitters.GetSize(), 1);
        auto* copied = static_cast<CEmitter*>(clip.m_clipEmitters[0]);
        std::vector<std::string> found;
        // The search is given the library's objects as they are now, so it has to run before
        // FreeLibrary deletes them.
        Lv_FindLibraryReferences(*copied, Lv_LibraryObjects(m_app), "the clipboard's copy", found);
        EXPECT_EQ(found, std::vector<std::string>{});
        ASSERT_NE(copied->m_pEmitterType, nullptr);
        EXPECT_EQ(Name(copied->m_pEmitterType->m_strName), c.bOwnLaunched ? "Sparkle" : "Fireworks");
        EXPECT_EQ(clip.m_clipEmitterTypes.GetSize(), c.nTemplatesAdded);

        const int before = m_app.m_arrProjEmitterTypes.GetSize();
        clip.Paste(s.undo, std::nullopt);
        ASSERT_EQ(s.Layer()->m_arrEmitters.GetSize(), 2);
        CEmitter* pasted = s.Emitter(1);
        ASSERT_NE(pasted->m_pEmitterType, nullptr);
        EXPECT_TRUE(IsProjectTemplate(pasted->m_pEmitterType));
        // The pasted emitter gets its own copy and does not share the source's template, though
        // both are in the same project.
        EXPECT_NE(pasted->m_pEmitterType, source->m_pEmitterType);
        EXPECT_EQ(pasted->m_pEmitterType->m_bSizeLocked, 0) << "the own template's size lock came along";
        ASSERT_EQ(pasted->m_arrEmitterTypes.GetSize(), 2);
        // Whether the own template and the first launched one are the same object must survive
        // copying and pasting: two equal copies would be wrong in the second case.
        EXPECT_EQ(pasted->m_pEmitterType == pasted->m_arrEmitterTypes[0], c.bOwnLaunched);
        EXPECT_EQ(m_app.m_arrProjEmitterTypes.GetSize(), before + c.nTemplatesAdded);
        EXPECT_EQ(Lv_FindStrayTemplates(m_app, s.stage.m_layers), std::vector<std::string>{});
        const std::vector<std::string> pastedNames = ProjectTemplateNames();

        // From here on the library seen by the copy and the paste is gone, while the clipboard,
        // the pasted emitter and the undo step live on.
        FreeLibrary();
        AddLibraryFolder("Steam Vent", 11);
        // The pasted emitter is used once more before the undo takes it away, now with another
        // library in place.
        pasted->GotoFrame(4, 1, 1.0f);
        s.undo.Undo();
        EXPECT_EQ(s.Layer()->m_arrEmitters.GetSize(), 1);
        EXPECT_EQ(m_app.m_arrProjEmitterTypes.GetSize(), before);
        s.undo.Redo();
        ASSERT_EQ(s.Layer()->m_arrEmitters.GetSize(), 2);
        // "Steam Vent" is the selected library template during the redo, so it would appear in
        // this list if an emitter being restored took its template from there.
        EXPECT_EQ(ProjectTemplateNames(), pastedNames) << "the redo put back the templates the paste added";
        // The emitter is fetched from the layer again, because the pointer in pasted need not hold
        // after an undo and a redo.
        EXPECT_TRUE(IsProjectTemplate(s.Emitter(1)->m_pEmitterType));
        EXPECT_EQ(Lv_FindStrayTemplates(m_app, s.stage.m_layers), std::vector<std::string>{});
        // The clipboard survives the load too, and pastes again.
        FreeLibrary();
        // This time no library at all is in memory, so the paste can draw on nothing but the
        // clipboard's own templates.
        clip.Paste(s.undo, std::nullopt);
        EXPECT_EQ(s.Layer()->m_arrEmitters.GetSize(), 3);
        EXPECT_EQ(Lv_FindStrayTemplates(m_app, s.stage.m_layers), std::vector<std::string>{});
    }
}
