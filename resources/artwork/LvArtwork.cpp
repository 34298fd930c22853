/*
 * Paints the preview backgrounds and the icons in code, with no image files to load. The pictures
 * are 640 by 480 and built from gradients, value noise and a random generator with fixed seeds, so
 * repeated runs use the same numbers. The icons are drawn by functions that place everything as
 * fractions of the requested size and drop detail when it is small. The ICONS table ties names to
 * those functions: a caller takes a name from Lv_IconNames and a size from Lv_IconSizes and passes
 * both to Lv_DrawIcon.
 */
#include "LvArtwork.h"

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace
{
constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;
constexpr double kPi = 3.14159265358979323846;

// A generator of our own: the standard distributions differ between libraries, and the
// pictures should be the same on every machine that builds them.
class CArtRandom
{
public:
    // A state of 0 would stay 0 through every shift and xor, so a seed of 0 is replaced by 1.
    explicit CArtRandom(uint32_t seed) : m_nState(seed ? seed : 1u) {}
    // A 32-bit xorshift step. Unsigned shifts drop the overflowing bits, and a non-zero state
    // never becomes zero. From seed 1 the first result is 270369. Unit() keeps the upper 24 bits,
    // which a double holds exactly, so its quotient cannot round up to 1.
    uint32_t Next()
    {
        m_nState ^= m_nState << 13;
        m_nState ^= m_nState >> 17;
        m_nState ^= m_nState << 5;
        return m_nState;
    }
    // 0 <= value < 1
    double Unit() { return (Next() >> 8) / double(1u << 24); }

private:
    uint32_t m_nState;
};

// Smooth value noise on a lattice of cells, summed over octaves: 0..1.
class CValueNoise
{
public:
    explicit CValueNoise(uint32_t seed)
    {
        CArtRandom random(seed);
        for (double& v : m_arrLattice)
            v = random.Unit();
    }
    // Each octave doubles the frequency and halves the amplitude; dividing by the summed weights
    // brings the result back to the range of one octave. Three octaves weigh 1 + 0.5 + 0.25 =
    // 1.75. At least one octave is required, since none would divide zero by zero.
    double At(double x, double y, int octaves) const
    {
        double sum = 0, weight = 0, amplitude = 1;
        for (int o = 0; o < octaves; ++o)
        {
            sum += amplitude * Smooth(x, y);
            weight += amplitude;
            amplitude *= 0.5;
            x *= 2;
            y *= 2;
        }
        return sum / weight;
    }

private:
    // The lattice repeats after 64 cells in both directions, for the doubled coordinates of the
    // higher octaves too.
    static constexpr int kSide = 64;
    double Lattice(int x, int y) const
    {
        // The remainder of a negative number is negative in C++, hence the second step: -1 gives
        // -1, then 63, a valid index.
        return m_arrLattice[size_t(((y % kSide + kSide) % kSide) * kSide + (x % kSide + kSide) % kSide)];
    }
    double Smooth(double x, double y) const
    {
        // Floor, not a plain cast, so that the fractions below stay within 0 to 1 for negative
        // coordinates as well.
        const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
        const double fx = x - x0, fy = y - y0;
        // The smoothstep weight is flat at 0 and 1, so neighbouring cells join without a visible
        // crease. A fraction of 0.25 becomes 0.15625.
        const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
        const double top = Lattice(x0, y0) + (Lattice(x0 + 1, y0) - Lattice(x0, y0)) * sx;
        const double bottom = Lattice(x0, y0 + 1) + (Lattice(x0 + 1, y0 + 1) - Lattice(x0, y0 + 1)) * sx;
        return top + (bottom - top) * sy;
    }
    std::array<double, kSide * kSide> m_arrLattice{};
};

QImage NewPicture()
{
    // QImage leaves the pixels of a new image uninitialised, hence the fill. RGB32 has no
    // transparency, which suits a background.
    QImage image(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

QColor Mix(const QColor& a, const QColor& b, double t)
{
    // The clamp lets callers pass a stretched t that runs past either end. The alpha of both
    // colours is ignored and the result is opaque.
    t = std::clamp(t, 0.0, 1.0);
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

void FillVertical(QImage& image, std::initializer_list<std::pair<double, QColor>> stops)
{
    // This painter is gone when the function returns, which leaves the caller free to open its
    // own: an image takes one painter at a time.
    QPainter p(&image);
    QLinearGradient gradient(0, 0, 0, image.height());
    for (const auto& [at, colour] : stops)
        gradient.setColorAt(at, colour);
    p.fillRect(image.rect(), gradient);
}

// Stars over a dark sky with a line of hills: bright sparks read well against it.
QImage NightSky()
{
    QImage image = NewPicture();
    FillVertical(image, {{0.0, QColor(4, 6, 22)}, {0.7, QColor(18, 26, 64)}, {1.0, QColor(40, 44, 90)}});
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    CArtRandom random(7);
    for (int i = 0; i < 260; ++i)
    {
        // Each star takes five numbers in a fixed order, so one more draw in this loop would move
        // all the stars after it.
        const double x = random.Unit() * kPictureWidth, y = random.Unit() * kPictureHeight * 0.8;
        // The product of two random numbers favours small values: radii run from 0.4 to just under
        // 2, with few large stars.
        const double r = 0.4 + random.Unit() * random.Unit() * 1.6;
        const int level = 140 + int(random.Unit() * 115);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(level, level, std::min(255, level + 20)));
        p.drawEllipse(QPointF(x, y), r, r);
    }
    CValueNoise noise(3);
    QPainterPath hills;
    hills.moveTo(0, kPictureHeight);
    // The ridge lies between 0.72 and 0.82 of the height, about y 346 to 394. Stars reach down to
    // 384, so the hills are painted after them to cover the lowest. They have no outline because
    // the star loop left the pen off.
    for (int x = 0; x <= kPictureWidth; x += 4)
        hills.lineTo(x, kPictureHeight * (0.82 - 0.1 * noise.At(x / 160.0, 0.5, 3)));
    hills.lineTo(kPictureWidth, kPictureHeight);
    hills.closeSubpath();
    p.setBrush(QColor(6, 8, 16));
    p.drawPath(hills);
    return image;
}

// The usual way of showing "nothing behind": two greys in squares.
QImage GreyChecker()
{
    QImage image = NewPicture();
    constexpr int kSquare = 16;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y,
                           ((x / kSquare + y / kSquare) % 2) ? qRgb(102, 102, 102) : qRgb(153, 153, 153));
    return image;
}

QImage SoftNoise()
{
    QImage image = NewPicture();
    CValueNoise noise(11);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
        {
            // One noise cell spans 96 pixels and the fifth octave 6. The stretch raises the
            // contrast: noise below about 0.14 is plain dark and above about 0.86 plain light,
            // through the clamp in Mix.
            const double v = noise.At(x / 96.0, y / 96.0, 5);
            image.setPixel(x, y, Mix(QColor(30, 36, 48), QColor(120, 132, 150), v * 1.4 - 0.2).rgb());
        }
    return image;
}

QImage Sunset()
{
    QImage image = NewPicture();
    // The stops at 0.75 and 0.76 are nearly together, which draws the horizon as an almost hard
    // edge.
    FillVertical(image, {{0.0, QColor(34, 20, 70)},
                         {0.45, QColor(170, 60, 90)},
                         {0.75, QColor(250, 150, 60)},
                         {0.76, QColor(40, 24, 30)},
                         {1.0, QColor(16, 10, 14)}});
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient sun(QPointF(kPictureWidth * 0.62, kPictureHeight * 0.75), 90);
    sun.setColorAt(0.0, QColor(255, 236, 170, 255));
    sun.setColorAt(0.35, QColor(255, 200, 110, 200));
    sun.setColorAt(1.0, QColor(255, 150, 60, 0));
    // The sun's centre lies on the horizon at y 360, and the clip at 362 keeps its lower half off
    // the ground. Beyond its radius the gradient is fully transparent, so filling the whole
    // picture changes nothing there.
    p.setClipRect(0, 0, kPictureWidth, int(kPictureHeight * 0.755));
    p.fillRect(image.rect(), sun);
    return image;
}

QImage CloudySky()
{
    QImage image = NewPicture();
    CValueNoise noise(23);
    for (int y = 0; y < image.height(); ++y)
    {
        const QColor sky = Mix(QColor(60, 110, 180), QColor(170, 200, 230), double(y) / image.height());
        for (int x = 0; x < image.width(); ++x)
        {
            // Cells are twice as wide as high, which draws the clouds out sideways. Noise up to
            // 0.45 is clear sky and from about 0.78 full cloud; 0.6 gives 0.45 cover.
            const double cloud = std::clamp((noise.At(x / 180.0, y / 90.0, 5) - 0.45) * 3.0, 0.0, 1.0);
            image.setPixel(x, y, Mix(sky, QColor(245, 245, 248), cloud).rgb());
        }
    }
    return image;
}

// A wall to set fire and smoke against.
QImage BrickWall()
{
    QImage image = NewPicture();
    CValueNoise noise(31);
    CArtRandom random(5);
    constexpr int kBrickW = 64, kBrickH = 24, kMortar = 3;
    std::array<double, 400> tint{};
    for (double& t : tint)
        t = random.Unit();
    for (int y = 0; y < image.height(); ++y)
    {
        const int row = y / kBrickH;
        // Odd rows move by half a brick, 32 pixels, so the upright joints do not line up from row
        // to row.
        const int shift = (row % 2) * kBrickW / 2;
        for (int x = 0; x < image.width(); ++x)
        {
            const int col = (x + shift) / kBrickW;
            // The joint is the top 3 rows and left 3 columns of each 64 by 24 cell, leaving 61 by
            // 21 for the brick.
            const bool mortar = y % kBrickH < kMortar || (x + shift) % kBrickW < kMortar;
            const double grain = noise.At(x / 12.0, y / 12.0, 3);
            const double light = 0.55 + 0.45 * (1.0 - double(y) / image.height()); // lit from above
            // A row has at most 11 bricks, numbered 0 to 10, so a stride of 13 keeps the rows
            // apart. The highest index is 19 * 13 + 10 = 257, below 400, and no two bricks share a
            // tint.
            QColor c = mortar ? Mix(QColor(60, 56, 52), QColor(90, 86, 80), grain)
                              : Mix(QColor(96, 34, 24), QColor(150, 64, 40),
                                    0.5 * tint[size_t(row * 13 + col) % tint.size()] + 0.5 * grain);
            c = Mix(QColor(0, 0, 0), c, light);
            image.setPixel(x, y, c.rgb());
        }
    }
    return image;
}

// --- icons -------------------------------------------------------------------------------

QRectF Inset(int size, double margin)
{
    // The margin is a fraction of the size, taken off on each side: 0.06 at size 100 gives a
    // square of 88 starting at 6, 6.
    return QRectF(size * margin, size * margin, size * (1 - 2 * margin), size * (1 - 2 * margin));
}

void RoundedTile(QPainter& p, int size, const QColor& top, const QColor& bottom)
{
    const QRectF r = Inset(size, 0.06);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(r, size * 0.18, size * 0.18);
}

// The rim has the core's colour at zero alpha, so the glow fades into whatever is painted beneath
// and shows no edge. The pen is left off afterwards.
void Glow(QPainter& p, QPointF centre, double radius, const QColor& core)
{
    QRadialGradient g(centre, radius);
    QColor mid = core, edge = core;
    mid.setAlpha(150);
    edge.setAlpha(0);
    g.setColorAt(0, QColor(255, 255, 240));
    g.setColorAt(0.25, core);
    g.setColorAt(0.55, mid);
    g.setColorAt(1, edge);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(centre, radius, radius);
}

// A burst of sparks on a spiral, fewer and larger at small sizes so it still reads.
void Burst(QPainter& p, QPointF centre, double radius, int size)
{
    const int count = size < 32 ? 7 : size < 64 ? 12 : 22;
    for (int i = 0; i < count; ++i)
    {
        const double t = double(i) / count;
        // The sparks cover up to 1.2 turns. Since y grows downwards, the sine is subtracted below
        // to make the spiral run anticlockwise.
        const double angle = t * 2.4 * kPi + 0.3;
        const double r = radius * (0.35 + 0.65 * t);
        const QPointF at(centre.x() + std::cos(angle) * r, centre.y() - std::sin(angle) * r);
        // Sparks shrink towards the outside but keep a radius of at least one pixel: at size 16
        // the first would be 0.72 and is raised to 1.
        const double dot = std::max(size * 0.045 * (1.0 - 0.6 * t), 1.0);
        p.setBrush(Mix(QColor(255, 230, 120), QColor(255, 90, 40), t));
        p.setPen(Qt::NoPen);
        p.drawEllipse(at, dot, dot);
    }
    Glow(p, centre, radius * 0.55, QColor(255, 170, 60));
}

void FilmFrame(QPainter& p, const QRectF& r, const QColor& frame, const QColor& inside)
{
    p.setPen(Qt::NoPen);
    p.setBrush(frame);
    p.drawRoundedRect(r, r.width() * 0.06, r.width() * 0.06);
    const double hole = r.height() * 0.1;
    const QRectF picture = r.adjusted(r.width() * 0.06, hole * 1.8, -r.width() * 0.06, -hole * 1.8);
    p.setBrush(inside);
    p.drawRect(picture);
    // Sprocket holes along both edges, only where there is room for them.
    if (r.width() >= 20)
    {
        p.setBrush(inside.darker(140));
        for (double x = r.left() + hole; x + hole < r.right(); x += hole * 2.2)
        {
            p.drawRect(QRectF(x, r.top() + hole * 0.45, hole, hole * 0.9));
            p.drawRect(QRectF(x, r.bottom() - hole * 1.35, hole, hole * 0.9));
        }
    }
}

void LumivoraIcon(QPainter& p, int size)
{
    RoundedTile(p, size, QColor(58, 30, 110), QColor(12, 14, 46));
    Burst(p, QPointF(size * 0.5, size * 0.52), size * 0.36, size);
}

void RenderIcon(QPainter& p, int size)
{
    RoundedTile(p, size, QColor(20, 80, 96), QColor(6, 26, 36));
    const QRectF frame(size * 0.16, size * 0.24, size * 0.68, size * 0.52);
    FilmFrame(p, frame, QColor(220, 226, 232), QColor(14, 18, 40));
    Glow(p, frame.center(), size * 0.2, QColor(255, 170, 60));
}

void BatchIcon(QPainter& p, int size)
{
    RoundedTile(p, size, QColor(30, 70, 40), QColor(8, 26, 14));
    // Runs from back to front: the rear frames are darker and lie further down and right, and
    // frame 0 comes last, on top, with the only glow.
    for (int i = 2; i >= 0; --i)
    {
        const QRectF frame(size * (0.14 + 0.08 * i), size * (0.18 + 0.12 * i), size * 0.56, size * 0.42);
        FilmFrame(p, frame, QColor(220 - 30 * i, 226 - 30 * i, 232 - 30 * i), QColor(14, 18, 40));
        if (i == 0)
            Glow(p, frame.center(), size * 0.16, QColor(255, 170, 60));
    }
}

void ScopeIcon(QPainter& p, int size)
{
    RoundedTile(p, size, QColor(90, 30, 60), QColor(30, 8, 24));
    const QPointF lens(size * 0.44, size * 0.44);
    const double radius = size * 0.25;
    p.setPen(QPen(QColor(230, 230, 236), std::max(size * 0.07, 1.5), Qt::SolidLine, Qt::RoundCap));
    // The handle starts just outside the lens rim on its diagonal and is drawn before the lens,
    // whose disc then covers the rounded end.
    p.drawLine(QPointF(lens.x() + radius * 0.72, lens.y() + radius * 0.72), QPointF(size * 0.8, size * 0.8));
    p.setBrush(QColor(10, 12, 34));
    p.drawEllipse(lens, radius, radius);
    p.setPen(Qt::NoPen);
    // Half the size goes in, so the spark count and dot size suit the small lens: an icon of 48
    // counts as 24 and gets 7 sparks.
    Burst(p, lens, radius * 0.8, size / 2);
}

// A page with a folded corner: the shape a file manager shows for a document.
QRectF Page(QPainter& p, int size)
{
    const QRectF r(size * 0.18, size * 0.06, size * 0.64, size * 0.88);
    const double fold = r.width() * 0.3;
    QPainterPath page;
    page.moveTo(r.topLeft());
    page.lineTo(r.right() - fold, r.top());
    page.lineTo(r.right(), r.top() + fold);
    page.lineTo(r.bottomRight());
    page.lineTo(r.bottomLeft());
    page.closeSubpath();
    p.setPen(QPen(QColor(110, 110, 120), std::max(size / 48.0, 1.0)));
    p.setBrush(QColor(248, 248, 250));
    p.drawPath(page);
    QPainterPath corner;
    corner.moveTo(r.right() - fold, r.top());
    corner.lineTo(r.right() - fold, r.top() + fold);
    corner.lineTo(r.right(), r.top() + fold);
    corner.closeSubpath();
    p.setBrush(QColor(200, 200, 210));
    p.drawPath(corner);
    // Returns the area left for the content, starting below the fold. On a page 100 wide the inset
    // is 38 at the top and 14 on the other sides. The outline pen is still set, so callers turn it
    // off before filling shapes.
    return r.adjusted(r.width() * 0.14, fold + r.width() * 0.08, -r.width() * 0.14, -r.width() * 0.14);
}

// A library holds many emitters: a grid of small bursts.
void LibraryIcon(QPainter& p, int size)
{
    const QRectF area = Page(p, size);
    // There is one row more than there are columns, as the page is upright: 2 by 3 bursts below
    // size 32, otherwise 3 by 4.
    const int cells = size < 32 ? 2 : 3;
    const double cw = area.width() / cells, ch = area.height() / (cells + 1);
    const std::array<QColor, 4> colours = {QColor(255, 150, 50), QColor(90, 170, 255), QColor(240, 80, 160),
                                           QColor(120, 220, 110)};
    for (int row = 0; row <= cells; ++row)
        for (int col = 0; col < cells; ++col)
        {
            const QRectF cell(area.left() + col * cw, area.top() + row * ch, cw, ch);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(24, 26, 52));
            p.drawRect(cell.adjusted(cw * 0.08, ch * 0.08, -cw * 0.08, -ch * 0.08));
            Glow(p, cell.center(), std::min(cw, ch) * 0.4,
                 colours[size_t(row * cells + col) % colours.size()]);
        }
}

// A project is one stage: a dark frame with a burst on it.
void ProjectIcon(QPainter& p, int size)
{
    const QRectF area = Page(p, size);
    const QRectF stage(area.left(), area.top() + area.height() * 0.1, area.width(), area.width() * 0.75);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(18, 22, 56));
    p.drawRect(stage);
    Burst(p, stage.center(), stage.height() * 0.45, size / 2);
    // The two bars under the stage are left out at sizes where they would blur together; the
    // second is shorter, like the last line of a paragraph.
    if (size >= 32)
    {
        p.setBrush(QColor(150, 150, 165));
        for (int i = 0; i < 2; ++i)
            p.drawRect(QRectF(area.left(), stage.bottom() + area.height() * (0.1 + 0.1 * i),
                              area.width() * (0.9 - 0.3 * i), std::max(area.height() * 0.04, 1.0)));
    }
}

