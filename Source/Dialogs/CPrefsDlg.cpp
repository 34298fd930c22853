/*
 * Builds the preferences dialog from pane specs and answers its controls. RegisterClasses makes
 * the classes and layouts known and has to run before a dialog is created. The dialog's
 * FinishCreateSelf then creates both pages, whose own FinishCreateSelf find their controls by
 * four-character ID and load them from m_appSettings and m_appUndo. After that, controls report
 * with their pane ID as the message: page controls to their page, the tabs and the delete button
 * to the dialog. The pages here only read the settings; the one value written is the
 * m_bPrefsDeleted flag.
 */
#include "CPrefsDlg.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <type_traits>

#include <QClipboard>
#include <QGuiApplication>
#include <QOpenGLContext>

#include <GL/gl.h>

#include "CMainFrame.h"
#include "CMessageDlg.h"
#include "CStageView.h"
#include "GLView.h"
#include "LControls.h"
#include "LMultiPanelView.h"
#include "LvPreferencesFile.h"
#include "LvSettings.h"
#include "LvUndoArrays.h"
#include "UReanimator.h"
#include "URegistrar.h"

namespace
{
// Each page ID is used twice, to register the page's layout and as an entry of the multi-panel
// view's arrValues; the two uses have to agree or the panel has no layout to be built from.
constexpr ResIDT kGeneralPageID = 1481;
constexpr ResIDT kOpenGLPageID = 1482;
constexpr PaneIDT kPanelsID = LvFourCC("prfv");
constexpr PaneIDT kGeneralID = LvFourCC("gntb");
constexpr PaneIDT kOpenGLID = LvFourCC("ogtb");
// From here on the IDs also serve as messages: the ListenToMessage methods compare the incoming
// message with the sender's pane ID, so changing an ID in a layout means changing it here too.
constexpr PaneIDT kTabsID = LvFourCC("ptab");
constexpr PaneIDT kDeleteID = LvFourCC("butr");
constexpr PaneIDT kCopyID = LvFourCC("copy");
constexpr PaneIDT kAutoUpdateID = LvFourCC("chau");
constexpr PaneIDT kFieldsOffID = LvFourCC("btfo");
constexpr PaneIDT kFieldsUpperID = LvFourCC("btfu");
constexpr PaneIDT kFieldsLowerID = LvFourCC("btfl");

// Each stepper and its field, with the stepper's range.
struct SStepperSpec
{
    // Four-character pane IDs, kept as text because the layouts and the lookups both convert them
    // with LvFourCCFromString.
    const char* arrows;
    const char* field;
    // FinishCreateSelf gives both limits to the stepper before loading the stored value, so a
    // value outside them is shown as the nearer limit.
    int min;
    int max;
};
// In the order of CPrefsDefaultPage's EStepper.
constexpr SStepperSpec STEPPERS[] = {
    {"spsw", "edsw", 2, 8192}, {"spsh", "edsh", 2, 8192}, {"spsf", "edsf", 1, 10000}, {"spru", "edru", 0, 16},
    {"spuh", "eduh", 5, 200},  {"spib", "edib", 1, 100},  {"spau", "edau", 1, 365},
};

// Holds the function that supplies the GL pane for the report. Returning a reference lets
// SetReportPaneSource replace it in place.
CPrefsOpenGLPage::ReportPaneSource& PaneSource()
{
    // A function-local static is set up on first use, and the default looks at mainWindow on each
    // call, so a main window created later is still found.
    static CPrefsOpenGLPage::ReportPaneSource source = []() -> GLView* {
        return mainWindow != nullptr ? mainWindow->GetStage() : nullptr;
    };
    return source;
}

// ---- layouts

SPaneSpec Pane(const char* classID, const char* id, QRect frame, std::string text = {})
{
    // A null id yields kPaneIDNone, for panes such as plain captions that no code looks up.
    return LvMakePaneSpec(LvFourCCFromString(classID), id != nullptr ? LvFourCCFromString(id) : kPaneIDNone,
                          frame, std::move(text));
}

// The text is lowered by 3 so that it lines up with the 24-high fields on the same row: at y 26
// the label covers 29 to 49, the field 26 to 50.
SPaneSpec Label(int x, int y, int w, const char* text, const char* id = nullptr)
{
    return Pane("stxt", id, QRect(x, y + 3, w, 20), text);
}

// A caption, a field and its stepper on one line.
void AddStepper(SPaneSpec& view, int x, int y, const char* caption, const char* arrows, const char* field)
{
    // The line is 216 wide: the field starts at x + 134 and ends at x + 198, the arrows follow at
    // x + 200. The arrows and field IDs have to be a pair from STEPPERS, or the page's lookup
    // fails.
    view.arrSubPanes.push_back(Label(x, y, 130, caption));
    SPaneSpec f = Pane("etxt", field, QRect(x + 134, y, 64, 24));
    f.nFlags = kEditInteger;
    f.nMax = 6;
    view.arrSubPanes.push_back(std::move(f));
    view.arrSubPanes.push_back(Pane("larr", arrows, QRect(x + 200, y, 16, 24)));
}

// The title is a child at the top of the group, and children are placed relative to the group's
// own frame, so the callers start their rows below the title, at 22 or more.
SPaneSpec Group(const char* id, QRect frame, const char* title)
{
    SPaneSpec g = Pane("view", id, frame);
    g.arrSubPanes.push_back(Label(0, 0, frame.width(), title));
    return g;
}

// The parent of each control matters as much as its ID: the page's FinishCreateSelf searches the
// controls inside the group it expects, and the groups must be named grp1 to grp5 without a gap.
SPaneSpec GeneralPageLayout()
{
    SPaneSpec page = Pane("prfG", "gntb", QRect(0, 0, 584, 420));

    SPaneSpec g1 = Group("grp1", QRect(0, 0, 280, 184), "New projects");
    AddStepper(g1, 0, 26, "Stage width:", "spsw", "edsw");
    AddStepper(g1, 0, 56, "Stage height:", "spsh", "edsh");
    AddStepper(g1, 0, 86, "Length in frames:", "spsf", "edsf");
    g1.arrSubPanes.push_back(Label(0, 116, 130, "Frame rate:"));
    SPaneSpec rate = Pane("etxt", "edfr", QRect(134, 116, 64, 24));
    // The rate is shown with two decimals, as in 29.97, so this field cannot be an integer one
    // like the stepper fields.
    rate.nFlags = kEditAnyText;
    rate.nMax = 20;
    g1.arrSubPanes.push_back(std::move(rate));
    g1.arrSubPanes.push_back(Label(0, 148, 130, "Background:"));
    g1.arrSubPanes.push_back(
        Pane("cswc", "colr", QRect(134, 148, 48, 24), "Background colour of new projects"));
    page.arrSubPanes.push_back(std::move(g1));

    SPaneSpec g3 = Group("grp3", QRect(0, 192, 280, 94), "Field rendering of new projects");
    g3.arrSubPanes.push_back(Pane("rdbt", "btfo", QRect(0, 24, 260, 22), "Off"));
    g3.arrSubPanes.push_back(Pane("rdbt", "btfu", QRect(0, 46, 260, 22), "Upper field first"));
    g3.arrSubPanes.push_back(Pane("rdbt", "btfl", QRect(0, 68, 260, 22), "Lower field first"));
    page.arrSubPanes.push_back(std::move(g3));

    SPaneSpec g4 = Group("grp4", QRect(0, 294, 280, 60), "Colours");
    g4.arrSubPanes.push_back(Label(0, 28, 60, "Overlays:"));
    g4.arrSubPanes.push_back(Pane("cswc", "clra", QRect(64, 28, 48, 24), "Overlay colour"));
    g4.arrSubPanes.push_back(Label(130, 28, 70, "Safe area:"));
    g4.arrSubPanes.push_back(Pane("cswc", "clrs", QRect(204, 28, 48, 24), "Safe-area colour"));
    page.arrSubPanes.push_back(std::move(g4));

    SPaneSpec g2 = Group("grp2", QRect(300, 0, 284, 56), "Re-simulation quality");
    SPaneSpec slider = Pane("slid", "slsp", QRect(0, 26, 220, 22));
    // The page's FinishCreateSelf sets the range 0 to 16 again, so a new limit has to be entered
    // in both places.
    slider.nMax = 16;
    g2.arrSubPanes.push_back(std::move(slider));
    page.arrSubPanes.push_back(std::move(g2));

    SPaneSpec g5 = Group("grp5", QRect(300, 62, 284, 60), "Updates");
    g5.arrSubPanes.push_back(Pane("cbox", "chau", QRect(0, 22, 284, 22), "Check for updates at start-up"));
    page.arrSubPanes.push_back(std::move(g5));
    // The interval line sits in grp5 too, below its box.
    SPaneSpec& updates = page.arrSubPanes.back();
    // g5 has been moved into the page, so the group is extended through the stored element. The
    // new height holds the interval line, which ends at 74, and the group ends at 62 + 80 = 142,
    // just above the "Recent files" line at 150.
    updates.rFrame.setHeight(80);
    updates.arrSubPanes.push_back(Label(20, 50, 40, "every", "sta1"));
    SPaneSpec days = Pane("etxt", "edau", QRect(64, 50, 48, 24));
    days.nFlags = kEditInteger;
    days.nMax = 4;
    updates.arrSubPanes.push_back(std::move(days));
    updates.arrSubPanes.push_back(Pane("larr", "spau", QRect(114, 50, 16, 24)));
    updates.arrSubPanes.push_back(Label(136, 50, 60, "days", "sta2"));

    AddStepper(page, 300, 150, "Recent files:", "spru", "edru");
    AddStepper(page, 300, 180, "Undo steps:", "spuh", "eduh");
    AddStepper(page, 300, 210, "Library backups:", "spib", "edib");

    const struct
    {
        const char* id;
        const char* title;
    } boxes[] = {{"chkc", "Curved motion keys"},    {"chdc", "Curved data keys"},
                 {"chsd", "Delete without asking"}, {"chsA", "Back to the select tool after adding"},
                 {"chAA", "One object per add"},    {"chse", "Objects while editing layer motion"},
                 {"chex", "Append file extension"}, {"chsa", "Further option (kept, no effect)"}};
    // Eight boxes of 22 fill 244 to 420, which is exactly the page's height; a ninth would fall
    // outside the page.
    int y = 244;
    for (const auto& box : boxes)
    {
        page.arrSubPanes.push_back(Pane("cbox", box.id, QRect(300, y, 284, 22), box.title));
        y += 22;
    }
    return page;
}

SPaneSpec OpenGLPageLayout()
{
    SPaneSpec page = Pane("prfO", "ogtb", QRect(0, 0, 584, 420));
    page.arrSubPanes.push_back(Pane("cbox", "chsb", QRect(0, 0, 584, 22), "Premultiplied additive blending"));
    page.arrSubPanes.push_back(Pane("cbox", "chhw", QRect(0, 24, 584, 22), "Hardware drawing"));
    page.arrSubPanes.push_back(
        Pane("cbox", "chrz", QRect(0, 48, 584, 22), "Keep the zoom at 100% or more with high-quality blur"));
    page.arrSubPanes.push_back(Label(0, 78, 584, "OpenGL:"));
    page.arrSubPanes.push_back(Pane("txtv", "ogli", QRect(0, 102, 584, 276)));
    page.arrSubPanes.push_back(Pane("push", "copy", QRect(0, 386, 180, 28), "Copy to Clipboard"));
    return page;
}

// The pages are not part of this layout. It only has the multi-panel view that names them, so they
// come into being when the dialog calls CreateAllPanels.
SPaneSpec PrefsLayout()
{
    SPaneSpec d = Pane("PRFd", nullptr, QRect(0, 0, 616, 524), "Preferences");
    SPaneSpec tabs = Pane("tabs", "ptab", QRect(16, 12, 584, 28));
    // The value of the tabs control is handed to SwitchToPanel unchanged, so these items and the
    // page IDs in arrValues below must stay in the same order.
    tabs.arrItems = {"General", "OpenGL"};
    tabs.nValue = 1;
    d.arrSubPanes.push_back(std::move(tabs));
    SPaneSpec panels = Pane("mpvw", "prfv", QRect(16, 48, 584, 420));
    panels.arrValues = {kGeneralPageID, kOpenGLPageID};
    d.arrSubPanes.push_back(std::move(panels));
    d.arrSubPanes.push_back(Pane("push", "butr", QRect(16, 480, 180, 28), "Delete Preferences..."));
    SPaneSpec cancel = Pane("push", "canc", QRect(416, 480, 88, 28), "Cancel");
    cancel.nMessage = msg_Cancel;
    cancel.nFlags = kButtonCancel;
    d.arrSubPanes.push_back(std::move(cancel));
    SPaneSpec ok = Pane("push", "okay", QRect(512, 480, 88, 28), "OK");
    ok.nMessage = msg_OK;
    ok.nFlags = kButtonDefault;
    d.arrSubPanes.push_back(std::move(ok));
    return d;
}

// A stored 0..255 component as the swatch's 16-bit one, and the colour of three of them.
RGBColor SwatchColor(int red, int green, int blue)
{
    // Clamping before the multiplication keeps the result within 16 bits: a stored 300 counts as
    // 255 and gives 65025, and a negative value gives 0.
    auto c = [](int v) { return static_cast<std::uint16_t>(std::clamp(v, 0, 255) * 255); };
    return {c(red), c(green), c(blue)};
}

// glGetString returns null when it fails, and building a std::string from null is undefined, hence
// the fallback text.
std::string GLText(GLenum name)
{
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    return s != nullptr ? s : "unknown";
}
} // namespace

