#include "MovieWriter.h"

extern "C"
{
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#define LV_MOVIE_SSSE3 1
#endif

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "AtomicFile.h"
#include "LibavHandles.h"
#include "PixelRows.h"
#include "ThreadPriority.h"

namespace lvmedia
{

namespace
{

// How each codec of our list is set up. Quality values are indexed by the step 1..5 (minimum ..
// maximum); 0 where the codec takes none.
struct EncoderSetup
{
    MovieCodec m_eCodec;
    AVPixelFormat m_eAlphaFormat; // pixels when alpha is kept (AV_PIX_FMT_NONE: no alpha)
    AVPixelFormat m_eOpaqueFormat;
    const char* m_pszProfile;       // encoder "profile" option, or null
    const char* m_pszQualityOption; // private option the step sets, or null for the codec's qscale
    int m_arrQuality[kMovieQualityMax];
};

const EncoderSetup ENCODER_SETUPS[] = {
    {MovieCodec::Animation, AV_PIX_FMT_ARGB, AV_PIX_FMT_RGB24, nullptr, nullptr, {}},
    {MovieCodec::Png, AV_PIX_FMT_RGBA, AV_PIX_FMT_RGB24, nullptr, nullptr, {}},
    {MovieCodec::ProRes4444, AV_PIX_FMT_YUVA444P10, AV_PIX_FMT_YUV444P10, "4444", nullptr, {}},
    {MovieCodec::ProRes422, AV_PIX_FMT_NONE, AV_PIX_FMT_YUV422P10, "standard", nullptr, {}},
    // JPEG quantiser scale: 1 is the finest.
    {MovieCodec::PhotoJpeg, AV_PIX_FMT_NONE, AV_PIX_FMT_YUV422P, nullptr, nullptr, {24, 12, 6, 3, 1}},
    // Constant rate factor: lower is better, 18 is visually lossless for most material.
    {MovieCodec::H264, AV_PIX_FMT_NONE, AV_PIX_FMT_YUV420P, nullptr, "crf", {35, 28, 23, 18, 12}},
};

const EncoderSetup& FindSetup(MovieCodec eCodec)
{
    for (const EncoderSetup& setup : ENCODER_SETUPS)
    {
        if (setup.m_eCodec == eCodec)
            return setup;
    }
    return ENCODER_SETUPS[0];
}

// The most converted frames that wait for or are in encoding side by side; pictures so large
// that fewer than four fit are encoded on one thread.
constexpr std::size_t kMaxFramesInFlightBytes = std::size_t{512} << 20;
constexpr int kMaxGroupEncoders = 16;

bool IsYuv(AVPixelFormat eFormat)
{
    const AVPixFmtDescriptor* pDesc = av_pix_fmt_desc_get(eFormat);
    return pDesc != nullptr && !(pDesc->flags & AV_PIX_FMT_FLAG_RGB);
}

// Packed RGB layouts the picture is reordered into directly; the others go through swscale.
enum class PackedLayout
{
    None,
    Rgb24,
    Argb,
    Rgba,
};

PackedLayout PackedLayoutOf(AVPixelFormat eFormat)
{
    switch (eFormat)
    {
    case AV_PIX_FMT_RGB24:
        return PackedLayout::Rgb24;
    case AV_PIX_FMT_ARGB:
        return PackedLayout::Argb;
    case AV_PIX_FMT_RGBA:
        return PackedLayout::Rgba;
    default:
        return PackedLayout::None;
    }
}

#if defined(LV_MOVIE_SSSE3)
// ARGB by a byte shuffle, 4 pixels at a time: swscale's reordering would otherwise be all the
// work of the thread that hands frames to the encoders. The last pixels of a row go byte by
// byte.
__attribute__((target("ssse3"))) void RowToArgb(const std::uint8_t* pSource, std::uint8_t* pTarget,
                                                int nWidth)
{
    const __m128i alphaFirst = _mm_setr_epi8(3, 0, 1, 2, 7, 4, 5, 6, 11, 8, 9, 10, 15, 12, 13, 14);
    int x = 0;
    for (; x + 4 <= nWidth; x += 4, pSource += 16, pTarget += 16)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSource));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pTarget), _mm_shuffle_epi8(v, alphaFirst));
    }
    for (; x < nWidth; ++x, pSource += 4, pTarget += 4)
    {
        pTarget[0] = pSource[3];
        pTarget[1] = pSource[0];
        pTarget[2] = pSource[1];
        pTarget[3] = pSource[2];
    }
}
#endif

// Whether ConvertPacked can do eLayout on this processor.
bool CanConvertPacked(PackedLayout eLayout)
{
    if (eLayout == PackedLayout::Rgba || eLayout == PackedLayout::Rgb24)
        return true;
#if defined(LV_MOVIE_SSSE3)
    if (eLayout == PackedLayout::Argb)
        return __builtin_cpu_supports("ssse3");
#endif
    return false;
}

