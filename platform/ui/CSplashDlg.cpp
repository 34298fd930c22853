#include "CSplashDlg.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace
{
// Raises the splash again each time the window it belongs over is activated or shown.
class CKeepAbove : public QObject
{
public:
    CKeepAbove(QWidget* splash, QWidget* window) : m_pSplash(splash), m_pWindow(window)
    {
        window->installEventFilter(this);
    }
    ~CKeepAbove() override
    {
        if (m_pWindow != nullptr)
            m_pWindow->removeEventFilter(this);
    }
    CKeepAbove(const CKeepAbove&) = delete;
    CKeepAbove& operator=(const CKeepAbove&) = delete;

    void Raise()
    {
        // A modal box is answered first: the splash never covers it.
        if (m_pSplash != nullptr && m_pSplash->isVisible() && QApplication::activeModalWidget() == nullptr)
            m_pSplash->raise();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_pWindow &&
            (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show))
            // After the window manager has finished raising the window.
            QTimer::singleShot(0, this, [this] { Raise(); });
        return false;
    }

private:
    QPointer<QWidget> m_pSplash;
    QPointer<QWidget> m_pWindow;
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
    GetWidget()->setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    GetWidget()->setWindowModality(Qt::NonModal);
}

CSplashDlg::~CSplashDlg() = default;

void CSplashDlg::ShowOver(LWindow& window)
{
    QWidget* splash = GetWidget();
    QRect frame(QPoint(), splash->size());
    frame.moveCenter(window.GetWidget()->frameGeometry().center());
    splash->move(frame.topLeft());
    auto keep = std::make_unique<CKeepAbove>(splash, window.GetWidget());
    Show();
    keep->Raise();
    m_pKeepAbove = std::move(keep);
}

void CSplashDlg::FinishCreateSelf()
{
    LDialogBox::FinishCreateSelf();
    m_pPict = FindRequiredPane<CSplashPict>(CSplashPict::class_ID);
}