// ---- the dialog

CPrefsDlg::CPrefsDlg(const SPaneSpec& spec, LCommander* super) : LDialogBox(spec, super) {}

void CPrefsDlg::RegisterClasses()
{
    URegistrar::RegisterClass<CPrefsDlg>(class_ID);
    URegistrar::RegisterClass<CPrefsDefaultPage>(CPrefsDefaultPage::class_ID);
    URegistrar::RegisterClass<CPrefsOpenGLPage>(CPrefsOpenGLPage::class_ID);
    // The layout functions are registered, not called, here. Both page layouts must be known by
    // the time CreateAllPanels runs.
    UReanimator::RegisterLayout(kViewID, PrefsLayout);
    UReanimator::RegisterLayout(kGeneralPageID, GeneralPageLayout);
    UReanimator::RegisterLayout(kOpenGLPageID, OpenGLPageLayout);
}

void CPrefsDlg::FinishCreateSelf()
{
    LDialogBox::FinishCreateSelf();
    // The pages are built after the dialog linked itself to its controls: their controls
    // speak to the pages, not to whoever runs the dialog.
    m_pPanels = FindRequiredPane<LMultiPanelView>(kPanelsID);
    // Has to come before the two page lookups, which would find nothing while the panels are not
    // yet built.
    m_pPanels->CreateAllPanels();
    m_pGeneralPage = FindRequiredPane<CPrefsDefaultPage>(kGeneralID);
    m_pOpenGLPage = FindRequiredPane<CPrefsOpenGLPage>(kOpenGLID);
    FindRequiredPane<LControl>(kDeleteID)->AddListener(this);
    // Shows the panel of the tab that is selected at the start, tab 1 in PrefsLayout, without
    // waiting for a message from the tabs.
    if (auto* tabs = dynamic_cast<LTabsControl*>(FindPaneByID(kTabsID)))
        m_pPanels->SwitchToPanel(tabs->GetValue());
}