// Reorders the picture into the frame row by row; the source's stride (negative for a bottom-up
// read-back) turns the picture upright on the way.
void ConvertPacked(PackedLayout eLayout, const RgbaView& picture, AVFrame* pFrame)
{
    const std::size_t nRowBytes = std::size_t(picture.m_nWidth) * 4;
    for (int y = 0; y < picture.m_nHeight; ++y)
    {
        const std::uint8_t* pSource = picture.m_pPixels + std::ptrdiff_t(y) * picture.m_nStride;
        std::uint8_t* pTarget = pFrame->data[0] + std::ptrdiff_t(y) * pFrame->linesize[0];
        switch (eLayout)
        {
        case PackedLayout::Rgb24:
            RgbaRowToRgb(pSource, std::size_t(picture.m_nWidth), pTarget);
            break;
#if defined(LV_MOVIE_SSSE3)
        case PackedLayout::Argb:
            RowToArgb(pSource, pTarget, picture.m_nWidth);
            break;
#endif
        case PackedLayout::Rgba:
            std::memcpy(pTarget, pSource, nRowBytes);
            break;
        default:
            break;
        }
    }
}

#if !defined(MADV_POPULATE_WRITE)
constexpr int MADV_POPULATE_WRITE = 23; // Linux 5.14; older systems refuse it and fault as before
#endif

// Makes the pages of the range present for writing in one call where the system can, rather than
// by a fault a page: on the machines renders run on, a fault costs several times the writing of
// its page.
void MakePresent(void* pStart, std::size_t nBytes)
{
    constexpr std::uintptr_t kPage = 4096;
    const std::uintptr_t nFrom = reinterpret_cast<std::uintptr_t>(pStart) & ~(kPage - 1);
    const std::uintptr_t nTo = (reinterpret_cast<std::uintptr_t>(pStart) + nBytes + kPage - 1) & ~(kPage - 1);
    madvise(reinterpret_cast<void*>(nFrom), nTo - nFrom, MADV_POPULATE_WRITE);
}

// The converted frames that wait for the group encoders live in one mapping, given to the
// system as huge pages where it has them and made present a frame at a time as the pool grows.
// Touched page by page, the pool's frames cost the thread that fills them twenty times what
// filling them takes: over a demo render, a quarter of a second at its start, while the
// drawing waited for it.
class FrameArena
{
public:
    FrameArena() = default;
    FrameArena(const FrameArena&) = delete;
    FrameArena& operator=(const FrameArena&) = delete;
    ~FrameArena()
    {
        if (m_pBase != nullptr)
            munmap(m_pBase, m_nMapped);
    }

    // Room for nFrames frames of nFrameBytes each (a multiple of 64); false when the system
    // refuses, and then frames are allocated one by one.
    bool Reserve(std::size_t nFrames, std::size_t nFrameBytes)
    {
        constexpr std::size_t kHugePage = std::size_t{2} << 20;
        const std::size_t nBytes = nFrames * nFrameBytes;
        // One huge page more, so that the frames can start on a huge-page boundary.
        const std::size_t nMapped = (nBytes + 2 * kHugePage - 1) / kHugePage * kHugePage;
        void* pBase = mmap(nullptr, nMapped, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (pBase == MAP_FAILED)
            return false;
        m_pBase = pBase;
        m_nMapped = nMapped;
        const std::uintptr_t nStart =
            (reinterpret_cast<std::uintptr_t>(pBase) + kHugePage - 1) & ~std::uintptr_t(kHugePage - 1);
        m_pFirst = reinterpret_cast<std::uint8_t*>(nStart);
        m_nFrameBytes = nFrameBytes;
        // Advice only: without huge pages the frames are plain pages.
        madvise(m_pFirst, nMapped - kHugePage, MADV_HUGEPAGE);
        return true;
    }

    bool IsReserved() const { return m_pBase != nullptr; }

    // Frame nIndex's memory, present (again, if another thread already made it so: that costs
    // next to nothing) before the caller writes it.
    std::uint8_t* Frame(std::size_t nIndex)
    {
        std::uint8_t* pFrame = m_pFirst + nIndex * m_nFrameBytes;
        MakePresent(pFrame, m_nFrameBytes);
        return pFrame;
    }

private:
    void* m_pBase = nullptr;
    std::size_t m_nMapped = 0;
    std::uint8_t* m_pFirst = nullptr;
    std::size_t m_nFrameBytes = 0;
};

// How much lower than the thread that hands them frames the group encoders run. At the same
// priority a rasterizer thread woken for the next frame waited for an encoder's turn to end, and
// the drawing, which sets the pace, waited with it; behind it, the encoders take the cores
// whenever the drawing leaves one, and they have time to spare: several side by side outrun it,
// and the pool of frames lets them fall behind and catch up. Renders of the demo to a movie on
// 3 cores took 10-15% less time for it, and no longer on 8; 5 steps did as well as 10, and leave
// the encoders a fair share where other programs want the cores too.
constexpr int kEncoderNiceness = 5;

// The arena owns the memory of the buffers it hands out.
void KeepArenaMemory(void*, std::uint8_t*) {}

// An encoder's first frame allocates room for its worst case, twice a picture, and clears it;
// later frames' packets come from the same heap. Page by page that first frame took four times
// as long as the others. The thread's own heap, given pages now, while the encoder waits for its
// first group, keeps them for it where the process keeps freed memory of that size in its heap
// (LvRender sets the allocator so); elsewhere the block goes back to the system and this only
// costs a moment.
void WarmThreadHeap(std::size_t nBytes)
{
    void* pBlock = std::malloc(nBytes);
    if (pBlock == nullptr)
        return;
    MakePresent(pBlock, nBytes);
    asm volatile("" : : "r"(pBlock) : "memory"); // kept, though nothing reads it
    std::free(pBlock);
}

} // namespace

