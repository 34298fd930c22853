// A layer's footage: the pixels of the current footage frame with their keyed alpha, the
// timeline that picks the frame, movies, colour samples for particles, the layers-panel
// thumbnail, and the finding of footage files after a project was read.
#include "CLayer.h"

#include "CBlocker.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterType.h"
#include "CHostServices.h"
#include "CLvGlobal.h"
#include "ImageReader.h"
#include "LvFootageFiles.h"
#include "LvGL.h"
#include "LvImageSequence.h"
#include "LvMotionPath.h"
#include "LvPixelDrawing.h"
#include "PathForms.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>
#include <system_error>

namespace
{
// The sample centre is worked out on the first colour sample after a load.
constexpr int kCentreNotSet = -10000;
constexpr unsigned char kOpaque = 255;

bool FileExists(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

std::string ParentFolder(const std::string& path)
{
    const std::string parent = std::filesystem::path(path).parent_path().string();
    return parent.empty() ? "/" : parent;
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// The footage's raster corner (its bottom-left pixel) when it is centred on (centerX, centerY);
// the mask is drawn from the same corner so that it covers what the footage shows.
void FootageCorner(const CLayer& layer, int centerX, int centerY, int& x0, int& y0)
{
    x0 = Lv_PictureLeft(centerX, layer.m_nBgWidth);
    y0 = Lv_PictureBottom(centerY, layer.m_nBgHeight);
}

// The footage image shown at frame, out being the last image used: the in point up to the
// start, then one image a frame, then out for ever after (held or hidden, as IsBGVisible
// decides).
int FootageImageAt(const CLayer& layer, int frame, int out)
{
    // An in point of -1 (never set) is footage frame 0, here as in the visibility and the
    // frame count. Stored points may lie anywhere in the int range, so the sums are taken in
    // 64 bits; the image is the in point or, past the start, at most the out point.
    const long long in = std::max(layer.m_nBgIn, 0);
    if (out - in + layer.m_nBgStart + 1 <= frame)
        return out;
    return static_cast<int>(in + std::max(static_cast<long long>(frame) - layer.m_nBgStart, 0LL));
}

// The movie frame shown at frame by the same rule, within the movie.
int MovieFrameAt(const CLayer& layer, int frame)
{
    // A movie whose in point was never set plays to its own end; a chosen out point holds
    // there, as a sequence's does. Points stored beyond the movie stop at its last frame.
    const int last = std::max(layer.m_nMovieFrames - 1, 0);
    const int out = layer.m_nBgIn == -1 ? last : std::clamp(layer.m_nBgOut, 0, last);
    return std::clamp(FootageImageAt(layer, frame, out), 0, last);
}

bool TemplateUsesBgColor(const CEmitterType* type)
{
    if (type == nullptr)
        return false;
    for (int i = 0; i < type->m_arrParticleTypes.GetSize(); ++i)
    {
        const CEmParticleType* particle = type->GetParticleType(i);
        if (particle != nullptr && (particle->m_bColorFromLayer || particle->m_bAlphaFromLayer))
            return true;
    }
    return false;
}
} // namespace

void CLayer::UnloadBitmap()
{
    m_pBgPixels.reset();
    m_pGWorld.reset();
    m_nMovieTime = -1;
    m_nBgCenterX = kCentreNotSet;
    m_nBgCenterY = kCentreNotSet;
    m_bBgLoaded = 0;
    ++m_nFootageVersion;
}

lvmedia::RgbaImage* CLayer::MakeGWorld()
{
    if (m_hMovie)
    {
        m_nBgWidth = m_hMovie->Width();
        m_nBgHeight = m_hMovie->Height();
    }
    m_pGWorld.reset();
    m_pBgPixels.reset();
    if (m_nBgWidth <= 0 || m_nBgHeight <= 0 || m_nBgWidth > lvmedia::kMaxImageSide ||
        m_nBgHeight > lvmedia::kMaxImageSide)
        return nullptr;
    const size_t bytes = static_cast<size_t>(m_nBgWidth) * static_cast<size_t>(m_nBgHeight) * 4;
    try
    {
        auto image = std::make_unique<lvmedia::RgbaImage>();
        image->m_nWidth = m_nBgWidth;
        image->m_nHeight = m_nBgHeight;
        image->m_arrPixels.assign(bytes, 0);
        for (size_t i = 3; i < bytes; i += 4)
            image->m_arrPixels[i] = kOpaque;
        m_pBgPixels.reset(new unsigned char[bytes]());
        m_pGWorld = std::move(image);
        ++m_nFootageVersion;
    }
    catch (const std::bad_alloc&)
    {
        m_pBgPixels.reset();
        return nullptr;
    }
    return m_pGWorld.get();
}

void CLayer::UpdateBitmap()
{
    if (!m_pGWorld || m_pGWorld->m_nWidth <= 0 || m_pGWorld->m_nHeight <= 0)
        return;
    const int w = m_pGWorld->m_nWidth;
    const int h = m_pGWorld->m_nHeight;
    const size_t rowBytes = static_cast<size_t>(w) * 4;
    if (!m_pBgPixels || w != m_nBgWidth || h != m_nBgHeight)
    {
        m_nBgWidth = w;
        m_nBgHeight = h;
        m_nBgCenterX = kCentreNotSet;
        m_nBgCenterY = kCentreNotSet;
        m_pBgPixels.reset(new (std::nothrow) unsigned char[rowBytes * static_cast<size_t>(h)]);
        if (!m_pBgPixels)
            return;
    }
    CopyFootageRows(*m_pGWorld, m_nBgFields, m_pBgPixels.get());
    m_nPixelsFields = m_nBgFields;
    ++m_nFootageVersion;
}

void CLayer::CopyFootageRows(const lvmedia::RgbaImage& src, int fields, unsigned char* dst)
{
    const int w = src.m_nWidth;
    const int h = src.m_nHeight;
    const size_t rowBytes = static_cast<size_t>(w) * 4;
    for (int d = 0; d < h; ++d)
    {
        int source = h - 1 - d;
        if (fields == 1 || fields == 2)
        {
            // One field, each of its rows filling two destination rows. The upper field of an
            // odd-height picture runs out one row early: its last row is used again rather
            // than a row above the picture.
            source = h - (fields == 1 ? 2 : 1) - 2 * (d / 2);
            if (source < 0)
                source = std::min(source + 2, h - 1);
        }
        std::memcpy(dst + static_cast<size_t>(d) * rowBytes,
                    src.m_arrPixels.data() + static_cast<size_t>(source) * rowBytes, rowBytes);
    }
}

bool CLayer::GetBgFilePath(int index, std::string& path) const
{
    if (index < 0 || index >= m_arrBgFiles.GetSize())
        return false;
    return Lv_StoredFilePath(static_cast<const char*>(m_strBgFolder),
                             static_cast<const char*>(m_arrBgFiles[index]), path);
}

std::string CLayer::FootageFailureText() const
{
    return Lv_FootageFailureText(kLvFootageLoadError, m_strBgFailure);
}

void CLayer::UpdateBgSizes()
{
    if (m_hMovie)
    {
        m_nBgWidth = m_hMovie->Width();
        m_nBgHeight = m_hMovie->Height();
        return;
    }
    m_nBgWidth = 0;
    m_nBgHeight = 0;
    m_strBgFailure.clear();
    std::string path;
    if (!GetBgFilePath(0, path))
        return;
    try
    {
        const lvmedia::ImageInfo info = lvmedia::ImageReader::Ping(path);
        m_nBgWidth = info.m_nWidth;
        m_nBgHeight = info.m_nHeight;
    }
    catch (const lvmedia::MediaError& error)
    {
        m_strBgFailure = error.what();
    }
}

void Lv_KeyBand(unsigned char c, int tolerance, unsigned char& low, unsigned char& high)
{
    const int half = tolerance / 2;
    const int upper = half + tolerance % 2;
    low = static_cast<unsigned char>(c > half ? c - half : 0);
    high = static_cast<unsigned char>(c < 255 - upper ? c + upper : 255);
}

void Lv_KeyPixels(unsigned char* rgba, std::size_t count, const SFootageKeys& keys)
{
    const bool anyOn = keys.bOn[0] || keys.bOn[1] || keys.bOn[2];
    unsigned char* pixel = rgba;
    for (std::size_t i = 0; i < count; ++i, pixel += 4)
    {
        pixel[3] = kOpaque;
        if (!anyOn)
            continue;
        for (int k = 0; k < 3; ++k)
        {
            if (keys.bOn[k] && pixel[0] >= keys.rLo[k] && pixel[0] <= keys.rHi[k] &&
                pixel[1] >= keys.gLo[k] && pixel[1] <= keys.gHi[k] && pixel[2] >= keys.bLo[k] &&
                pixel[2] <= keys.bHi[k])
            {
                pixel[3] = 0;
                break;
            }
        }
    }
}

void CLayer::UpdateTransLimits()
{
    for (int i = 0; i < 3; ++i)
    {
        Lv_KeyBand(m_nKeyR[i], m_nKeyTol[i], m_nKeyRLo[i], m_nKeyRHi[i]);
        Lv_KeyBand(m_nKeyG[i], m_nKeyTol[i], m_nKeyGLo[i], m_nKeyGHi[i]);
        Lv_KeyBand(m_nKeyB[i], m_nKeyTol[i], m_nKeyBLo[i], m_nKeyBHi[i]);
    }
}

SFootageKeys CLayer::GetFootageKeys() const
{
    return SFootageKeys::Make(m_bKeyOn, m_nKeyRLo, m_nKeyRHi, m_nKeyGLo, m_nKeyGHi, m_nKeyBLo, m_nKeyBHi);
}

void CLayer::RebuildBgAlpha()
{
    if (m_bUseBgAlpha || !m_pBgPixels)
        return;
    const size_t count = static_cast<size_t>(m_nBgWidth) * static_cast<size_t>(m_nBgHeight);
    // Keying off leaves every pixel opaque.
    Lv_KeyPixels(m_pBgPixels.get(), count, m_bKeying ? GetFootageKeys() : SFootageKeys{});
}

int CLayer::UpdateBgImageNumber()
{
    const int image = FootageImageAt(*this, m_pApp->m_nCurrentFrame, m_nBgOut);
    const int changed = image != m_nBgImage ? 1 : 0;
    m_nBgImage = image;
    return changed;
}

unsigned CLayer::IsBGVisible()
{
    const int frame = m_pApp->m_nCurrentFrame;
    if (frame < m_nBgStart)
        return 0;
    if (Lv_GetHostServices().IsShowingAlphaView())
        return 0;
    const long long last = static_cast<long long>(m_nBgStart) + m_nBgOut - std::max(m_nBgIn, 0);
    if (m_bBgHold)
        return m_nBgHoldFrames == 0 || frame <= last + m_nBgHoldFrames ? 1 : 0;
    return frame <= last ? 1 : 0;
}

int CLayer::GetFrameCount()
{
    const int available = m_hMovie ? m_nMovieFrames : m_nBgFileCount;
    const long long span = static_cast<long long>(m_nBgOut) - std::max(m_nBgIn, 0) + 1;
    return static_cast<int>(std::clamp<long long>(span, std::numeric_limits<int>::min(), available));
}

void CLayer::CountMovieFrames()
{
    m_nMovieFrames = m_hMovie ? m_hMovie->FrameCount() : 0;
}

void CLayer::UpdateMovieFrameTime()
{
    const double rate = m_hMovie ? m_hMovie->FrameRate() : 0.0;
    m_nMovieFrameTime = rate > 0 ? static_cast<int>(std::lround(1000.0 / rate)) : 0;
}

float CLayer::GetMovieFramerate()
{
    return m_hMovie ? static_cast<float>(m_hMovie->FrameRate()) : 0.0f;
}

int CLayer::LoadMovieFrame(int n)
{
    if (!m_hMovie || n < 0 || n >= m_nMovieFrames)
        return 0;
    if (m_nMovieFrameTime == 0)
        UpdateMovieFrameTime();
    if (!m_pGWorld && MakeGWorld() == nullptr)
        return 0;
    try
    {
        lvmedia::RgbaImage frame;
        if (!m_hMovie->ReadFrame(n, frame))
            return 0;
        *m_pGWorld = std::move(frame);
    }
    catch (const lvmedia::MediaError& error)
    {
        Lv_GetHostServices().Log(LvLogLevel::kWarning, error.what());
        return 0;
    }
    m_nMovieTime = n;
    return 1;
}

uint32_t CLayer::GetColorAtPoint(float x, float y, unsigned char* alpha)
{
    if (!m_bBgLoaded || !m_pBgPixels || m_nBgWidth <= 0 || m_nBgHeight <= 0)
    {
        *alpha = kOpaque;
        return (m_pApp->m_nBgRed & 0xff) + 256 * (m_pApp->m_nBgGreen & 0xff) +
               65536 * (m_pApp->m_nBgBlue & 0xff);
    }
    if (m_nBgCenterX == kCentreNotSet || m_nBgCenterY == kCentreNotSet)
    {
        // The layer origin's place in the footage, on the grid the footage is drawn on.
        m_nBgCenterX = -Lv_PictureLeft(0, m_nBgWidth);
        m_nBgCenterY = m_nBgHeight - Lv_PictureBottom(0, m_nBgHeight);
    }
    const int column = std::clamp(Lv_HandleCoord(x) + m_nBgCenterX, 0, m_nBgWidth - 1);
    const int row = std::clamp(Lv_HandleCoord(y) + m_nBgCenterY, 0, m_nBgHeight - 1);
    const unsigned char* pixel =
        m_pBgPixels.get() + (static_cast<size_t>(m_nBgHeight - 1 - row) * m_nBgWidth + column) * 4;
    *alpha = m_bKeying ? pixel[3] : kOpaque;
    return pixel[0] + 256 * pixel[1] + 65536 * pixel[2];
}

void CLayer::MakeSmallGWorld(int w, int h)
{
    m_pThumbGWorld.reset();
    if (w <= 0 || h <= 0 || w > lvmedia::kMaxImageSide || h > lvmedia::kMaxImageSide)
        return;
    auto thumb = std::make_unique<lvmedia::RgbaImage>();
    thumb->m_nWidth = w;
    thumb->m_nHeight = h;
    thumb->m_arrPixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
    for (size_t i = 3; i < thumb->m_arrPixels.size(); i += 4)
        thumb->m_arrPixels[i] = kOpaque;
    m_pThumbGWorld = std::move(thumb);
}

void CLayer::CreateThumbnail(int w, int h, int stageW, int stageH)
{
    MakeSmallGWorld(w, h);
    if (!m_pThumbGWorld || stageW <= 0 || stageH <= 0)
        return;
    if (!m_pGWorld)
        MakeGWorld();
    if (!m_pGWorld)
        return;
    const int fw = m_pGWorld->m_nWidth;
    const int fh = m_pGWorld->m_nHeight;

    // Footage larger than the stage shows what the stage shows: its centre.
    int srcLeft = 0;
    int srcTop = 0;
    int srcW = fw;
    int srcH = fh;
    if (fw > stageW || fh > stageH)
    {
        srcLeft = (fw - stageW) / 2;
        srcTop = (fh - stageH) / 2;
        srcW = stageW;
        srcH = stageH;
    }
    // Footage smaller than the stage covers only its share of the thumbnail, centred.
    int dstW = w;
    int dstH = h;
    if (stageW > fw)
        dstW = static_cast<int>(static_cast<float>(fw) * static_cast<float>(w) / static_cast<float>(stageW));
    if (stageH > fh)
        dstH = static_cast<int>(static_cast<float>(fh) * static_cast<float>(h) / static_cast<float>(stageH));
    const int dstLeft = (w - dstW) / 2;
    const int dstTop = (h - dstH) / 2;
    if (dstW <= 0 || dstH <= 0)
        return;

    unsigned char* thumb = m_pThumbGWorld->m_arrPixels.data();
    const unsigned char* footage = m_pGWorld->m_arrPixels.data();
    for (int y = 0; y < dstH; ++y)
    {
        const long long sy = srcTop + static_cast<long long>(y) * srcH / dstH;
        for (int x = 0; x < dstW; ++x)
        {
            const long long sx = srcLeft + static_cast<long long>(x) * srcW / dstW;
            unsigned char* out =
                thumb + (static_cast<size_t>(dstTop + y) * w + static_cast<size_t>(dstLeft + x)) * 4;
            if (sx < 0 || sy < 0 || sx >= fw || sy >= fh)
                continue; // outside the footage: the thumbnail's black
            std::memcpy(out, footage + (static_cast<size_t>(sy) * fw + static_cast<size_t>(sx)) * 4, 3);
            out[3] = kOpaque;
        }
    }
}

void CLayer::CheckUsesGetColorParticles()
{
    m_bUsesBgColor = 0;
    for (int i = 0; i < m_arrEmitters.GetSize() && !m_bUsesBgColor; ++i)
    {
        const auto* emitter = static_cast<CEmitter*>(m_arrEmitters[i]);
        if (emitter == nullptr)
            continue;
        bool uses = TemplateUsesBgColor(emitter->m_pEmitterType);
        for (int k = 0; emitter->m_bSuperEmitter && k < emitter->m_arrEmitterTypes.GetSize() && !uses; ++k)
            uses = TemplateUsesBgColor(static_cast<CEmitterType*>(emitter->m_arrEmitterTypes[k]));
        m_bUsesBgColor = uses ? 1 : 0;
    }
}

int CLayer::LoadBgImage()
{
    if (m_nBgFileCount <= 0)
        return 0;
    m_nBgImage = std::clamp(m_nBgImage, 0, m_nBgFileCount - 1);
    std::string path;
    lvmedia::RgbaImage image;
    bool loaded = false;
    m_strBgFailure.clear();
    if (GetBgFilePath(m_nBgImage, path))
    {
        try
        {
            image = lvmedia::ImageReader::Read(path);
            loaded = true;
        }
        catch (const lvmedia::MediaError& error)
        {
            m_strBgFailure = error.what();
        }
    }
    if (!loaded)
    {
        // A person reads which file and why in the box itself; a render that nobody watches
        // goes on without the footage, and its log says so.
        CHostServices& host = Lv_GetHostServices();
        if (host.CanAskUser())
            AfxMessageBox(FootageFailureText(), kMsgBoxOKOnly);
        else
        {
            if (!m_strBgFailure.empty())
                host.Log(LvLogLevel::kWarning, "the footage is left out: " + m_strBgFailure);
            AfxMessageBox(kLvFootageLoadError, kMsgBoxOKOnly);
        }
        RemoveFootage();
        return 0;
    }
    m_bBgHasAlpha = image.m_nBitsPerPixel == 32 ? 1 : 0;
    m_pGWorld = std::make_unique<lvmedia::RgbaImage>(std::move(image));
    UpdateBitmap();
    if (!m_pBgPixels)
        return 0;
    m_bBgLoaded = 1;
    RebuildBgAlpha();
    return 1;
}

int CLayer::LoadBgMovieFrame()
{
    const int n = MovieFrameAt(*this, m_pApp->m_nCurrentFrame);
    if (n == m_nMovieTime && m_pBgPixels)
        return 0;
    if (!LoadMovieFrame(n))
        return 0;
    UpdateBitmap();
    if (!m_pBgPixels)
        return 0;
    m_bBgLoaded = 1;
    RebuildBgAlpha();
    return 1;
}

int CLayer::UpdateBgForFrame()
{
    if (m_nBgFileCount <= 0)
        return 0;
    int changed = 0;
    if (m_hMovie)
    {
        // The picture is the frame's own whatever was shown before: a render that starts past
        // the movie's end, or a jump there, shows the held frame, not the first or the last
        // one decoded.
        changed = LoadBgMovieFrame();
    }
    else
    {
        const bool newImage = UpdateBgImageNumber() != 0;
        if (m_bBgNeedsLoad || newImage || !m_pBgPixels)
        {
            m_bBgNeedsLoad = 0;
            UnloadBitmap();
            changed = LoadBgImage();
        }
    }
    if (!changed && m_pBgPixels && m_pGWorld && m_nPixelsFields != m_nBgFields)
    {
        // The footage dialog changed the field order of the picture already loaded: the same
        // image or movie frame, its rows taken again as a render of the saved project takes them.
        UpdateBitmap();
        RebuildBgAlpha();
        changed = 1;
    }
    if (changed)
    {
        m_bStencilDirty = 1;
        for (int i = 0; i < m_arrBlockers.GetSize(); ++i)
        {
            auto* blocker = static_cast<CBlocker*>(m_arrBlockers[i]);
            if (blocker != nullptr && blocker->m_fActive != 0)
                blocker->UpdateImage();
        }
    }
    return changed;
}

void CLayer::DrawBgGL(int centerX, int centerY, float zoom, int xLimit, int yLimit)
{
    if (!m_bBgLoaded || !m_pBgPixels || !m_bShowBg || (m_bStencil && m_bKeying) || !IsBGVisible())
        return;
    int x0 = 0, y0 = 0;
    FootageCorner(*this, centerX, centerY, x0, y0);
    if (m_bKeying)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    Lv_DrawPixelsClipped(m_pBgPixels.get(), m_nBgWidth, m_nBgHeight, x0, y0, xLimit, yLimit, zoom);
    glDisable(GL_BLEND);
}

void CLayer::ShowBgImage(int subFrame, int centerX, int centerY, float zoom, int xLimit, int yLimit)
{
    if (subFrame == 0)
        UpdateBgForFrame();
    DrawBgGL(centerX, centerY, zoom, xLimit, yLimit);
}

bool CLayer::MasksParticles(int frame) const
{
    return m_bStencil && m_bKeying && m_bBgLoaded && m_pBgPixels && m_nBgWidth > 0 && m_nBgHeight > 0 &&
           frame >= m_nBgStart;
}

void CLayer::DrawStencil(int centerX, int centerY, float zoom, int xLimit, int yLimit)
{
    glEnable(GL_STENCIL_TEST);
    glStencilMask(0xFF);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    // One fragment a footage pixel: only those of alpha exactly 0 pass the alpha test and
    // write the 1; nothing reaches the colour buffers. Pixel zoom covers what a point of the
    // zoom's size would.
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDisable(GL_BLEND);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_EQUAL, 0.0f);
    glStencilFunc(GL_ALWAYS, 1, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    int x0 = 0, y0 = 0;
    FootageCorner(*this, centerX, centerY, x0, y0);
    Lv_DrawPixelsClipped(m_pBgPixels.get(), m_nBgWidth, m_nBgHeight, x0, y0, xLimit, yLimit, zoom);
    glPopAttrib();
    glStencilFunc(GL_EQUAL, 1, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void CLayer::MoveBlockers(int frame)
{
    for (int i = 0; i < m_arrBlockers.GetSize(); ++i)
    {
        auto* blocker = static_cast<CBlocker*>(m_arrBlockers[i]);
        if (blocker->GotoFrame(frame) || blocker->m_bImageDirty)
            blocker->UpdateImage();
        else
            blocker->RefreshImage();
        blocker->m_bImageDirty = 0;
    }
}

void CLayer::DrawBlockers(int centerX, int centerY, float zoom, int xLimit, int yLimit, int alphaOnly)
{
    if (!m_bShowObjects)
        return;
    for (int i = 0; i < m_arrBlockers.GetSize(); ++i)
    {
        auto* blocker = static_cast<CBlocker*>(m_arrBlockers[i]);
        if (blocker->m_fActive == 0)
            continue;
        // Drawn without a step (a redraw after a switch) the bitmap may be older than what it
        // shows.
        blocker->RefreshImage();
        blocker->DrawGL(centerX, centerY, zoom, yLimit, xLimit, alphaOnly);
    }
}

void CLayer::RemoveFootage()
{
    UnloadBitmap();
    m_pThumbGWorld.reset();
    m_hMovie.reset();
    m_nMovieFrames = 0;
    m_nMovieFrameTime = 0;
    m_arrBgFiles.RemoveAll();
    m_strBgFolder = "";
    m_nBgFileCount = 0;
    m_nBgImage = -1;
    m_bKeying = 0;
    m_bShowBg = 0;
}

bool CLayer::OpenBgMovie(const std::string& path)
{
    bool isMpeg = false;
    Lv_IsMovieFileName(std::filesystem::path(path).filename().string(), &isMpeg);
    if (isMpeg)
        return false;
    m_strBgFailure.clear();
    try
    {
        m_hMovie = std::make_unique<lvmedia::MovieReader>(path);
    }
    catch (const lvmedia::MediaError& error)
    {
        m_strBgFailure = error.what();
        // Where a person is asked, the caller's message names the file and the reason.
        if (!Lv_GetHostServices().CanAskUser())
            Lv_GetHostServices().Log(LvLogLevel::kWarning, error.what());
        m_hMovie.reset();
        return false;
    }
    UnloadBitmap();
    m_bBgLoaded = 1;
    CountMovieFrames();
    UpdateMovieFrameTime();
    UpdateBgSizes();
    return true;
}

namespace
{
// Why a footage file is not there to read: "was not found", or what stands in its place (a
// folder or a FIFO is no picture, and opening a FIFO would wait for a writer).
std::string WhatIsInPlace(const char* folderText, const std::string& name)
{
    std::string path;
    if (!Lv_StoredFilePath(folderText, name, path))
        return "was not found";
    const std::string in = "in " + std::filesystem::path(path).parent_path().string();
    std::error_code error;
    switch (std::filesystem::status(path, error).type())
    {
    case std::filesystem::file_type::directory:
        return in + " is a folder, not a file";
    case std::filesystem::file_type::fifo:
        return in + " is a FIFO (named pipe), not a file";
    case std::filesystem::file_type::character:
    case std::filesystem::file_type::block:
        return in + " is a device, not a file";
    case std::filesystem::file_type::socket:
        return in + " is a socket, not a file";
    case std::filesystem::file_type::regular:
    case std::filesystem::file_type::not_found:
    case std::filesystem::file_type::none:
        return "was not found " + in;
    default:
        return in + " is not a regular file";
    }
}
} // namespace

void CLayer::DropMissingFootage(const std::string& name)
{
    m_pApp->m_arrFilesDropped.push_back(name + " (footage of layer \"" + static_cast<const char*>(m_strName) +
                                        "\")");
    const std::string removed =
        std::string("The images for layer: ") + static_cast<const char*>(m_strName) + " have been removed.";
    CHostServices& host = Lv_GetHostServices();
    if (host.CanAskUser())
    {
        if (!m_pApp->m_bReadingProject)
            AfxMessageBox(removed, kMsgBoxOKOnly);
    }
    else
        host.Log(LvLogLevel::kWarning,
                 "The file: " + name + " " + WhatIsInPlace(m_strBgFolder, name) + ". " + removed);
    m_arrBgFiles.RemoveAll();
    m_strBgFolder = "";
    m_nBgFileCount = 0;
    m_bKeying = 0;
    m_bShowBg = 0;
}

void CLayer::RelocateFootage(const std::string& strProjectPath)
{
    m_nBgFileCount = m_arrBgFiles.GetSize();
    if (m_nBgFileCount == 0)
        return;
    for (int i = 0; i < m_nBgFileCount; ++i)
    {
        // A stored name is a name in the footage folder, never a path of its own.
        if (!Lv_IsPlainFileName(static_cast<const char*>(m_arrBgFiles[i])))
        {
            m_pApp->m_bFilesChanged = 1;
            DropMissingFootage(static_cast<const char*>(m_arrBgFiles[i]));
            return;
        }
    }

    const std::string name = static_cast<const char*>(m_arrBgFiles[0]);
    std::string folder;
    bool found = FolderTextToPath(static_cast<const char*>(m_strBgFolder), folder) &&
                 FileExists(JoinPath(folder, name));
    if (!found)
    {
        m_pApp->m_bFilesChanged = 1;
        CHostServices& host = Lv_GetHostServices();
        if (host.CanAskUser() &&
            AfxMessageBox("The file:  " + name + "  \nwas not found.  Do you want to find it?",
                          kMsgBoxYesNo) == kMsgBoxOK)
        {
            // Footage that moved usually moved with its project: the chooser opens beside it.
            std::error_code error;
            std::string picked =
                strProjectPath.empty()
                    ? std::string()
                    : std::filesystem::absolute(strProjectPath, error).parent_path().string();
            if (host.GetOneFileWithPreview({}, picked) == 0)
            {
                folder = ParentFolder(picked);
                found = FileExists(JoinPath(folder, name));
            }
        }
        if (!found)
        {
            DropMissingFootage(name);
            return;
        }
        m_pApp->m_arrFilesRelocated.push_back(name + " (footage of layer \"" +
                                              static_cast<const char*>(m_strName) + "\"), now in " + folder);
    }

    const std::string path = JoinPath(folder, name);
    const bool movie = Lv_IsMovieFileName(name);
    if (movie)
    {
        if (OpenBgMovie(path))
        {
            m_strBgFolder = PathToFolderText(folder).c_str();
        }
        else
        {
            if (Lv_GetHostServices().CanAskUser())
                AfxMessageBox(FootageFailureText(), kMsgBoxOKOnly);
            m_nBgFileCount = 0;
            m_bShowBg = 0;
        }
    }
    else
    {
        m_strBgFolder = PathToFolderText(folder).c_str();
        UpdateBgSizes();
        m_bBgNeedsLoad = 1;
    }
    if (m_nBgFileCount > 0 && !m_bShowBg)
        m_bBgNeedsLoad = 1;
    m_bBgHasAlpha = movie ? 1 : (Lv_GetFootageBitDepth(path.c_str()) == 32 ? 1 : 0);
}

void CLayer::ReloadFootage()
{
    if (m_nBgFileCount <= 0)
        return;
    UnloadBitmap();
    m_hMovie.reset();
    std::string path;
    if (!GetBgFilePath(0, path))
    {
        m_nBgFileCount = 0;
        m_bShowBg = 0;
        return;
    }
    if (Lv_IsMovieFileName(static_cast<const char*>(m_arrBgFiles[0])))
    {
        if (!OpenBgMovie(path))
        {
            m_nBgFileCount = 0;
            m_bShowBg = 0;
            return;
        }
        m_bShowBg = 1;
        LoadBgMovieFrame();
        return;
    }
    m_bShowBg = 1;
    UpdateBgSizes();
    LoadBgImage();
}