// The tabs send a pointer to their new 32-bit value in ioParam. OK, Cancel and everything else not
// handled here go on to LDialogBox, as does a tabs message without a value.
void CPrefsDlg::ListenToMessage(MessageT message, void* ioParam)
{
    if (message == static_cast<MessageT>(kDeleteID))
        DeletePreferences();
    else if (message == static_cast<MessageT>(kTabsID) && ioParam != nullptr)
        m_pPanels->SwitchToPanel(*static_cast<std::int32_t*>(ioParam));
    else
        LDialogBox::ListenToMessage(message, ioParam);
}

void CPrefsDlg::DeletePreferences()
{
    if (AfxMessageBox("This will delete all preferences -- continue?", 1) != kDialogOK)
        return;
    const std::string path = LvPreferencesPath();
    std::error_code ec;
    // The error_code overload reports a failure in ec where the other would throw. With an empty
    // path nothing is removed and ec stays clear.
    if (!path.empty())
        std::filesystem::remove(path, ec);
    // A missing file is what was asked for; any other failure would leave the old
    // preferences in place while the user believes them gone.
    if (ec && ec != std::errc::no_such_file_or_directory)
        AfxMessageBox(("The preferences file could not be deleted:\r" + path + "\r" + ec.message()).c_str(),
                      kMessageOKOnly);
    m_appSettings.m_bPrefsDeleted = 1;
}

