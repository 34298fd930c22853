/*
 * Shows one shared tip window beside the pane it explains and takes it away again. ShowTooltip
 * makes the window if there is none, installs an application-wide event filter and passes on the
 * frame, text and colours; the window then measures the text, places itself and is painted through
 * a child pane that covers it. The static sWindow is the shared state: hiding keeps the window for
 * the next tip, while DestroyTooltip deletes it and a later ShowTooltip makes another.
 */
#include "UTooltip.h"

#include <algorithm>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPainter>
#include <QScreen>
#include <QToolTip>

#include "UTextTraits.h"
#include "UThemes.h"

bool UTooltip::sShowTooltip = true;
bool UTooltip::sInitialized = false;
LTooltipWindow* UTooltip::sWindow = nullptr;

namespace
{
UTooltip::WindowMaker& Maker()
{
    static UTooltip::WindowMaker maker;
    return maker;
}

// A tip belongs to the window under the pointer: a dialog or message that opens over it takes
// it away at once. No mouse event reaches that window while the dialog runs, so waiting for
// one left a tip on the screen through two dialogs.
class CTipLeavesForDialogs : public QObject
{
public:
    // Called for each tip shown, but the static pointer keeps the filter from being installed
    // twice. While qApp is null nothing is made, and a later call tries again.
    static void Install()
    {
        static CTipLeavesForDialogs* filter = nullptr;
        if (filter == nullptr && qApp != nullptr)
        {
            filter = new CTipLeavesForDialogs;
            qApp->installEventFilter(filter);
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        const auto* widget = qobject_cast<QWidget*>(watched);
        // The tip's own window has the type Qt::ToolTip, so its Show event does not pass this test
        // and the tip does not hide itself.
        if (widget != nullptr && widget->isWindow() && widget->windowType() == Qt::Dialog)
        {
            UTooltip::HideTooltip();
            QToolTip::hideText();
        }
        return false;
    }
};

// The window's content widget paints nothing itself; this pane covers it and draws the tip.
class CTipFace : public LPane
{
public:
    explicit CTipFace(LTooltipWindow* window) : LPane(SPaneSpec{}, window, nullptr), m_pTipWindow(window)
    {
        GetWidget()->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void DrawSelf(QPainter& painter) override { m_pTipWindow->DrawSelf(painter); }

private:
    LTooltipWindow* m_pTipWindow;
};

QString TipText(const std::string& text)
{
    return QString::fromStdString(LvTextFromResource(text));
}

// Picks the screen that shares the largest area with the frame; on a tie the first one listed
// stays. A frame that overlaps no screen gets the primary one. With no screen at all the result is
// a null rectangle, and PlaceTip then applies no screen limits.
QRect ScreenFor(const QRect& frame)
{
    const QScreen* best = nullptr;
    long bestArea = 0;
    for (const QScreen* screen : QGuiApplication::screens())
    {
        const QRect common = screen->geometry().intersected(frame);
        const long area = static_cast<long>(common.width()) * common.height();
        if (area > bestArea)
        {
            best = screen;
            bestArea = area;
        }
    }
    if (best == nullptr)
        best = QGuiApplication::primaryScreen();
    return best != nullptr ? best->geometry() : QRect();
}
} // namespace

LTooltipWindow::LTooltipWindow() : LWindow(SPaneSpec{}, nullptr)
{
    QWidget* top = GetWidget();
    // The tip never takes the mouse or the keyboard from the pane it explains.
    top->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                        Qt::WindowTransparentForInput);
    top->setAttribute(Qt::WA_ShowWithoutActivating);
    top->setAttribute(Qt::WA_TransparentForMouseEvents);
    new CTipFace(this);
}

// The tip goes below the frame, is pushed left or up to stay on the screen, and moves above the
// frame if the push made it cover the pane. On a 1920 x 1080 screen at 0,0, a frame of 80 x 20 at
// 100,50 puts a 60 x 16 tip at 105,75. With the frame at y 1050, top starts at 1075, is 11 too low
// and becomes 1064; that is less than frameBottom, 1070, so top ends as 1050 - 16 - 5 = 1029.
QPoint LTooltipWindow::PlaceTip(const QRect& globalFrame, QSize tipSize, const QRect& screen)
{
    // Edges as the drawing model counts them: bottom and right lie just outside.
    const int frameBottom = globalFrame.y() + globalFrame.height();
    int left = globalFrame.x() + kOffset;
    int top = frameBottom + kOffset;
    // Only a tip that straddles x = 0 is moved to 0; one wholly at negative x stays there, as on a
    // screen left of the primary one.
    if (left < 0 && left + tipSize.width() > 0)
        left = 0;
    if (!screen.isNull())
    {
        const int overRight = left + tipSize.width() - (screen.x() + screen.width());
        if (overRight > 0)
            left -= overRight;
        const int overBottom = top + tipSize.height() - (screen.y() + screen.height());
        if (overBottom > 0)
            top -= overBottom;
    }
    if (top < frameBottom)
        top = globalFrame.y() - tipSize.height() - kOffset;
    return {left, top};
}

void LTooltipWindow::SetTooltip(const QRect& globalFrame, ResIDT traitsID, const std::string& text,
                                const RGBColor& face, const RGBColor& highlight, const RGBColor& shadow)
{
    QWidget* top = GetWidget();
    top->hide();
    m_nTraitsID = traitsID;
    m_strText = text.substr(0, kMaxText);
    m_faceColor = face;
    m_highlightColor = highlight;
    m_shadowColor = shadow;

    const QString tipText = TipText(m_strText);
    // For an empty text the default QSize of -1 x -1 stays, so the tip comes to 8 x 2; a text of
    // 100 x 14 gives 109 x 17.
    QSize textSize;
    if (!tipText.isEmpty())
        textSize = QFontMetrics(UTextTraits::Get(traitsID).font)
                       .boundingRect(QRect(), Qt::TextExpandTabs, tipText)
                       .size();
    const QSize tipSize(textSize.width() + kExtraWidth, textSize.height() + kExtraHeight);
    top->setFixedSize(tipSize);
    for (LPane* sub : GetSubPanes())
        sub->GetWidget()->setGeometry(QRect(QPoint(0, 0), tipSize));

    top->move(PlaceTip(globalFrame, tipSize, ScreenFor(globalFrame)));
    top->raise();
    top->show();
}

void LTooltipWindow::DrawSelf(QPainter& painter)
{
    const QRect r = GetContentWidget()->rect();
    // QRect's right() and bottom() are the last pixels inside: a width of 109 gives rt = 108.
    const int l = r.left(), t = r.top(), rt = r.right(), b = r.bottom();
    painter.fillRect(r, LvQColor(m_faceColor));
    // Neither edge colour touches the bottom-left and top-right corners.
    const QColor hi = LvQColor(m_highlightColor);
    const QColor lo = LvQColor(m_shadowColor);
    painter.fillRect(QRect(QPoint(l, t), QPoint(rt - 1, t)), hi);
    painter.fillRect(QRect(QPoint(l, t), QPoint(l, b - 1)), hi);
    painter.fillRect(QRect(QPoint(l + 1, b), QPoint(rt, b)), lo);
    painter.fillRect(QRect(QPoint(rt, t + 1), QPoint(rt, b)), lo);

    const STextTraits traits = UTextTraits::Get(m_nTraitsID);
    painter.setFont(traits.font);
    painter.setPen(traits.color);
    const QRect box = r.adjusted(0, 1, 1, 0);
    painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap | Qt::TextExpandTabs,
                     TipText(m_strText));
}