struct MovieWriter::Impl
{
    // First, so that it goes last: the encoders and frames below hold its memory until then.
    FrameArena m_frameArena;
    std::string m_strPath;
    // The movie is written beside m_strPath and takes its own name only once the trailer (the
    // sample index) is written: a movie that failed would be unplayable. Its lock, held while the
    // movie is written, tells a later render into the folder that it is not a killed render's
    // leftover. Null once put in place or removed.
    std::unique_ptr<AtomicFile> m_pFile;
    bool m_bReplaces = false;
    // The name the muxer opens the new file by.
    std::string m_strTempPath;
    MovieSettings m_settings;
    int m_nTimeScale = 0;
    AvOutputPtr m_pFormat;
    AVStream* m_pStream = nullptr; // owned by m_pFormat
    AvCodecPtr m_pCodec;
    AvFramePtr m_pFrame;
    AvPacketPtr m_pPacket;
    SwsPtr m_pScale; // for the layouts ConvertPacked does not do
    PackedLayout m_eLayout = PackedLayout::None;
    int m_nArenaLinesize = 0; // of the frames made in m_frameArena
    int m_nFrames = 0;
    bool m_bFinished = false;

    // Animation frames depend on the frame before only, and every gop_size-th frame of an
    // encoder is a key frame that depends on nothing: whole groups of pictures given to encoders
    // of their own come out as the packets one encoder makes of the whole movie, while the
    // codec itself encodes on one thread. A group's encoder starts at its first frame and takes
    // the frames as they come; groups are muxed in order on the caller's thread. Converted
    // frames come from a pool of m_nMaxFrames, each back as soon as its encoder is done with it,
    // so few are ever first touched.
    struct SGroup
    {
        std::deque<AvFramePtr> arrFrames; // taken by the encoder from the front, in order
        std::size_t nEncoded = 0;
        bool bClosed = false; // no more frames will come
        std::vector<AvPacketPtr> arrPackets;
        std::string strError;
        bool bDone = false;
    };
    int m_nGroupSize = 0; // > 0: groups are encoded by m_arrWorkers
    std::size_t m_nMaxFrames = 0;
    std::size_t m_nFramesMade = 0;
    std::vector<AvCodecPtr> m_arrGroupCodecs; // one per worker
    std::vector<std::thread> m_arrWorkers;
    // Under m_groupMutex: groups, their frames and the pool.
    std::mutex m_groupMutex;
    std::condition_variable m_groupChanged;
    std::deque<std::shared_ptr<SGroup>> m_arrInFlight; // in frame order, muxed from the front
    std::deque<std::shared_ptr<SGroup>> m_arrToEncode;
    std::shared_ptr<SGroup> m_pFilling;
    std::vector<AvFramePtr> m_arrSpareFrames;
    bool m_bStopWorkers = false;
    bool m_bEncodeFailed = false; // a worker failed: its group's frames are not coming back
    bool m_bGroupFailed = false;  // the failure was reported (the caller's own)

    [[noreturn]] void Fail(MediaErrorCause eCause, const std::string& strWhat) const
    {
        throw MediaError(eCause, m_strPath, strWhat);
    }

    void Check(int nResult, const char* pszWhat) const
    {
        if (nResult < 0)
            Fail(MediaErrorCause::WriteFailed, std::string(pszWhat) + ": " + AvErrorText(nResult));
    }

    ~Impl()
    {
        StopWorkers();
        Discard();
    }

    void Open();
    // Puts the picture in the frame, upright, in the codec's pixels.
    void Convert(const RgbaView& picture, AVFrame* pFrame);
    // Starts writing what the file has so far to the disk, so that the flush before the movie
    // takes its name has only the last of it to wait for.
    void StartWriteback();
    void Drain();
    void WritePacket(AVPacket* pPacket);
    void OpenGroupEncoders(const AVCodec* pEncoder, const AVDictionary* pOptions);
    void GroupWorker(std::size_t nIndex);
    // A frame of the pool; waits while all are taken.
    AvFramePtr TakeFrame();
    void AddToGroup(AvFramePtr pFrame);
    void CloseGroup();
    // Muxes the groups at the front that are encoded; with bWait, waits for the oldest one and
    // muxes it. After a failed group the later ones are dropped; throws the failure once.
    void MuxGroups(bool bWait);
    void StopWorkers();
    void CreateTempFile();
    void Commit();
    // Closes and removes the unfinished file; the name it was meant for is left as it was.
    void Discard();
};

void MovieWriter::Impl::CreateTempFile()
{
    m_pFile = std::make_unique<AtomicFile>(m_strPath);
    if (!m_pFile->Open())
        Fail(MediaErrorCause::WriteFailed, m_pFile->Error());
    m_bReplaces = m_pFile->ReplacesAFile();
    // By the descriptor, so that the muxer opens the file that holds the lock whatever is done
    // to the folder's path meanwhile; by its path where there is no /proc.
    const std::string strSelf = "/proc/self/fd/" + std::to_string(m_pFile->TempFd());
    m_strTempPath = access(strSelf.c_str(), F_OK) == 0 ? strSelf : m_pFile->TempPath();
}

void MovieWriter::Impl::Commit()
{
    // The data reaches the disk before the name does, so a crash never leaves a named movie
    // without its index; the movie keeps the mode and group of the one it replaces.
    if (!m_pFile->Commit())
        Fail(MediaErrorCause::WriteFailed, m_pFile->Error());
    m_pFile.reset();
    m_strTempPath.clear();
}

