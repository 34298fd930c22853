// The preferences dialog run by the 'pref' command, driven through its real controls: what
// the pages show of the global state, what OK stores, what Cancel leaves alone, the steppers
// and their fields, the field-rendering buttons, deleting the preferences file and the copy
// of the OpenGL report.
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <functional>

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include "CGlowmoteApp.h"
#include "CLvGlobal.h"
#include "CMessageDlg.h"
#include "CPrefsDlg.h"
#include "LControls.h"
#include "LMultiPanelView.h"
#include "LvAppMenus.h"
#include "LvPreferencesFile.h"
#include "UModalScript.h"
#include "support_app.h"

namespace fs = std::filesystem;

namespace
{
using Action = std::function<void(LDialogBox&)>;

// The array reference accepts only literals of four characters plus the terminator, so an id of
// the wrong length does not compile. Loops over const char* ids cannot use these helpers and call
// LvFourCCFromString.
LControl* PrefsControl(LDialogBox& d, const char (&id)[5])
{
    return d.FindRequiredPane<LControl>(LvFourCC(id));
}
LEditText* Field(LDialogBox& d, const char (&id)[5])
{
    return d.FindRequiredPane<LEditText>(LvFourCC(id));
}
int Value(LDialogBox& d, const char (&id)[5])
{
    return PrefsControl(d, id)->GetValue();
}
// isHidden asks whether the widget itself is hidden. Unlike isVisible, it does not depend on
// whether the parents are on screen.
bool Hidden(LDialogBox& d, const char (&id)[5])
{
    return d.FindRequiredPane(LvFourCC(id))->GetWidget()->isHidden();
}
RGBColor Swatch(LDialogBox& d, const char (&id)[5])
{
    return d.FindRequiredPane<LColorSwatch>(LvFourCC(id))->GetSwatchColor();
}

// Replaces a field's text the way a person does: select it all and type.
void PrefsType(LDialogBox& d, const char* id, const char* text)
{
    // Keys go to the real widget one by one, so the field's handler also sees each partial number.
    // Selecting all first makes the first key replace the old text.
    auto* field = d.FindRequiredPane<LEditText>(LvFourCCFromString(id));
    field->SelectAll();
    QTest::keyClicks(field->GetWidget(), text);
}

struct PrefsDlg : ::testing::Test
{
    // The app is created after state and script are ready, and the destructor releases it while
    // both still exist.
    PrefsDlg() { m_pApp = std::make_unique<CGlowmoteApp>(); }
    ~PrefsDlg() override { m_pApp.reset(); }

    // Runs 'pref' with the actions done in order, then clicks OK or Cancel. pushAfter
    // queues the answers of the dialogs the actions bring up.
    void Run(std::vector<Action> actions, const char (&end)[5] = "okay",
             const std::function<void()>& pushAfter = {})
    {
        // The command returns only when the dialog is closed, so the whole script must be queued
        // before it is started. A step without a pane just runs its action; the last step names
        // the button that ends the dialog.
        SModalAnswer answer{CPrefsDlg::kViewID, {}};
        for (Action& a : actions)
            answer.arrSteps.push_back(SModalStep{kPaneIDNone, msg_Nothing, std::move(a)});
        answer.arrSteps.push_back(SModalStep{LvFourCC(end), msg_Nothing, {}});
        UModalScript::PushAnswer(std::move(answer));
        // The answers for nested message boxes must be queued behind the dialog's own answer,
        // because the dialog opens first.
        if (pushAfter)
            pushAfter();
        ASSERT_TRUE(m_pApp->ObeyCommand(Lv_Cmd("pref"), nullptr));
        // An answer left over here would be taken by the next dialog of the same test, so
        // leftovers count as a failure at once.
        EXPECT_EQ(UModalScript::PendingAnswers(), 0u) << "the dialog did not take all its steps";
        // The focus lock must be off again once the dialog has closed.
        EXPECT_FALSE(gFocusLocked);
    }

    // The list grows over the whole test, so the sizes checked after several runs are running
    // totals.
    static std::vector<std::string> Messages() { return LvMessagesShown(); }

    CAppTestState state;
    StModalScript script;
    std::unique_ptr<CGlowmoteApp> m_pApp;
};
} // namespace

