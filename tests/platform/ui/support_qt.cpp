#include "support_qt.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <dlfcn.h>
#include <signal.h>
#include <link.h>

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QFontMetrics>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "UTickClock.h"
#include "UToolkit.h"

namespace
{
// The Mesa driver keeps a few blocks from its first shader compile for the life of the process
// and frees them with nothing: when the display closes it is unloaded, the only pointers to
// them go with it, and the leak checker blames every GL test for them. Left loaded, its data
// stays in the checker's view and our own leaks stand out.
void KeepGLDriversLoaded()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const char* path = info->dlpi_name;
            if (path != nullptr &&
                (std::strstr(path, "/dri/") != nullptr || std::strstr(path, "libgallium") != nullptr))
                dlopen(path, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

// The application is made when the tests start, not when the program is asked to list
// them, so listing needs no display.
class QtEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        const bool offscreen = platform != nullptr && std::string(platform) == "offscreen";
        if (!offscreen && std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display: run under xvfb-run";
        static int argc = 1;
        static char name[] = "lvui_tests";
        static char* argv[] = {name, nullptr};
        // As every program does: OpenGL panes share their textures.
        UToolkit::PrepareApplication();
        m_pApp = new QApplication(argc, argv);
        UToolkit::Initialize();
    }
    void TearDown() override
    {
        KeepGLDriversLoaded();
        delete m_pApp;
        m_pApp = nullptr;
    }

private:
    QApplication* m_pApp = nullptr;
};

[[maybe_unused]] ::testing::Environment* const kQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// A window that asks the application to quit, as a program's Quit does, with no loop of the
// application's own running, leaves it quitting: every later dialog's loop ends at once, so the
// next tests in the process never saw their questions. Entering and leaving the application's
// loop clears that, as the end of a program's own loop does.
class QuitEndsWithItsTest : public ::testing::EmptyTestEventListener
{
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        if (QCoreApplication::instance() == nullptr)
            return;
        QEventLoop probe;
        QTimer::singleShot(0, &probe, [&probe] { probe.exit(0); });
        if (probe.exec() != -1)
            return;
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }
};

[[maybe_unused]] const bool kQuitEndsWithItsTest = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new QuitEndsWithItsTest);
    return true;
}();
} // namespace

// Read by the leak checker of sanitised builds: on an X display the platform plug-in opens a
// D-Bus connection whose buffers the library keeps until the process ends.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

std::size_t MessageLog::Count(MessageT message) const
{
    return static_cast<std::size_t>(std::count(m_arrHeard.begin(), m_arrHeard.end(), message));
}

FakeTickClock::FakeTickClock()
{
    UTickClock::SetSource([this] { return m_fNow; });
}

FakeTickClock::~FakeTickClock()
{
    UTickClock::SetSource({});
}

CModalAnswerer::CModalAnswerer(std::function<void(QWidget*)> answer) : m_fnAnswer(std::move(answer))
{
    m_watch.setInterval(50);
    QObject::connect(&m_watch, &QTimer::timeout, [this] { Look(); });
    m_watch.start();
}

CModalAnswerer::~CModalAnswerer() = default;

void CModalAnswerer::Look()
{
    // A window that went is forgotten.
    std::erase_if(m_arrAnswered,
                  [](const SAnswered& a) { return a.pWindow.isNull() || !a.pWindow->isVisible(); });
    for (SAnswered& a : m_arrAnswered)
        if (a.since.elapsed() > 60000)
        {
            ADD_FAILURE() << "a modal window was still open a minute after it was answered: \""
                          << a.pWindow->windowTitle().toStdString() << "\" ("
                          << a.pWindow->metaObject()->className() << ")";
            LvCloseUnanswered(a.pWindow);
        }
    QWidget* w = QApplication::activeModalWidget();
    // Answered as a person answers: once it is on the screen (a dialog takes no keys before).
    if (w == nullptr || !w->isVisible() || w == m_pLast || w->windowHandle() == nullptr ||
        !w->windowHandle()->isExposed())
        return;
    m_pLast = w;
    const auto known = std::find_if(m_arrAnswered.begin(), m_arrAnswered.end(),
                                    [w](const SAnswered& a) { return a.pWindow == w; });
    if (known != m_arrAnswered.end())
        known->since.restart();
    else
    {
        SAnswered answered{w, {}};
        answered.since.start();
        m_arrAnswered.push_back(answered);
    }
    // Not from this call: a timer does not fire again while its own call runs, so an answer
    // that opens a modal loop would leave the window of that loop unanswered.
    QTimer::singleShot(0, &m_watch, [this, window = QPointer<QWidget>(w)] {
        if (window != nullptr && window->isVisible())
            m_fnAnswer(window);
    });
}

void PostKeyClick(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QCoreApplication::postEvent(widget, new QKeyEvent(QEvent::KeyPress, key, modifiers));
    QCoreApplication::postEvent(widget, new QKeyEvent(QEvent::KeyRelease, key, modifiers));
}

