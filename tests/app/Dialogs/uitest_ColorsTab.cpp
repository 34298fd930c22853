// The colour tab's real widgets on Qt's off-screen platform, in a small stand-in for the emitter
// dialog: typed entries, modes to radios and shown controls, the stop commands on both strips,
// their questions, the contextual menu's status, the picker panes' press and release and the
// picker button.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

#include "CAlphaPoint.h"
#include "CCMAttachment.h"
#include "CColorPickerPanes.h"
#include "CColorPoint.h"
#include "CColorsTab.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CGradientWnd.h"
#include "CLvGlobal.h"
#include "LControls.h"
#include "LWindow.h"
#include "LvGradientStops.h"
#include "LvKeyArrays.h"
#include "UModalScript.h"
#include "support_ColorsTab.h"
#include "support_app.h"

namespace
{
using Stops = std::vector<std::vector<int>>;

// Pane ids are four characters long, so shorter names are padded with a space, as in "edh ", and
// must be written that way.
PaneIDT P(const char* id)
{
    return LvFourCCFromString(id);
}

// Sets up the tab in a window of its own with one particle type and one emitter. The copied colour
// and gradient live in the global m_app, outside the fixture, so TearDown has to clear them. The
// table tests call TearDown and SetUp again between rows, so both must work repeatedly on the same
// object.
class ColorsTab : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_w = LvMakeColorsTabWindow(false);
        m_pTab = m_w.pTab;
        m_w.pWindow->Show();
        // The starting point that the expected values below are worked out from: red at 0, green
        // at 0.25 and dark blue at 1, with alpha 0, 128 and 255 at 0, 0.5 and 1.
        SetStops({{255, 0, 0, 0.0f}, {0, 255, 0, 0.25f}, {0, 0, 128, 1.0f}},
                 {{0, 0.0f}, {128, 0.5f}, {255, 1.0f}});
        // m_type outlives a repeated SetUp, so a link left on by the previous table row is
        // switched off before the tab loads the type.
        m_type.m_bLinkAlpha = 0;
        Load();
    }
    void TearDown() override
    {
        // The window goes before the copied objects are freed, so no widget is left while the
        // shared state is taken down.
        m_w.pWindow.reset();
        m_app.m_bNoDeleteConfirm = 0;
        Lv_DeleteObjects(m_app.m_arrGradientCopy);
        delete m_app.m_pColorCopy;
        // Cleared after the delete because TearDown can run several times in one test, and a
        // second delete of the same pointer would corrupt the heap.
        m_app.m_pColorCopy = nullptr;
        m_app.m_bCopyIsAlpha = 0;
    }

    struct SC
    {
        int r, g, b;
        float pos;
    };
    struct SA
    {
        int a;
        float pos;
    };
    // Replaces both gradients of the type. The arrays hold raw pointers, so the old points are
    // deleted before new ones are added. The tab keeps showing the earlier stops until Load is
    // called.
    void SetStops(const std::vector<SC>& colors, const std::vector<SA>& alphas)
    {
        Lv_DeleteObjects(m_type.m_arrColorPoints);
        Lv_DeleteObjects(m_type.m_arrAlphaPoints);
        for (const SC& c : colors)
        {
            auto* p = new CColorPoint(static_cast<unsigned char>(c.r), static_cast<unsigned char>(c.g),
                                      static_cast<unsigned char>(c.b));
            p->m_fPos = c.pos;
            m_type.m_arrColorPoints.Add(p);
        }
        for (const SA& a : alphas)
        {
            auto* p = new CAlphaPoint(static_cast<unsigned char>(a.a));
            p->m_fPos = a.pos;
            m_type.m_arrAlphaPoints.Add(p);
        }
    }
    void Load() { m_pTab->LoadParticleType(&m_type, &m_emitter); }

    LControl* Ctl(const char* id) { return m_pTab->FindRequiredPane<LControl>(P(id)); }
    LEditText* Field(const char* id) { return m_pTab->FindRequiredPane<LEditText>(P(id)); }
    // Asks for the widget's own hidden flag, not isVisible, so the answer does not depend on
    // whether the windows around it are on screen.
    bool Shown(const char* id) { return !m_pTab->FindRequiredPane(P(id))->GetWidget()->isHidden(); }
    void Click(const char* id)
    {
        auto* button = qobject_cast<QAbstractButton*>(m_pTab->FindRequiredPane(P(id))->GetWidget());
        // A failed assertion here leaves Click alone; the calling test carries on with its next
        // line.
        ASSERT_NE(button, nullptr);
        button->click();
    }
    std::vector<int> HSV()
    {
        return {Ctl("arh ")->GetValue(), Ctl("ars ")->GetValue(), Ctl("arv ")->GetValue()};
    }
    // Types into a field as a person does: the old text selected, then the keys.
    void Type(const char* id, const std::string& text)
    {
        Field(id)->SelectAll();
        // Keys arrive one at a time, so the tab sees each partial entry: "200" passes through 2
        // and 20. Tests that need a single change use SetText instead.
        QTest::keyClicks(Field(id)->GetWidget(), QString::fromStdString(text));
    }
    void ContextMenu(CGradientWnd* strip, int item)
    {
        // The choice is queued first because sendEvent does not return until the menu has been
        // handled. Items count from 1 with separators included, as in the context menu test.
        UModalScript::PushMenuChoice(kGradientMenuID, item);
        QContextMenuEvent ev(QContextMenuEvent::Mouse, QPoint(5, 5),
                             strip->GetWidget()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(strip->GetWidget(), &ev);
    }

    CAppTestState m_state;
    StModalScript m_script;
    SColorsTabWindow m_w;
    CColorsTab* m_pTab = nullptr;
    CEmParticleType m_type;
    CEmitter m_emitter;
};
} // namespace