// The numbers differ from each other so that a control wired to the wrong setting shows up.
// Neighbouring flags mostly alternate for the same reason.
TEST_F(PrefsDlg, PagesShowTheStoredValues)
{
    m_app.m_nDefStageWidth = 1280;
    m_app.m_nDefStageHeight = 9000; // beyond the stepper: shown at its end
    m_app.m_nDefLength = 250;
    m_app.m_nMaxRecent = 3;
    m_app.m_nUndoDepth = 40;
    m_app.m_nMaxBackups = 7;
    m_app.m_nUpdateDays = 12;
    m_app.m_nDefaultFps = 29;
    m_app.m_nDefFpsHundredths = 7;
    m_app.m_nResimQuality = 9;
    m_app.m_bPathKeysCurved = 1;
    m_app.m_bDataKeysCurved = 0;
    m_app.m_bNoDeleteConfirm = 1;
    m_app.m_bBackToSelect = 0;
    m_app.m_bAddOnce = 1;
    m_app.m_bPrefChse = 1;
    m_app.m_bAppendExtension = 0;
    m_app.m_bPrefChsa = 1;
    m_app.m_nDefBgRed = 10;
    m_app.m_nDefBgGreen = 20;
    m_app.m_nDefBgBlue = 255;
    m_app.m_nDefSafeRed = 160;
    m_app.m_nDefSafeGreen = 0;
    m_app.m_nDefSafeBlue = 1;
    m_app.m_bAutoUpdate = 0;
    m_app.m_bAdditivePremult = 1;
    m_app.m_bSoftwareGL = 1;
    m_app.m_bHQBlurFullSize = 0;
    m_app.m_bDefFields = 1;
    m_app.m_bDefUpperFirst = 0;

    // The controls exist only while the dialog is up, so the checks run as a step inside it.
    // Cancel then ends it without storing anything.
    Run({[](LDialogBox& d) {
            const struct
            {
                const char* arrows;
                const char* field;
                int shown;
            } steppers[] = {{"spsw", "edsw", 1280}, {"spsh", "edsh", 8192}, {"spsf", "edsf", 250},
                            {"spru", "edru", 3},    {"spuh", "eduh", 40},   {"spib", "edib", 7},
                            {"spau", "edau", 12}};
            for (const auto& s : steppers)
            {
                EXPECT_EQ(d.FindRequiredPane<LControl>(LvFourCCFromString(s.arrows))->GetValue(), s.shown)
                    << s.arrows;
                EXPECT_EQ(d.FindRequiredPane<LEditText>(LvFourCCFromString(s.field))->GetText(),
                          std::to_string(s.shown))
                    << s.field;
            }
            // The hundredths are padded to two digits: 29 and 7 read 29.07, not 29.7.
            EXPECT_EQ(Field(d, "edfr")->GetText(), "29.07");
            EXPECT_EQ(Value(d, "slsp"), 9);
            // chhw shows the opposite of its setting: m_bSoftwareGL is 1, so the hardware box is
            // off.
            const std::pair<const char*, int> boxes[] = {{"chkc", 1}, {"chdc", 0}, {"chsd", 1}, {"chsA", 0},
                                                         {"chAA", 1}, {"chse", 1}, {"chex", 0}, {"chsa", 1},
                                                         {"chau", 0}, {"chsb", 1}, {"chhw", 0}, {"chrz", 0}};
            for (const auto& [id, on] : boxes)
                EXPECT_EQ(d.FindRequiredPane<LControl>(LvFourCCFromString(id))->GetValue(), on) << id;
            EXPECT_FALSE(PrefsControl(d, "chhw")->IsEnabled());
            // Lower field first.
            EXPECT_EQ(Value(d, "btfo"), 0);
            EXPECT_EQ(Value(d, "btfu"), 0);
            EXPECT_EQ(Value(d, "btfl"), 1);
            // Each stored component of 0..255 is multiplied by 255 for the swatch, so a full 255
            // becomes 65025 and not 65535.
            EXPECT_EQ(Swatch(d, "colr"), (RGBColor{10 * 255, 20 * 255, 65025}));
            EXPECT_EQ(Swatch(d, "clrs"), (RGBColor{160 * 255, 0, 255}));
            // Automatic check off: the interval line is hidden; turning it on shows it.
            for (const char* id : {"edau", "spau", "sta1", "sta2"})
                EXPECT_TRUE(d.FindRequiredPane(LvFourCCFromString(id))->GetWidget()->isHidden()) << id;
            PrefsControl(d, "chau")->SimulateHotSpotClick();
            for (const char* id : {"edau", "spau", "sta1", "sta2"})
                EXPECT_FALSE(d.FindRequiredPane(LvFourCCFromString(id))->GetWidget()->isHidden()) << id;
            // The second click hides the line again, which shows that it follows the box in both
            // directions.
            PrefsControl(d, "chau")->SimulateHotSpotClick();
            EXPECT_TRUE(Hidden(d, "edau"));
        }},
        "canc");
}

