#include "LWindow.h"

#include <algorithm>

#include <QApplication>
#include <QAbstractSpinBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLayout>
#include <QMainWindow>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>

#include "LDialogBox.h"
#include "UEventLoop.h"
#include "UModifiers.h"
#include "UReanimator.h"

namespace
{
bool EditsText(const QWidget* widget)
{
    if (widget == nullptr)
        return false;
    if (const auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->isEditable();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    return qobject_cast<const QLineEdit*>(widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(widget) != nullptr;
}

std::vector<LWindow*>& AllWindows()
{
    static std::vector<LWindow*> all;
    return all;
}

// The top-level widget: close box, activation and key presses go to the window pane.
class LWindowWidget : public QMainWindow
{
public:
    LWindow* m_pWindow = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        if (m_pWindow != nullptr)
            LvGuardEvent([this] { m_pWindow->AttemptClose(); });
    }
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::ActivationChange && m_pWindow != nullptr && isActiveWindow())
            LvGuardEvent([this] { m_pWindow->Activate(); });
        QMainWindow::changeEvent(event);
    }
    // Qt moves the focus on Tab before any widget sees the key. A window whose widget has the
    // property "lvTabKeys" set wants Tab and Shift-Tab as keys, except in a text field: declining
    // here lets the key go on to the focused widget and, unused there, to keyPressEvent below.
    bool focusNextPrevChild(bool next) override
    {
        if (property("lvTabKeys").toBool() && !EditsText(QApplication::focusWidget()))
            return false;
        return QMainWindow::focusNextPrevChild(next);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        SKeyEvent key;
        key.nKey = event->key();
        key.strText = event->text().toStdString();
        key.modifiers = UModifiers::FromQt(event->modifiers());
        bool bHandled = false;
        LvGuardEvent([&] { bHandled = LCommander::DispatchKeyPress(key); });
        if (!bHandled)
            event->ignore();
    }
};

// Dialogs as they show and close:
// - A dialog built from a layout keeps the layout's size, which nothing in it can follow:
//   resizable, it got the window manager's grip handle along its bottom edge, drawn there as a
//   clipped line.
// - A dialog that closes gives the keyboard back to the window that was active when it opened.
//   The window manager would give it to the dialog's parent at best, and when a question over a
//   file dialog closes and the file dialog at once after it (Save As over an existing name), its
//   choice could fall on a window already gone: no window had the keyboard until one was
//   clicked.
class CDialogWatch : public QObject
{
public:
    static void Install()
    {
        static CDialogWatch* watch = nullptr;
        if (watch == nullptr && qApp != nullptr)
        {
            watch = new CDialogWatch(qApp);
            qApp->installEventFilter(watch);
        }
    }

protected:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show && event->type() != QEvent::Hide)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr || !widget->isWindow() || !widget->windowFlags().testFlag(Qt::Dialog))
            return false;
        if (event->type() == QEvent::Show)
        {
            if (dynamic_cast<LDialogBox*>(LPane::FromWidget(widget)) != nullptr)
                widget->setFixedSize(widget->size());
            QWidget* active = QApplication::activeWindow();
            if (active != nullptr && active != widget)
                widget->setProperty(kOpener, QVariant::fromValue(QPointer<QWidget>(active)));
            return false;
        }
        const QPointer<QWidget> opener = widget->property(kOpener).value<QPointer<QWidget>>();
        widget->setProperty(kOpener, QVariant());
        if (opener.isNull())
            return false;
        // After the events of the closing: a dialog closed to open the next one leaves the
        // keyboard to that one.
        QTimer::singleShot(0, opener, [opener] {
            QWidget* active = QApplication::activeWindow();
            if (opener.isNull() || !opener->isVisible() || (active != nullptr && active->isVisible()))
                return;
            if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != opener)
                return;
            opener->activateWindow();
        });
        return false;
    }

private:
    static constexpr const char* kOpener = "lvDialogOpener";
};

// The content: however the window gets a new size, its panes follow.
class LWindowContent : public LPaneWidget
{
public:
    LWindow* m_pWindow = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        LPaneWidget::resizeEvent(event);
        if (m_pWindow != nullptr)
            LvGuardEvent([this] { m_pWindow->ContentResized(); });
    }
};
} // namespace