void MovieWriter::Impl::Discard()
{
    if (m_pFormat && m_pFormat->pb != nullptr)
        avio_closep(&m_pFormat->pb);
    m_pFile.reset();
    m_strTempPath.clear();
}

void MovieWriter::Impl::Open()
{
    const MovieCodecInfo* pInfo = FindMovieCodec(m_settings.m_eCodec);
    if (pInfo == nullptr)
        Fail(MediaErrorCause::BadArgument, "unknown movie codec");
    CheckImageSize(m_settings.m_nWidth, m_settings.m_nHeight, {}, m_strPath);
    if (pInfo->m_bEvenSize && (m_settings.m_nWidth % 2 != 0 || m_settings.m_nHeight % 2 != 0))
    {
        Fail(MediaErrorCause::BadArgument,
             std::string(pInfo->m_pszName) + " needs an even width and height, not " +
                 std::to_string(m_settings.m_nWidth) + " x " + std::to_string(m_settings.m_nHeight));
    }
    if (m_settings.m_nFps < 1 || m_settings.m_nFps > 1000 || m_settings.m_nHundredths < 0 ||
        m_settings.m_nHundredths > 99)
    {
        Fail(MediaErrorCause::BadArgument, "frame rate " + std::to_string(m_settings.m_nFps) + " fps and " +
                                               std::to_string(m_settings.m_nHundredths) +
                                               " hundredths is out of range");
    }
    if (pInfo->m_bQuality &&
        (m_settings.m_nQuality < kMovieQualityMin || m_settings.m_nQuality > kMovieQualityMax))
    {
        Fail(MediaErrorCause::BadArgument,
             "movie quality " + std::to_string(m_settings.m_nQuality) + " is not 1 to 5");
    }
    const EncoderSetup& setup = FindSetup(m_settings.m_eCodec);
    const bool bAlpha = m_settings.m_bAlpha && pInfo->m_bAlpha;
    const AVPixelFormat ePixels = bAlpha ? setup.m_eAlphaFormat : setup.m_eOpaqueFormat;
    m_nTimeScale = m_settings.m_nFps * 100 + m_settings.m_nHundredths;

    QuietLibav();
    const AVCodec* pEncoder = avcodec_find_encoder_by_name(pInfo->m_pszEncoder);
    if (pEncoder == nullptr)
    {
        Fail(MediaErrorCause::Unsupported, std::string("the ") + pInfo->m_pszName + " encoder (" +
                                               pInfo->m_pszEncoder + ") is not available");
    }

    AVFormatContext* pFormat = nullptr;
    Check(
        avformat_alloc_output_context2(&pFormat, av_guess_format("mov", nullptr, nullptr), nullptr, nullptr),
        "cannot set up the movie");
    m_pFormat.reset(pFormat);
    m_pFormat->protocol_whitelist = av_strdup(kAvProtocolWhitelist);

    m_pCodec.reset(avcodec_alloc_context3(pEncoder));
    if (!m_pCodec)
        Fail(MediaErrorCause::WriteFailed, "out of memory for the encoder");
    AVCodecContext* pCodec = m_pCodec.get();
    pCodec->width = m_settings.m_nWidth;
    pCodec->height = m_settings.m_nHeight;
    pCodec->pix_fmt = ePixels;
    // One tick of the codec is one frame of 100 units at the media time scale.
    pCodec->time_base = AVRational{100, m_nTimeScale};
    pCodec->framerate = AVRational{m_nTimeScale, 100};
    pCodec->sample_aspect_ratio = AVRational{1, 1};
    // JPEG is read everywhere with the BT.601 matrix over the full 0..255 range; the video codecs get
    // BT.709 in the studio range, tagged so that readers need not guess.
    const bool bJpeg = m_settings.m_eCodec == MovieCodec::PhotoJpeg;
    if (IsYuv(ePixels))
    {
        pCodec->colorspace = bJpeg ? AVCOL_SPC_BT470BG : AVCOL_SPC_BT709;
        pCodec->color_primaries = AVCOL_PRI_BT709;
        pCodec->color_trc = AVCOL_TRC_BT709;
        pCodec->color_range = bJpeg ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    }
    pCodec->thread_count = 0; // as many as the machine has; the library's default is one
    if (m_pFormat->oformat->flags & AVFMT_GLOBALHEADER)
        pCodec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    AvDictionary codecOptions;
    if (setup.m_pszProfile)
        codecOptions.Set("profile", setup.m_pszProfile);
    if (pInfo->m_bQuality)
    {
        const int nValue = setup.m_arrQuality[m_settings.m_nQuality - 1];
        if (setup.m_pszQualityOption)
        {
            codecOptions.Set(setup.m_pszQualityOption, std::to_string(nValue));
        }
        else
        {
            pCodec->flags |= AV_CODEC_FLAG_QSCALE;
            pCodec->global_quality = FF_QP2LAMBDA * nValue;
        }
    }
    AvDictionary groupOptions;
    av_dict_copy(groupOptions.Address(), *codecOptions.Address(), 0);
    Check(avcodec_open2(pCodec, pEncoder, codecOptions.Address()), "cannot open the encoder");

    m_pStream = avformat_new_stream(m_pFormat.get(), nullptr);
    if (m_pStream == nullptr)
        Fail(MediaErrorCause::WriteFailed, "out of memory for the movie track");
    Check(avcodec_parameters_from_context(m_pStream->codecpar, pCodec), "cannot describe the movie track");
    m_pStream->time_base = AVRational{1, m_nTimeScale};
    m_pStream->avg_frame_rate = pCodec->framerate;

    CreateTempFile();
    AvDictionary ioOptions;
    ioOptions.Set("protocol_whitelist", kAvProtocolWhitelist);
    Check(avio_open2(&m_pFormat->pb, AvFileUrl(m_strTempPath).c_str(), AVIO_FLAG_WRITE, nullptr,
                     ioOptions.Address()),
          "cannot create the movie file");
    AvDictionary muxOptions;
    muxOptions.Set("video_track_timescale", std::to_string(m_nTimeScale));
    Check(avformat_write_header(m_pFormat.get(), muxOptions.Address()), "cannot write the movie header");

    m_pFrame.reset(av_frame_alloc());
    m_pPacket.reset(av_packet_alloc());
    if (!m_pFrame || !m_pPacket)
        Fail(MediaErrorCause::WriteFailed, "out of memory for a frame");
    m_pFrame->format = ePixels;
    // Some encoders (ProRes) write the colour tags of the frame, not of the codec.
    m_pFrame->colorspace = pCodec->colorspace;
    m_pFrame->color_primaries = pCodec->color_primaries;
    m_pFrame->color_trc = pCodec->color_trc;
    m_pFrame->color_range = pCodec->color_range;
    m_pFrame->width = m_settings.m_nWidth;
    m_pFrame->height = m_settings.m_nHeight;
    Check(av_frame_get_buffer(m_pFrame.get(), 0), "out of memory for a frame");

    if (CanConvertPacked(PackedLayoutOf(ePixels)))
    {
        m_eLayout = PackedLayoutOf(ePixels);
    }
    else
    {
        // Accurate rounding and full chroma keep the converted colours as close to the picture as
        // the codec's pixels allow; RGB to RGB is an exact reordering.
        m_pScale.reset(
            sws_getContext(m_settings.m_nWidth, m_settings.m_nHeight, AV_PIX_FMT_RGBA, m_settings.m_nWidth,
                           m_settings.m_nHeight, ePixels,
                           SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP, nullptr,
                           nullptr, nullptr));
        if (!m_pScale)
            Fail(MediaErrorCause::WriteFailed, "cannot set up the pixel conversion");
    }
    if (m_settings.m_eCodec == MovieCodec::Animation && m_settings.m_nEncodeThreads > 1 &&
        pCodec->gop_size > 0 && !(pEncoder->capabilities & AV_CODEC_CAP_DELAY))
    {
        const int nFrameBytes =
            av_image_get_buffer_size(ePixels, m_settings.m_nWidth, m_settings.m_nHeight, 1);
        const std::size_t nPoolLimit = kMaxFramesInFlightBytes / std::size_t(std::max(nFrameBytes, 1));
        // An encoder holds the frame before the one it encodes, so it needs two; a pool that
        // lets every group but the newest lag a whole group behind keeps all the encoders busy.
        if (nFrameBytes > 0 && nPoolLimit >= 4)
        {
            const std::size_t nWorkers =
                std::size_t(std::min(m_settings.m_nEncodeThreads, kMaxGroupEncoders));
            m_nGroupSize = pCodec->gop_size;
            m_nMaxFrames = std::min(std::size_t(m_nGroupSize) * (nWorkers - 1) + 2 * nWorkers, nPoolLimit);
            // Rows start on 64 bytes, as the library's own frames do, and 64 bytes more let an
            // encoder read a little past the last row.
            const int nLinesize = FFALIGN(av_image_get_linesize(ePixels, m_settings.m_nWidth, 0), 64);
            const std::size_t nArenaFrame =
                FFALIGN(std::size_t(nLinesize) * std::size_t(m_settings.m_nHeight) + 64, 64);
            if (nLinesize > 0 && m_frameArena.Reserve(m_nMaxFrames, nArenaFrame))
                m_nArenaLinesize = nLinesize;
            m_arrGroupCodecs.resize(nWorkers);
            OpenGroupEncoders(pEncoder, *groupOptions.Address());
        }
    }
    if (IsYuv(ePixels) && m_pScale)
    {
        const int* pCoefficients = sws_getCoefficients(bJpeg ? SWS_CS_ITU601 : SWS_CS_ITU709);
        sws_setColorspaceDetails(m_pScale.get(), pCoefficients, 1, pCoefficients,
                                 pCodec->color_range == AVCOL_RANGE_JPEG ? 1 : 0, 0, 1 << 16, 1 << 16);
    }
}

