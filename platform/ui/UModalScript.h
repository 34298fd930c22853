#pragma once
// Answers for modal dialogs, message boxes and contextual menus given in advance, so that
// tests run with no one at the keyboard. While a script is active no modal loop waits for
// a person: a dialog with no answer left is cancelled, a menu with no choice dismissed.

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "LvUiTypes.h"

class LDialogBox;
class QFileDialog;

struct SModalStep
{
    PaneIDT nClickPane = kPaneIDNone;        // click this control (as SimulateHotSpotClick)...
    MessageT nMessage = msg_Nothing;         // ...or hand the dialog this message...
    std::function<void(LDialogBox&)> action; // ...or do this with the dialog
};

struct SModalAnswer
{
    ResIDT nResID = kResIDNone; // the dialog expected (none: any)
    std::vector<SModalStep> arrSteps;
};

// What a dialog showed when it came up: its title and the text of every pane.
struct SShownDialog
{
    ResIDT nResID = kResIDNone;
    std::string strTitle;
    std::map<PaneIDT, std::string> mapTexts;
};

// The answer to an open or save dialog: the path, or none for Cancel. The dialog is built
// as for a person and handed to inspect (when set) before the answer is taken.
struct SFileAnswer
{
    std::optional<std::string> strPath;
    std::function<void(QFileDialog&)> inspect;
};

class UModalScript
{
public:
    static void Begin();
    static void End(); // drops unused answers and the record
    static bool IsActive();

    static void PushAnswer(SModalAnswer answer);
    // 101 answers OK ("save"), anything else Cancel ("canx").
    static void PushResult(int result, ResIDT resID = kResIDNone);
    static void PushClicks(std::vector<PaneIDT> panes, ResIDT resID = kResIDNone);
    static std::size_t PendingAnswers();

    // The contextual menu choice: the menu ID and the item number in that menu; 0 dismisses.
    static void PushMenuChoice(ResIDT menuID, int item);
    // Contextual menus open for the pointer, as without a script, so that a test clicks their
    // items; dialogs and files keep their scripted answers.
    static void SetMenusForPointer(bool bForPointer);
    static bool MenusForPointer();

    // Open and save dialogs take these in order; with none left they are cancelled.
    static void PushFileAnswer(SFileAnswer answer);
    static void PushFile(const std::string& path) { PushFileAnswer({path, {}}); }
    static void PushFileCancel() { PushFileAnswer({std::nullopt, {}}); }
    static std::size_t PendingFileAnswers();

    static const std::vector<SShownDialog>& Shown();

    // Used by the modal loop and the contextual menus.
    static std::optional<SModalAnswer> TakeAnswer(ResIDT resID);
    static std::optional<std::pair<ResIDT, int>> TakeMenuChoice();
    static void RecordShown(ResIDT resID, LDialogBox& dialog);
    static std::optional<SFileAnswer> TakeFileAnswer();
    static void RecordShownFileDialog(ResIDT resID, const std::string& title);
};

// Runs a script for a scope (a test).
class StModalScript
{
public:
    StModalScript() { UModalScript::Begin(); }
    ~StModalScript() { UModalScript::End(); }
    StModalScript(const StModalScript&) = delete;
    StModalScript& operator=(const StModalScript&) = delete;
};