// ---- the general page

CPrefsDefaultPage::CPrefsDefaultPage(const SPaneSpec& spec, LView* super) : LView(spec, super) {}

// Works in a fixed order: find every control, listen to the ones that drive others, silence the
// page, set ranges, then load values. Ranges come before values because a stepper clamps to the
// range it has at that moment.
void CPrefsDefaultPage::FinishCreateSelf()
{
    LView* groups[5] = {};
    // Index i stands for group i + 1, so groups[0] is grp1 and groups[4] is grp5.
    for (int i = 0; i < 5; ++i)
        groups[i] = FindRequiredPane<LView>(LvFourCCFromString(("grp" + std::to_string(i + 1)).c_str()));
    auto in = [](LView* view, const char* id) {
        return view->FindRequiredPane<LPane>(LvFourCCFromString(id));
    };

    for (int i = 0; i < kStepperCount; ++i)
    {
        // Follows the layout: steppers 0 to 2 (width, height, length) are in grp1, the update
        // interval is in grp5, and recent files, undo steps and backups sit directly on the page.
        LView* where = i <= kLength ? groups[0] : i == kInterval ? groups[4] : this;
        m_arrSteppers[i].pArrows = dynamic_cast<LLittleArrows*>(in(where, STEPPERS[i].arrows));
        m_arrSteppers[i].pField = dynamic_cast<LEditText*>(in(where, STEPPERS[i].field));
        if (m_arrSteppers[i].pArrows == nullptr || m_arrSteppers[i].pField == nullptr)
            throw LException(err_NilPointer, std::string("stepper ") + STEPPERS[i].arrows);
    }
    // The target member's own pointer type decides the cast. A pane that has the right ID but
    // another class therefore throws here with its ID, and is not met later as a null member.
    auto find = [&in](auto*& out, LView* view, const char* id) {
        out = dynamic_cast<std::remove_reference_t<decltype(out)>>(in(view, id));
        if (out == nullptr)
            throw LException(err_NilPointer, std::string("pane '") + id + "' of another class");
    };
    find(m_pFrameRate, groups[0], "edfr");
    find(m_pBackground, groups[0], "colr");
    find(m_pResimQuality, groups[1], "slsp");
    find(m_pFieldsOff, groups[2], "btfo");
    find(m_pFieldsUpper, groups[2], "btfu");
    find(m_pFieldsLower, groups[2], "btfl");
    find(m_pOverlay, groups[3], "clra");
    find(m_pSafe, groups[3], "clrs");
    find(m_pAutoUpdate, groups[4], "chau");
    find(m_pIntervalCaption1, groups[4], "sta1");
    find(m_pIntervalCaption2, groups[4], "sta2");
    find(m_pPathKeysCurved, this, "chkc");
    find(m_pDataKeysCurved, this, "chdc");
    find(m_pNoDeleteConfirm, this, "chsd");
    find(m_pBackToSelect, this, "chsA");
    find(m_pAddOnce, this, "chAA");
    find(m_pChse, this, "chse");
    find(m_pAppendExtension, this, "chex");
    find(m_pChsa, this, "chsa");

    for (const SStepper& s : m_arrSteppers)
    {
        s.pArrows->AddListener(this);
        s.pField->AddListener(this);
    }
    m_pAutoUpdate->AddListener(this);
    m_pFieldsOff->AddListener(this);
    m_pFieldsUpper->AddListener(this);
    m_pFieldsLower->AddListener(this);

    // Lasts to the end of the method. The listeners are already attached, and without this the
    // loading below could come back through ListenToMessage as if the user had changed the
    // controls.
    StStopListening quiet(this);
    for (int i = 0; i < kStepperCount; ++i)
    {
        m_arrSteppers[i].pArrows->SetMinValue(STEPPERS[i].min);
        m_arrSteppers[i].pArrows->SetMaxValue(STEPPERS[i].max);
    }
    m_pResimQuality->SetMinValue(0);
    m_pResimQuality->SetMaxValue(16);

    // Indexed together with STEPPERS and m_arrSteppers, so the order has to match theirs; a swap
    // would load, say, the undo depth into the recent files stepper. The undo depth is the one
    // value that comes from m_appUndo.
    const int stored[kStepperCount] = {m_appSettings.m_nDefStageWidth, m_appSettings.m_nDefStageHeight,
                                       m_appSettings.m_nDefLength,     m_appSettings.m_nMaxRecent,
                                       m_appUndo.m_nUndoDepth,         m_appSettings.m_nMaxBackups,
                                       m_appSettings.m_nUpdateDays};
    for (int i = 0; i < kStepperCount; ++i)
    {
        m_arrSteppers[i].pArrows->SetValue(stored[i]);
        // The field shows what the stepper holds, so OK stores what the user sees.
        m_arrSteppers[i].pField->SetValue(m_arrSteppers[i].pArrows->GetValue());
    }
    // Two ints and the dot take at most 23 characters, so 32 is enough for whatever is stored.
    char rate[32];
    // The padding to two digits matters: 25 and 5 hundredths must read "25.05", since "25.5" would
    // be another rate.
    std::snprintf(rate, sizeof rate, "%d.%02d", m_appSettings.m_nDefaultFps,
                  m_appSettings.m_nDefFpsHundredths);
    m_pFrameRate->SetText(rate);
    m_pResimQuality->SetValue(m_appSettings.m_nResimQuality);

    const std::pair<LCheckBox*, int> boxes[] = {{m_pPathKeysCurved, m_appSettings.m_bPathKeysCurved},
                                                {m_pDataKeysCurved, m_appSettings.m_bDataKeysCurved},
                                                {m_pNoDeleteConfirm, m_appSettings.m_bNoDeleteConfirm},
                                                {m_pBackToSelect, m_appSettings.m_bBackToSelect},
                                                {m_pAddOnce, m_appSettings.m_bAddOnce},
                                                {m_pChse, m_appSettings.m_bPrefChse},
                                                {m_pAppendExtension, m_appSettings.m_bAppendExtension},
                                                {m_pChsa, m_appSettings.m_bPrefChsa}};
    for (const auto& [box, value] : boxes)
        box->SetValue(value != 0 ? 1 : 0);

    // 0 is off, 1 upper field first, 2 lower field first. With fields off the stored upper-first
    // setting is not looked at.
    m_nFieldChoice = !m_appSettings.m_bDefFields ? 0 : m_appSettings.m_bDefUpperFirst ? 1 : 2;
    UpdateButtons();

    m_pBackground->SetSwatchColor(
        SwatchColor(m_appSettings.m_nDefBgRed, m_appSettings.m_nDefBgGreen, m_appSettings.m_nDefBgBlue));
    m_pOverlay->SetSwatchColor(SwatchColor(m_appSettings.m_nDefOverlayRed, m_appSettings.m_nDefOverlayGreen,
                                           m_appSettings.m_nDefOverlayBlue));
    m_pSafe->SetSwatchColor(SwatchColor(m_appSettings.m_nDefSafeRed, m_appSettings.m_nDefSafeGreen,
                                        m_appSettings.m_nDefSafeBlue));

    m_pAutoUpdate->SetValue(m_appSettings.m_bAutoUpdate != 0 ? 1 : 0);
    // Called directly because the page is not listening now, so setting the box cannot bring the
    // interval line into step by message.
    OnCheckCheckForUpdates();
}

