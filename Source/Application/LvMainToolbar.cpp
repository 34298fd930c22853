/*
 * Draws the toolbar's icons and describes its strip as a tree of pane specs, without making a pane
 * itself. The tables of codes, painters and tips run in parallel, and a button's index in them
 * also decides its icon ID and the gap before it. Lv_RegisterToolbarIcons puts the drawn images
 * into UPictures under those IDs, and Lv_MainToolbarLayout writes the same IDs into the button
 * specs. The two halves share nothing but IconOf and the icon constants, so both have to take an
 * ID from there.
 */
#include "LvMainToolbar.h"

#include "LToolbarButton.h"
#include "LTooltipAttachment.h"
#include "UPictures.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

// Each code has exactly four characters, padded with spaces as in "up  ", because the layout turns
// it into a four-character code. The position is the button's index: inserting or moving a code
// means the same change in PAINTERS and kToolbarTips, and new numbers in IconOf and in the
// layout's group breaks.
const std::array<const char*, kToolbarButtonCount> kToolbarCodes = {
    "new ", "open", "save", "cut ", "copy", "past", "undo", "redo", "proj", "emmi", "defl", "bloc",
    "forc", "show", "move", "left", "up  ", "down", "righ", "rewi", "play", "outp", "loop"};

namespace
{
constexpr int kIconSize = 24;
// Every button but play and output takes this ID plus its index: 'new ' gets 3000 and 'loop' gets
// 3022, while 3020 and 3021 are passed over.
constexpr ResIDT kFirstIconID = 3000;
constexpr int kButtonSize = 32;
constexpr QColor kInk(45, 50, 60);
constexpr QColor kAccent(30, 110, 200);

using Painter = void (*)(QPainter&);

// The outline leaves out the top right corner by 5 units each way, like a turned-down page. The
// brush stays white afterwards, so a painter that draws more after it sets its own brush first.
void Page(QPainter& p, QRectF r)
{
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - 5, r.top());
    path.lineTo(r.right(), r.top() + 5);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(path);
}

// The arrow is laid out around the origin, pointing right. Translating before rotating makes it
// turn about the icon's middle and not its corner. As y runs downwards, angles go clockwise: at 90
// the tip (8, 0) lands on (12, 20), so the arrow points down.
void Arrow(QPainter& p, double angleDegrees)
{
    p.save();
    p.translate(12, 12);
    p.rotate(angleDegrees);
    p.setBrush(kInk);
    p.drawPolygon(QPolygonF({QPointF(8, 0), QPointF(-5, -7), QPointF(-5, 7)}));
    p.restore();
}

void CurvedArrow(QPainter& p, bool bBack)
{
    p.save();
    // Redo is undo mirrored: x becomes 24 - x, so the arrowhead's tip moves from (5, 17) to (19,
    // 17). The saved state is restored at the end, which keeps the mirroring inside this function.
    if (!bBack)
    {
        p.translate(24, 0);
        p.scale(-1, 1);
    }
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so this is
    // the upper half of the ellipse. It ends at the left, where the arrowhead sits.
    p.drawArc(QRectF(5, 6, 14, 14), 0, 180 * 16);
    p.setBrush(kInk);
    p.drawPolygon(QPolygonF({QPointF(1, 12), QPointF(9, 12), QPointF(5, 17)}));
    p.restore();
}