TEST_F(PrefsDlg, OkStoresEveryControlAndCancelNothing)
{
    // The same edits are used for the Cancel run and for the OK run, so the only difference
    // between the two is the closing button.
    auto edit = [](LDialogBox& d) {
        PrefsType(d, "edsw", "1920");
        PrefsType(d, "edsh", "1080");
        PrefsType(d, "edsf", "300");
        PrefsType(d, "edfr", "29.97");
        PrefsType(d, "eduh", "50");
        PrefsType(d, "edib", "9");
        PrefsControl(d, "slsp")->SetValue(4);
        // One click flips each box from whatever it was. chhw is left out because it is disabled.
        for (const char* id :
             {"chkc", "chdc", "chsd", "chsA", "chAA", "chse", "chex", "chsa", "chsb", "chrz"})
            d.FindRequiredPane<LControl>(LvFourCCFromString(id))->SimulateHotSpotClick();
        PrefsControl(d, "btfu")->SimulateHotSpotClick();
        // The blue value is 14534, one below 57 x 255. Truncating gives 56, while rounding would
        // give 57.
        d.FindRequiredPane<LColorSwatch>(LvFourCC("colr"))
            ->SetSwatchColor({255 * 12, 255 * 34, 255 * 56 + 254});
        // 65535 / 255 is 257, which does not fit a colour byte, so the stored value must be capped
        // at 255.
        d.FindRequiredPane<LColorSwatch>(LvFourCC("clra"))->SetSwatchColor({65535, 0, 255 * 128});
        // The blue component of 1 is less than one step of 255 and is stored as 0.
        d.FindRequiredPane<LColorSwatch>(LvFourCC("clrs"))->SetSwatchColor({0, 65535, 1});
        PrefsType(d, "edau", "30");
    };
    // The starting values are recorded so that the checks do not depend on what the defaults are.
    // The initialisers are matched by position and must keep the order of the members.
    const struct
    {
        int nDefStageWidth, nDefaultFps, nUndoDepth, nDefBgRed, nUpdateDays;
        int bPathKeysCurved, bDataKeysCurved, bNoDeleteConfirm, bBackToSelect, bAddOnce, bPrefChse,
            bAppendExtension, bPrefChsa, bAdditivePremult, bHQBlurFullSize, bSoftwareGL, bDefFields;
    } before = {m_app.m_nDefStageWidth,  m_app.m_nDefaultFps,      m_app.m_nUndoDepth,
                m_app.m_nDefBgRed,       m_app.m_nUpdateDays,      m_app.m_bPathKeysCurved,
                m_app.m_bDataKeysCurved, m_app.m_bNoDeleteConfirm, m_app.m_bBackToSelect,
                m_app.m_bAddOnce,        m_app.m_bPrefChse,        m_app.m_bAppendExtension,
                m_app.m_bPrefChsa,       m_app.m_bAdditivePremult, m_app.m_bHQBlurFullSize,
                m_app.m_bSoftwareGL,     m_app.m_bDefFields};
    // Cancel has to run first, while the app still holds the values in before. After the OK run
    // they would no longer be there to compare with.
    Run({edit}, "canc");
    EXPECT_EQ(m_app.m_nDefStageWidth, before.nDefStageWidth);
    EXPECT_EQ(m_app.m_nDefaultFps, before.nDefaultFps);
    EXPECT_EQ(m_app.m_nUndoDepth, before.nUndoDepth);
    EXPECT_EQ(m_app.m_bPathKeysCurved, before.bPathKeysCurved);
    EXPECT_EQ(m_app.m_nDefBgRed, before.nDefBgRed);
    EXPECT_EQ(m_app.m_bDefFields, before.bDefFields);
    EXPECT_EQ(m_app.m_nUpdateDays, before.nUpdateDays);

    Run({edit});
    EXPECT_EQ(m_app.m_nDefStageWidth, 1920);
    EXPECT_EQ(m_app.m_nDefStageHeight, 1080);
    EXPECT_EQ(m_app.m_nDefLength, 300);
    // The typed rate 29.97 is kept as two whole numbers, 29 and 97.
    EXPECT_EQ(m_app.m_nDefaultFps, 29);
    EXPECT_EQ(m_app.m_nDefFpsHundredths, 97);
    EXPECT_EQ(m_app.m_nUndoDepth, 50);
    EXPECT_EQ(m_app.m_nMaxBackups, 9);
    EXPECT_EQ(m_app.m_nResimQuality, 4);
    // Every box flips from its default.
    EXPECT_EQ(m_app.m_bPathKeysCurved, !before.bPathKeysCurved);
    EXPECT_EQ(m_app.m_bDataKeysCurved, !before.bDataKeysCurved);
    EXPECT_EQ(m_app.m_bNoDeleteConfirm, !before.bNoDeleteConfirm);
    EXPECT_EQ(m_app.m_bBackToSelect, !before.bBackToSelect);
    EXPECT_EQ(m_app.m_bAddOnce, !before.bAddOnce);
    EXPECT_EQ(m_app.m_bPrefChse, !before.bPrefChse);
    EXPECT_EQ(m_app.m_bAppendExtension, !before.bAppendExtension);
    EXPECT_EQ(m_app.m_bPrefChsa, !before.bPrefChsa);
    EXPECT_EQ(m_app.m_bAdditivePremult, !before.bAdditivePremult);
    EXPECT_EQ(m_app.m_bHQBlurFullSize, !before.bHQBlurFullSize);
    // The disabled hardware box stays as shown: the software preference is kept.
    EXPECT_EQ(m_app.m_bSoftwareGL, before.bSoftwareGL);
    // btfu stands for two settings: field rendering on and upper field first.
    EXPECT_EQ(m_app.m_bDefFields, 1);
    EXPECT_EQ(m_app.m_bDefUpperFirst, 1);
    // 16-bit components divided by 255, truncated.
    EXPECT_EQ(m_app.m_nDefBgRed, 12);
    EXPECT_EQ(m_app.m_nDefBgGreen, 34);
    EXPECT_EQ(m_app.m_nDefBgBlue, 56);
    EXPECT_EQ(m_app.m_nDefOverlayRed, 255); // a picked white is 65535, not 255 x 255
    EXPECT_EQ(m_app.m_nDefOverlayGreen, 0);
    EXPECT_EQ(m_app.m_nDefOverlayBlue, 128);
    EXPECT_EQ(m_app.m_nDefSafeGreen, 255);
    EXPECT_EQ(m_app.m_nDefSafeBlue, 0);
    EXPECT_EQ(m_app.m_nUpdateDays, 30);

    // Shown again as stored.
    Run({[](LDialogBox& d) {
            EXPECT_EQ(Field(d, "edfr")->GetText(), "29.97");
            EXPECT_EQ(Field(d, "edsw")->GetText(), "1920");
            EXPECT_EQ(Value(d, "btfu"), 1);
            // The 254 added to blue was lost in storing, so the swatch comes back as exactly 56 x
            // 255.
            EXPECT_EQ(Swatch(d, "colr"), (RGBColor{255 * 12, 255 * 34, 255 * 56}));
        }},
        "canc");
}

