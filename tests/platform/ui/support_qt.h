#pragma once
// Shared test fixtures: the Qt application (made once, before the first test) and helpers.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include "LCommander.h"
#include "LListener.h"
#include "LPaneSpec.h"
#include "LvUiTypes.h"
#include "UModalScript.h"

// Records every message it hears.
class MessageLog : public LListener
{
public:
    void ListenToMessage(MessageT message, void* ioParam) override { m_arrHeard.push_back(message); }
    std::size_t Count(MessageT message) const;
    std::vector<MessageT> m_arrHeard;
};

// The top of a commander chain: takes every key that reaches it and records it.
class KeyRecorder : public LCommander
{
public:
    bool HandleKeyPress(const SKeyEvent& key) override
    {
        m_arrKeys.push_back(key.nKey);
        return true;
    }
    std::vector<int> m_arrKeys;
};

// A key press as the commander chain gets it.
inline SKeyEvent MakeKey(int qtKey, std::uint16_t modifiers = 0)
{
    return SKeyEvent{qtKey, {}, modifiers};
}

// A fake tick clock for a test's scope.
class FakeTickClock
{
public:
    FakeTickClock();
    ~FakeTickClock();
    void Set(double ticks) { m_fNow = ticks; }
    void Advance(double ticks) { m_fNow += ticks; }
    FakeTickClock(const FakeTickClock&) = delete;
    FakeTickClock& operator=(const FakeTickClock&) = delete;

private:
    double m_fNow = 1000.0;
};

// Counts the paints a widget receives (install it as the widget's event filter).
class CPaintCounter : public QObject
{
public:
    int nPaints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++nPaints;
        return QObject::eventFilter(watched, event);
    }
};

class QAction;
class QMenu;
class QLineEdit;
class QProcess;
class QWidget;

// How long a test waits for what the program does at once (a window or menu shown, a pane drawn,
// a key taken) before it calls it lost. The wait ends as soon as the thing is there: the bound
// only ends a wait that never would, so it is generous enough for a machine busy with other work.
constexpr int kShowWaitMs = 60000;

// While it lives, hands each modal window that comes to the front to the answer, once each time,
// as a person meets it (a window a question covered is met again when the question goes). Each answer runs
// from a call of its own, so a window the answer opens (a question opened inside the key that confirms a file
// dialog) is met and answered too, even by an answer that sends its keys rather than posting them
// (PostKeyClick, PostClick, PostEntry). A window still open a minute after it was answered is a failure
// naming it, and goes, so a test never waits on a window nobody answers.
class CModalAnswerer
{
public:
    explicit CModalAnswerer(std::function<void(QWidget*)> answer);
    ~CModalAnswerer();
    CModalAnswerer(const CModalAnswerer&) = delete;
    CModalAnswerer& operator=(const CModalAnswerer&) = delete;

private:
    struct SAnswered
    {
        QPointer<QWidget> pWindow;
        QElapsedTimer since;
    };
    void Look();

    std::function<void(QWidget*)> m_fnAnswer;
    std::vector<SAnswered> m_arrAnswered;
    QPointer<QWidget> m_pLast;
    QTimer m_watch;
};

class QFileDialog;

// A test's script stopped for a scope (its answers and record dropped), so that the dialogs
// wait for the answers a person gives; it runs again, empty, after.
class StNoModalScript
{
public:
    StNoModalScript() { UModalScript::End(); }
    ~StNoModalScript() { UModalScript::Begin(); }
    StNoModalScript(const StNoModalScript&) = delete;
    StNoModalScript& operator=(const StNoModalScript&) = delete;
};

// A save dialog answered as a person answers it: the name typed into its name field (what the
// field then holds is kept) and Return; the question about replacing a file answered with Yes or
// No. The dialog that comes back after No is closed with Escape.
struct SSaveAsAnswers
{
    SSaveAsAnswers(std::string typed, bool replace) : strTyped(std::move(typed)), bReplace(replace) {}

    std::string strTyped;
    bool bReplace = false;
    // The question as it was shown, for the test's pictures.
    QImage imgQuestion;

    std::string strField;
    std::vector<std::string> arrQuestions;
    int nFileDialogs = 0;

    void AnswerFiles(QFileDialog& dialog);
    // False when the window is not the question.
    bool AnswerQuestion(QWidget& window);
    // Either of the two; false for any other window.
    bool Answer(QWidget& window);
    // The name typed was the one given, the one question named the file written, and nothing
    // was written under the name as typed.
    void ExpectAskedAbout(const std::string& typed, const std::string& written) const;
};

// The names in a folder, sorted.
std::vector<std::string> LvFolderEntries(const std::string& folder);

// A key pressed and released on the widget through the event queue: it arrives once the caller
// has returned to the event loop, so a modal window the key opens runs its loop there, never
// inside the caller (a modal answer, say).
void PostKeyClick(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// A left click on the widget (at its centre unless told) through the event queue.
void PostClick(QWidget* widget, QPoint at = QPoint(-1, -1));

// The text put into the field of a modal window, then Return posted once the field is seen to
// hold it with the keyboard on it: a file dialog puts the name it proposes back into its field
// while its folder loads, until the field has the keyboard. Until then it is put in again.
// When that does not come within kShowWaitMs the test fails, naming what, and the window is
// closed with Escape.
void PostEntry(QLineEdit* field, const QString& text, const std::string& what);

// A window no answer is for, closed so that the code that opened it goes on: a dialog is
// rejected (its loop ends, as Escape ends it), any other window hidden.
void LvCloseUnanswered(QWidget* window);

// What a command-line tool printed when it ran and succeeded within five seconds; empty when
// it failed or is missing. It runs in the environment given (the test's own by default).
QString RunTool(const QString& tool, const QStringList& args,
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
bool HaveTool(const char* name);

// The environment to start a built program in: the test's own, and in a sanitised build the
// leak checker still lists what the display's libraries keep past exit (the D-Bus buffers,
// blocks the unloaded GL driver held), but the exit status tested stays the program's own.
QProcessEnvironment ProgramEnvironment();

// The visible windows (X window ids) of the process whose title holds the text, as xdotool
// finds them; an empty title matches every one.
QStringList VisibleWindowsOf(qint64 pid, const QString& title);

// Sends the signal to a started program; true when it ended by itself within the time (five
// seconds unless told). One that did not is killed, so a failing test leaves nothing running.
bool StopWithSignal(QProcess& program, int signal, int timeoutMs = 5000);

// Runs events until the condition holds or the time is up.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs);

// Runs events until the condition holds; when it did not within the time, the failure says what
// was awaited and how long: ASSERT_TRUE(WaitedFor([&] { ... }, "the Window menu to show")).
::testing::AssertionResult WaitedFor(const std::function<bool()>& condition, const std::string& what,
                                     int timeoutMs = kShowWaitMs);

// Clicks the menu's item that opens a submenu, as a hand does, once, and waits for the submenu
// to show; the failure names the submenu that did not.
::testing::AssertionResult ClickToOpenSubmenu(QMenu* menu, QAction* item, const std::string& what);

// An OK button ('okay', broadcasts "save", default) and a Cancel button ('canc',
// broadcasts "canx") at the bottom right of a dialog layout.
void AddOkCancelButtons(SPaneSpec& dialog);

// Steps of a scripted answer to a modal window: a click on one of its controls, or an action
// on the window.
SModalStep ClickStep(PaneIDT pane);
SModalStep ActionStep(std::function<void(LDialogBox&)> action);

// One pane of a layout; class and pane IDs as text ("push", "okay").
SPaneSpec MakeSpec(const char* classID, const char* paneID, QRect frame, std::string text = {});
