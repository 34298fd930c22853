// Four-character codes, broadcasts and periodicals.
#include <gtest/gtest.h>

#include <chrono>
#include <new>
#include <thread>

#include <QCheckBox>
#include <QTest>

#include "LControls.h"
#include "LPeriodical.h"
#include "LWindow.h"
#include "UModifiers.h"
#include "support_qt.h"

// Checks three small foundations of the UI layer: codes of four characters packed into one number,
// the broadcast link between controls and listeners, and periodic work driven by a tick clock. The
// broadcast tests share a fixture window that parents their controls, and a listener records or
// mirrors what it hears. The periodical tests put a fake clock in place of real time, then run the
// queues by hand or let Qt timers do it. The modifier source is shared static state, so a test
// that replaces it puts back an empty one before it ends.
TEST(FourCharCode, PacksCharactersBigEndianAndKeepsTrailingBlanks)
{
    // The first character lands in the highest byte: 'n' is 0x6E and 'P' is 0x50, giving
    // 0x6E696C50. A trailing blank is a real character, so "MOV " ends in 0x20.
    EXPECT_EQ(LvFourCC("nilP"), 0x6E696C50u);
    EXPECT_EQ(LvFourCC("MOV "), 0x4D4F5620u);
    // The run-time conversion must agree with LvFourCC for text of other lengths too: "MOV" gives
    // 0x4D4F5620, the same as "MOV ", and an empty string gives four blanks.
    const struct
    {
        const char* text;
        FourCharCode code;
    } cases[] = {
        {"MOV", LvFourCC("MOV ")}, // short text is padded with blanks
        {"MOV ", LvFourCC("MOV ")},  {".SGI", LvFourCC(".SGI")},
        {"8BPSx", LvFourCC("8BPS")}, // extra characters are dropped
        {"", LvFourCC("    ")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LvFourCCFromString(c.text), c.code) << c.text;
    // The way back returns four characters and does not trim, so "MOV " keeps its blank and can be
    // packed again to the same code.
    EXPECT_EQ(LvFourCCToString(LvFourCC("TPIC")), "TPIC");
    EXPECT_EQ(LvFourCCToString(LvFourCC("MOV ")), "MOV ");
}

TEST(Modifiers, TableMapsMacKeysToThisKeyboard)
{
    const struct
    {
        std::uint16_t mac;
        Qt::KeyboardModifier qt;
    } cases[] = {
        {kCommandKey, Qt::ControlModifier},
        {kOptionKey, Qt::AltModifier},
        {kShiftKey, Qt::ShiftModifier},
        {kControlKey, Qt::MetaModifier},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(UModifiers::ToQt(c.mac), Qt::KeyboardModifiers(c.qt));
        EXPECT_EQ(UModifiers::FromQt(c.qt), c.mac);
    }
    // Flags translate bit by bit, so two Qt modifiers held together come back as the OR of their
    // two Mac masks.
    EXPECT_EQ(UModifiers::FromQt(Qt::ControlModifier | Qt::ShiftModifier), kCommandKey | kShiftKey);
    // The source replaces the real keyboard state, so IsPressed answers from the fixed mask
    // whatever keys are held while the test runs.
    UModifiers::SetSource([] { return std::uint16_t(kOptionKey); });
    EXPECT_TRUE(UModifiers::IsPressed(kOptionKey));
    EXPECT_FALSE(UModifiers::IsPressed(kCommandKey));
    UModifiers::SetSource({});
}

namespace
{
// Every control gets the same frame, so tests can click at fixed points inside 120 by 24 pixels.
SPaneSpec Spec(const char* cls, const char* id, std::int32_t value = 0, std::int32_t min = 0,
               std::int32_t max = 0)
{
    SPaneSpec s = MakeSpec(cls, id, QRect(10, 10, 120, 24));
    s.nValue = value;
    s.nMin = min;
    s.nMax = max;
    return s;
}

// The window is a fixture member, so it outlives the controls that a test body creates as locals
// with this window as their parent.
struct WindowFixture : ::testing::Test
{
    LWindow window{MakeSpec("wind", "", QRect(0, 0, 300, 200)), nullptr};
};
} // namespace

using Broadcasts = WindowFixture;

TEST_F(Broadcasts, ChangedValueBroadcastsOwnCodeExactlyOnce)
{
    LSlider slider(Spec("slid", "slbn", 5, 0, 30), &window);
    MessageLog log;
    slider.AddListener(&log);

    slider.SetValue(12); // set by the program
    // ASSERT rather than EXPECT, because the next line indexes the first message.
    ASSERT_EQ(log.m_arrHeard.size(), 1u);
    EXPECT_EQ(log.m_arrHeard[0], static_cast<MessageT>(LvFourCC("slbn")));

    slider.SetValue(12); // unchanged: silent
    // The move from 12 to 30 counts as the second message; the repeated 12 before it added none.
    slider.SetValue(99); // clamped to 30: one change
    EXPECT_EQ(log.m_arrHeard.size(), 2u);
    EXPECT_EQ(slider.GetValue(), 30);
}

TEST_F(Broadcasts, UserClickBroadcastsOnceWithTheNewValue)
{
    LCheckBox box(Spec("cbox", "chvs"), &window);
    window.Show();
    MessageLog log;
    box.AddListener(&log);
    QTest::mouseClick(box.GetWidget(), Qt::LeftButton, {}, QPoint(6, 12));
    EXPECT_EQ(box.GetValue(), 1);
    EXPECT_EQ(log.Count(LvFourCC("chvs")), 1u);
    EXPECT_EQ(log.m_arrHeard.size(), 1u);
}

TEST_F(Broadcasts, PausedListenerHearsNothingAndMirroringDoesNotEcho)
{
    LLittleArrows arrows(Spec("larr", "arpx", 1, 1, 1000), &window);
    LEditText field(Spec("etxt", "edpx"), &window, &window);

    // A handler that mirrors each control into its twin, stopping its listening meanwhile.
    struct Mirror : LListener
    {
        LLittleArrows* pArrows;
        LEditText* pField;
        int nHeard = 0;
        void ListenToMessage(MessageT message, void*) override
        {
            ++nHeard;
            // Without the pause, setting the twin would broadcast back into this handler and
            // nHeard would reach 2 for one click. The count is raised before the pause, and
            // listening resumes when the object leaves scope.
            StStopListening pause(this);
            if (message == static_cast<MessageT>(LvFourCC("arpx")))
                pField->SetValue(pArrows->GetValue());
            else
                pArrows->SetValue(pField->GetValue());
        }
    } mirror;
    mirror.pArrows = &arrows;
    mirror.pField = &field;
    arrows.AddListener(&mirror);
    field.AddListener(&mirror);

    // One step up takes the arrows from 1 to 2; the handler copies that 2 into the field.
    arrows.SimulateHotSpotClick(1);
    EXPECT_EQ(mirror.nHeard, 1);
    EXPECT_EQ(field.GetText(), "2");
    EXPECT_TRUE(mirror.IsListening());

    // A listener that has stopped stays linked but hears nothing, so the field keeps "2" after
    // another click.
    mirror.StopListening();
    arrows.SimulateHotSpotClick(1);
    EXPECT_EQ(mirror.nHeard, 1);
    EXPECT_EQ(field.GetText(), "2");
}

TEST_F(Broadcasts, DestroyedListenerIsUnlinked)
{
    LPushButton button(Spec("push", "okay"), &window);
    LCheckBox box(Spec("cbox", "chvs"), &window);
    MessageLog survivor;
    button.AddListener(&survivor);
    // The listener lives in storage that outlasts it, so its address can still be asked for.
    alignas(MessageLog) unsigned char storage[sizeof(MessageLog)];
    // Placement new lets the test end the listener's life by an explicit destructor call while the
    // bytes stay in place; it must not be deleted.
    MessageLog* gone = new (storage) MessageLog;
    button.AddListener(gone);
    box.AddListener(gone);
    ASSERT_TRUE(button.HasListener(gone) && box.HasListener(gone));

    // From here the pointer serves as an address to look up and must not be dereferenced. Both
    // broadcasters have to forget it, not just the last one joined.
    gone->~MessageLog();
    EXPECT_FALSE(button.HasListener(gone));
    EXPECT_FALSE(box.HasListener(gone));
    EXPECT_TRUE(button.HasListener(&survivor));
    // Broadcasting now proves the list is still usable: the remaining listener hears the click,
    // and nothing is sent to the destroyed one.
    button.SimulateHotSpotClick();
    EXPECT_EQ(survivor.Count(LvFourCC("okay")), 1u);
}

namespace
{
struct CountingIdler : LPeriodical
{
    int nRuns = 0;
    void SpendTime(const EventRecord&) override { ++nRuns; }
};
} // namespace

TEST(Periodicals, IdlersAndRepeatersFollowTheTickClock)
{
    FakeTickClock clock;
    clock.Set(100);
    CountingIdler idler;
    CountingIdler repeater;
    // Intervals are given in seconds at 60 ticks each, so 10.0 / 60.0 started at tick 100 is first
    // due at tick 110.
    idler.StartIdling(10.0 / 60.0); // every 10 ticks
    repeater.StartRepeating(2.0 / 60.0);

    // A late run is not made up for: the repeater, with an interval of 2, runs once at 115
    // although 6 ticks have passed since 109. It skips 110 and 121, just one tick after its last
    // run. The idler runs at 110 and 120, then at 131, 11 ticks later.
    const struct
    {
        double now;
        int idlerRuns;
        int repeaterRuns;
    } steps[] = {{105, 0, 1}, {109, 0, 2}, {110, 1, 2}, {115, 1, 3}, {120, 2, 4}, {121, 2, 4}, {131, 3, 5}};
    for (const auto& s : steps)
    {
        clock.Set(s.now);
        LPeriodical::DevoteTimeToIdlers();
        LPeriodical::DevoteTimeToRepeaters();
        EXPECT_EQ(idler.nRuns, s.idlerRuns) << "at tick " << s.now;
        EXPECT_EQ(repeater.nRuns, s.repeaterRuns) << "at tick " << s.now;
    }
    idler.StopIdling();
    clock.Advance(100);
    LPeriodical::DevoteTimeToIdlers();
    EXPECT_EQ(idler.nRuns, 3);
}

TEST(Periodicals, TimersDueInOnePassAskTheWindowSystemOnce)
{
    // Every null event asks for the modifier keys (and the pointer) once.
    int asks = 0;
    // The source counts how often it is asked and reports no keys held, so asks measures the cost
    // of a pass.
    UModifiers::SetSource([&] {
        ++asks;
        return std::uint16_t(0);
    });
    FakeTickClock clock;
    CountingIdler idlers[3];
    for (CountingIdler& idler : idlers)
        idler.StartIdling();
    QTest::qWait(60); // the timers fire, but none is due: nothing is asked
    EXPECT_EQ(asks, 0);
    // Sleeping blocks the event loop, so the three timers expire together and processEvents serves
    // them in one go. After pass 1 each idler has run once and asks is 1, not 3.
    for (int pass = 1; pass <= 2; ++pass)
    {
        clock.Advance(1);
        // Every timer is overdue when the loop next looks, so one pass runs them all.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        QCoreApplication::processEvents();
        for (const CountingIdler& idler : idlers)
            EXPECT_EQ(idler.nRuns, pass) << "pass " << pass;
        EXPECT_EQ(asks, pass) << "a pass asks once, and the next asks again";
    }
    // The source holds a reference to the local asks, so it has to go before that variable does.
    UModifiers::SetSource({});
}

TEST(Periodicals, QtTimerRunsTheIdlerOnlyWhenTheClockSaysSo)
{
    FakeTickClock clock;
    CountingIdler idler;
    idler.StartIdling();
    QTest::qWait(60); // the timer fires, but no tick has passed
    EXPECT_EQ(idler.nRuns, 0);
    // One tick makes the idler due; the next firing of its Qt timer then runs it.
    clock.Advance(1);
    EXPECT_TRUE(WaitedFor([&] { return idler.nRuns == 1; }, "the idler to run once"));
}