// While typing, the stepper follows the number but holds it within its range, and the field keeps
// the typed digits. OK stores the stepper's value: 300 in eduh stays 300 on screen but is stored
// as 200.
TEST_F(PrefsDlg, TypedFieldsMoveTheirSteppersWhichClamp)
{
    const struct
    {
        const char* field;
        const char* arrows;
        const char* typed;
        int stepper;
    } cases[] = {
        // Typed digit by digit through values below the range: the field keeps the digits.
        {"eduh", "spuh", "20", 20},     {"edsw", "spsw", "1920", 1920}, {"eduh", "spuh", "100", 100},
        {"eduh", "spuh", "300", 200},   {"eduh", "spuh", "2", 5},       {"edru", "spru", "40", 16},
        {"edsw", "spsw", "9999", 8192}, {"edsh", "spsh", "1", 2},       {"edsf", "spsf", "20000", 10000},
        {"edib", "spib", "0", 1},       {"edau", "spau", "400", 365},   {"edib", "spib", "33", 33},
    };
    // Each case opens the dialog anew and ends with OK, so a stored value carries over into the
    // next case.
    for (const auto& c : cases)
        Run({[&c](LDialogBox& d) {
            // The update interval field is hidden while this box is off, and some of the cases
            // type into it.
            PrefsControl(d, "chau")->SetValue(1);
            PrefsType(d, c.field, c.typed);
            auto* field = d.FindRequiredPane<LEditText>(LvFourCCFromString(c.field));
            auto* line = static_cast<QLineEdit*>(field->GetWidget());
            EXPECT_EQ(d.FindRequiredPane<LControl>(LvFourCCFromString(c.arrows))->GetValue(), c.stepper)
                << c.field << " " << c.typed;
            // The handler must not write the clamped value back while the user types. With 300 in
            // eduh, the first digit 3 moves the stepper to 5; if that 5 replaced the text, the
            // next key would make it 50.
            EXPECT_EQ(line->cursorPosition(), line->text().size()) << c.field;
            EXPECT_FALSE(line->hasSelectedText()) << c.field;
            EXPECT_EQ(field->GetText(), c.typed) << "the field keeps what was typed";
        }});
    // The last case decides for each field: eduh ended with 2, raised to 5, and edib with 33 after
    // the 0 that was raised to 1.
    EXPECT_EQ(m_app.m_nUndoDepth, 5);
    EXPECT_EQ(m_app.m_nMaxBackups, 33);
    EXPECT_EQ(m_app.m_nDefStageHeight, 2);
    EXPECT_EQ(m_app.m_nDefLength, 10000);
    EXPECT_EQ(m_app.m_nUpdateDays, 365);

    Run({[](LDialogBox& d) { PrefsType(d, "eduh", "300"); }});
    EXPECT_EQ(m_app.m_nUndoDepth, 200);

    // The stepper's arrows write into the field.
    Run({[](LDialogBox& d) {
        // Spot 2 steps down and spot 1 steps up: from the stored 200 to 199, and from 33 to 34.
        // Here the stepper does write into the field, because the change did not come from typing.
        PrefsControl(d, "spuh")->SimulateHotSpotClick(2);
        EXPECT_EQ(Field(d, "eduh")->GetText(), "199");
        PrefsControl(d, "spib")->SimulateHotSpotClick(1);
        EXPECT_EQ(Field(d, "edib")->GetText(), "34");
    }});
    EXPECT_EQ(m_app.m_nUndoDepth, 199);
}