TEST_F(ColorsTab, TypedEntriesKeepTheHueOfGreysAndClampTheHue)
{
    Type("edh ", "200");
    Type("eds ", "255");
    Type("edv ", "255");
    EXPECT_EQ(HSV(), (std::vector<int>{200, 255, 255}));
    // Hue 200 lies a third of the way from cyan (180) to blue (240), so green drops by a third:
    // 255 becomes 170. The last number of a stop is its position times 1000.
    EXPECT_EQ(LvTypeColorStops(m_type)[0], (std::vector<int>{0, 170, 255, 0})) << "the selected stop follows";
    // A grey entered into R, G, B keeps the hue the field shows (each number pasted in one go).
    Field("edr ")->SetText("100");
    Field("edg ")->SetText("100");
    Field("edb ")->SetText("255");
    // 100, 100, 255 is a blue of hue 240. It is entered first so that there is a hue to keep when
    // the last channel turns the colour grey.
    EXPECT_EQ(HSV()[0], 240);
    Field("edb ")->SetText("100");
    EXPECT_EQ(HSV(), (std::vector<int>{240, 0, 100}));
    EXPECT_EQ(Field("edh ")->GetText(), "240");
    EXPECT_EQ(LvTypeColorStops(m_type)[0], (std::vector<int>{100, 100, 100, 0}));
    // Black is hue 0, saturation 0, value 0.
    for (const char* id : {"edr ", "edg ", "edb "})
        Field(id)->SetText("0");
    // Unlike the grey above, black does not keep the hue. On the way the channels pass through 0,
    // 0, 100, which is hue 240, and the final zero still ends at hue 0.
    EXPECT_EQ(HSV(), (std::vector<int>{0, 0, 0}));

    const struct
    {
        const char* text;
        int hue;
    } hues[] = {{"300", 300}, {"400", 360}, {"-5", 0}};
    // Lifts the colour out of black before the hue entries. Saturation is still 0, so the hue
    // checks below cover entries that a grey has to hold on to.
    Type("edv ", "255");
    for (const auto& h : hues)
    {
        Field("edh ")->SetText(h.text); // pasted in one go
        EXPECT_EQ(Ctl("arh ")->GetValue(), h.hue) << h.text;
        EXPECT_EQ(Field("edh ")->GetText(), std::to_string(h.hue)) << h.text;
    }
}

TEST_F(ColorsTab, WithTheAlphaLinkedAColourEditSetsTheMatchingAlphaStop)
{
    Click("rdlt");
    ASSERT_EQ(m_type.m_bLinkAlpha, 1);
    // A linked alpha is the largest channel of its colour: red and green give 255, and 0, 0, 128
    // gives 128. The positions are those of the colours, so the alpha's own stop at 0.5 is gone.
    EXPECT_EQ(LvTypeAlphaStops(m_type),
              (Stops{{255, 255, 255, 0}, {255, 255, 255, 250}, {128, 128, 128, 1000}}));
    // Select stop 1 on the strip, then type its colour.
    m_w.pTab->m_pColorGrad->MouseDown(
        QPoint(CGradientStops::PosToX(0.25f, m_pTab->m_pColorGrad->GetFrameSize().width()), 5));
    m_w.pTab->m_pColorGrad->MouseUp();
    ASSERT_EQ(m_pTab->m_pColorGrad->m_nSel, 1);
    Type("edr ", "10");
    Type("edg ", "40");
    Type("edb ", "30");
    EXPECT_EQ(LvTypeColorStops(m_type)[1], (std::vector<int>{10, 40, 30, 250}));
    // The largest of 10, 40 and 30 is 40. Entering value 90 next makes the largest channel 90, and
    // the alpha follows again.
    EXPECT_EQ(LvTypeAlphaStops(m_type)[1], (std::vector<int>{40, 40, 40, 250}));
    Type("edv ", "90");
    EXPECT_EQ(LvTypeAlphaStops(m_type)[1][0], 90);
    // The type and the strip keep separate stops, so both have to be brought up to date by an
    // edit.
    EXPECT_EQ(LvStripStops(*m_pTab->m_pAlphaGrad), LvTypeAlphaStops(m_type));
    // The colour repeat count carries the alpha's along; its slider is hidden meanwhile.
    Ctl("sldR")->SetValue(4);
    EXPECT_EQ(m_type.m_nAlphaRepeats, 4);
    EXPECT_FALSE(Shown("slRA"));
}