// Keeps each stepper and its field in step in both directions, then handles the update box and the
// field-order buttons. A stepper or field message returns from inside the loop.
void CPrefsDefaultPage::ListenToMessage(MessageT message, void*)
{
    for (int i = 0; i < kStepperCount; ++i)
    {
        const SStepper& s = m_arrSteppers[i];
        if (message == static_cast<MessageT>(s.pArrows->GetPaneID()))
        {
            s.pField->SetValue(s.pArrows->GetValue());
            s.pField->Draw();
            return;
        }
        if (message == static_cast<MessageT>(s.pField->GetPaneID()))
        {
            {
                // The stepper's answer would write its clamped value back into the field
                // between keystrokes: "20" typed into a field whose stepper starts at 5
                // would read "50".
                StStopListening quiet(this);
                // The two may differ while typing: with "2" in the undo field the stepper holds 5,
                // its minimum, and once the field reads "20" both hold 20.
                s.pArrows->SetValue(s.pField->GetValue());
            }
            TypeEditValue(s.pField);
            return;
        }
    }
    if (message == static_cast<MessageT>(kAutoUpdateID))
        OnCheckCheckForUpdates();
    else if (message == static_cast<MessageT>(kFieldsOffID) ||
             message == static_cast<MessageT>(kFieldsUpperID) ||
             message == static_cast<MessageT>(kFieldsLowerID))
    {
        m_nFieldChoice = message == static_cast<MessageT>(kFieldsOffID)     ? 0
                         : message == static_cast<MessageT>(kFieldsUpperID) ? 1
                                                                            : 2;
        UpdateButtons();
    }
}