void MovieWriter::Impl::Convert(const RgbaView& picture, AVFrame* pFrame)
{
    if (m_eLayout != PackedLayout::None)
    {
        ConvertPacked(m_eLayout, picture, pFrame);
        return;
    }
    const std::uint8_t* arrSource[4] = {picture.m_pPixels, nullptr, nullptr, nullptr};
    const int arrStride[4] = {static_cast<int>(picture.m_nStride), 0, 0, 0};
    sws_scale(m_pScale.get(), arrSource, arrStride, 0, picture.m_nHeight, pFrame->data, pFrame->linesize);
}

void MovieWriter::Impl::StartWriteback()
{
    // Advice: a failure shows at the flush, which is checked.
    if (m_pFile)
        sync_file_range(m_pFile->TempFd(), 0, 0, SYNC_FILE_RANGE_WRITE);
}

void MovieWriter::Impl::WritePacket(AVPacket* pPacket)
{
    pPacket->stream_index = m_pStream->index;
    if (pPacket->duration == 0)
        pPacket->duration = 1;
    av_packet_rescale_ts(pPacket, m_pCodec->time_base, m_pStream->time_base);
    const int nWrite = av_interleaved_write_frame(m_pFormat.get(), pPacket);
    av_packet_unref(pPacket);
    Check(nWrite, "cannot write a frame to the movie");
}