struct SIconRecipe
{
    const char* pszName;
    bool bProgram;
    void (*pfnDraw)(QPainter&, int);
};

// Names have to be unique: Lv_IsProgramIcon stops at the first match, while Lv_DrawIcon paints
// every match over the last. The order here is the order Lv_IconNames returns.
const SIconRecipe ICONS[] = {
    {"lumivora", true, LumivoraIcon},
    {"lvrender", true, RenderIcon},
    {"lvrenderbatch", true, BatchIcon},
    {"lumiscope", true, ScopeIcon},
    {"application-vnd.sparkwright.lumivora-library", false, LibraryIcon},
    {"application-vnd.sparkwright.lumivora-project", false, ProjectIcon},
};
} // namespace

// All six pictures are painted anew on each call, mostly pixel by pixel, so a caller that needs
// them again should keep the result.
std::vector<SArtwork> Lv_PreviewPictures()
{
    return {{"Brick Wall.png", BrickWall()},     {"Cloudy Sky.png", CloudySky()},
            {"Grey Checker.png", GreyChecker()}, {"Night Sky.png", NightSky()},
            {"Soft Noise.png", SoftNoise()},     {"Sunset.png", Sunset()}};
}

std::vector<std::string> Lv_IconNames()
{
    std::vector<std::string> names;
    for (const SIconRecipe& icon : ICONS)
        names.emplace_back(icon.pszName);
    return names;
}

// An unknown name gives false, just as a document icon does, so false does not show that the name
// exists.
bool Lv_IsProgramIcon(const std::string& name)
{
    for (const SIconRecipe& icon : ICONS)
        if (name == icon.pszName)
            return icon.bProgram;
    return false;
}

// An unknown name is not reported: the result is a fully transparent image of the requested size.
// The size has to be positive.
QImage Lv_DrawIcon(const std::string& name, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (const SIconRecipe& icon : ICONS)
        if (name == icon.pszName)
            icon.pfnDraw(p, size);
    p.end();
    return image;
}

std::vector<int> Lv_IconSizes()
{
    // The sizes fall on both sides of the limits in the drawing code: 16 to 24 get the sparsest
    // burst, 32 and 48 the middle one, and 64 upwards the full one where the whole size is passed
    // on.
    return {16, 22, 24, 32, 48, 64, 128, 256};
}