TEST_F(ColorsTab, ModesGiveRadiosShownControlsAndClearedFlags)
{
    // Several flags may be set at once, and the table fixes which one wins. No-cycle comes before
    // the layer colour, the layer colour before key colours, and the plain gradient is what
    // remains. For the alpha, linked comes before the layer's alpha. The first two rows have key
    // colours set as well and still light another radio.
    const struct
    {
        int noCycle, fromLayer, keyColors, linked, alphaFromLayer;
        const char* colorRadio;
        const char* alphaRadio;
        std::vector<const char*> shown;
        std::vector<const char*> hidden;
    } cases[] = {
        {1,
         0,
         1,
         1,
         0,
         "rdcr",
         "rdlt",
         {"chkc"},
         {"stcn", "edcn", "spcn", "chuc", "sldR", "txRC", "slRA", "rdCL", "rdTR", "chut"}},
        {0, 1, 1, 0, 1, "rdcg", "rdgt", {"chuc", "chut"}, {"chkc", "stcn", "sldR", "slRA", "txRA", "rdCL"}},
        {0,
         0,
         1,
         0,
         0,
         "rdcn",
         "rdtf",
         {"stcn", "edcn", "spcn", "slRA", "txRA", "rdCL", "rdTR"},
         {"chkc", "chuc", "sldR", "chut"}},
        {0, 0, 0, 0, 0, "rdcf", "rdtf", {"sldR", "txRC", "agrd"}, {"chkc", "chuc", "stcn"}},
        {0, 1, 0, 1, 1, "rdcg", "rdlt", {"chuc", "agrd"}, {"chut", "slRA"}}, // linked wins over alpha from
                                                                             // layer
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.colorRadio) + " " + c.alphaRadio);
        m_type.m_bRandomColor = c.noCycle;
        m_type.m_bColorFromLayer = c.fromLayer;
        m_type.m_bKeyColors = c.keyColors;
        m_type.m_bLinkAlpha = c.linked;
        m_type.m_bAlphaFromLayer = c.alphaFromLayer;
        // Both flags are raised before every row, so the checks below can tell a flag that was
        // cleared from one that was never set.
        m_type.m_bRandomStopOnly = 1;
        m_type.m_bUpdateColor = 1;
        // The flags were written straight into the type, so the tab has to be told to work out its
        // radios and visible controls again.
        m_pTab->EnableButtons();
        for (const char* r : {"rdcf", "rdcr", "rdcn", "rdcg"})
            EXPECT_EQ(Ctl(r)->GetValue(), std::string(r) == c.colorRadio ? 1 : 0) << r;
        for (const char* r : {"rdtf", "rdlt", "rdgt"})
            EXPECT_EQ(Ctl(r)->GetValue(), std::string(r) == c.alphaRadio ? 1 : 0) << r;
        for (const char* s : c.shown)
            EXPECT_TRUE(Shown(s)) << s;
        for (const char* h : c.hidden)
            EXPECT_FALSE(Shown(h)) << h;
        EXPECT_EQ(m_type.m_bRandomStopOnly, c.noCycle ? 1 : 0) << "cleared outside no-cycle";
        EXPECT_EQ(m_type.m_bUpdateColor, !c.noCycle && c.fromLayer ? 1 : 0)
            << "cleared outside colour from layer";
    }
    // The radios set the flags as the user clicks them; exactly one mode flag at a time.
    Click("rdcr");
    EXPECT_EQ(m_type.m_bRandomColor, 1);
    Click("rdcn");
    EXPECT_EQ(m_type.m_bRandomColor, 0);
    // The last table row left key colours off, so this 1 comes from the click.
    EXPECT_EQ(m_type.m_bKeyColors, 1);
    Type("edcn", "0");
    EXPECT_EQ(m_type.m_nPerKeyColor, 1) << "at least one particle per key colour";
    Type("edcn", "35");
    EXPECT_EQ(m_type.m_nPerKeyColor, 35);
    EXPECT_EQ(Ctl("spcn")->GetValue(), 35);
    Click("rdgt");
    EXPECT_EQ(m_type.m_bAlphaFromLayer, 1);
    // The last table row had the alpha linked, so this shows that choosing the layer's alpha also
    // removes the link.
    EXPECT_EQ(m_type.m_bLinkAlpha, 0);
    Click("rdtf");
    EXPECT_EQ(m_type.m_bAlphaFromLayer, 0);
}