// Hands every packet the encoder has ready to the muxer.
void MovieWriter::Impl::Drain()
{
    for (;;)
    {
        const int nResult = avcodec_receive_packet(m_pCodec.get(), m_pPacket.get());
        if (nResult == AVERROR(EAGAIN) || nResult == AVERROR_EOF)
            return;
        Check(nResult, "cannot encode a frame");
        WritePacket(m_pPacket.get());
    }
}

void MovieWriter::Impl::OpenGroupEncoders(const AVCodec* pEncoder, const AVDictionary* pOptions)
{
    const AVCodecContext* pMain = m_pCodec.get();
    for (AvCodecPtr& pGroupCodec : m_arrGroupCodecs)
    {
        pGroupCodec.reset(avcodec_alloc_context3(pEncoder));
        if (!pGroupCodec)
            Fail(MediaErrorCause::WriteFailed, "out of memory for the encoder");
        AVCodecContext* pCodec = pGroupCodec.get();
        pCodec->width = pMain->width;
        pCodec->height = pMain->height;
        pCodec->pix_fmt = pMain->pix_fmt;
        pCodec->time_base = pMain->time_base;
        pCodec->framerate = pMain->framerate;
        pCodec->sample_aspect_ratio = pMain->sample_aspect_ratio;
        pCodec->colorspace = pMain->colorspace;
        pCodec->color_primaries = pMain->color_primaries;
        pCodec->color_trc = pMain->color_trc;
        pCodec->color_range = pMain->color_range;
        pCodec->flags = pMain->flags;
        pCodec->gop_size = pMain->gop_size;
        AvDictionary options;
        av_dict_copy(options.Address(), pOptions, 0);
        Check(avcodec_open2(pCodec, pEncoder, options.Address()), "cannot open the encoder");
    }
    for (std::size_t n = 0; n < m_arrGroupCodecs.size(); ++n)
        m_arrWorkers.emplace_back(&Impl::GroupWorker, this, n);
    m_pFilling = std::make_shared<SGroup>();
}

void MovieWriter::Impl::GroupWorker(std::size_t nIndex)
{
    RunThreadBehind(kEncoderNiceness);
    AVCodecContext* pCodec = m_arrGroupCodecs[nIndex].get();
    const AvPacketPtr pReceived(av_packet_alloc());
    // Until its first frame comes, an encoder has time for the page work its frames would wait
    // for otherwise: room for its worst-case packet and a group's packets besides, and for the last
    // encoder, which starts last, the frames the pool mostly grows to: a group behind and one in
    // hand per encoder (renders of the demo made 8 to 14). A pool that grows past them makes the
    // rest present as it takes them.
    const int nPicture = av_image_get_buffer_size(pCodec->pix_fmt, pCodec->width, pCodec->height, 1);
    if (nPicture > 0)
        WarmThreadHeap(4 * std::size_t(nPicture));
    if (nIndex + 1 == m_arrGroupCodecs.size() && m_nArenaLinesize > 0)
    {
        const std::size_t nAhead =
            std::min(m_nMaxFrames, std::size_t(m_nGroupSize) + m_arrGroupCodecs.size());
        for (std::size_t n = 0; n < nAhead; ++n)
        {
            {
                std::lock_guard stopLock(m_groupMutex);
                if (m_bStopWorkers || !m_arrToEncode.empty())
                    break;
            }
            m_frameArena.Frame(n);
        }
    }
    std::unique_lock lock(m_groupMutex);
    for (;;)
    {
        m_groupChanged.wait(lock, [this] { return m_bStopWorkers || !m_arrToEncode.empty(); });
        if (m_arrToEncode.empty())
            return;
        const std::shared_ptr<SGroup> pGroup = m_arrToEncode.front();
        m_arrToEncode.pop_front();
        std::string strError;
        for (;;)
        {
            m_groupChanged.wait(lock, [&] {
                return m_bStopWorkers || pGroup->nEncoded < pGroup->arrFrames.size() || pGroup->bClosed;
            });
            if (m_bStopWorkers || pGroup->nEncoded == pGroup->arrFrames.size())
                break;
            // Elements of a deque stay where they are while others are added.
            AVFrame* pFrame = pGroup->arrFrames[pGroup->nEncoded].get();
            lock.unlock();
            int nResult = pReceived ? avcodec_send_frame(pCodec, pFrame) : AVERROR(ENOMEM);
            while (nResult >= 0)
            {
                nResult = avcodec_receive_packet(pCodec, pReceived.get());
                if (nResult < 0)
                    break;
                AvPacketPtr pPacket(av_packet_alloc());
                if (!pPacket)
                {
                    nResult = AVERROR(ENOMEM);
                    break;
                }
                // A packet in a buffer sized for the encoder's worst case, several times what a
                // frame takes, would hold that much for each frame waiting for the muxer: a copy
                // of what it holds waits instead. A packet in a buffer of its own size waits as it
                // is.
                const std::size_t nHeld = std::size_t(pReceived->size);
                if (pReceived->buf != nullptr &&
                    pReceived->buf->size <= 2 * nHeld + AV_INPUT_BUFFER_PADDING_SIZE)
                {
                    av_packet_move_ref(pPacket.get(), pReceived.get());
                }
                else
                {
                    if (av_new_packet(pPacket.get(), pReceived->size) < 0 ||
                        av_packet_copy_props(pPacket.get(), pReceived.get()) < 0)
                    {
                        nResult = AVERROR(ENOMEM);
                        break;
                    }
                    std::memcpy(pPacket->data, pReceived->data, nHeld);
                    av_packet_unref(pReceived.get());
                }
                pGroup->arrPackets.push_back(std::move(pPacket));
            }
            lock.lock();
            if (nResult != AVERROR(EAGAIN) && nResult != AVERROR_EOF)
            {
                strError = "cannot encode a frame: " + AvErrorText(nResult);
                m_bEncodeFailed = true;
                break;
            }
            // The encoder keeps the frame before the one it encodes; that one is free now.
            if (pGroup->nEncoded > 0)
                m_arrSpareFrames.push_back(std::move(pGroup->arrFrames[pGroup->nEncoded - 1]));
            ++pGroup->nEncoded;
            m_groupChanged.notify_all();
        }
        // The group's frames left go back; its encoder's next frame is a key frame, which does
        // not look at the frame before.
        for (AvFramePtr& pFrame : pGroup->arrFrames)
        {
            if (pFrame)
                m_arrSpareFrames.push_back(std::move(pFrame));
        }
        pGroup->strError = std::move(strError);
        pGroup->bDone = true;
        m_groupChanged.notify_all();
    }
}