bool UTooltip::InitTooltip()
{
    if (!sShowTooltip)
        return false;
    if (!sInitialized)
    {
        try
        {
            sWindow = Maker() ? Maker()() : new LTooltipWindow;
            // A maker may return null; that counts as not made, and the next call asks it again.
            sInitialized = sWindow != nullptr;
        }
        catch (...)
        {
            // A tip is help, never worth a failure: tooltips stay off until the next try.
            sWindow = nullptr;
            sInitialized = false;
        }
    }
    return sInitialized;
}

void UTooltip::ShowTooltip(const QRect& globalFrame, ResIDT traitsID, const std::string& text,
                           const RGBColor& face, const RGBColor& highlight, const RGBColor& shadow)
{
    if (!InitTooltip())
        return;
    CTipLeavesForDialogs::Install();
    sWindow->SetTooltip(globalFrame, traitsID, text, face, highlight, shadow);
}

void UTooltip::HideTooltip()
{
    if (sWindow != nullptr && sWindow->GetWidget()->isVisible())
        sWindow->GetWidget()->hide();
}

void UTooltip::DestroyTooltip()
{
    if (sWindow == nullptr)
        return;
    // The statics are cleared before the delete, so a HideTooltip or IsTooltipVisible call made
    // during destruction finds no window.
    LTooltipWindow* window = sWindow;
    sWindow = nullptr;
    sInitialized = false;
    delete window;
}

bool UTooltip::IsTooltipVisible()
{
    return sWindow != nullptr && sWindow->GetWidget()->isVisible();
}

// A window that already exists stays in use; the new maker is asked when InitTooltip next has to
// make one.
void UTooltip::SetWindowMaker(WindowMaker maker)
{
    Maker() = std::move(maker);
}