namespace
{
// What is held for pasting, by kind (one colour or a whole gradient) and by the gradient it came
// from. The source matters because a paste onto the other kind of gradient is refused.
enum class ECopy
{
    None,
    ColorFromColor,
    ColorFromAlpha,
    GradientFromColor,
    GradientFromAlpha
};
} // namespace

TEST_F(ColorsTab, CommandsOnEachGradientKindLinkAndCopyState)
{
    using Op = EGradientOp;
    const Stops colors = {{255, 0, 0, 0}, {0, 255, 0, 250}, {0, 0, 128, 1000}};
    const Stops ownAlpha = {{0, 0, 0, 0}, {128, 128, 128, 500}, {255, 255, 255, 1000}};
    const Stops linkedAlpha = {{255, 255, 255, 0}, {255, 255, 255, 250}, {128, 128, 128, 1000}};
    // Mirroring turns position p into 1 - p and reverses the order, so green moves from 0.25 to
    // 0.75 and the outer colours trade places.
    const Stops mirrored = {{0, 0, 128, 0}, {0, 255, 0, 750}, {255, 0, 0, 1000}};
    // The expected selections follow a pattern: both strips start on stop 1, mirroring and pasting
    // a colour leave it there, and a reset or a pasted gradient goes back to stop 0. With a linked
    // alpha the alpha strip moves along with the colours.
    const struct
    {
        Op op;
        bool alpha, linked;
        ECopy copy;
        Stops colors, alphas;
        int colorSel, alphaSel;
    } cases[] = {
        {Op::Mirror, false, false, ECopy::None, mirrored, ownAlpha, 1, 1},
        {Op::Mirror,
         false,
         true,
         ECopy::None,
         mirrored,
         {{128, 128, 128, 0}, {255, 255, 255, 750}, {255, 255, 255, 1000}},
         1,
         1},
        {Op::Mirror,
         true,
         false,
         ECopy::None,
         colors,
         {{255, 255, 255, 0}, {128, 128, 128, 500}, {0, 0, 0, 1000}},
         1,
         1},
        {Op::Mirror, true, true, ECopy::None, colors, linkedAlpha, 1, 1}, // refused: follows the colours
        {Op::Reset, false, true, ECopy::None, {{255, 0, 0, 0}}, {{255, 255, 255, 0}}, 0, 0},
        {Op::Reset, false, false, ECopy::None, {{255, 0, 0, 0}}, ownAlpha, 0, 1},
        {Op::Reset, true, false, ECopy::None, colors, {{255, 255, 255, 0}}, 1, 0},
        {Op::PasteColor,
         false,
         true,
         ECopy::ColorFromColor,
         {{255, 0, 0, 0}, {10, 200, 30, 250}, {0, 0, 128, 1000}},
         {{255, 255, 255, 0}, {200, 200, 200, 250}, {128, 128, 128, 1000}},
         1,
         1},
        {Op::PasteColor, true, false, ECopy::ColorFromColor, colors, ownAlpha, 1, 1}, // other kind: nothing
        {Op::PasteColor,
         true,
         false,
         ECopy::ColorFromAlpha,
         colors,
         {{0, 0, 0, 0}, {77, 77, 77, 500}, {255, 255, 255, 1000}},
         1,
         1},
        {Op::PasteColor, false, false, ECopy::ColorFromAlpha, colors, ownAlpha, 1, 1},
        {Op::PasteColor, false, false, ECopy::None, colors, ownAlpha, 1, 1},
        {Op::PasteGradient,
         true,
         false,
         ECopy::GradientFromAlpha,
         colors,
         {{0, 0, 0, 0}, {128, 128, 128, 600}},
         1,
         0},
        {Op::PasteGradient, false, false, ECopy::GradientFromAlpha, colors, ownAlpha, 1, 1},
        {Op::PasteGradient,
         false,
         true,
         ECopy::GradientFromColor,
         {{9, 8, 7, 0}, {1, 2, 3, 500}},
         {{9, 9, 9, 0}, {3, 3, 3, 500}},
         0,
         0},
        {Op::PasteGradient, true, true, ECopy::GradientFromAlpha, colors, linkedAlpha, 1, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "op " << static_cast<int>(c.op) << " alpha " << c.alpha
                                          << " linked " << c.linked << " copy " << static_cast<int>(c.copy));
        TearDown();
        // Has to come after TearDown, which clears it, and before the command runs. Without it the
        // reset rows would stop to ask their question.
        m_app.m_bNoDeleteConfirm = 1;
        SetUp();
        m_type.m_bLinkAlpha = c.linked ? 1 : 0;
        // The link flag alone changes no stops. The alpha points are derived here, and the Load
        // that follows replaces what the strips took over in SetUp.
        if (c.linked)
            Lv_LinkedAlphaFromColors(m_type.m_arrColorPoints, m_type.m_arrAlphaPoints);
        Load();
        // The argument makes the source an alpha gradient for the two alpha kinds, which is how a
        // copy comes to know its origin.
        CGradientStops source(c.copy == ECopy::ColorFromAlpha || c.copy == ECopy::GradientFromAlpha);
        switch (c.copy)
        {
        case ECopy::ColorFromColor:
            source.AppendStop(9, 8, 7, 0.0f), source.AppendStop(10, 200, 30, 0.5f);
            break;
        case ECopy::GradientFromColor:
            source.AppendStop(9, 8, 7, 0.0f), source.AppendStop(1, 2, 3, 0.5f);
            break;
        case ECopy::ColorFromAlpha:
            source.AppendStop(0, 0, 0, 0.0f), source.AppendStop(77, 77, 77, 0.6f);
            break;
        case ECopy::GradientFromAlpha:
            source.AppendStop(0, 0, 0, 0.0f), source.AppendStop(128, 128, 128, 0.6f);
            break;
        case ECopy::None:
            break;
        }
        // The second stop is the one a colour copy takes. Its position is not pasted: the copied
        // 77 sits at 0.6 but lands on the alpha stop that stays at 0.5. A pasted gradient does
        // bring its positions, hence 600 in that row.
        source.m_nSel = 1;
        if (c.copy == ECopy::ColorFromColor || c.copy == ECopy::ColorFromAlpha)
            Lv_CopyGradientColor(source);
        if (c.copy == ECopy::GradientFromColor || c.copy == ECopy::GradientFromAlpha)
            Lv_CopyGradient(source);
        m_pTab->m_pColorGrad->m_nSel = 1;
        m_pTab->m_pAlphaGrad->m_nSel = 1;
        // The value 2 is neither on nor off, so a command that changes the flag and then sets it
        // to plain 0 or 1 is caught.
        m_emitter.m_bNoEmission = 2;
        // The commands take no argument; this flag decides which of the two gradients they work
        // on.
        m_pTab->m_bAlphaTarget = c.alpha;
        switch (c.op)
        {
        case Op::Mirror:
            m_pTab->OnMirror();
            break;
        case Op::Reset:
            m_pTab->OnResetGradient();
            break;
        case Op::PasteColor:
            m_pTab->OnPasteColor();
            break;
        case Op::PasteGradient:
            m_pTab->OnPasteGradient();
            break;
        default:
            break;
        }
        EXPECT_EQ(LvTypeColorStops(m_type), c.colors);
        EXPECT_EQ(LvTypeAlphaStops(m_type), c.alphas);
        // A command that changes one side without the other would pass the type checks and fail
        // here.
        EXPECT_EQ(LvStripStops(*m_pTab->m_pColorGrad), c.colors) << "the strip shows what the type holds";
        EXPECT_EQ(LvStripStops(*m_pTab->m_pAlphaGrad), c.alphas);
        EXPECT_EQ(m_pTab->m_pColorGrad->m_nSel, c.colorSel);
        EXPECT_EQ(m_pTab->m_pAlphaGrad->m_nSel, c.alphaSel);
        EXPECT_EQ(m_emitter.m_bNoEmission, 2) << "the emission flag as it was";
    }
}