// Sets all three buttons from m_nFieldChoice, which is the single record of the choice. Listening
// is off meanwhile, as a message from a button being set would be taken for a click and overwrite
// that choice.
void CPrefsDefaultPage::UpdateButtons()
{
    StStopListening quiet(this);
    m_pFieldsOff->SetValue(m_nFieldChoice == 0 ? 1 : 0);
    m_pFieldsUpper->SetValue(m_nFieldChoice == 1 ? 1 : 0);
    // Takes any value other than 0 and 1, so exactly one button is on whatever m_nFieldChoice
    // holds.
    m_pFieldsLower->SetValue(m_nFieldChoice != 0 && m_nFieldChoice != 1 ? 1 : 0);
}

// Shows or hides the whole interval line, both captions included, according to the box. The
// interval's value is left alone, so it is still there when the box is turned on again.
void CPrefsDefaultPage::OnCheckCheckForUpdates()
{
    LPane* interval[] = {m_arrSteppers[kInterval].pField, m_arrSteppers[kInterval].pArrows,
                         m_pIntervalCaption1, m_pIntervalCaption2};
    for (LPane* pane : interval)
    {
        if (m_pAutoUpdate->GetValue() != 0)
            pane->Show();
        else
            pane->Hide();
    }
}

// ---- the OpenGL page