// One painter for each button, in the order of kToolbarCodes. A null entry means that the loop in
// Lv_RegisterToolbarIcons draws nothing for it. The array's size is fixed, so an entry forgotten
// at the end still compiles, as null, and leaves that button's icon unregistered.
const Painter PAINTERS[kToolbarButtonCount] = {
    [](QPainter& p) { Page(p, QRectF(5, 2, 14, 20)); },
    [](QPainter& p) {
        p.setBrush(QColor(235, 200, 90));
        p.drawRect(QRectF(2, 7, 20, 13));
        p.drawRect(QRectF(2, 4, 8, 3));
    },
    [](QPainter& p) {
        p.setBrush(kAccent);
        p.drawRect(QRectF(3, 3, 18, 18));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7, 3, 10, 7));
        p.drawRect(QRectF(6, 14, 12, 7));
    },
    [](QPainter& p) {
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(7, 18), 3.5, 3.5);
        p.drawEllipse(QPointF(17, 18), 3.5, 3.5);
        p.drawLine(QPointF(9, 15), QPointF(18, 3));
        p.drawLine(QPointF(15, 15), QPointF(6, 3));
    },
    [](QPainter& p) {
        Page(p, QRectF(3, 2, 12, 15));
        Page(p, QRectF(9, 7, 12, 15));
    },
    [](QPainter& p) {
        p.setBrush(QColor(190, 150, 100));
        p.drawRect(QRectF(4, 4, 16, 18));
        Page(p, QRectF(7, 8, 10, 11));
        p.setBrush(kInk);
        p.drawRect(QRectF(9, 2, 6, 4));
    },
    [](QPainter& p) { CurvedArrow(p, true); },
    [](QPainter& p) { CurvedArrow(p, false); },
    [](QPainter& p) {
        p.setBrush(QColor(220, 225, 235));
        p.drawRect(QRectF(2, 5, 20, 14));
        p.setBrush(kAccent);
        p.drawRect(QRectF(5, 8, 14, 8));
    },
    [](QPainter& p) {
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF({QPointF(6, 2), QPointF(6, 20), QPointF(10, 16), QPointF(13, 22),
                                 QPointF(15, 21), QPointF(12, 15), QPointF(18, 15)}));
    },
    [](QPainter& p) {
        p.setPen(QPen(kAccent, 3));
        p.drawLine(QPointF(3, 19), QPointF(21, 7));
        p.setPen(QPen(kInk, 1.5));
        p.drawLine(QPointF(8, 4), QPointF(12, 11));
        p.drawLine(QPointF(12, 11), QPointF(17, 4));
    },
    [](QPainter& p) {
        p.setBrush(QColor(200, 60, 50));
        p.drawPolygon(
            QPolygonF({QPointF(4, 6), QPointF(18, 3), QPointF(21, 16), QPointF(10, 21), QPointF(3, 15)}));
    },
    [](QPainter& p) {
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(12, 12), 4, 4);
        for (int i = 0; i < 4; ++i)
        {
            // Four rays a quarter turn apart, from 6 to 10 units off the middle, clear of the
            // circle of radius 4. The first runs from (18, 12) to (22, 12).
            const double a = i * M_PI / 2;
            p.drawLine(QPointF(12 + 6 * std::cos(a), 12 + 6 * std::sin(a)),
                       QPointF(12 + 10 * std::cos(a), 12 + 10 * std::sin(a)));
        }
    },
    [](QPainter& p) {
        p.setPen(Qt::NoPen);
        const QPointF dots[] = {{6, 7}, {15, 5}, {11, 12}, {18, 14}, {6, 17}, {13, 19}};
        int i = 0;
        for (const QPointF& d : dots)
        {
            // Steps of 47 degrees spread the hues of the six dots from 0 to 235. The remainder
            // keeps the hue in Qt's range should more dots be added.
            p.setBrush(QColor::fromHsv((i++ * 47) % 360, 200, 240));
            p.drawEllipse(d, 2.5, 2.5);
        }
    },
    [](QPainter& p) {
        p.drawLine(QPointF(12, 3), QPointF(12, 21));
        p.drawLine(QPointF(3, 12), QPointF(21, 12));
        p.setBrush(kInk);
        p.drawPolygon(QPolygonF({QPointF(12, 1), QPointF(9, 5), QPointF(15, 5)}));
        p.drawPolygon(QPolygonF({QPointF(12, 23), QPointF(9, 19), QPointF(15, 19)}));
        p.drawPolygon(QPolygonF({QPointF(1, 12), QPointF(5, 9), QPointF(5, 15)}));
        p.drawPolygon(QPolygonF({QPointF(23, 12), QPointF(19, 9), QPointF(19, 15)}));
    },
    [](QPainter& p) { Arrow(p, 180); },
    [](QPainter& p) { Arrow(p, 270); },
    [](QPainter& p) { Arrow(p, 90); },
    [](QPainter& p) { Arrow(p, 0); },
    [](QPainter& p) {
        p.setBrush(kInk);
        p.drawRect(QRectF(3, 5, 2, 14));
        p.drawPolygon(QPolygonF({QPointF(5, 12), QPointF(13, 5), QPointF(13, 19)}));
        p.drawPolygon(QPolygonF({QPointF(13, 12), QPointF(21, 5), QPointF(21, 19)}));
    },
    nullptr, // play: icon 147
    nullptr, // output: icon 148
    [](QPainter& p) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(kInk, 2.5));
        // Starting at 30 degrees and spanning 300 leaves a gap of 60 degrees at the right, and the
        // arrowhead covers the arc's upper end.
        p.drawArc(QRectF(4, 5, 16, 14), 30 * 16, 300 * 16);
        p.setBrush(kInk);
        p.drawPolygon(QPolygonF({QPointF(17, 3), QPointF(22, 9), QPointF(15, 10)}));
    },
};

