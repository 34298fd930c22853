#pragma once
// Shared test fixtures: the Qt application (made once, before the first test) and helpers.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTimer>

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

class QProcess;
class QWidget;

// While it lives, hands each modal window that comes up to the answer, once, as a person meets
// it; a minute after it was made, whatever is still open goes, so a failure cannot leave the
// test waiting on a window nobody answers.
class CModalAnswerer
{
public:
    explicit CModalAnswerer(std::function<void(QWidget*)> answer);
    CModalAnswerer(const CModalAnswerer&) = delete;
    CModalAnswerer& operator=(const CModalAnswerer&) = delete;

private:
    void Look();

    std::function<void(QWidget*)> m_fnAnswer;
    QWidget* m_pHandled = nullptr;
    QElapsedTimer m_clock;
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

// A key pressed and released on a widget from the event loop, once the caller returned: a key
// that brings up a modal window does not run it inside an answer.
void PostKey(QWidget* widget, Qt::Key key);

// A save dialog answered as a person answers it: the name typed into its name field (what the
// field then holds is kept) and Return; the question about replacing a file answered with Yes or
// No. The dialog that comes back after No is closed with Escape.
struct SSaveAsAnswers
{
    SSaveAsAnswers(std::string typed, bool replace) : strTyped(std::move(typed)), bReplace(replace) {}

    std::string strTyped;
    bool bReplace = false;
    // Where the question's picture is saved, when set.
    std::string strShot;

    std::string strField;
    std::vector<std::string> arrQuestions;
    int nFileDialogs = 0;

    void AnswerFiles(QFileDialog& dialog);
    // False when the window is not the question.
    bool AnswerQuestion(QWidget& window);
    // Either of the two; false for any other window.
    bool Answer(QWidget& window);
};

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

// An OK button ('okay', broadcasts "save", default) and a Cancel button ('canc',
// broadcasts "canx") at the bottom right of a dialog layout.
void AddOkCancelButtons(SPaneSpec& dialog);

// Steps of a scripted answer to a modal window: a click on one of its controls, or an action
// on the window.
SModalStep ClickStep(PaneIDT pane);
SModalStep ActionStep(std::function<void(LDialogBox&)> action);

// One pane of a layout; class and pane IDs as text ("push", "okay").
SPaneSpec MakeSpec(const char* classID, const char* paneID, QRect frame, std::string text = {});