TEST_F(ColorsTab, DeletionsAskUnlessTheyMayNotAndARefusedResetChangesNothing)
{
    // The answers are the message box results: 101 deletes and 100 declines. The last row has the
    // confirmation turned off, so it expects a deletion without a message.
    const struct
    {
        bool noConfirm;
        int answer; // 0: no box expected
        bool deleted;
    } cases[] = {{false, 101, true}, {false, 100, false}, {true, 0, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "noConfirm " << c.noConfirm << " answer " << c.answer);
        TearDown();
        SetUp();
        m_app.m_bNoDeleteConfirm = c.noConfirm ? 1 : 0;
        const size_t shownBefore = LvMessagesShown().size();
        // Queued only when a box is expected, so that no unused answer is left over for a later
        // question.
        if (c.answer != 0)
            UModalScript::PushResult(c.answer);
        m_pTab->m_pColorGrad->m_nSel = 2;
        // The selection was set directly, so the buttons are refreshed before the delete button is
        // clicked.
        m_pTab->EnableButtons();
        Click("bnDC");
        EXPECT_EQ(m_type.m_arrColorPoints.GetSize(), c.deleted ? 2 : 3);
        const std::vector<std::string> shown = LvMessagesShown();
        ASSERT_EQ(shown.size() - shownBefore, c.answer != 0 ? 1u : 0u);
        if (c.answer != 0)
        {
            EXPECT_EQ(shown.back(), "Delete this Color?");
        }
        if (c.deleted)
        {
            EXPECT_EQ(m_pTab->m_pColorGrad->m_nSel, 1) << "moved to the new last stop";
        }
    }
    // The first stop is never deleted, even when the message comes.
    m_pTab->m_pColorGrad->m_nSel = 0;
    // Sent as a message because the button is hidden on the first stop. The last row left the
    // confirmation off, so no question stands in the way and it is the rule about the first stop
    // that keeps both stops.
    m_pTab->ListenToMessage(P("bnDC"), nullptr);
    EXPECT_EQ(m_type.m_arrColorPoints.GetSize(), 2);
    m_pTab->EnableButtons();
    EXPECT_FALSE(Shown("bnDC"));
    // The alpha stop's deletion asks the same question.
    m_app.m_bNoDeleteConfirm = 0;
    UModalScript::PushResult(101);
    m_pTab->m_pAlphaGrad->m_nSel = 1;
    m_pTab->ListenToMessage(P("bnDA"), nullptr);
    EXPECT_EQ(LvTypeAlphaStops(m_type), (Stops{{0, 0, 0, 0}, {255, 255, 255, 1000}}));
    // Deleting an alpha stop also makes the alpha gradient the one being edited.
    EXPECT_EQ(Ctl("rdTR")->GetValue(), 1);
    // Reset answered No.
    UModalScript::PushResult(100);
    // The alpha deletion switched the target, so it is set back to the colours before the reset is
    // tried.
    m_pTab->m_bAlphaTarget = false;
    m_pTab->OnResetGradient();
    EXPECT_EQ(m_type.m_arrColorPoints.GetSize(), 2);
    EXPECT_EQ(LvMessagesShown().back(), "Delete all points?");
}