QImage DrawIcon(Painter painter)
{
    QImage image(kIconSize, kIconSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so without this the parts no painter touches would show
    // garbage.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kInk, 1.5));
    painter(p);
    return image;
}

// 20 and 21 are the places of 'play' and 'outp' in kToolbarCodes. They have fixed IDs in the
// header, and these two numbers must follow if the order changes.
ResIDT IconOf(int index)
{
    if (index == 20)
        return kPlayIconID;
    if (index == 21)
        return kOutputIconID;
    return kFirstIconID + index;
}

SPaneSpec Label(int x, int y, int width, const char* text)
{
    return LvMakePaneSpec(LvFourCC("stxt"), kPaneIDNone, QRect(x, y, width, 22), text);
}
} // namespace

void Lv_RegisterToolbarIcons()
{
    // The play icon stands for the whole set: once it is there, a later call returns without
    // drawing again. An icon added here therefore belongs after this test, with the others.
    if (UPictures::Get(kPlayIconID) != nullptr)
        return;
    for (int i = 0; i < kToolbarButtonCount; ++i)
        if (PAINTERS[i] != nullptr)
            UPictures::Register(IconOf(i), DrawIcon(PAINTERS[i]));
    UPictures::Register(kPlayIconID, DrawIcon([](QPainter& p) {
                            p.setBrush(QColor(40, 150, 70));
                            p.drawPolygon(QPolygonF({QPointF(6, 3), QPointF(21, 12), QPointF(6, 21)}));
                        }));
    UPictures::Register(kOutputIconID, DrawIcon([](QPainter& p) {
                            p.setBrush(QColor(60, 60, 70));
                            p.drawRect(QRectF(2, 5, 20, 14));
                            p.setBrush(QColor(210, 40, 40));
                            p.setPen(Qt::NoPen);
                            p.drawEllipse(QPointF(12, 12), 4.5, 4.5);
                        }));
    // No button in the layout starts with this icon. It is registered along with the rest so that
    // it can be had by its ID.
    UPictures::Register(kStopIconID, DrawIcon([](QPainter& p) {
                            p.setBrush(QColor(200, 50, 40));
                            p.drawRect(QRectF(5, 5, 14, 14));
                        }));
}

namespace
{
// What each button does, in the order of kToolbarCodes.
constexpr std::array<const char*, kToolbarButtonCount> kToolbarTips = {"New Project",
                                                                       "Open Project",
                                                                       "Save Project",
                                                                       "Cut",
                                                                       "Copy",
                                                                       "Paste",
                                                                       "Undo",
                                                                       "Redo",
                                                                       "Project Settings",
                                                                       "Select Tool",
                                                                       "Add Deflector",
                                                                       "Add Blocker",
                                                                       "Add Force",
                                                                       "Show Particles",
                                                                       "Move",
                                                                       "Nudge Left",
                                                                       "Nudge Up",
                                                                       "Nudge Down",
                                                                       "Nudge Right",
                                                                       "Rewind",
                                                                       "Play / Stop",
                                                                       "Save Output / Stop Output",
                                                                       "Loop"};
// Half a second's rest on a button before its tip shows.
constexpr std::int32_t kTipDelayTicks = 30;
} // namespace