TEST_F(PrefsDlg, FrameRateTextsInEveryLocale)
{
    // Hundredths are rounded, so 23.976 gives 23 and 98. 29.999 would round up to 100 hundredths
    // and is held at 99. Text that is no number, or not above zero, leaves the stored 12.34 alone.
    const struct
    {
        const char* typed;
        int fps;
        int hundredths;
    } cases[] = {
        {"29.97", 29, 97}, {"25", 25, 0},  {"23.976", 23, 98}, {"29.999", 29, 99},
        {"abc", 12, 34},   {"-5", 12, 34}, {"0", 12, 34},      {" ", 12, 34},
    };
    // The German and French locales use a decimal comma, yet a typed point must be understood
    // there too.
    const char* locales[] = {"C", "de_DE.UTF-8", "fr_FR.UTF-8"};
    // The text is copied because a later setlocale call may overwrite the string it returned.
    const std::string old = std::setlocale(LC_NUMERIC, nullptr);
    for (const char* locale : locales)
    {
        // A null result means that the locale was not changed, so the case is skipped and not run
        // under the wrong one.
        if (std::setlocale(LC_NUMERIC, locale) == nullptr)
            continue; // not installed here
        for (const auto& c : cases)
        {
            // Set again for each case, since the OK of the case before may have stored another
            // rate.
            m_app.m_nDefaultFps = 12;
            m_app.m_nDefFpsHundredths = 34;
            Run({[&c](LDialogBox& d) { PrefsType(d, "edfr", c.typed); }});
            EXPECT_EQ(m_app.m_nDefaultFps, c.fps) << '"' << c.typed << "\" in " << locale;
            EXPECT_EQ(m_app.m_nDefFpsHundredths, c.hundredths) << '"' << c.typed << "\" in " << locale;
        }
    }
    // The locale belongs to the whole process, so later tests would inherit it if it were not put
    // back.
    std::setlocale(LC_NUMERIC, old.c_str());
}

