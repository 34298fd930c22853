/*
 * Draws the project's layers as a scrolling list of rows, highest index at the top, and turns
 * clicks, menu commands and drags into edits of the stage model. The widget class forwards Qt
 * events and adds the scroll position to mouse points, so clicks and drawing work in image
 * coordinates, where y 0 is the top of the list, not of the viewport. Adding, moving, renaming and
 * selecting layers go through a temporary CSceneEdits, while switches and colours are written
 * straight into the layer. The handlers then update the scrollbar, hierarchy tree, stage and
 * modified flag as the change requires. Until SetStage supplies a model, the layer count is 0 and
 * the list is empty.
 */
#include "CLayerTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include "CCMAttachment.h"
#include "CDialog.h"
#include "CGlowmoteDoc.h"
#include "CLayer.h"
#include "CLayerPropsDlg.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CMessageDlg.h"
#include "CSceneEdits.h"
#include "CHostServices.h"
#include "CStageModel.h"
#include "CStageView.h"
#include "CTransparencyDlg.h"
#include "CTreeTable.h"
#include "LMenu.h"
#include "LWindow.h"
#include "MediaTypes.h"
#include "UModifiers.h"

// Row tints by colour index, one table per channel: index 1 gives (255, 220, 220). PaintRows
// checks for 0 to 7 before subscripting, because a layer without a colour has a negative index.
const unsigned char CLayerTable::LAYER_COLORS_RED[8] = {255, 255, 220, 220, 255, 255, 220, 255};
const unsigned char CLayerTable::LAYER_COLORS_GREEN[8] = {255, 220, 220, 255, 255, 220, 220, 240};
const unsigned char CLayerTable::LAYER_COLORS_BLUE[8] = {255, 220, 255, 220, 220, 255, 220, 220};