AvFramePtr MovieWriter::Impl::TakeFrame()
{
    bool bFailed = false;
    {
        std::unique_lock lock(m_groupMutex);
        m_groupChanged.wait(lock, [this] {
            return !m_arrSpareFrames.empty() || m_nFramesMade < m_nMaxFrames || m_bEncodeFailed;
        });
        bFailed = m_bEncodeFailed;
    }
    // The groups before the failed one are complete and are muxed; the failed one throws.
    while (bFailed && !m_arrInFlight.empty())
        MuxGroups(true);
    if (bFailed)
        Fail(MediaErrorCause::WriteFailed, "an earlier frame could not be encoded");
    std::size_t nIndex = 0;
    {
        std::unique_lock lock(m_groupMutex);
        if (!m_arrSpareFrames.empty())
        {
            AvFramePtr pFrame = std::move(m_arrSpareFrames.back());
            m_arrSpareFrames.pop_back();
            return pFrame;
        }
        nIndex = m_nFramesMade++;
    }
    AvFramePtr pFrame(av_frame_alloc());
    if (!pFrame)
        Fail(MediaErrorCause::WriteFailed, "out of memory for a frame");
    pFrame->format = m_pFrame->format;
    pFrame->width = m_pFrame->width;
    pFrame->height = m_pFrame->height;
    if (m_nArenaLinesize > 0)
    {
        std::uint8_t* pData = m_frameArena.Frame(nIndex);
        pFrame->buf[0] = av_buffer_create(pData, std::size_t(m_nArenaLinesize) * std::size_t(pFrame->height),
                                          KeepArenaMemory, nullptr, 0);
        if (pFrame->buf[0] == nullptr)
            Fail(MediaErrorCause::WriteFailed, "out of memory for a frame");
        pFrame->data[0] = pData;
        pFrame->linesize[0] = m_nArenaLinesize;
        pFrame->extended_data = pFrame->data;
        return pFrame;
    }
    Check(av_frame_get_buffer(pFrame.get(), 0), "out of memory for a frame");
    return pFrame;
}

void MovieWriter::Impl::AddToGroup(AvFramePtr pFrame)
{
    std::lock_guard lock(m_groupMutex);
    if (m_pFilling->arrFrames.empty())
    {
        m_arrInFlight.push_back(m_pFilling);
        m_arrToEncode.push_back(m_pFilling);
    }
    m_pFilling->arrFrames.push_back(std::move(pFrame));
    if (int(m_pFilling->arrFrames.size()) == m_nGroupSize)
    {
        m_pFilling->bClosed = true;
        m_pFilling = std::make_shared<SGroup>();
    }
    m_groupChanged.notify_all();
}

void MovieWriter::Impl::CloseGroup()
{
    std::lock_guard lock(m_groupMutex);
    m_pFilling->bClosed = true;
    m_pFilling = std::make_shared<SGroup>();
    m_groupChanged.notify_all();
}

void MovieWriter::Impl::MuxGroups(bool bWait)
{
    for (;;)
    {
        std::shared_ptr<SGroup> pGroup;
        {
            std::unique_lock lock(m_groupMutex);
            if (bWait && !m_arrInFlight.empty())
                m_groupChanged.wait(lock, [this] { return m_arrInFlight.front()->bDone; });
            if (m_arrInFlight.empty() || !m_arrInFlight.front()->bDone)
                return;
            pGroup = std::move(m_arrInFlight.front());
            m_arrInFlight.pop_front();
        }
        bWait = false;
        if (m_bGroupFailed)
            continue;
        if (!pGroup->strError.empty())
        {
            m_bGroupFailed = true;
            Fail(MediaErrorCause::WriteFailed, pGroup->strError);
        }
        for (AvPacketPtr& pPacket : pGroup->arrPackets)
        {
            try
            {
                WritePacket(pPacket.get());
            }
            catch (...)
            {
                m_bGroupFailed = true;
                throw;
            }
        }
        StartWriteback();
    }
}