CPrefsOpenGLPage::CPrefsOpenGLPage(const SPaneSpec& spec, LView* super) : LView(spec, super) {}

// The source is read once per page, in FinishCreateSelf, so a replacement affects only pages built
// afterwards.
void CPrefsOpenGLPage::SetReportPaneSource(ReportPaneSource source)
{
    PaneSource() = std::move(source);
}

void CPrefsOpenGLPage::FinishCreateSelf()
{
    m_pAdditivePremult = FindRequiredPane<LCheckBox>(LvFourCC("chsb"));
    m_pHardwareGL = FindRequiredPane<LCheckBox>(LvFourCC("chhw"));
    m_pHQBlurFullSize = FindRequiredPane<LCheckBox>(LvFourCC("chrz"));
    m_pReport = FindRequiredPane<LTextEditView>(LvFourCC("ogli"));
    m_pCopy = FindRequiredPane<LPushButton>(kCopyID);

    m_pAdditivePremult->SetValue(m_appSettings.m_bAdditivePremult != 0 ? 1 : 0);
    // The setting is stored the other way round: m_bSoftwareGL set means this box is off. The box
    // is disabled next, so it only displays the state.
    m_pHardwareGL->SetValue(m_appSettings.m_bSoftwareGL != 0 ? 0 : 1);
    m_pHardwareGL->Disable();
    m_pHQBlurFullSize->SetValue(m_appSettings.m_bHQBlurFullSize != 0 ? 1 : 0);
    m_pCopy->AddListener(this);

    // Calling an empty std::function throws, so an empty source is treated as having no pane, and
    // the report then says that there is no context.
    m_pReport->SetText(BuildReport(PaneSource() ? PaneSource()() : nullptr));
}

