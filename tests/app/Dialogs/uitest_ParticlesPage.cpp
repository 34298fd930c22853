// The particles page and its behaviour tab on a starter-library emitter, in a test window
// that plays the emitter dialog: the controls as a person sets them, and what reaches the
// particle types.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QApplication>

#include "CBehaviorTab.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterType.h"
#include "CLvGlobal.h"
#include "CMultiTexture.h"
#include "CParticlesPage.h"
#include "CShapeWnd.h"
#include "CTexture.h"
#include "CTreeTable.h"
#include "LControls.h"
#include "support_ParticlesHost.h"
#include "support_QtApp.h"
#include "support_app.h"

namespace
{
LControl* C(LView& view, const char* id)
{
    return view.FindRequiredPane<LControl>(LvFourCCFromString(id));
}

// SetText puts the whole text in at once, so the tab handles one final value and not each digit.
// The tests read the type's field straight afterwards and so rely on the change arriving before
// SetText returns.
void Type(LView& view, const char* id, const char* text)
{
    view.FindRequiredPane<LEditText>(LvFourCCFromString(id))->SetText(text);
}

bool Shown(LView& view, const char* id)
{
    return view.FindRequiredPane(LvFourCCFromString(id))->IsVisible();
}

class ParticlesPage : public ::testing::Test
{
protected:
    // An ASSERT or skip in SetUp keeps the test body from running. The library has to be loaded
    // here because Open looks its emitter up by name.
    void SetUp() override
    {
        if (!LvHasQtApp())
            GTEST_SKIP() << "needs the Qt application";
        ASSERT_EQ(m_app.LoadLibrary(StarterLibraryPath().c_str()), 1);
    }
    // Builds a new host window, shows it, and then puts the chosen particle type into it. Type()
    // must be set at the end, since the tests dereference it without asking again.
    void Open(const char* emitter, int particle, int freeType = -1, bool withTree = false)
    {
        m_pHost = std::make_unique<CParticlesTestHost>(withTree);
        m_pHost->Show();
        // The search also fills m_nFolder and m_nEmitter, which the tree test uses to pick out
        // this emitter's rows.
        CEmitter* lib = LvFindLibraryEmitter(emitter, &m_nFolder, &m_nEmitter);
        ASSERT_NE(lib, nullptr) << emitter;
        m_pHost->Edit(*lib, particle, freeType);
        ASSERT_NE(m_pHost->Type(), nullptr);
    }
    // Page and Tab go through m_pHost, so they may be called only after Open.
    CParticlesPage& Page() { return *m_pHost->m_pPage; }
    CBehaviorTab& Tab() { return *Page().m_pBehaviorTab; }