namespace
{
constexpr int kHierarchyLayerKind = 70;
// Pixel offsets from a row's top or the panel's left edge. Drawing and hit testing share them, so
// moving a switch here moves its click area too.
constexpr int kIconTop = 23;
constexpr int kIconBottom = 39;
constexpr int kIconLeft[4] = {68, 93, 113, 133};
constexpr int kIconWidth = 16;
constexpr int kNameX = 68;
constexpr int kNameBaseline = 16;
constexpr int kFootageBaseline = 58;
constexpr int kThumbInset = 6;
// Twenty ticks between automatic scrolls while a drag rests on the top or bottom line.
constexpr int kAutoScrollMs = 20 * 1000 / 60;

const QColor kWhite(255, 255, 255);
const QColor kPink(255, 210, 210);
const QColor kFrameDark(128, 128, 128);
const QColor kFrameLight(200, 200, 200);
const QColor kOtherName(64, 64, 64);
const QColor kNoThumb(96, 96, 96);

// Icons by (switch, on, current row).
constexpr ResIDT kIconIDs[4][4] = {
    {137, 138, 147, 148},
    {141, 142, 151, 152},
    {143, 144, 153, 154},
    {139, 140, 149, 150},
};

// The parameter type counts the terminating null, so a literal that is not exactly four characters
// long does not compile.
constexpr CommandT Cmd(const char (&code)[5])
{
    return LvFourCC(code);
}
// The menu ID goes above the low 16 bits and the item number into them, so one menu's commands
// form a contiguous range. ObeyCommand relies on this to test the range and to get the item back
// by subtraction.
constexpr CommandT MenuItem(ResIDT menu, int item)
{
    return static_cast<CommandT>(menu) * 65536 + item;
}

// One switch picture: a small symbol, strong when on, faint when off, a shade lighter on
// rows other than the current one.
QImage DrawSwitchIcon(int icon, bool on, bool current)
{
    // The image starts transparent so that the row's tint shows around the symbol. Coordinates
    // ending in .5 put one-pixel lines on pixel centres, which keeps them sharp under
    // antialiasing.
    QImage image(kIconWidth, kIconWidth, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = on ? (current ? QColor(20, 20, 20) : QColor(80, 80, 80)) : QColor(175, 175, 175);
    const QColor fill = on ? (current ? QColor(60, 120, 200) : QColor(120, 160, 210)) : QColor(235, 235, 235);
    p.setPen(QPen(ink, 1));
    switch (icon)
    {
    case CLayerTable::kSwitchAlpha:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setPen(Qt::NoPen);
        p.setBrush(on ? ink : fill);
        p.drawRect(QRectF(2, 2, 6, 6));
        p.drawRect(QRectF(8, 8, 6, 6));
        break;
    case CLayerTable::kSwitchObjects:
        p.setBrush(fill);
        p.drawEllipse(QPointF(8, 8), 4, 4);
        p.drawLine(QPointF(8, 1), QPointF(8, 4));
        p.drawLine(QPointF(8, 12), QPointF(8, 15));
        p.drawLine(QPointF(1, 8), QPointF(4, 8));
        p.drawLine(QPointF(12, 8), QPointF(15, 8));
        break;
    case CLayerTable::kSwitchVisible: {
        QPainterPath eye;
        // Two curves join the corners of the eye. Their control points at y 1 and y 15 pull the
        // lids only halfway, to y 4.5 and y 11.5 in the middle.
        eye.moveTo(1, 8);
        eye.quadTo(8, 1, 15, 8);
        eye.quadTo(8, 15, 1, 8);
        p.setBrush(Qt::white);
        p.drawPath(eye);
        p.setBrush(on ? ink : fill);
        p.drawEllipse(QPointF(8, 8), 2.5, 2.5);
        break;
    }
    default:
        p.setBrush(fill);
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        p.setBrush(Qt::white);
        for (int x = 3; x < 14; x += 4)
        {
            p.drawRect(QRectF(x, 3.5, 2, 1.5));
            p.drawRect(QRectF(x, 11, 2, 1.5));
        }
        break;
    }
    return image;
}

bool Inside(int v, int low, int high)
{
    // Both ends count as inside, so a switch at 68 answers from 68 to 84. The four switches still
    // do not overlap: the first three end at 84, 109 and 129, and the next ones start at 93, 113
    // and 133.
    return v >= low && v <= high;
}
// The scene edits on the panel's layers; the program's state keeps its undo buffer whole.
CSceneEdits Edits(CStageModel& model)
{
    return CSceneEdits(model, CLvGlobal::Exists() ? &m_app : nullptr);
}
} // namespace

// ---- The widget ---------------------------------------------------------------------------

class CLayerWidget : public QAbstractScrollArea
{
public:
    // The table attaches itself once it is whole: the widget's own construction already
    // sends events to the viewport, and a half-built table must not answer them.
    CLayerWidget()
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFocusPolicy(Qt::StrongFocus);
        viewport()->setAcceptDrops(true);
        viewport()->setMouseTracking(false);
    }
    void Attach(CLayerTable* table) { m_pTable = table; }
    // Called from the table's destructor. The handlers that use the table test for null first, so
    // events arriving afterwards do not reach a destroyed table.
    void Detach() { m_pTable = nullptr; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_pTable == nullptr)
            return;
        QPainter painter(viewport());
        m_pTable->DrawSelf(painter);
    }
    QPoint ToImage(QPointF pt) const
    {
        // Turns a viewport point into image coordinates: scrolled down by 100, a press at y 20
        // becomes y 120.
        return pt.toPoint() + QPoint(0, m_pTable != nullptr ? m_pTable->GetScrollPosition() : 0);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (m_pTable == nullptr || event->button() != Qt::LeftButton)
            return;
        // Kept in viewport coordinates because mouseMoveEvent measures the distance there. ClickAt
        // then decides whether a drag may follow; a press that flipped a switch must not grow into
        // one.
        m_pressAt = event->position().toPoint();
        m_bMayDrag = m_pTable->ClickAt(ToImage(event->position()), 1);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (m_pTable == nullptr || !m_bMayDrag || !(event->buttons() & Qt::LeftButton))
            return;
        if ((event->position().toPoint() - m_pressAt).manhattanLength() < QApplication::startDragDistance())
            return;
        // Cleared before the drag starts, so one press starts at most one drag.
        m_bMayDrag = false;
        m_pTable->StartDrag();
    }
    void mouseReleaseEvent(QMouseEvent*) override { m_bMayDrag = false; }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        // Qt sends the first press of a double click through mousePressEvent, so the single-click
        // handling has already run when ClickAt gets a count of 2.
        if (m_pTable != nullptr && event->button() == Qt::LeftButton)
            m_pTable->ClickAt(ToImage(event->position()), 2);
    }
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        // An ignored event lets Qt offer the context menu to the parent widget.
        if (m_pTable != nullptr && m_pTable->HandleWidgetEvent(event))
            event->accept();
        else
            event->ignore();
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QAbstractScrollArea::resizeEvent(event);
        if (m_pTable != nullptr)
            m_pTable->UpdateScrollbar();
    }
    // Repaints instead of shifting pixels, since DrawSelf works out the visible rows from the
    // scroll position each time.
    void scrollContentsBy(int, int) override { viewport()->update(); }
    bool viewportEvent(QEvent* event) override
    {
        // Drag events arrive at the viewport, not at the scroll area, so the table is offered
        // viewport events here first and the rest take the normal path.
        if (m_pTable != nullptr && m_pTable->HandleDragEvent(event))
            return true;
        return QAbstractScrollArea::viewportEvent(event);
    }

private:
    CLayerTable* m_pTable = nullptr;
    QPoint m_pressAt;
    bool m_bMayDrag = false;
};

// ---- Data ---------------------------------------------------------------------------------

ResIDT CLayerTable::SwitchIconID(int icon, bool on, bool currentRow)
{
    if (icon < kSwitchAlpha || icon > kSwitchFootage)
        return kResIDNone;
    // The columns are current row on, current row off, other row on, other row off. The first
    // switch, off on another row, uses column 2 + 1 = 3 and gives 148.
    return kIconIDs[icon - 1][(currentRow ? 0 : 2) + (on ? 0 : 1)];
}

const QImage& CLayerTable::SwitchIcon(ResIDT id)
{
    // All sixteen pictures are drawn once, on first use, and kept, so the returned reference stays
    // valid. The state number follows the column order of kIconIDs: 0 and 1 are the current row,
    // and even numbers are on. An unknown ID gets an empty image.
    static const std::map<ResIDT, QImage> icons = [] {
        std::map<ResIDT, QImage> made;
        for (int icon = kSwitchAlpha; icon <= kSwitchFootage; ++icon)
            for (int state = 0; state < 4; ++state)
            {
                const bool current = state < 2;
                const bool on = state % 2 == 0;
                made[SwitchIconID(icon, on, current)] = DrawSwitchIcon(icon, on, current);
            }
        return made;
    }();
    static const QImage none;
    const auto it = icons.find(id);
    return it != icons.end() ? it->second : none;
}

// ---- Construction -------------------------------------------------------------------------