LWindow::LWindow(const SPaneSpec& spec, LCommander* super)
    : LView(spec, nullptr, new LWindowWidget), LCommander(super), m_pContent(new LWindowContent)
{
    auto* main = static_cast<LWindowWidget*>(GetWidget());
    main->m_pWindow = this;
    static_cast<LWindowContent*>(m_pContent)->m_pWindow = this;
    main->setCentralWidget(m_pContent);
    main->setWindowTitle(QString::fromStdString(spec.strText));
    if (!spec.rFrame.isNull())
    {
        main->move(spec.rFrame.topLeft());
        main->resize(spec.rFrame.size());
    }
    AllWindows().push_back(this);
    CDialogWatch::Install();
}

LWindow::~LWindow()
{
    auto& all = AllWindows();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    static_cast<LWindowWidget*>(GetWidget())->m_pWindow = nullptr;
    static_cast<LWindowContent*>(m_pContent)->m_pWindow = nullptr;
    // Sub-panes go while the window is still a whole commander.
    DeleteAllSubPanes();
}

LWindow* LWindow::CreateWindow(ResIDT resID, LCommander* super)
{
    return UReanimator::CreateView<LWindow>(resID, super);
}

QMainWindow* LWindow::GetMainWindow() const
{
    return static_cast<QMainWindow*>(GetWidget());
}

void LWindow::SetMenuBar(QMenuBar* menuBar)
{
    // The content keeps its size; the window grows by the bar. Read from the window, not the
    // content widget: before the window is first shown its layout has not sized the content.
    QMainWindow* main = GetMainWindow();
    QSize content = main->size();
    if (QWidget* old = main->menuWidget())
        content.rheight() -= old->sizeHint().height();
    main->setMenuBar(menuBar);
    main->resize(content.width(), content.height() + menuBar->sizeHint().height());
}

void LWindow::ResizeFrameBy(int dw, int dh, bool bRefresh)
{
    // A dialog shown at its layout's size grows only when told to.
    if (QWidget* widget = GetWidget(); widget->minimumSize() == widget->maximumSize())
        widget->setFixedSize(widget->size() + QSize(dw, dh));
    LPane::ResizeFrameBy(dw, dh, bRefresh);
    // A hidden window lays out its content only when shown; the panes need their new places now.
    QMainWindow* main = GetMainWindow();
    if (QLayout* layout = main->layout())
        layout->setGeometry(main->rect());
    ContentResized();
}

void LWindow::ContentResized()
{
    AdaptSubPanes(m_pContent->size(), false);
}

void LWindow::SetTitle(const std::string& title)
{
    GetWidget()->setWindowTitle(QString::fromStdString(title));
}

std::string LWindow::GetTitle() const
{
    return GetWidget()->windowTitle().toStdString();
}

void LWindow::Select()
{
    // A dialog opens over the window it belongs to, wherever its layout placed it.
    QWidget* widget = GetWidget();
    if (!m_bPlaced && widget->isHidden() && widget->isWindow() && widget->parentWidget() != nullptr)
    {
        m_bPlaced = true;
        const QRect over = widget->parentWidget()->window()->frameGeometry();
        QRect frame(QPoint(), widget->size());
        frame.moveCenter(over.center());
        frame.moveTop(std::max(frame.top(), over.top()));
        frame.moveLeft(std::max(frame.left(), over.left()));
        widget->move(frame.topLeft());
    }
    Show();
    GetWidget()->raise();
    GetWidget()->activateWindow();
    Activate();
}

void LWindow::AttemptClose()
{
    Hide();
}

void LWindow::ActivateSelf()
{
    if (!IsOnDuty())
        SwitchTarget(this);
}

const std::vector<LWindow*>& LWindow::GetWindows()
{
    return AllWindows();
}

QWidget* LWindow::DialogParent()
{
    if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal->isVisible())
        return modal;
    if (QWidget* active = QApplication::activeWindow(); active != nullptr && active->isVisible())
        return active;
    for (LWindow* w : AllWindows())
        if (w->IsVisible() && !w->GetWidget()->windowFlags().testFlag(Qt::Dialog))
            return w->GetWidget();
    return nullptr;
}

LWindow* LWindow::FindWindowAt(QPoint globalPt)
{
    QWidget* top = QApplication::topLevelAt(globalPt);
    for (LWindow* w : AllWindows())
        if (w->GetWidget() == top && w->IsVisible())
        {
            const QPoint port = w->GetContentWidget()->mapFromGlobal(globalPt);
            return w->GetContentWidget()->rect().contains(port) ? w : nullptr;
        }
    return nullptr;
}