TEST_F(ColorsTab, ContextMenuStatusPerPaneAndItsItemsRunTheCommands)
{
    // Collects the positions of the enabled items, as the menu is about to be shown. The
    // unique_ptr takes over the menu that PrepareMenu returns and frees it after the reading.
    const auto enabled = [](CGradientWnd* strip) {
        auto* att = strip->FindAttachment<CCMAttachment>();
        EXPECT_NE(att, nullptr);
        std::unique_ptr<QMenu> menu(att->PrepareMenu());
        std::vector<int> on;
        int item = 0;
        for (QAction* a : menu->actions())
        {
            // Counted before the separator test, so separators use up a number and the results
            // match the item numbers given to ContextMenu.
            ++item;
            if (!a->isSeparator() && a->isEnabled())
                on.push_back(item);
        }
        return on;
    };
    // Items 2 and 5, the two pastes, are missing because nothing has been copied yet.
    EXPECT_EQ(enabled(m_pTab->m_pColorGrad), (std::vector<int>{1, 4, 7, 9}));
    EXPECT_EQ(enabled(m_pTab->m_pAlphaGrad), (std::vector<int>{1, 4, 7, 9}));
    ContextMenu(m_pTab->m_pAlphaGrad, 4); // copy the alpha gradient
    EXPECT_EQ(enabled(m_pTab->m_pAlphaGrad), (std::vector<int>{1, 4, 5, 7, 9}));
    // The gradient came from the alpha strip, so the colour strip does not offer to paste it.
    EXPECT_EQ(enabled(m_pTab->m_pColorGrad), (std::vector<int>{1, 4, 7, 9}));
    ContextMenu(m_pTab->m_pColorGrad, 1); // copy a colour
    EXPECT_EQ(enabled(m_pTab->m_pColorGrad), (std::vector<int>{1, 2, 4, 5, 7, 9}))
        << "one copy-source flag for both copies";
    ContextMenu(m_pTab->m_pColorGrad, 7); // mirror
    EXPECT_EQ(LvTypeColorStops(m_type)[0], (std::vector<int>{0, 0, 128, 0}));
    Click("rdlt");
    EXPECT_EQ(enabled(m_pTab->m_pAlphaGrad), std::vector<int>{}) << "a linked alpha offers nothing";
    ContextMenu(m_pTab->m_pAlphaGrad, 7); // refused: nothing happens
    // The alpha linked to the mirrored colours starts with 128 and ends with 255. Had the refused
    // mirror gone through, the first value would be 255.
    EXPECT_EQ(LvTypeAlphaStops(m_type)[0][0], 128);
}