void MovieWriter::Impl::StopWorkers()
{
    {
        std::lock_guard lock(m_groupMutex);
        m_bStopWorkers = true;
        m_arrToEncode.clear();
    }
    m_groupChanged.notify_all();
    for (std::thread& worker : m_arrWorkers)
        worker.join();
    m_arrWorkers.clear();
}

MovieWriter::MovieWriter(const std::string& strPath, const MovieSettings& settings)
    : m_pImpl(std::make_unique<Impl>())
{
    // Through a link that may be followed, the file it points at becomes the movie and the link
    // stays.
    m_pImpl->m_strPath = ResolvedTarget(strPath);
    m_pImpl->m_settings = settings;
    m_pImpl->Open();
}

MovieWriter::~MovieWriter()
{
    if (m_pImpl && m_pImpl->m_pFormat && !m_pImpl->m_bFinished)
    {
        try
        {
            Finish();
        }
        catch (const MediaError&)
        {
            // A destructor cannot report; a caller that needs to know calls Finish itself.
        }
    }
}

void MovieWriter::WriteFrame(const RgbaView& frame)
{
    Impl& impl = *m_pImpl;
    if (impl.m_bFinished)
        impl.Fail(MediaErrorCause::BadArgument, "the movie is already finished");
    if (frame.m_pPixels == nullptr || frame.m_nWidth != impl.m_settings.m_nWidth ||
        frame.m_nHeight != impl.m_settings.m_nHeight)
    {
        impl.Fail(MediaErrorCause::BadArgument,
                  "frame of " + std::to_string(frame.m_nWidth) + " x " + std::to_string(frame.m_nHeight) +
                      " does not match the movie's " + std::to_string(impl.m_settings.m_nWidth) + " x " +
                      std::to_string(impl.m_settings.m_nHeight));
    }
    const std::ptrdiff_t nRow = static_cast<std::ptrdiff_t>(frame.m_nWidth) * 4;
    if (frame.m_nStride < nRow && frame.m_nStride > -nRow)
    {
        impl.Fail(MediaErrorCause::BadArgument, "row stride is shorter than a row");
    }
    if (frame.m_nStride > INT32_MAX || frame.m_nStride < INT32_MIN + 1)
    {
        impl.Fail(MediaErrorCause::BadArgument, "row stride is too large");
    }
    if (impl.m_nGroupSize > 0)
    {
        if (impl.m_bGroupFailed)
            impl.Fail(MediaErrorCause::WriteFailed, "an earlier frame could not be encoded");
        AvFramePtr pFrame = impl.TakeFrame();
        impl.Convert(frame, pFrame.get());
        pFrame->pts = impl.m_nFrames;
        impl.AddToGroup(std::move(pFrame));
        ++impl.m_nFrames;
        impl.MuxGroups(false);
        return;
    }
    impl.Check(av_frame_make_writable(impl.m_pFrame.get()), "out of memory for a frame");
    impl.Convert(frame, impl.m_pFrame.get());
    impl.m_pFrame->pts = impl.m_nFrames;
    impl.Check(avcodec_send_frame(impl.m_pCodec.get(), impl.m_pFrame.get()), "cannot encode a frame");
    ++impl.m_nFrames;
    impl.Drain();
    constexpr int kWritebackFrames = 12;
    if (impl.m_nFrames % kWritebackFrames == 0)
        impl.StartWriteback();
}

void MovieWriter::Finish()
{
    Impl& impl = *m_pImpl;
    if (impl.m_bFinished)
        return;
    impl.m_bFinished = true;
    try
    {
        if (impl.m_nGroupSize > 0)
        {
            impl.CloseGroup();
            // A group that failed while frames were still coming was reported then, and the frames
            // before it make the movie, as after a frame that failed on its own; one that fails
            // only now fails the movie, as the encoder's last flush would.
            while (!impl.m_arrInFlight.empty())
                impl.MuxGroups(true);
            impl.StopWorkers();
        }
        else
        {
            impl.Check(avcodec_send_frame(impl.m_pCodec.get(), nullptr), "cannot finish encoding");
            impl.Drain();
        }
        impl.Check(av_write_trailer(impl.m_pFormat.get()), "cannot complete the movie");
        impl.Check(avio_closep(&impl.m_pFormat->pb), "cannot close the movie file");
        impl.Commit();
    }
    catch (...)
    {
        impl.Discard();
        throw;
    }
}

void MovieWriter::Discard()
{
    Impl& impl = *m_pImpl;
    impl.m_bFinished = true;
    impl.StopWorkers();
    impl.Discard();
}

bool MovieWriter::ReplacesAFile() const
{
    return m_pImpl->m_bReplaces;
}

int MovieWriter::FramesWritten() const
{
    return m_pImpl->m_nFrames;
}

int MovieWriter::TimeScale() const
{
    return m_pImpl->m_nTimeScale;
}

} // namespace lvmedia