// Only the strip itself takes the given width. The panes in it have fixed places: the buttons end
// at x = 834 and the readouts at 906, whatever the width is.
SPaneSpec Lv_MainToolbarLayout(int width)
{
    SPaneSpec strip = LvMakePaneSpec(LvFourCC("view"), kPaneToolbar, QRect(0, 0, width, kToolbarHeight));
    // Buttons in groups: project, edit, tools, nudges, playback.
    int x = 4;
    for (int i = 0; i < kToolbarButtonCount; ++i)
    {
        // These indices open a new group and add 10 to the usual step of 34. 'save' (index 2)
        // stands at x = 72, so 'cut ' (index 3) comes at 116 instead of 106.
        if (i == 3 || i == 8 || i == 9 || i == 15 || i == 19)
            x += 10;
        SPaneSpec b = LvMakePaneSpec(LToolbarButton::class_ID,
                                     LvFourCCFromString(kToolbarCodes[static_cast<size_t>(i)]),
                                     QRect(x, 2, kButtonSize, kButtonSize));
        // The same code serves as pane ID and as message, so the button is found by the code of
        // the command it sends.
        b.nMessage = LvFourCCFromString(kToolbarCodes[static_cast<size_t>(i)]);
        // The first three values are all the one icon, so the button's picture is the same in each
        // of them.
        b.arrValues = {IconOf(i), IconOf(i), IconOf(i), 1, 0};
        SPaneSpec tip =
            LvMakePaneSpec(LTooltipAttachment::class_ID, 0, QRect(), kToolbarTips[static_cast<size_t>(i)]);
        tip.nValue = kTipDelayTicks;
        tip.nResID = 0;
        b.arrAttachments.push_back(std::move(tip));
        strip.arrSubPanes.push_back(std::move(b));
        x += kButtonSize + 2;
    }
    // The frame controls: little arrows beside a number field, each showing frame + 1.
    struct SPair
    {
        const char* label;
        PaneIDT control, field;
    };
    const SPair pairs[] = {{"Frame", kPaneFrameCtl, kPaneFrameNum},
                           {"Start", kPaneStartCtl, kPaneStartNum},
                           {"End", kPaneEndCtl, kPaneEndNum}};
    // The second row starts over at the left. Buttons reach down to y = 34 and this row runs from
    // 36 to 60, inside the strip's height of 62.
    x = 6;
    const int y = 37;
    for (const SPair& pair : pairs)
    {
        strip.arrSubPanes.push_back(Label(x, y, 40, pair.label));
        SPaneSpec field = LvMakePaneSpec(LvFourCC("etxt"), pair.field, QRect(x + 40, y, 62, 22), "1");
        field.nFlags = kEditUnsignedInteger;
        // Six is the number of digits in 100000, the arrows' upper limit.
        field.nMax = 6;
        strip.arrSubPanes.push_back(std::move(field));
        SPaneSpec arrows = LvMakePaneSpec(LvFourCC("larr"), pair.control, QRect(x + 103, y - 1, 16, 24));
        arrows.nValue = 1;
        arrows.nMin = 1;
        // With frames shown one higher than they are counted, 1 stands for frame 0 and 100000 for
        // frame 99999, which is kLvMaxFrame in the dispatch rules. The limits belong together.
        arrows.nMax = 100000;
        strip.arrSubPanes.push_back(std::move(arrows));
        x += 132;
    }
    x += 12;
    struct SReadout
    {
        PaneIDT id;
        int width;
        const char* text;
    };
    const SReadout readouts[] = {{kPaneFrameRate, 120, "  0  fps (30)"},
                                 {kPaneCounts, 130, "0 : 0"},
                                 {kPanePosition, 90, " 0,0"},
                                 {kPaneZoom, 60, "100%"},
                                 {kPaneChannel, 60, "RGB"}};
    // The first readout starts at x = 414, after three frame controls of 132 each and a gap of 12.
    // Each further one follows 8 units after the width before it, so widening one shifts all those
    // to its right.
    for (const SReadout& r : readouts)
    {
        strip.arrSubPanes.push_back(LvMakePaneSpec(LvFourCC("stxt"), r.id, QRect(x, y, r.width, 22), r.text));
        x += r.width + 8;
    }
    return strip;
}