CLayerTable::CLayerTable(const SPaneSpec& spec, LView* super, LCommander* superCommander)
    : LView(spec, super, new CLayerWidget), LCommander(superCommander), LDragAndDrop(kDragFlavor)
{
    static_cast<CLayerWidget*>(GetWidget())->Attach(this);
    SetDragSource(GetViewport());
}

// The stage's callbacks capture this panel, so they have to be cleared while the stage still
// exists. If the stage's widget went first, the handler made in SetStage has already set m_pStage
// to null.
CLayerTable::~CLayerTable()
{
    if (auto* w = static_cast<CLayerWidget*>(GetWidget()))
        w->Detach();
    if (m_pStage != nullptr)
    {
        m_pStage->m_fnLayerThumbsChanged = nullptr;
        m_pStage->m_fnLayersScrollChanged = nullptr;
        m_pStage->m_fnHandlesOnTop = nullptr;
    }
}

void CLayerTable::FinishCreateSelf()
{
    LView::FinishCreateSelf();
    // A window built with the stage after this panel hands it over once it is complete.
    LWindow* window = GetWindow();
    if (auto* stage =
            window != nullptr ? dynamic_cast<CStageView*>(window->FindPaneByID(kStagePaneID)) : nullptr)
        SetStage(stage);
    // Without the menu resource the panel simply has no context menu. The selector makes the
    // clicked row current, because the menu's commands act on the current layer.
    if (LMenu::Find(kMenuID) != nullptr)
    {
        auto menu = std::make_unique<CCMAttachment>();
        menu->SetMenuID(kMenuID);
        menu->SetCommandTarget(this);
        menu->SetClickSelector(
            [this](QPoint local) { ContextClickAt(local + QPoint(0, GetScrollPosition())); });
        AddAttachment(menu.release());
    }
    UpdateScrollbar();
    UpdateThumb();
}

void CLayerTable::SetStage(CStageView* stage)
{
    if (stage == nullptr)
        throw LException(err_NilPointer, "stage 'mid1' of the layers panel");
    m_pStage = stage;
    m_pModel = &stage->GetModel();
    // A window deletes its panes in its own order: a stage that goes first must not be
    // reached afterwards, neither by this panel's drawing nor by its destructor.
    CStageModel* model = m_pModel;
    // The panel's widget is the context object, so Qt drops this connection when that widget is
    // destroyed. Comparing with the captured pointers keeps the end of an earlier stage from
    // clearing a newer one.
    QObject::connect(stage->GetWidget(), &QObject::destroyed, GetWidget(), [this, stage, model] {
        if (m_pStage == stage)
            m_pStage = nullptr;
        if (m_pModel == model)
            m_pModel = nullptr;
    });
    ConnectStage();
    UpdateScrollbar();
    UpdateThumb();
}

void CLayerTable::ConnectStage()
{
    // These callbacks hold a raw pointer to this panel, which is why the destructor resets them.
    // The last one is a question the stage asks, answered from m_bAtop at that moment.
    m_pStage->m_fnLayerThumbsChanged = [this] { Refresh(); };
    m_pStage->m_fnLayersScrollChanged = [this] { UpdateScrollbar(); };
    m_pStage->m_fnHandlesOnTop = [this] { return m_bAtop != 0; };
}

// ---- Access -------------------------------------------------------------------------------

int CLayerTable::LayerCount() const
{
    return m_pModel != nullptr ? m_pModel->m_layers.GetSize() : 0;
}

CLayer* CLayerTable::LayerAt(int index) const
{
    // Returns null for an index out of range, and for every index when there is no model, as the
    // count is then 0. Callers that pass CurrentLayer() rely on this instead of testing the model.
    if (index < 0 || index >= LayerCount())
        return nullptr;
    return static_cast<CLayer*>(m_pModel->m_layers[index]);
}

int CLayerTable::CurrentLayer() const
{
    return m_pModel != nullptr ? m_pModel->m_nCurLayer : 0;
}

QRect CLayerTable::IconRect(int icon, int rowTop)
{
    return {kIconLeft[icon - 1], rowTop + kIconTop, kIconWidth, kIconBottom - kIconTop};
}

QRect CLayerTable::ThumbRect(int rowTop) const
{
    return {kThumbInset, rowTop + kThumbInset, m_nLayerThumbWidth, m_nLayerThumbHeight};
}

int CLayerTable::DividingLineAt(int imageY, int layerCount)
{
    const int y = std::max(imageY, 1);
    const int r = (y - 1) / kRowHeight;
    const int line = y >= kRowHeight * r + 31 ? r + 1 : r;
    return std::min(line, layerCount);
}

int CLayerTable::DropTarget(int line, int layerCount, int current)
{
    if (line < 0 || line > layerCount || current < 0 || current >= layerCount)
        return -1;
    int target = layerCount - line;
    if (target > current && target != 0)
        --target;
    target = std::min(target, layerCount - 1);
    return target == current ? -1 : target;
}

// ---- Drawing ------------------------------------------------------------------------------

int CLayerTable::CountColoredLayers() const
{
    int n = 0;
    for (int i = 0; i < LayerCount(); ++i)
        if (LayerAt(i)->GetColorIndex() >= 0)
            ++n;
    return n;
}