    // Members are destroyed in reverse order, so the host and its page are gone before m_state is.
    CAppTestState m_state;
    std::unique_ptr<CParticlesTestHost> m_pHost;
    int m_nFolder = -1;
    int m_nEmitter = -1;
};

// The step runs against the slider: it is 20 minus the speed, so 2 gives 18, 10 gives 10 and 20
// gives 0. Speed 1 is the exception: it stores -1 and not 19.
TEST_F(ParticlesPage, FrameStepSliderStoresStepFromSpeed)
{
    Open("Fireworks", 0, 0);
    struct
    {
        int slider;
        int step;
    } const cases[] = {{2, 18}, {20, 0}, {1, -1}, {10, 10}};
    for (const auto& c : cases)
    {
        C(Page(), "slfs")->SetValue(c.slider);
        EXPECT_EQ(m_pHost->Type()->m_nFrameHold, c.step) << "slider " << c.slider;
    }
    // Loading shows the stored step as the slider's speed again.
    m_pHost->Type()->m_nFrameHold = 18;
    // The last case left the slider at 10, so reading 2 (20 - 18) shows that the load itself moved
    // it.
    Page().LoadParticleType(m_pHost->Type());
    EXPECT_EQ(C(Page(), "slfs")->GetValue(), 2);
}

// The box chaa acts in two ways: switching it on copies the selected type's attachment to the
// others at once, and while it stays on each later change is sent to all of them.
TEST_F(ParticlesPage, AttachToAllCoversEveryTypeOfEverySuperEmitterType)
{
    Open("Fireworks", 0, 0);
    CEmitter& e = *m_pHost->m_pEmitter;
    ASSERT_TRUE(e.m_bSuperEmitter);
    // Flattens the particle types of all emitter types into one list. The size check below is an
    // ASSERT because all[1] is read as the example of a type that is not selected.
    std::vector<CEmParticleType*> all;
    for (int f = 0; f < e.m_arrEmitterTypes.GetSize(); ++f)
    {
        auto* t = static_cast<CEmitterType*>(e.m_arrEmitterTypes[f]);
        for (int p = 0; p < t->m_arrParticleTypes.GetSize(); ++p)
            all.push_back(t->GetParticleType(p));
    }
    ASSERT_GE(all.size(), 2u);
    for (CEmParticleType* p : all)
        p->m_bAttached = 0;
    // The selected type attached at 0.3, then the box copies that to all of them.
    C(Page(), "chat")->SetValue(1);
    // The slider counts in tenths, so 3 is stored as 0.3.
    C(Page(), "slat")->SetValue(3);
    EXPECT_EQ(all[1]->m_bAttached, 0) << "without chaa only the selected type changes";
    // Nothing else is touched between this and the checks, so the switch and the factor must both
    // be copied by the box itself.
    C(Page(), "chaa")->SetValue(1);
    for (CEmParticleType* p : all)
    {
        EXPECT_EQ(p->m_bAttached, 1);
        EXPECT_FLOAT_EQ(p->m_fAttachAmount, 0.3f);
    }
    // With the box on, the factor and the switch go to every type.
    C(Page(), "slat")->SetValue(7);
    for (CEmParticleType* p : all)
        EXPECT_FLOAT_EQ(p->m_fAttachAmount, 0.7f);
    // Switching off also goes to all types while chaa is on, and it hides the factor slider, which
    // has no use without attachment.
    C(Page(), "chat")->SetValue(0);
    for (CEmParticleType* p : all)
        EXPECT_EQ(p->m_bAttached, 0);
    EXPECT_FALSE(Shown(Page(), "slat"));
}

TEST_F(ParticlesPage, AdditiveOffClearsTheCompanionPassAndHidesItsBox)
{
    Open("Fireworks", 0, 0);
    CEmParticleType& t = *m_pHost->Type();
    C(Page(), "chIN")->SetValue(1);
    EXPECT_TRUE(Shown(Page(), "chPC"));
    C(Page(), "chPC")->SetValue(1);
    EXPECT_EQ(t.m_bIntense, 1);
    EXPECT_EQ(t.m_bDarkPass, 1);
    // One click must clear both flags. If m_bDarkPass stayed set, its box would be hidden and the
    // user could not switch it off.
    C(Page(), "chIN")->SetValue(0);
    EXPECT_EQ(t.m_bIntense, 0);
    EXPECT_EQ(t.m_bDarkPass, 0);
    EXPECT_FALSE(Shown(Page(), "chPC"));
}

// Setting a control can run the same handler as a user's change. The values here are chosen so
// that any such write back into the type during loading would be noticed.
TEST_F(ParticlesPage, LoadingWritesControlsWithoutChangingTheType)
{
    Open("Fireworks", 0, 0);
    CEmParticleType& t = *m_pHost->Type();
    t.m_bIntense = 1;
    t.m_bFlipX = 1;
    // 0.55 lies between two slider positions: it is shown as 5, cut down from 5.5. If loading
    // wrote the slider back, the type would hold 0.5 afterwards.
    t.m_fAttachAmount = 0.55f;
    t.m_bAttached = 0;
    t.m_bAngleRandom = 1;
    t.m_nAngleRange = 90;
    t.m_bKeepAligned = 0;
    Page().LoadParticleType(&t);
    EXPECT_EQ(C(Page(), "chIN")->GetValue(), 1);
    EXPECT_EQ(C(Page(), "chfx")->GetValue(), 1);
    EXPECT_EQ(C(Page(), "slat")->GetValue(), 5);
    EXPECT_FLOAT_EQ(t.m_fAttachAmount, 0.55f);
    EXPECT_EQ(t.m_bAttached, 0);
    EXPECT_EQ(C(Tab(), "rdrn")->GetValue(), 1);
    EXPECT_EQ(C(Tab(), "rdsp")->GetValue(), 0);
    EXPECT_EQ(C(Tab(), "arrr")->GetValue(), 90);
    // The angle fields follow the radios: the random range is visible and the specified angle is
    // not.
    EXPECT_TRUE(Shown(Tab(), "edrr"));
    EXPECT_FALSE(Shown(Tab(), "edsp"));
    EXPECT_EQ(t.m_bAngleRandom, 1);
    EXPECT_EQ(t.m_nAngleRange, 90);
}

TEST_F(ParticlesPage, AngleFieldsClampWhatIsTyped)
{
    Open("Fireworks", 0, 0);
    CEmParticleType& t = *m_pHost->Type();
    // The random radio comes first, since edrr is shown only in that mode.
    C(Tab(), "rdrn")->SetValue(1);
    // The range is held to 1..360 and the base to 0..359, so 500 becomes 360 while 400 becomes
    // 359. A range of 0 is raised to 1.
    struct
    {
        const char* field;
        const char* text;
        // A pointer to member lets one loop check different fields of the type.
        int CEmParticleType::*member;
        int stored;
    } const cases[] = {
        {"edrr", "0", &CEmParticleType::m_nAngleRange, 1},
        {"edrr", "-3", &CEmParticleType::m_nAngleRange, 1},
        {"edrr", "500", &CEmParticleType::m_nAngleRange, 360},
        {"edrr", "45", &CEmParticleType::m_nAngleRange, 45},
        {"edro", "-5", &CEmParticleType::m_nAngleBase, 0},
        {"edro", "400", &CEmParticleType::m_nAngleBase, 359},
        {"edro", "12", &CEmParticleType::m_nAngleBase, 12},
    };
    for (const auto& c : cases)
    {
        Type(Tab(), c.field, c.text);
        EXPECT_EQ(t.*c.member, c.stored) << c.field << " " << c.text;
    }
    // The arrows hold the same range and show the stored value.
    EXPECT_EQ(C(Tab(), "arro")->GetValue(), 12);
    // Specified and align angles pass through their arrows (0..359).
    C(Tab(), "rdsp")->SetValue(1);
    // 720 is clamped to 359. Wrapping it round the circle would have given 0.
    Type(Tab(), "edsp", "720");
    EXPECT_EQ(t.m_nAngle, 359);
    Type(Tab(), "edsp", "33");
    EXPECT_EQ(t.m_nAngle, 33);
}

// Two flags hold three choices: align, random, or neither, which is the specified angle.
// Keep-aligned has a meaning only with align and is cleared whenever one of the other radios is
// clicked.
TEST_F(ParticlesPage, OrientationRadiosAndKeepAligned)
{
    Open("Fireworks", 0, 0);
    CEmParticleType& t = *m_pHost->Type();
    // Loading an aligned type that keeps aligned runs the align handler: the flag stays.
    t.m_bAngleAlign = 1;
    t.m_bAngleRandom = 0;
    t.m_bKeepAligned = 1;
    Page().LoadParticleType(&t);
    EXPECT_EQ(t.m_bKeepAligned, 1);
    EXPECT_EQ(C(Tab(), "chka")->GetValue(), 1);
    // The steps build on each other and must stay in this order. After chka sets the keep flag,
    // rdsp clears it, and the next rdal finds it still 0, so the flag is not remembered across
    // modes.
    struct
    {
        const char* control;
        int align, random, keep;
    } const steps[] = {{"rdrn", 0, 1, 0}, {"rdal", 1, 0, 0}, {"chka", 1, 0, 1}, {"rdsp", 0, 0, 0},
                       {"rdal", 1, 0, 0}, {"chka", 1, 0, 1}, {"rdrn", 0, 1, 0}};
    for (const auto& s : steps)
    {
        C(Tab(), s.control)->SimulateHotSpotClick();
        EXPECT_EQ(t.m_bAngleAlign, s.align) << s.control;
        EXPECT_EQ(t.m_bAngleRandom, s.random) << s.control;
        EXPECT_EQ(t.m_bKeepAligned, s.keep) << s.control;
        EXPECT_EQ(Shown(Tab(), "chka"), s.align == 1) << s.control;
        EXPECT_EQ(Shown(Tab(), "edrr"), s.random == 1) << s.control;
        // Works out from the two expected flags which radio must be on; the other two must then
        // read 0.
        const char* on = s.align ? "rdal" : s.random ? "rdrn" : "rdsp";
        for (const char* r : {"rdsp", "rdal", "rdrn"})
            EXPECT_EQ(C(Tab(), r)->GetValue(), std::string(r) == on ? 1 : 0) << s.control << " " << r;
    }
}

TEST_F(ParticlesPage, EmitterDirectionHidesTheTypesEmissionRows)
{
    Open("Fireworks", 0, 0, true);
    CTreeTable& tree = *m_pHost->m_pTree;
    // The library lists the launched template under the super emitter and under its own row:
    // the super emitter's rows are counted.
    auto rowsOf = [&tree, this](int kind) {
        // The tree is rebuilt before each count so that the rows reflect the flag as it is now.
        tree.RebuildTree();
        int n = 0;
        // Rows are numbered from 1, so the last one is included.
        for (int row = 1; row <= tree.Rows().CountAllRows(); ++row)
        {
            STableItem it;
            tree.Tree().GetItem(row, it);
            // The whole && chain is the condition of the ?:, so a row adds 1 only if its kind,
            // folder and emitter all match.
            n += it.kind == kind && it.layer == m_nFolder && it.object == m_nEmitter ? 1 : 0;
        }
        return n;
    };
    CEmParticleType& t = *m_pHost->Type();
    C(Tab(), "chue")->SetValue(1);
    EXPECT_EQ(t.m_bUseEmitterEmission, 1);
    // These counts are taken as a baseline, so the test depends only on one more row of each kind
    // appearing and not on how many the emitter has.
    const int angle = rowsOf(120), range = rowsOf(121);
    C(Tab(), "chue")->SetValue(0);
    EXPECT_EQ(t.m_bUseEmitterEmission, 0);
    EXPECT_EQ(rowsOf(120), angle + 1);
    EXPECT_EQ(rowsOf(121), range + 1);
}

// A shape of n frames of 4 x 4 colour texels.
std::unique_ptr<CMultiTexture> MakeShape(int frames, bool pixels = true)
{
    auto shape = std::make_unique<CMultiTexture>();
    for (int i = 0; i < frames; ++i)
    {
        auto* f = new CTexture();
        // Without pixels the shape still has its frame but the frame has no texels, which is a
        // different case from having no shape.
        if (pixels)
            f->AllocatePixels(4, 4, 1);
        shape->m_arrFrames.Add(f);
    }
    return shape;
}

TEST_F(ParticlesPage, FrameButtonsStepWithinTheShape)
{
    Open("Fireworks", 0, 0);
    CEmParticleType& t = *m_pHost->Type();
    // The type belongs to the host's emitter and outlives the local shapes. The old pointer must
    // be put back before they are destroyed, or the type would be left pointing at freed memory.
    CMultiTexture* old = t.m_pShape;
    auto shape = MakeShape(3);
    t.m_pShape = shape.get();
    Page().LoadParticleType(&t);
    auto* shown = Page().FindRequiredPane<CShapeWnd>(LvFourCC("shpw"));
    EXPECT_TRUE(Shown(Page(), "slfs"));
    EXPECT_TRUE(Shown(Page(), "bnrt"));
    EXPECT_TRUE(Shown(Page(), "shFC"));
    EXPECT_FALSE(Shown(Page(), "shGR"));
    // The buttons stop at the ends and do not wrap: the first click to the left stays on 0, and
    // the third to the right stays on 2 of the three frames.
    const struct
    {
        const char* button;
        int frame;
    } clicks[] = {{"bnlt", 0}, {"bnrt", 1}, {"bnrt", 2}, {"bnrt", 2}, {"bnlt", 1}};
    for (const auto& c : clicks)
    {
        C(Page(), c.button)->SimulateHotSpotClick();
        EXPECT_EQ(Page().m_nShapeFrame, c.frame) << c.button;
        EXPECT_EQ(shown->GetTexture(), shape->GetFrame(c.frame)) << c.button;
    }
    // One frame: no frame controls.
    auto single = MakeShape(1);
    t.m_pShape = single.get();
    Page().LoadParticleType(&t);
    EXPECT_FALSE(Shown(Page(), "slfs"));
    EXPECT_FALSE(Shown(Page(), "bnlt"));
    // The reference button depends on there being an image, not on the number of frames.
    EXPECT_TRUE(Shown(Page(), "bnrp"));
    t.m_pShape = old;
}

TEST_F(ParticlesPage, NoShapeOrNoPixelsShowsNoImageAndNoReferenceButton)
{
    Open("Fireworks", 0, 0);
    CEmParticleType& t = *m_pHost->Type();
    CMultiTexture* old = t.m_pShape;
    auto* shown = Page().FindRequiredPane<CShapeWnd>(LvFourCC("shpw"));
    auto empty = MakeShape(1, false);
    // The cast is needed because the elements of a braced list must share one type, and a bare
    // nullptr has its own.
    for (CMultiTexture* shape : {static_cast<CMultiTexture*>(nullptr), empty.get()})
    {
        t.m_pShape = shape;
        Page().LoadParticleType(&t);
        EXPECT_FALSE(Shown(Page(), "bnrp"));
        EXPECT_FALSE(Shown(Page(), "shFC"));
        EXPECT_FALSE(Shown(Page(), "shGR"));
        // In the second case a frame does exist, yet it must not be handed to the window because
        // it has no texels.
        EXPECT_EQ(shown->GetTexture(), nullptr);
    }
    t.m_pShape = old;
}

TEST_F(ParticlesPage, PreviewActivatesTheSelectedTypeOrAll)
{
    // Particle 1 is opened so that a preview that just enabled the first type would fail.
    Open("Fireworks", 1, 0);
    CEmitter& e = *m_pHost->m_pEmitter;
    auto enabled = [&e] {
        std::vector<int> v;
        for (int f = 0; f < e.m_arrEmitterTypes.GetSize(); ++f)
        {
            auto* t = static_cast<CEmitterType*>(e.m_arrEmitterTypes[f]);
            for (int p = 0; p < t->m_arrParticleTypes.GetSize(); ++p)
                v.push_back(t->GetParticleType(p)->m_bEnabled);
        }
        return v;
    };
    m_pHost->m_bPreviewAll = false;
    Page().UpdatePreviewEmitter();
    const std::vector<int> one = enabled();
    int on = 0;
    for (int v : one)
        on += v;
    // The sum shows that exactly one type is on, and the next check that it is the selected one.
    EXPECT_EQ(on, 1);
    EXPECT_EQ(m_pHost->Type()->m_bEnabled, 1);
    m_pHost->m_bPreviewAll = true;
    Page().UpdatePreviewEmitter();
    for (int v : enabled())
        EXPECT_EQ(v, 1);
}

TEST_F(ParticlesPage, ReferenceButtonRunsTheDialogOnTheType)
{
    Open("Fireworks", 0, 0);
    CEmParticleType* seen = nullptr;
    // The runner is static and so shared by all pages. This one only records the type it gets,
    // which keeps a modal dialog from blocking the test.
    CParticlesPage::SetRefPointRunner([&seen](CEmParticleType& type, LCommander*) {
        seen = &type;
        return true;
    });
    C(Page(), "bnrp")->SimulateHotSpotClick();
    // The lambda refers to a local variable, so it has to be removed before the test returns.
    CParticlesPage::SetRefPointRunner({});
    EXPECT_EQ(seen, m_pHost->Type());
}

TEST_F(ParticlesPage, TabsSwitchThePanels)
{
    Open("Fireworks", 0, 0);
    C(Page(), "vtab")->SetValue(3);
    EXPECT_FALSE(Tab().IsVisible());
    EXPECT_TRUE(Page().FindRequiredPane(LvFourCC("vcol"))->IsVisible());
    C(Page(), "vtab")->SetValue(1);
    EXPECT_TRUE(Tab().IsVisible());
}

TEST_F(ParticlesPage, ADeletedTypeIsNeverTouched)
{
    Open("Fireworks", 0, 0);
    // This type is in no list of the emitter, so it stands for a pointer whose type has gone.
    // CurrentType answers null for it, and the click on chfx then has nothing to write to.
    CEmParticleType* other = new CEmParticleType();
    // The page was loaded with a type that is none of the emitter's.
    Page().LoadParticleType(other);
    EXPECT_EQ(Page().CurrentType(), nullptr);
    C(Page(), "chfx")->SetValue(1);
    EXPECT_EQ(other->m_bFlipX, 0);
    // The emitter never took this type over, so the test frees it.
    delete other;
}
} // namespace