TEST_F(ColorsTab, PickerPanesChangeTheStopOnceAtTheRelease)
{
    QWidget* field = m_pTab->m_pHSWnd->GetWidget();
    const QSize size = field->size();
    // The press and the move use different points, so the checks that follow can tell the dragged
    // position from the one first pressed.
    QTest::mousePress(field, Qt::LeftButton, {}, QPoint(size.width() / 3, 0));
    QTest::mouseMove(field, QPoint(size.width() / 2, size.height() / 4));
    // Whole-number arithmetic in the picker's own order, multiplying before dividing: a field 200
    // wide dragged to x 100 gives 360 * 100 / 200 = 180.
    EXPECT_EQ(m_pTab->m_pHSWnd->m_nHue, 360 * (size.width() / 2) / size.width());
    EXPECT_EQ(LvTypeColorStops(m_type)[0], (std::vector<int>{255, 0, 0, 0}))
        << "nothing stored while dragging";
    EXPECT_EQ(Ctl("arh ")->GetValue(), m_pTab->m_pHSWnd->m_nHue) << "the entries follow";
    QTest::mouseRelease(field, Qt::LeftButton, {}, QPoint(size.width() / 2, size.height() / 4));
    const std::vector<int> stored = LvTypeColorStops(m_type)[0];
    EXPECT_NE(stored, (std::vector<int>{255, 0, 0, 0}));
    EXPECT_EQ(stored[0], Ctl("arr ")->GetValue());
    // The bar: value 0 at its bottom.
    QWidget* bar = m_pTab->m_pVWnd->GetWidget();
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(2, 0));
    // Thirty pixels below the bar's end, so the value must be held at 0 and not run negative. The
    // pointer may leave the widget during a drag.
    QTest::mouseMove(bar, QPoint(2, bar->height() + 30));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(2, bar->height() + 30));
    EXPECT_EQ(m_pTab->m_pVWnd->m_nValue, 0);
    EXPECT_EQ(LvTypeColorStops(m_type)[0], (std::vector<int>{0, 0, 0, 0}));
    // On the alpha gradient the field refuses the press; the bar sets the alpha.
    Click("rdTR");
    // An alpha has no hue, so the click on the field must leave this number as it is.
    const int hue = m_pTab->m_pHSWnd->m_nHue;
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(m_pTab->m_pHSWnd->m_nHue, hue);
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(2, 0));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(2, 0));
    // The first alpha stop began at 0, so 255 shows that the press at the top of the bar reached
    // the alpha gradient.
    EXPECT_EQ(LvTypeAlphaStops(m_type)[0][0], 255);
}

TEST_F(ColorsTab, PickerButtonTakesTheChosenColourDividedBy255)
{
    RGBColor offered;
    LColorSwatch::SetColorPicker([&](RGBColor& c, const std::string&) {
        offered = c;
        // The answer has 16-bit channels, and the tab divides by 255: 65535 gives 257, which is
        // held to 255, and 32896 gives 129. The alpha position and the stop's place are not
        // touched.
        c = {65535, 0, 32896};
        return true;
    });
    Click("bnpc");
    EXPECT_EQ(offered, (RGBColor{65025, 0, 0})) << "the swatch's colour, x 255";
    EXPECT_EQ(LvTypeColorStops(m_type)[0], (std::vector<int>{255, 0, 129, 0}));
    LColorSwatch::SetColorPicker([](RGBColor&, const std::string&) { return false; });
    Click("bnpc");
    EXPECT_EQ(LvTypeColorStops(m_type)[0], (std::vector<int>{255, 0, 129, 0}))
        << "cancelled: nothing changes";
    // The picker is shared by every swatch, so it is taken out again to keep it from answering in
    // later tests.
    LColorSwatch::SetColorPicker({});
}

TEST_F(ColorsTab, StripClicksSelectAddAndDragWithTheLinkedAlphaFollowing)
{
    Click("rdlt");
    CGradientWnd* strip = m_pTab->m_pColorGrad;
    QWidget* w = strip->GetWidget();
    const int width = w->width();
    const int x = width / 2;
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(x, 5));
    // The press lands near 0.5, away from the stops at 0.25 and 1, so it adds a stop and starts
    // dragging it in one movement.
    ASSERT_EQ(strip->Count(), 4) << "a stop added between 0.25 and 1";
    QTest::mouseMove(w, QPoint(width + 50, 5));
    // The pointer is well past the right end, but the stop must stay between its neighbours: 1 -
    // 0.05 = 0.95.
    EXPECT_NEAR(strip->PosAt(2), 0.95f, 1e-6f) << "0.05 before its right neighbour";
    // Adding the stop reached the type at the press, with position 500; the move has so far
    // changed only the strip.
    EXPECT_EQ(LvTypeColorStops(m_type)[2][3], 500) << "the position reaches the type at the release";
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(width + 50, 5));
    EXPECT_EQ(LvTypeColorStops(m_type), LvStripStops(*strip));
    EXPECT_EQ(LvTypeColorStops(m_type)[2], (std::vector<int>{0, 255, 0, 950}))
        << "the colour of its left neighbour";
    // The new stop's colour 0, 255, 0 has 255 as its largest channel, and the linked alpha takes
    // the dragged position too.
    EXPECT_EQ(LvTypeAlphaStops(m_type)[2], (std::vector<int>{255, 255, 255, 950}));
    EXPECT_TRUE(Shown("bnDC"));
    // A press on a linked alpha strip changes nothing.
    QTest::mouseClick(m_pTab->m_pAlphaGrad->GetWidget(), Qt::LeftButton, {}, QPoint(width / 3, 5));
    EXPECT_EQ(LvTypeAlphaStops(m_type).size(), 4u);
}