void CPrefsOpenGLPage::ListenToMessage(MessageT message, void*)
{
    if (message != static_cast<MessageT>(kCopyID))
        return;
    // The limit counts bytes of UTF-8, not characters, and the cut is made before the text is
    // converted to a QString.
    const std::string text = Utf8Prefix(m_pReport->GetText(), kMaxCopiedBytes);
    QGuiApplication::clipboard()->setText(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    // Nothing in this page enables the button again, so the report can be copied once for each
    // time the page is built.
    m_pCopy->Disable();
}

std::string CPrefsOpenGLPage::Utf8Prefix(const std::string& text, std::size_t maxBytes)
{
    return LvCutUtf8(text, maxBytes);
}

// Describes the context of the given pane, or returns a one-line message when the pane is null or
// no context could be made current. The pane's context is left current afterwards.
std::string CPrefsOpenGLPage::BuildReport(GLView* pane)
{
    if (pane != nullptr)
        pane->MakeGLContextCurrent();
    // Checked after the attempt to make the context current, because the GL queries below have no
    // meaning without one. It also guarantees that pane is not null when its accumulation bits are
    // read.
    if (pane == nullptr || QOpenGLContext::currentContext() == nullptr)
        return "No OpenGL context is available.";

    GLint textureSize = 0;
    // GL_MAX_VIEWPORT_DIMS writes two values, width and height, so the array must have room for
    // both.
    GLint viewport[2] = {};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &textureSize);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    // One number stands for all four channels: 16 is reported as 16-16-16-16.
    const int accum = pane->GetAccumBits();

    std::string report =
        GLText(GL_VENDOR) + "\n" + GLText(GL_RENDERER) + "\nVersion: " + GLText(GL_VERSION) + "\n\n";
    report += "Accumulation Buffer RGBA: " + std::to_string(accum) + "-" + std::to_string(accum) + "-" +
              std::to_string(accum) + "-" + std::to_string(accum) + "\n";
    report += "Max texture size: " + std::to_string(textureSize) + " x " + std::to_string(textureSize) + "\n";
    report +=
        "Max viewport size: " + std::to_string(viewport[0]) + " x " + std::to_string(viewport[1]) + "\n\n";
    report += "Supported Extensions:\n";
    // Core profile contexts return null for this query; the list is then simply empty.
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const std::string names = extensions != nullptr ? extensions : "";
    std::size_t start = 0;
    // Splits the names at spaces, one per line. For "GL_A GL_B " the name at 0 to 4 is added, then
    // the one at 5 to 9, and start becomes 10, the length, which ends the loop.
    while (start < names.size())
    {
        std::size_t end = names.find(' ', start);
        if (end == std::string::npos)
            end = names.size();
        // Two spaces in a row give an empty piece, which is skipped so that no blank line appears.
        if (end > start)
            report += "\n" + names.substr(start, end - start);
        start = end + 1;
    }
    return report;
}
