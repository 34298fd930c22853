/*
 * Keeps the queue list and the status line fitted to the main window by watching its content
 * widget for resize events. FinishCreateSelf installs the filter, and from then on each resize
 * runs LayOut.
 */
#include "CBatchMainWindow.h"

#include "BatchLayouts.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

namespace
{

class ResizeFilter : public QObject
{
public:
    explicit ResizeFilter(std::function<void()> onResize) : m_onResize(std::move(onResize)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            m_onResize();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onResize;
};

} // namespace

CBatchMainWindow::CBatchMainWindow(const SPaneSpec& spec) : LWindow(spec) {}

CBatchMainWindow::~CBatchMainWindow()
{
    // The filter calls back into this window, so it is detached and deleted first; it is null when
    // FinishCreateSelf never ran.
    if (m_pResizeFilter)
        GetContentWidget()->removeEventFilter(m_pResizeFilter);
    delete m_pResizeFilter;
}

void CBatchMainWindow::FinishCreateSelf()
{
    m_pResizeFilter = new ResizeFilter([this] { LayOut(); });
    GetContentWidget()->installEventFilter(m_pResizeFilter);
}

void CBatchMainWindow::LayOut()
{
    // At 400 x 300 the list is 380 x 220 from y 46, ending at 266, and the status line starts at
    // 272.
    const QSize size = GetContentWidget()->size();
    if (LPane* list = FindPaneByID(kMainListView))
        list->GetWidget()->setGeometry(10, 46, std::max(100, size.width() - 20),
                                       std::max(60, size.height() - 80));
    if (LPane* status = FindPaneByID(kMainStatusText))
        status->GetWidget()->setGeometry(10, std::max(110, size.height() - 28),
                                         std::max(100, size.width() - 20), 22);
}

void CBatchMainWindow::AttemptClose()
{
    if (m_onClose)
        m_onClose();
    else
        QCoreApplication::quit();
}
