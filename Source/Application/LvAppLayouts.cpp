/*
 * Paints the splash picture in code and describes the about box that shows it, so neither needs a
 * resource file. Lv_RegisterAppLayouts files the picture under its number and hands over
 * AboutLayout as a function; the layout refers to the picture by that number alone. The remaining
 * functions supply text.
 */
#include "LvAppLayouts.h"

#include "BuildInfo.h"
#include "CGlowmoteApp.h"
#include "CMessageDlg.h"
#include "LPaneSpec.h"
#include "UPictures.h"
#include "UReanimator.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>

namespace
{
// The about box gives its picture pane this same size and places the version line at y 324, 8
// below the picture's end at 16 + 300. A taller picture means moving the panes under it.
constexpr int kPictureWidth = 480;
constexpr int kPictureHeight = 300;

// A night sky with a burst of glowing sparks and the program's name.
QImage MakeSplashPicture()
{
    QImage image(kPictureWidth, kPictureHeight, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, kPictureHeight);
    sky.setColorAt(0.0, QColor(8, 10, 34));
    sky.setColorAt(1.0, QColor(40, 16, 60));
    p.fillRect(image.rect(), sky);
    const QPointF centre(330, 120);
    // A fixed pattern: the same picture on every start.
    for (int i = 0; i < 90; ++i)
    {
        // Each spark turns about 137.5 degrees from the one before, so successive sparks spread
        // around the centre instead of forming spokes.
        const double angle = i * 2.39996;
        // The fraction lies in 0 to 1, so r runs from 12 to just under 107. That keeps the size
        // below positive: about 7.3 near the centre, shrinking to about 2.2 at the rim.
        const double r = 12 + 95 * std::fmod(i * 0.618034, 1.0);
        const QPointF at(centre.x() + r * std::cos(angle), centre.y() + r * std::sin(angle));
        const double size = 2.0 + 6.0 * (1.0 - r / 110.0);
        QRadialGradient glow(at, size * 2);
        const QColor hue = QColor::fromHsvF(std::fmod(0.08 + i * 0.013, 1.0), 0.7, 1.0);
        glow.setColorAt(0.0, QColor(255, 255, 240));
        glow.setColorAt(0.3, hue);
        // Same hue with zero alpha at the gradient's radius, which is also the radius of the
        // ellipse, so the spark fades out without a visible edge.
        glow.setColorAt(1.0, QColor(hue.red(), hue.green(), hue.blue(), 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(at, size * 2, size * 2);
    }
    QFont title("Sans", 38, QFont::Bold);
    p.setFont(title);
    p.setPen(QColor(250, 240, 220));
    p.drawText(QRect(28, 190, 440, 60), Qt::AlignLeft | Qt::AlignVCenter, "Lumivora");
    QFont line("Sans", 12);
    p.setFont(line);
    p.setPen(QColor(200, 190, 220));
    p.drawText(QRect(30, 246, 440, 24), Qt::AlignLeft | Qt::AlignVCenter, "Particle effects, frame by frame");
    return image;
}

SPaneSpec AboutLayout()
{
    SPaneSpec d = LvMakePaneSpec(LvFourCC("dlog"), kPaneIDNone, QRect(0, 0, 512, 520), "About Lumivora");
    SPaneSpec pict =
        LvMakePaneSpec(LvFourCC("pict"), kAboutPicturePaneID, QRect(16, 16, kPictureWidth, kPictureHeight));
    pict.nResID = kSplashPictureID;
    d.arrSubPanes.push_back(pict);
    d.arrSubPanes.push_back(
        LvMakePaneSpec(LvFourCC("stxt"), kAboutVersionPaneID, QRect(16, 324, 480, 22), "version"));
    d.arrSubPanes.push_back(LvMakePaneSpec(LvFourCC("txtv"), kAboutCreditsPaneID, QRect(16, 352, 480, 112)));
    SPaneSpec done = LvMakePaneSpec(LvFourCC("push"), LvFourCC("okay"), QRect(408, 476, 88, 28), "OK");
    done.nMessage = kAboutDoneMessage;
    done.nFlags = kButtonDefault;
    d.arrSubPanes.push_back(done);
    return d;
}
} // namespace

void Lv_RegisterAppLayouts()
{
    // A picture already registered under this number is kept, and the painting is skipped.
    if (UPictures::Get(kSplashPictureID) == nullptr)
        UPictures::Register(kSplashPictureID, MakeSplashPicture());
    UReanimator::RegisterLayout(CGlowmoteApp::kAboutBoxID, AboutLayout);
}

std::string Lv_BuildDateString()
{
    return std::string("-- ") + LvBuildDate();
}

std::string Lv_CreditsText()
{
    return "Lumivora, an authoring tool for particle effects.\n\n"
           "Built with Qt, Mesa, ImageMagick and FFmpeg.\n"
           "The starter library and the demo project are made by the program's own code.";
}
