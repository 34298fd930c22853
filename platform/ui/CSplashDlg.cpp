#include "CSplashDlg.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <QTimer>

namespace
{
// While the splash is up, a modal window that comes (a message at start-up, which must be
// answered) goes over it: the splash leaves the layer of windows kept above before the window
// is mapped, and comes back to it once no modal window is left. The window is named the
// splash's transient as well, for window managers that keep transients over their owner.
class CStepAsideForModal : public QObject
{
public:
    explicit CStepAsideForModal(QWidget* splash) : QObject(splash), m_pSplash(splash)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((event->type() != QEvent::Show && event->type() != QEvent::Hide) || !watched->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(watched);
        QWindow* splash = m_pSplash->windowHandle();
        if (w == m_pSplash || !w->isWindow() || !w->isModal() || w->windowHandle() == nullptr ||
            splash == nullptr)
            return false;
        if (event->type() == QEvent::Show)
        {
            // The show event comes before the window is mapped.
            w->windowHandle()->setTransientParent(splash);
            splash->setFlag(Qt::WindowStaysOnTopHint, false);
        }
        else
            // The hidden window's own hide is done after this.
            QTimer::singleShot(0, this, [this] {
                if (QApplication::activeModalWidget() == nullptr)
                    if (QWindow* handle = m_pSplash->windowHandle())
                        handle->setFlag(Qt::WindowStaysOnTopHint, true);
            });
        return false;
    }

private:
    QWidget* m_pSplash;
};
} // namespace

CSplashPict::CSplashPict(const SPaneSpec& spec, LView* super) : LPicture(spec, super) {}

void CSplashPict::ClickSelf(const SMouseDownEvent&)
{
    m_bClicked = true;
}

CSplashDlg::CSplashDlg(const SPaneSpec& spec, LCommander* super) : LDialogBox(spec, super)
{
    // A splash is a bare picture: no title bar, and it must not block the other windows.
    // Over every other window while it is up (the window system's layer of windows kept above):
    // start-up shows, raises and activates the main window after the splash, and raising the
    // splash again after each of those would race the window manager's own raise and lose on
    // a busy machine.
    GetWidget()->setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    GetWidget()->setWindowModality(Qt::NonModal);
}

CSplashDlg::~CSplashDlg() = default;

void CSplashDlg::ShowOver(LWindow& window)
{
    QWidget* splash = GetWidget();
    QWidget* over = window.GetWidget();
    QRect frame(QPoint(), splash->size());
    frame.moveCenter(over->frameGeometry().center());
    splash->move(frame.topLeft());
    // Its owner too, for the window managers that keep a window over its owner but have no layer
    // of windows kept above.
    over->winId();
    splash->winId();
    if (QWindow* handle = splash->windowHandle())
        handle->setTransientParent(over->windowHandle());
    new CStepAsideForModal(splash);
    Show();
}

void CSplashDlg::FinishCreateSelf()
{
    LDialogBox::FinishCreateSelf();
    m_pPict = FindRequiredPane<CSplashPict>(CSplashPict::class_ID);
}