TEST_F(PrefsDlg, FieldButtonsAreExclusiveAndStoredAsTwoFlags)
{
    // The last case follows the one that set both flags, so it also shows that switching fields
    // off clears the upper-first flag.
    const struct
    {
        const char* button;
        int fields;
        int upper;
    } cases[] = {{"btfl", 1, 0}, {"btfu", 1, 1}, {"btfo", 0, 0}};
    for (const auto& c : cases)
    {
        Run({[&c](LDialogBox& d) {
            d.FindRequiredPane<LControl>(LvFourCCFromString(c.button))->SimulateHotSpotClick();
            // Each button reads 0 or 1, so a sum of 1 means that exactly one is on.
            int on = 0;
            for (const char* id : {"btfo", "btfu", "btfl"})
                on += d.FindRequiredPane<LControl>(LvFourCCFromString(id))->GetValue();
            EXPECT_EQ(on, 1) << c.button;
            EXPECT_EQ(d.FindRequiredPane<LControl>(LvFourCCFromString(c.button))->GetValue(), 1);
        }});
        EXPECT_EQ(m_app.m_bDefFields, c.fields) << c.button;
        EXPECT_EQ(m_app.m_bDefUpperFirst, c.upper) << c.button;
    }
}

TEST_F(PrefsDlg, RecentFilesTrimmedWhenTheMaximumIsLowered)
{
    for (const char* f : {"/p/One.lp3", "/p/Two.lp3", "/p/Three.lp3", "/p/Four.lp3", "/p/Five.lp3"})
        m_app.m_arrRecentFiles.Add(f);
    // Typing a lower maximum must not shorten the list by itself; only OK may do that.
    Run({[](LDialogBox& d) { PrefsType(d, "edru", "2"); }}, "canc");
    EXPECT_EQ(m_app.m_arrRecentFiles.GetSize(), 5);

    // A maximum above the number of entries keeps all five and adds nothing.
    Run({[](LDialogBox& d) { PrefsType(d, "edru", "12"); }});
    EXPECT_EQ(m_app.m_arrRecentFiles.GetSize(), 5);
    EXPECT_EQ(m_app.m_nMaxRecent, 12);

    Run({[](LDialogBox& d) { PrefsType(d, "edru", "2"); }});
    // Entries are dropped from the front, so the last two remain in their old order. The size is
    // an ASSERT because both are indexed next.
    ASSERT_EQ(m_app.m_arrRecentFiles.GetSize(), 2);
    EXPECT_EQ(std::string(m_app.m_arrRecentFiles[0]), "/p/Four.lp3");
    EXPECT_EQ(std::string(m_app.m_arrRecentFiles[1]), "/p/Five.lp3");
}

TEST_F(PrefsDlg, TabsSwitchThePanels)
{
    Run({[](LDialogBox& d) {
            auto* panels = d.FindRequiredPane<LMultiPanelView>(LvFourCC("prfv"));
            EXPECT_EQ(panels->GetPanelCount(), 2);
            EXPECT_FALSE(Hidden(d, "gntb"));
            EXPECT_TRUE(Hidden(d, "ogtb"));
            // The tab's value is the panel number, counted from 1, so 2 is the last of the two
            // panels.
            PrefsControl(d, "ptab")->SetValue(2);
            EXPECT_TRUE(Hidden(d, "gntb"));
            EXPECT_FALSE(Hidden(d, "ogtb"));
            EXPECT_EQ(panels->GetCurrentIndex(), 2);
            panels->SwitchToPanel(3); // no such panel
            EXPECT_EQ(panels->GetCurrentIndex(), 2);
            PrefsControl(d, "ptab")->SetValue(1);
            EXPECT_FALSE(Hidden(d, "gntb"));
            EXPECT_TRUE(Hidden(d, "ogtb"));
        }},
        "canc");
}