// A stop's colour is shown as stored, when the tab opens on it and when a click on the strip
// selects it, although whole-number hue, saturation and value cannot hold every colour; the
// entries then change the stop only when the user changes them.
TEST_F(ColorsTab, TheEntriesShowEachStopsOwnColour)
{
    // Some of these do not survive whole-number hue. 12, 200, 199 has a hue of about 179.7:
    // rounded to 180 it would come back with blue equal to green, and 179 would give a blue near
    // 197. Greys, black and near-white cover the cases with little or no hue.
    const std::vector<std::vector<int>> COLOURS = {
        {255, 210, 60}, {12, 200, 199}, {1, 2, 3}, {254, 254, 253}, {90, 90, 90}, {0, 0, 0}, {77, 0, 255}};
    // Reads the text fields themselves, so a stop that is right in the type but shown rounded
    // still fails.
    const auto shown = [this] {
        return std::vector<int>{std::stoi(Field("edr ")->GetText()), std::stoi(Field("edg ")->GetText()),
                                std::stoi(Field("edb ")->GetText())};
    };
    for (const std::vector<int>& c : COLOURS)
    {
        SCOPED_TRACE(testing::Message() << c[0] << "," << c[1] << "," << c[2]);
        SetStops({{c[0], c[1], c[2], 0.0f}, {0, 0, 128, 1.0f}}, {{0, 0.0f}, {255, 1.0f}});
        Load();
        EXPECT_EQ(shown(), c) << "on opening";
        EXPECT_EQ(
            (std::vector<int>{Ctl("arr ")->GetValue(), Ctl("arg ")->GetValue(), Ctl("arb ")->GetValue()}), c);
        // The other stop, then this one again, by clicks on the strip.
        QWidget* strip = m_pTab->m_pColorGrad->GetWidget();
        // Two pixels in from the end is close enough to the last stop to select it instead of
        // adding a new one; the click at x 2 does the same for the first.
        QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(strip->width() - 2, 5));
        ASSERT_EQ(m_pTab->m_pColorGrad->m_nSel, 1);
        // A colour unlike any in the list, so the entries must really have changed before the
        // first stop is selected again.
        EXPECT_EQ(shown(), (std::vector<int>{0, 0, 128}));
        QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(2, 5));
        ASSERT_EQ(m_pTab->m_pColorGrad->m_nSel, 0);
        EXPECT_EQ(shown(), c) << "selected again";
        if (c == COLOURS.front())
        {
            // The picture: the stop's own numbers, and the strip past a last stop at 0.8 in its colour.
            SetStops({{c[0], c[1], c[2], 0.0f}, {0, 0, 128, 0.8f}}, {{0, 0.0f}, {255, 1.0f}});
            Load();
            QApplication::processEvents();
            LvSaveScreenshot(m_w.pWindow->GetWidget()->grab().toImage(), "colors_tab_exact_stop.png");
            // The picture needed the last stop at 0.8. It goes back to 1 so the rest of the pass
            // runs on the same stops as for the other colours.
            SetStops({{c[0], c[1], c[2], 0.0f}, {0, 0, 128, 1.0f}}, {{0, 0.0f}, {255, 1.0f}});
            Load();
            QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(2, 5));
        }
        // Opening the tab and selecting stops must not write the colour back, since a trip through
        // hue, saturation and value could alter it.
        EXPECT_EQ(LvTypeColorStops(m_type)[0], (std::vector<int>{c[0], c[1], c[2], 0})) << "the stop kept";
        // A changed value is the picker's own colour again: its largest channel is the value.
        Type("edv ", "128");
        const std::vector<int> now = shown();
        // The value equals the largest channel whatever the hue and saturation, so 128 holds for
        // greys and black as well, where all three channels become 128.
        EXPECT_EQ(*std::max_element(now.begin(), now.end()), 128);
        EXPECT_EQ(LvTypeColorStops(m_type)[0], (std::vector<int>{now[0], now[1], now[2], 0}));
    }
}