// Paints in image coordinates. DrawSelf supplies the shift and the clip for the screen;
// RenderImage sets no clip and so gets every row.
void CLayerTable::PaintRows(QPainter& painter, int width, int height) const
{
    const int count = LayerCount();
    painter.save();
    QFont font = QApplication::font();
    font.setPointSize(9);
    painter.setFont(font);
    painter.fillRect(QRect(0, 0, width, std::max(height, kRowHeight * count)), kWhite);
    // The pink highlight of the current row is used only while no layer has a colour. Once one
    // has, the current row is told apart by its frame, darker text and stronger switch icons.
    const bool anyColor = CountColoredLayers() > 0;
    const int current = CurrentLayer();
    const QFontMetrics metrics(font);
    // Only the rows in the painter's clip are drawn: a long list paints what is shown.
    const QRect shown = painter.hasClipping() ? painter.clipBoundingRect().toAlignedRect()
                                              : QRect(0, 0, width, std::max(height, kRowHeight * count));
    for (int i = count - 1; i >= 0; --i)
    {
        const CLayer& layer = *LayerAt(i);
        const int top = RowTop(i);
        // QRect::bottom() is the last pixel line inside the rectangle, hence the + 1. A row that
        // only touches the clip from outside is skipped.
        if (top >= shown.bottom() + 1 || top + kRowHeight <= shown.top())
            continue;
        const bool isCurrent = i == current;
        const int colorIndex = layer.GetColorIndex();
        QColor background = kWhite;
        if (colorIndex >= 0 && colorIndex < 8)
            background = QColor(LAYER_COLORS_RED[colorIndex], LAYER_COLORS_GREEN[colorIndex],
                                LAYER_COLORS_BLUE[colorIndex]);
        else if (!anyColor && isCurrent)
            background = kPink;
        painter.fillRect(QRect(0, top, width, kRowHeight), background);
        if (isCurrent)
        {
            const int bottom = top + kRowHeight - 1;
            const int right = width - 1;
            painter.setPen(kFrameDark);
            painter.drawLine(0, bottom, 0, top);
            painter.drawLine(0, top, right - 1, top);
            painter.setPen(kFrameLight);
            painter.drawLine(right - 1, top, right - 1, bottom - 1);
            painter.drawLine(right - 1, bottom - 1, 0, bottom - 1);
        }
        // The order must match kIconLeft, kIconIDs and the switch constants, since all are reached
        // through the switch number minus one.
        const int switches[4] = {layer.m_bKeying, layer.m_bEditable, layer.m_bShowObjects, layer.m_bShowBg};
        for (int icon = kSwitchAlpha; icon <= kSwitchFootage; ++icon)
            painter.drawImage(IconRect(icon, top).topLeft(),
                              SwitchIcon(SwitchIconID(icon, switches[icon - 1] != 0, isCurrent)));
        painter.setPen(isCurrent ? QColor(Qt::black) : kOtherName);
        const std::string name = LvCutUtf8(static_cast<const char*>(layer.m_strName), kMaxName);
        painter.drawText(kNameX, top + kNameBaseline, QString::fromStdString(name));
        std::string file = "--------";
        std::string frames = " ";
        if (layer.m_nBgFileCount != 0)
        {
            if (layer.m_arrBgFiles.GetSize() > 0)
                file = static_cast<const char*>(layer.m_arrBgFiles[0]);
            // A movie shows its frame count, other footage its number of files. The start is
            // stored from 0 and shown from 1, so 120 files with a start of 0 read "120 @ 1".
            const int frameCount = layer.m_hMovie ? layer.m_nMovieFrames : layer.m_nBgFileCount;
            char text[48];
            std::snprintf(text, sizeof(text), "%d @ %d", frameCount, layer.m_nBgStart + 1);
            frames = text;
        }
        const QString right = QString::fromStdString(frames);
        // The frame text is measured first and ends five pixels from the right edge. The file name
        // is then clipped four pixels before it, so a long path cannot run into the numbers.
        const int rightX = width - 5 - metrics.horizontalAdvance(right);
        painter.save();
        painter.setClipRect(QRect(0, top, std::max(0, rightX - 4), kRowHeight), Qt::IntersectClip);
        painter.drawText(kThumbInset, top + kFootageBaseline, QString::fromStdString(file));
        painter.restore();
        painter.drawText(rightX, top + kFootageBaseline, right);
        const QRect thumb = ThumbRect(top);
        const lvmedia::RgbaImage* image = layer.m_pThumbGWorld.get();
        // The buffer must hold four bytes per pixel, because the QImage below reads it in place.
        // The product is computed as size_t so that large dimensions do not overflow an int. A
        // missing or short buffer gets the plain grey box instead.
        if (image != nullptr && image->m_nWidth > 0 && image->m_nHeight > 0 &&
            image->m_arrPixels.size() >=
                static_cast<size_t>(image->m_nWidth) * static_cast<size_t>(image->m_nHeight) * 4)
        {
            // This wraps the layer's pixels without copying them, so it must not outlive the
            // layer's image. The format ignores the fourth byte, so the thumbnail is drawn opaque.
            const QImage picture(image->m_arrPixels.data(), image->m_nWidth, image->m_nHeight,
                                 image->m_nWidth * 4, QImage::Format_RGBX8888);
            painter.drawImage(thumb, picture);
        }
        else
        {
            painter.fillRect(thumb, kNoThumb);
        }
    }
    if (m_nDropLine >= 0)
        painter.fillRect(QRect(1, kRowHeight * m_nDropLine - 1, width, 2), Qt::black);
    painter.restore();
}