void PostClick(QWidget* widget, QPoint at)
{
    if (at == QPoint(-1, -1))
        at = widget->rect().center();
    const QPointF local(at);
    const QPointF global(widget->mapToGlobal(at));
    QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonPress, local, global,
                                                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonRelease, local, global,
                                                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

void LvCloseUnanswered(QWidget* window)
{
    // A hidden dialog keeps its modal loop running: the code that opened it would wait forever.
    if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->reject();
    else
        window->hide();
}

namespace
{
// Whether Return in a file dialog's name field would take the name the field holds. Until the
// field has the keyboard, the dialog selects the file it proposed whenever its folder's listing
// comes in, and a selected row wins over the typed name: Return would ask about replacing
// that file instead.
bool ReturnTakesTheField(const QLineEdit& field)
{
    auto* files = qobject_cast<QFileDialog*>(field.window());
    if (files == nullptr)
        return true;
    const QStringList chosen = files->selectedFiles();
    const QString typed = QFileInfo(files->directory(), field.text()).absoluteFilePath();
    // The dialog may add its suffix to the typed name.
    return chosen.size() == 1 && QFileInfo(chosen[0]).absoluteFilePath().startsWith(typed);
}
} // namespace

void PostEntry(QLineEdit* field, const QString& text, const std::string& what)
{
    // The timer is the field's: it goes with the window, however the test ends.
    auto* check = new QTimer(field);
    QElapsedTimer clock;
    clock.start();
    const QPointer<QLineEdit> guarded(field);
    const auto put = [guarded, text] {
        guarded->activateWindow();
        guarded->setFocus(Qt::OtherFocusReason);
        // Put in again also when the text stayed but a row the dialog selected meanwhile would
        // win over it: typed into the field with the keyboard on it, the text deselects it.
        if (guarded->text() != text || (guarded->hasFocus() && !ReturnTakesTheField(*guarded)))
        {
            guarded->clear();
            guarded->setText(text);
        }
    };
    put();
    QObject::connect(check, &QTimer::timeout, field, [=] {
        if (guarded->hasFocus() && guarded->text() == text && ReturnTakesTheField(*guarded))
        {
            check->stop();
            check->deleteLater();
            PostKeyClick(guarded, Qt::Key_Return);
            return;
        }
        if (clock.elapsed() > kShowWaitMs)
        {
            check->stop();
            check->deleteLater();
            ADD_FAILURE() << "waited " << kShowWaitMs / 1000 << " s for " << what << " to hold \""
                          << text.toStdString() << "\" with the keyboard on it; it held \""
                          << guarded->text().toStdString() << "\""
                          << (guarded->hasFocus() ? "" : " without the keyboard")
                          << (ReturnTakesTheField(*guarded)
                                  ? ""
                                  : ", and a file selected in the dialog's list would be taken instead");
            PostKeyClick(guarded->window(), Qt::Key_Escape);
            return;
        }
        put();
    });
    check->start(20);
}

void SSaveAsAnswers::ExpectAskedAbout(const std::string& typed, const std::string& written) const
{
    EXPECT_EQ(strField, typed) << "the name typed";
    EXPECT_EQ(arrQuestions.size(), 1u) << "no question about replacing " << written;
    if (!arrQuestions.empty())
    {
        EXPECT_EQ(arrQuestions[0].rfind(written + " already exists.", 0), 0u) << arrQuestions[0];
    }
    EXPECT_FALSE(std::filesystem::exists(typed)) << "written under the name without the extension";
}

std::vector<std::string> LvFolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void SSaveAsAnswers::AnswerFiles(QFileDialog& dialog)
{
    auto* field = dialog.findChild<QLineEdit*>("fileNameEdit");
    if (field == nullptr || nFileDialogs++ > 0)
    {
        PostKeyClick(&dialog, Qt::Key_Escape);
        return;
    }
    // Until the field has the keyboard, the dialog puts the name of the file its list selects
    // there whenever its folder's listing comes in, over what was typed: the field is given the
    // keyboard first (another program's window may keep it), and the name is typed again when
    // it did not stay.
    dialog.activateWindow();
    WaitUntil(
        [&] {
            field->setFocus();
            return field->hasFocus();
        },
        5000);
    const QString typed = QString::fromStdString(strTyped);
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        // The proposed name erased key by key from its end, then the name typed.
        QTest::keyClick(field, Qt::Key_End);
        for (qsizetype i = field->text().size(); i > 0; --i)
            QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, typed);
        if (field->hasFocus() || !WaitUntil([&] { return field->text() != typed; }, 300))
            break;
    }
    strField = field->text().toStdString();
    // A completion list that came up would take the Return; a person's Return after a name
    // typed in full goes to the dialog.
    if (field->completer() != nullptr && field->completer()->popup() != nullptr)
        field->completer()->popup()->hide();
    PostKeyClick(field, Qt::Key_Return);
}