TEST_F(PrefsDlg, DeletingThePreferencesFile)
{
    const std::string path = LvPreferencesPath();
    ASSERT_FALSE(path.empty());
    // The temporary stream is closed at the end of this statement, so the file is fully written
    // before the dialog runs.
    std::ofstream(path) << "prefs";
    auto deleteButton = [](LDialogBox& d) { PrefsControl(d, "butr")->SimulateHotSpotClick(); };

    // No keeps it.
    Run({deleteButton}, "canc", [] { UModalScript::PushResult(kDialogCancel, kMessageDialogID); });
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(m_app.m_bPrefsDeleted, 0);

    // Yes deletes it; the dialog stays and OK still stores.
    bool stillOpen = false;
    // The second step runs after the question has been answered. It can type into the field only
    // if the deletion left the dialog open.
    Run({deleteButton,
         [&](LDialogBox& d) {
             stillOpen = d.GetWidget() != nullptr;
             PrefsType(d, "eduh", "77");
         }},
        "okay", [] { UModalScript::PushResult(kDialogOK, kMessageDialogID); });
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(m_app.m_bPrefsDeleted, 1);
    EXPECT_EQ(m_app.m_nUndoDepth, 77);
    ASSERT_EQ(Messages().size(), 2u); // the two questions, no failure
    EXPECT_EQ(Messages()[0], "This will delete all preferences -- continue?");

    // A missing file is no error.
    m_app.m_bPrefsDeleted = 0;
    // Only one answer is queued, for the question. A failure message would need a second one and
    // would also raise the count below to 4.
    Run({deleteButton}, "canc", [] { UModalScript::PushResult(kDialogOK, kMessageDialogID); });
    EXPECT_EQ(Messages().size(), 3u);
    EXPECT_EQ(m_app.m_bPrefsDeleted, 1);

    // What cannot be deleted is reported once.
    fs::create_directories(path + "/held");
    // The path is now a folder with something in it, which a plain file removal refuses. Two
    // answers are needed: one for the question and one for the report.
    Run({deleteButton}, "canc", [] {
        UModalScript::PushResult(kDialogOK, kMessageDialogID);
        UModalScript::PushResult(kDialogOK, kMessageDialogID);
    });
    EXPECT_TRUE(fs::exists(path));
    // Three messages came before, so this run adds the question at index 3 and the report at index
    // 4.
    ASSERT_EQ(Messages().size(), 5u);
    EXPECT_NE(Messages()[4].find("could not be deleted"), std::string::npos) << Messages()[4];
    // Removes the folder with its contents, so that nothing is left where the preferences file
    // belongs.
    fs::remove_all(path);
}

TEST_F(PrefsDlg, CopyPutsTheReportOnTheClipboardOnce)
{
    // A known text is put there first, so that finding the report afterwards can only come from
    // the button.
    QGuiApplication::clipboard()->setText("before");
    Run({[](LDialogBox& d) {
            const std::string report = d.FindRequiredPane<LTextEditView>(LvFourCC("ogli"))->GetText();
            EXPECT_FALSE(report.empty());
            PrefsControl(d, "copy")->SimulateHotSpotClick();
            EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), report);
            // The button disables itself after copying, so a second click cannot copy again.
            EXPECT_FALSE(PrefsControl(d, "copy")->IsEnabled());
        }},
        "canc");
}

// Utf8Prefix and BuildReport are called on the class itself, so this test needs neither the
// fixture nor a dialog.
TEST(PrefsReport, CopiedTextIsCutOnACharacterBoundary)
{
    // These are separate strings because a hex escape takes in every hex digit that follows:
    // writing a c directly after \xA9 would make it part of the escape.
    const std::string e = "\xC3\xA9";        // two bytes
    const std::string euro = "\xE2\x82\xAC"; // three bytes
    // The limit counts bytes, and a character that would cross it is left out whole. Two euro
    // signs after an a take 7 bytes: a limit of 5 falls inside the second sign and leaves 4 bytes,
    // the same as a limit of 4.
    const struct
    {
        std::string text;
        std::size_t max;
        std::string expected;
    } cases[] = {
        {"abc", 5, "abc"},
        {"abcdef", 4, "abcd"},
        {"ab" + e + "c", 3, "ab"},
        {"ab" + e + "c", 4, "ab" + e},
        {"a" + euro + euro, 5, "a" + euro},
        {"a" + euro + euro, 4, "a" + euro},
        {std::string(5000, 'x'), CPrefsOpenGLPage::kMaxCopiedBytes, std::string(4095, 'x')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CPrefsOpenGLPage::Utf8Prefix(c.text, c.max), c.expected) << c.text << " " << c.max;
    // Without a context the report is a fixed sentence, so the page has text to show in that case
    // as well.
    EXPECT_EQ(CPrefsOpenGLPage::BuildReport(nullptr), "No OpenGL context is available.");
}