QImage CLayerTable::RenderImage(int width) const
{
    // Qt cannot paint on an image of zero height, so an empty list still gives one pixel line.
    QImage image(width, std::max(1, kRowHeight * LayerCount()), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintRows(painter, width, image.height());
    return image;
}

void CLayerTable::DrawSelf(QPainter& painter)
{
    if (m_bNoDrawing != 0)
        return;
    const QWidget* viewport = GetViewport();
    const QSize size = viewport != nullptr ? viewport->size() : GetFrameSize();
    // After the shift the painter uses image coordinates, so the clip starts at the scroll
    // position. Adding that position to the height makes the white fill reach the bottom of the
    // viewport when the rows end sooner.
    painter.translate(0, -GetScrollPosition());
    painter.setClipRect(QRect(0, GetScrollPosition(), size.width(), size.height()));
    PaintRows(painter, size.width(), size.height() + GetScrollPosition());
}

// ---- Scrolling ----------------------------------------------------------------------------

QWidget* CLayerTable::GetViewport() const
{
    auto* w = static_cast<CLayerWidget*>(GetWidget());
    return w != nullptr ? w->viewport() : nullptr;
}

int CLayerTable::GetScrollPosition() const
{
    auto* w = static_cast<CLayerWidget*>(GetWidget());
    return w != nullptr ? w->verticalScrollBar()->value() : 0;
}

void CLayerTable::ScrollImageTo(int y)
{
    if (auto* w = static_cast<CLayerWidget*>(GetWidget()))
    {
        // The scrollbar holds the value within its range, so callers may pass a position past the
        // end.
        w->verticalScrollBar()->setValue(y);
        w->viewport()->update();
    }
}

void CLayerTable::UpdateScrollbar()
{
    auto* w = static_cast<CLayerWidget*>(GetWidget());
    if (w == nullptr)
        return;
    QScrollBar* bar = w->verticalScrollBar();
    const int page = w->viewport()->height();
    // The range is the list height less one page, or 0 when everything fits. Narrowing it also
    // pulls the current position back inside, as after a deletion. Run this whenever the row count
    // or the viewport height changes.
    bar->setRange(0, std::max(0, kRowHeight * LayerCount() - page));
    bar->setSingleStep(kScrollUnit);
    bar->setPageStep(std::max(kScrollUnit, page));
    Refresh();
    w->viewport()->update();
}

void CLayerTable::UpdateThumb()
{
    const int width = m_pModel != nullptr ? m_pModel->m_nStageWidth : 0;
    const int height = m_pModel != nullptr ? m_pModel->m_nStageHeight : 0;
    const QSize size = CStageView::LayerThumbnailSize(width, height);
    m_nLayerThumbWidth = size.width();
    m_nLayerThumbHeight = size.height();
    Refresh();
    if (GetViewport() != nullptr)
        GetViewport()->update();
}

// ---- Clicks -------------------------------------------------------------------------------

bool CLayerTable::ClickAt(QPoint imagePt, int clickCount)
{
    // Takes image coordinates. The result is true only when a row was hit and no switch flipped,
    // which the widget takes as leave to start a drag.
    const int count = LayerCount();
    if (m_pModel == nullptr)
        return false;
    const int h = imagePt.x();
    const int v = imagePt.y();
    if (clickCount >= 2)
    {
        // A double click below the last row adds a layer. Anywhere else it is tested against the
        // current layer's row only: the first switch, the thumbnail, then the name.
        if (v >= kRowHeight * count)
        {
            AddLayer();
            return false;
        }
        CLayer* layer = LayerAt(CurrentLayer());
        if (layer == nullptr)
            return false;
        const int top = RowTop(CurrentLayer());
        if (Inside(v, top + kIconTop, top + kIconBottom) &&
            Inside(h, kIconLeft[0], kIconLeft[0] + kIconWidth))
        {
            OnTransparency();
            return false;
        }
        if (Inside(v, top + kThumbInset, top + kThumbInset + m_nLayerThumbHeight) &&
            Inside(h, kThumbInset, kThumbInset + m_nLayerThumbWidth))
        {
            if (m_pStage != nullptr)
                m_pStage->ToggleBgImage(CurrentLayer());
            return false;
        }
        // The name is measured with the same font, size and length limit that PaintRows uses.
        // Change both together, or the clickable width no longer matches the drawn name.
        QFont font = QApplication::font();
        font.setPointSize(9);
        const int nameWidth = QFontMetrics(font).horizontalAdvance(
            QString::fromStdString(LvCutUtf8(static_cast<const char*>(layer->m_strName), kMaxName)));
        if (Inside(v, top + kThumbInset, top + kNameBaseline) && Inside(h, kNameX, kNameX + nameWidth))
            Rename();
        return false;
    }

    int made = -1;
    bool flipped = false;
    for (int i = count - 1; i >= 0 && !flipped; --i)
    {
        CLayer& layer = *LayerAt(i);
        const int top = RowTop(i);
        int icon = kSwitchNone;
        if (Inside(v, top + kIconTop, top + kIconBottom))
            for (int k = kSwitchAlpha; k <= kSwitchFootage; ++k)
                if (Inside(h, kIconLeft[k - 1], kIconLeft[k - 1] + kIconWidth))
                    icon = k;
        // When no footage is loaded, this switch and the footage switch fall through to the row
        // test, so the click selects the layer instead of flipping anything.
        if (icon == kSwitchAlpha && layer.m_bBgLoaded)
        {
            layer.m_bKeying = layer.m_bKeying ? 0 : 1;
            layer.RebuildBgAlpha();
            flipped = true;
        }
        else if (icon == kSwitchObjects)
        {
            layer.m_bEditable = layer.m_bEditable ? 0 : 1;
            flipped = true;
        }
        else if (icon == kSwitchVisible)
        {
            layer.m_bShowObjects = layer.m_bShowObjects ? 0 : 1;
            flipped = true;
        }
        else if (icon == kSwitchFootage && layer.m_bBgLoaded)
        {
            layer.m_bShowBg = layer.m_bShowBg ? 0 : 1;
            flipped = true;
        }
        else if (Inside(v, top, top + kRowHeight))
        {
            // The bounds are inclusive, so the pixel line where two rows meet matches both. The
            // loop runs down the list and the later match stays, giving the point to the lower
            // row, where that line is drawn.
            made = i;
        }
    }
    if (flipped)
    {
        SetModified();
        UpdateToolbarButtons();
    }
    // A press on the row that is already current skips the selection and its updates but still
    // allows a drag. A flipped switch leaves made at -1, so it does not change the current layer.
    if (made >= 0 && made != CurrentLayer() && Edits(*m_pModel).SelectLayer(made))
        AfterClickLayer();
    if (flipped)
    {
        Refresh();
        if (GetViewport() != nullptr)
            GetViewport()->update();
        RedrawStage();
    }
    return made >= 0 && !flipped;
}

bool CLayerTable::ContextClickAt(QPoint imagePt)
{
    const int count = LayerCount();
    // The height check must come before the division below: a y past the last row would give a
    // negative layer. With 3 layers, a y within the first row gives layer 2.
    if (m_pModel == nullptr || imagePt.y() < 0 || imagePt.y() >= kRowHeight * count)
        return false;
    // Rows run from the top layer down.
    const int layer = count - 1 - imagePt.y() / kRowHeight;
    if (layer != CurrentLayer() && Edits(*m_pModel).SelectLayer(layer))
        AfterClickLayer();
    return true;
}

void CLayerTable::MouseEnter(QPoint, const EventRecord&)
{
    // Rename sets gFocusLocked while its dialog is open, so moving the pointer over the panel then
    // does not take the command target.
    if (!gFocusLocked)
        SwitchTarget(this);
}

// ---- Current layer ------------------------------------------------------------------------

void CLayerTable::CheckCurrentOnlyStatus()
{
    // Reapplies the "current only" modes after the current layer or the layer list has changed;
    // switches whose mode is off are left alone. A layer without loaded footage gets 0 for its
    // footage switch even when it is the current one.
    const int current = CurrentLayer();
    for (int i = 0; i < LayerCount(); ++i)
    {
        CLayer& layer = *LayerAt(i);
        const int isCurrent = i == current ? 1 : 0;
        if (m_bCurrentOnlyObjects)
            layer.m_bEditable = isCurrent;
        if (m_bCurrentOnlyVisible)
            layer.m_bShowObjects = isCurrent;
        if (m_bCurrentOnlyFootage)
            layer.m_bShowBg = layer.m_bBgLoaded ? isCurrent : 0;
    }
}

void CLayerTable::AfterClickLayer()
{
    // The switches are settled first, so the stage redraw at the end already uses their new
    // values.
    CheckCurrentOnlyStatus();
    Refresh();
    if (GetViewport() != nullptr)
        GetViewport()->update();
    if (m_pModel != nullptr)
        Edits(*m_pModel).SelectLayer(CurrentLayer());
    if (CTreeTable* tree = Hierarchy())
        tree->SelectLayer(CurrentLayer(), kHierarchyLayerKind);
    RedrawStage();
}

void CLayerTable::UpdateSelectedLayer(int layer)
{
    // Unlike AfterClickLayer, this neither selects the layer in the hierarchy tree nor redraws the
    // stage; a caller that needs either has to do it.
    if (m_pModel == nullptr || !Edits(*m_pModel).SelectLayer(layer))
        return;
    CheckCurrentOnlyStatus();
    Refresh();
}

// ---- Neighbours ---------------------------------------------------------------------------

CTreeTable* CLayerTable::Hierarchy() const
{
    LWindow* window = GetWindow();
    if (auto* frame = dynamic_cast<CMainFrame*>(window))
        return frame->GetHierarchy();
    return nullptr;
}

void CLayerTable::RebuildHierarchy(bool select)
{
    // The selection comes after the rebuild so that it applies to the new tree. In a window other
    // than the main frame there is no tree and nothing happens.
    if (CTreeTable* tree = Hierarchy())
    {
        tree->RebuildTree();
        if (select)
            tree->SelectLayer(CurrentLayer(), kHierarchyLayerKind);
    }
}

void CLayerTable::SetModified()
{
    if (CLvGlobal::Exists() && m_app.m_pDoc != nullptr)
        m_app.m_pDoc->SetModifiedFlag(1);
}

void CLayerTable::RedrawStage()
{
    if (m_pStage != nullptr)
        m_pStage->RedrawWindow();
}

void CLayerTable::UpdateToolbarButtons()
{
    if (auto* frame = dynamic_cast<CMainFrame*>(GetWindow()))
        frame->UpdateToolbarButtons();
}

bool CLayerTable::IsPlaying() const
{
    return CLvGlobal::Exists() && m_app.m_bPlaying != 0;
}

void CLayerTable::Changed(bool redrawStage)
{
    Refresh();
    if (GetViewport() != nullptr)
        GetViewport()->update();
    if (redrawStage)
        RedrawStage();
}

// ---- Commands -----------------------------------------------------------------------------

void CLayerTable::AddLayer()
{
    // Rename asks for a name for whichever layer is current after the edit. Cancelling it keeps
    // the layer, so the tree is rebuilt here too and not only inside Rename.
    if (m_pModel == nullptr || !Edits(*m_pModel).AddLayer())
        return;
    Rename();
    CheckCurrentOnlyStatus();
    RebuildHierarchy(true);
    RedrawStage();
    SetModified();
    UpdateScrollbar();
    ScrollImageTo(0);
}

void CLayerTable::DuplicateLayer()
{
    if (m_pModel == nullptr || !Edits(*m_pModel).DuplicateLayer())
        return;
    // Relies on the edit leaving the copy as the current layer. A thumbnail is made only when the
    // copy has footage files.
    CLayer* copy = LayerAt(CurrentLayer());
    if (m_pStage != nullptr && copy->m_nBgFileCount > 0)
        m_pStage->CreateLayerThumbnail(copy);
    Rename();
    CheckCurrentOnlyStatus();
    UpdateScrollbar();
    RebuildHierarchy(true);
    RedrawStage();
    SetModified();
}

void CLayerTable::DeleteLayer()
{
    // The last remaining layer cannot be deleted; FindCommandStatus disables the command under the
    // same condition.
    if (m_pModel == nullptr || LayerCount() <= 1)
        return;
    if (AfxMessageBox("Delete this Layer?\r\r(no UNDO -- Will also clear all UNDO info)", kMsgBoxYesNo) !=
        kMsgBoxOK)
        return;
    if (!Edits(*m_pModel).DeleteLayer())
        return;
    CheckCurrentOnlyStatus();
    UpdateScrollbar();
    RebuildHierarchy(true);
    RedrawStage();
    SetModified();
}

void CLayerTable::Rename()
{
    CLayer* layer = LayerAt(CurrentLayer());
    if (layer == nullptr)
        return;
    std::string name = LvCutUtf8(static_cast<const char*>(layer->m_strName), kMaxName);
    // The lock has to be released on every way out, an exception included, or MouseEnter would go
    // on refusing to make this panel the command target.
    gFocusLocked = true;
    bool ok = false;
    try
    {
        ok = m_fnRenameDialog ? m_fnRenameDialog(name) : CLayerPropsDlg::Ask(this, name);
    }
    catch (...)
    {
        gFocusLocked = false;
        throw;
    }
    gFocusLocked = false;
    // A cancelled dialog and a refused rename both end here, leaving the project's modified flag
    // as it was.
    if (!ok || !Edits(*m_pModel).RenameLayer(CurrentLayer(), name))
        return;
    SetModified();
    Changed(false);
    RebuildHierarchy(true);
}

void CLayerTable::OnTransparency()
{
    CLayer* layer = LayerAt(CurrentLayer());
    if (layer == nullptr || layer->m_nBgFileCount < 1)
        return;
    if (!Lv_DoLayerTransparency(*layer, this))
        return;
    SetModified();
    RedrawStage();
}

void CLayerTable::SetCurrentColor(int index)
{
    if (CLayer* layer = LayerAt(CurrentLayer()))
    {
        layer->SetColorIndex(index);
        SetModified();
    }
    Changed(false);
}

bool CLayerTable::ObeyCommand(CommandT command, void* ioParam)
{
    if (command >= MenuItem(kColorMenuID, 1) && command <= MenuItem(kColorMenuID, 10))
    {
        // Item 1 removes the colour, and items 3 to 10 give indices 0 to 7, matching the eight
        // tints. Item 2 changes nothing but still counts as handled.
        const int item = static_cast<int>(command - MenuItem(kColorMenuID, 0));
        if (item == 1)
            SetCurrentColor(-1);
        else if (item >= 3)
            SetCurrentColor(item - 3);
        return true;
    }
    // Commands outside this panel's menu go on to LCommander. Inside the range every item counts
    // as handled, so a number without a case below does nothing and is not passed on.
    if (command < MenuItem(kMenuID, 0) || command > MenuItem(kMenuID, 0xffff))
        return LCommander::ObeyCommand(command, ioParam);
    const int item = static_cast<int>(command - MenuItem(kMenuID, 0));
    CLayer* current = LayerAt(CurrentLayer());
    // Modes switched on take the current layer as the only one.
    const auto mode = [&](int& flag, int CLayer::*member, bool needsFootage) {
        // Switching a mode on clears the switch on all layers and then sets it on the current one.
        // With needsFootage and nothing loaded there, it stays clear everywhere. Switching a mode
        // off leaves the layers as they are and does not bring back their earlier switches.
        flag = flag ? 0 : 1;
        if (flag)
            for (int i = 0; i < LayerCount(); ++i)
                LayerAt(i)->*member = 0;
        if (flag && current != nullptr && (!needsFootage || current->m_bBgLoaded))
            current->*member = 1;
        Changed(true);
    };
    switch (item)
    {
    case 3:
        AddLayer();
        break;
    case 4:
        DuplicateLayer();
        break;
    case 5:
        DeleteLayer();
        break;
    case 7:
        if (m_pStage != nullptr)
            m_pStage->ToggleBgImage(CurrentLayer());
        break;
    case 8:
        OnTransparency();
        break;
    case 10:
        mode(m_bCurrentOnlyObjects, &CLayer::m_bEditable, false);
        break;
    case 11:
        mode(m_bCurrentOnlyVisible, &CLayer::m_bShowObjects, false);
        break;
    case 12:
        mode(m_bCurrentOnlyFootage, &CLayer::m_bShowBg, true);
        break;
    case 14:
        // The stage reads this flag through the callback set in ConnectStage, so redrawing it is
        // enough to apply the change.
        m_bAtop = m_bAtop ? 0 : 1;
        RedrawStage();
        break;
    case 17:
        Rename();
        break;
    default:
        break;
    }
    return true;
}

void CLayerTable::FindCommandStatus(CommandT command, SCommandStatus& status)
{
    // Status is asked for by four-letter code, while ObeyCommand handles menu and item numbers, so
    // a new command needs an entry in both. Playback disables the panel's commands except the
    // colour choices.
    const bool playing = IsPlaying();
    const CLayer* current = LayerAt(CurrentLayer());
    const bool footage = current != nullptr && current->m_bBgLoaded != 0;
    const auto mark = [&](bool on) {
        status.bUsesMark = true;
        status.nMark = on ? kCheckMarkChar : kNoMarkChar;
    };
    if (command == Cmd("newl") || command == Cmd("dupl") || command == Cmd("rena") || command == Cmd("colr"))
        status.bEnabled = !playing;
    else if (command == Cmd("dell"))
        status.bEnabled = !playing && LayerCount() > 1;
    else if (command == Cmd("bgim"))
    {
        status.bEnabled = !playing;
        mark(footage);
    }
    else if (command == Cmd("tran"))
        status.bEnabled = !playing && footage;
    else if (command == Cmd("curo") || command == Cmd("curp") || command == Cmd("curb") ||
             command == Cmd("atop"))
    {
        status.bEnabled = !playing;
        const int flag = command == Cmd("curo")   ? m_bCurrentOnlyObjects
                         : command == Cmd("curp") ? m_bCurrentOnlyVisible
                         : command == Cmd("curb") ? m_bCurrentOnlyFootage
                                                  : m_bAtop;
        mark(flag != 0);
    }
    else if (command >= Cmd("col0") && command <= Cmd("col8"))
    {
        status.bEnabled = true;
        // The codes differ only in their last character, so the subtraction gives 0 to 8 before
        // the 1 is taken off: "col0" becomes -1, no colour, and "col8" becomes 7.
        const int wanted = static_cast<int>(command - Cmd("col0")) - 1;
        mark(current != nullptr && current->GetColorIndex() == wanted);
    }
    else
        LCommander::FindCommandStatus(command, status);
}

// ---- Drag and drop ------------------------------------------------------------------------

QByteArray CLayerTable::DragData(int layer)
{
    // A fixed-width integer in the machine's own byte order, so ReceiveDragItem can check the size
    // and copy the bytes straight back.
    const std::int32_t value = layer;
    return QByteArray(reinterpret_cast<const char*>(&value), sizeof(value));
}

void CLayerTable::StartDrag()
{
    // ClickAt has already made the pressed row current, so the current layer is the one to drag.
    if (LayerAt(CurrentLayer()) != nullptr)
        DoDrag(DragData(CurrentLayer()));
}

void CLayerTable::DragEntered()
{
    // -1 means no drop line, so PaintRows draws no mark until TrackDropLine sets one.
    m_nDropLine = -1;
}

void CLayerTable::DragLeft()
{
    m_nDropLine = -1;
    Changed(false);
}

void CLayerTable::TrackDropLine(QPoint local)
{
    const int count = LayerCount();
    const int line = DividingLineAt(local.y() + GetScrollPosition(), count);
    if (line == m_nDropLine)
        return;
    if (GetViewport() != nullptr)
    {
        const int pos = GetScrollPosition();
        // The first line is rounded up and the last down, so both lie within the visible part.
        // Scrolled half a row down, the first shown line is 1, the lower edge of the half-hidden
        // row.
        const int firstShown = (pos + kRowHeight - 1) / kRowHeight;
        const int lastShown = (pos + GetViewport()->height()) / kRowHeight;
        // A resting drag scrolls a row at a time, paced by the clock, not by waiting.
        const bool due = !m_lastAutoScroll.isValid() || m_lastAutoScroll.elapsed() >= kAutoScrollMs;
        if (due && line == firstShown && pos > 0)
        {
            ScrollImageTo(std::max(0, pos - kRowHeight));
            m_lastAutoScroll.start();
        }
        else if (due && line == lastShown && line < count)
        {
            ScrollImageTo(pos + kRowHeight);
            m_lastAutoScroll.start();
        }
    }
    m_nDropLine = line;
    Changed(false);
}

void CLayerTable::ReceiveDragItem(const QByteArray& data, QPoint local)
{
    std::int32_t dragged = -1;
    // Data of any other size leaves dragged at -1, for which LayerAt returns null, so nothing is
    // moved.
    if (data.size() == sizeof(dragged))
        std::memcpy(&dragged, data.constData(), sizeof(dragged));
    // The drag carries the layer it started with; a layer gone or changed meanwhile is not moved.
    if (dragged == CurrentLayer() && LayerAt(dragged) != nullptr)
        MoveCurrentLayerToLine(
            m_nDropLine >= 0 ? m_nDropLine : DividingLineAt(local.y() + GetScrollPosition(), LayerCount()));
    // Cleared only after the move, because the drop goes to the line last shown and works one out
    // from the point only when there was none.
    m_nDropLine = -1;
    Changed(false);
}

void CLayerTable::MoveCurrentLayerToLine(int line)
{
    // A drop on either edge of the layer's own row gives -1 and ends here, so the project is not
    // marked modified.
    const int target = DropTarget(line, LayerCount(), CurrentLayer());
    if (target < 0 || m_pModel == nullptr)
        return;
    if (!Edits(*m_pModel).MoveLayer(CurrentLayer(), target))
        return;
    RebuildHierarchy(true);
    CheckCurrentOnlyStatus();
    RedrawStage();
    SetModified();
    Changed(false);
}