bool SSaveAsAnswers::AnswerQuestion(QWidget& window)
{
    auto* box = qobject_cast<QMessageBox*>(&window);
    if (box == nullptr || !box->text().contains("already exists"))
        return false;
    arrQuestions.push_back(box->text().toStdString());
    imgQuestion = box->grab().toImage();
    // The window manager draws the title in bold beside its buttons (some 100 pixels); a box
    // sized to its short text alone had its title cut to "Save Lu… ject File".
    QFont titleFont = box->font();
    titleFont.setBold(true);
    EXPECT_GE(box->width(), QFontMetrics(titleFont).horizontalAdvance(box->windowTitle()) + 100)
        << "the question's title \"" << box->windowTitle().toStdString() << "\" does not fit its width";
    QPointer<QAbstractButton> button = box->button(bReplace ? QMessageBox::Yes : QMessageBox::No);
    QTimer::singleShot(0, [button] {
        // The box shows before its layout has run, and on a busy machine it may not have run yet:
        // a button still without a height takes no click at its centre, and the box stayed open.
        EXPECT_TRUE(WaitedFor([&] { return button == nullptr || !button->rect().isEmpty(); },
                              "the question's buttons to be laid out"));
        if (button != nullptr)
            QTest::mouseClick(button, Qt::LeftButton);
    });
    return true;
}

bool SSaveAsAnswers::Answer(QWidget& window)
{
    if (auto* files = qobject_cast<QFileDialog*>(&window))
    {
        AnswerFiles(*files);
        return true;
    }
    return AnswerQuestion(window);
}

QString RunTool(const QString& tool, const QStringList& args, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(tool, args);
    if (!process.waitForFinished(5000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool HaveTool(const char* name)
{
    return !RunTool("which", {name}).isEmpty();
}

QProcessEnvironment ProgramEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString lsan = environment.value("LSAN_OPTIONS");
    environment.insert("LSAN_OPTIONS", lsan.isEmpty() ? "exitcode=0" : lsan + ":exitcode=0");
    return environment;
}

QStringList VisibleWindowsOf(qint64 pid, const QString& title)
{
    const QStringList lines = RunTool("xdotool", {"search", "--all", "--onlyvisible", "--pid",
                                                  QString::number(pid), "--name", title})
                                  .split('\n', Qt::SkipEmptyParts);
    QStringList windows;
    for (const QString& line : lines)
        windows.push_back(line.trimmed());
    return windows;
}

bool StopWithSignal(QProcess& program, int signal, int timeoutMs)
{
    // A program that has ended has no id: kill(0, ...) would signal the whole process group,
    // the test among it.
    const qint64 pid = program.processId();
    if (pid <= 0)
        return true;
    ::kill(static_cast<pid_t>(pid), signal);
    if (program.waitForFinished(timeoutMs))
        return true;
    program.kill();
    program.waitForFinished(5000);
    return false;
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition())
    {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(5);
    }
    return true;
}

::testing::AssertionResult WaitedFor(const std::function<bool()>& condition, const std::string& what,
                                     int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    if (WaitUntil(condition, timeoutMs))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "waited " << timer.elapsed() << " ms for " << what;
}

::testing::AssertionResult ClickToOpenSubmenu(QMenu* menu, QAction* item, const std::string& what)
{
    QMenu* submenu = item->menu();
    if (submenu == nullptr)
        return ::testing::AssertionFailure() << what << " is no submenu";
    const QPoint at = menu->actionGeometry(item).center();
    QTest::mouseMove(menu, at);
    QTest::mouseClick(menu, Qt::LeftButton, {}, at);
    return WaitedFor([submenu] { return submenu->isVisible(); },
                     "the submenu " + what + " to show after a click on its item");
}

SModalStep ClickStep(PaneIDT pane)
{
    SModalStep step;
    step.nClickPane = pane;
    return step;
}

SModalStep ActionStep(std::function<void(LDialogBox&)> action)
{
    SModalStep step;
    step.action = std::move(action);
    return step;
}

SPaneSpec MakeSpec(const char* classID, const char* paneID, QRect frame, std::string text)
{
    SPaneSpec s;
    s.nClassID = LvFourCCFromString(classID);
    s.nPaneID = *paneID != 0 ? LvFourCCFromString(paneID) : kPaneIDNone;
    s.rFrame = frame;
    s.strText = std::move(text);
    return s;
}

void AddOkCancelButtons(SPaneSpec& dialog)
{
    const int w = dialog.rFrame.width();
    const int y = dialog.rFrame.height() - 40;
    SPaneSpec ok = MakeSpec("push", "okay", QRect(w - 100, y, 80, 26), "OK");
    ok.nMessage = msg_OK;
    ok.nFlags = kButtonDefault;
    SPaneSpec cancel = MakeSpec("push", "canc", QRect(w - 190, y, 80, 26), "Cancel");
    cancel.nMessage = msg_Cancel;
    cancel.nFlags = kButtonCancel;
    dialog.arrSubPanes.push_back(ok);
    dialog.arrSubPanes.push_back(cancel);
}
