/*
 * Opens a movie through libav and delivers single frames by number as RGBA pictures. The
 * constructor opens the container and decoder and settles the frame timing; ReadFrame then turns a
 * number into a time, seeks when it must, decodes until that time is reached and converts the
 * result. The decoder's position is kept in m_nNext, m_nLastPts and m_bDrained, which SeekTo
 * resets together. ReadFrame changes this state without a lock, so calls on one reader must not
 * overlap.
 */
#include "MovieReader.h"

extern "C"
{
#include <libavutil/pixdesc.h>
}

#include "LibavHandles.h"

namespace lvmedia
{

namespace
{

// The containers footage comes in; anything else the demuxers could open is refused.
constexpr const char* kFootageFormats = "mov,mp4,m4a,3gp,3g2,mj2,avi,dv";

// Untagged footage: high-definition sizes are taken as BT.709, as players do, smaller ones as BT.601.
int SwsColorspace(AVColorSpace eSpace, int nHeight)
{
    switch (eSpace)
    {
    case AVCOL_SPC_UNSPECIFIED:
        // A height of 576 still counts as BT.601; 720 is taken as BT.709.
        return nHeight > 576 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    case AVCOL_SPC_BT709:
        return SWS_CS_ITU709;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return SWS_CS_BT2020;
    case AVCOL_SPC_SMPTE240M:
        return SWS_CS_SMPTE240M;
    case AVCOL_SPC_FCC:
        return SWS_CS_FCC;
    default:
        return SWS_CS_ITU601;
    }
}

} // namespace

// Members are destroyed in reverse order, so the decoder, frame and packet go before m_pFormat,
// which owns the stream.
struct MovieReader::Impl
{
    std::string m_strPath;
    AvInputPtr m_pFormat;
    AVStream* m_pStream = nullptr; // owned by m_pFormat
    AvCodecPtr m_pCodec;
    AvFramePtr m_pFrame;
    AvPacketPtr m_pPacket;
    SwsPtr m_pScale;
    int m_nFrames = 0;
    std::int64_t m_nStart = 0;    // first frame's time in stream units
    std::int64_t m_nDuration = 1; // one frame's duration in stream units
    bool m_bAlpha = false;
    int m_nNext = -1;                    // the frame the decoder delivers next without a seek; -1 unknown
    // INT64_MIN means that nothing has been decoded since the last seek.
    std::int64_t m_nLastPts = INT64_MIN; // presentation time of the frame last decoded
    bool m_bDrained = false;             // the decoder has been flushed at the end of the file

    [[noreturn]] void Fail(MediaErrorCause eCause, const std::string& strWhat) const
    {
        throw MediaError(eCause, m_strPath, strWhat);
    }

    void Open(const ImageLimits& limits);
    int CountFrames();
    void SeekTo(std::int64_t nTarget);
    bool DecodeNext(); // the next frame into m_pFrame; false at the end
    void Convert(RgbaImage& image);
};

// The steps build on each other: the stream gives the size and decoder, and the packet must exist
// before CountFrames, which may read and seek.
void MovieReader::Impl::Open(const ImageLimits& limits)
{
    QuietLibav();
    AvDictionary options;
    options.Set("protocol_whitelist", kAvProtocolWhitelist);
    options.Set("format_whitelist", kFootageFormats);
    AVFormatContext* pFormat = nullptr;
    int nResult = avformat_open_input(&pFormat, AvFileUrl(m_strPath).c_str(), nullptr, options.Address());
    if (nResult < 0)
    {
        // These three codes concern the file itself and the rest its content. MediaProbe passes
        // OpenFailed on but treats Unsupported as "not a movie".
        const bool bMissing =
            nResult == AVERROR(ENOENT) || nResult == AVERROR(EACCES) || nResult == AVERROR(EISDIR);
        Fail(bMissing ? MediaErrorCause::OpenFailed : MediaErrorCause::Unsupported,
             "cannot open as a movie: " + AvErrorText(nResult));
    }
    // Ownership is taken only after success, because avformat_open_input frees the context itself
    // when it fails.
    m_pFormat.reset(pFormat);
    nResult = avformat_find_stream_info(pFormat, nullptr);
    if (nResult < 0)
        Fail(MediaErrorCause::Corrupt, "cannot read the movie's tracks: " + AvErrorText(nResult));
    const AVCodec* pDecoder = nullptr;
    nResult = av_find_best_stream(pFormat, AVMEDIA_TYPE_VIDEO, -1, -1, &pDecoder, 0);
    if (nResult == AVERROR_DECODER_NOT_FOUND)
        Fail(MediaErrorCause::Unsupported, "no decoder for the movie's video");
    if (nResult < 0)
        Fail(MediaErrorCause::Unsupported, "the movie has no video track");
    m_pStream = pFormat->streams[nResult];
    // The size is checked from the track's header, before a decoder is opened or a picture
    // allocated.
    CheckImageSize(m_pStream->codecpar->width, m_pStream->codecpar->height, limits, m_strPath);

    m_pCodec.reset(avcodec_alloc_context3(pDecoder));
    if (!m_pCodec)
        Fail(MediaErrorCause::Corrupt, "out of memory for the decoder");
    avcodec_parameters_to_context(m_pCodec.get(), m_pStream->codecpar);
    // Tells the decoder the unit of the packets' timestamps.
    m_pCodec->pkt_timebase = m_pStream->time_base;
    m_pCodec->thread_count = 0; // as many as the machine has; the library's default is one
    nResult = avcodec_open2(m_pCodec.get(), pDecoder, nullptr);
    if (nResult < 0)
        Fail(MediaErrorCause::Unsupported, "cannot open the movie's decoder: " + AvErrorText(nResult));

    m_pFrame.reset(av_frame_alloc());
    m_pPacket.reset(av_packet_alloc());
    if (!m_pFrame || !m_pPacket)
        Fail(MediaErrorCause::Corrupt, "out of memory for a frame");

    const AVPixFmtDescriptor* pDesc =
        av_pix_fmt_desc_get(static_cast<AVPixelFormat>(m_pStream->codecpar->format));
    // An unknown pixel format counts as having no alpha.
    m_bAlpha = pDesc != nullptr && (pDesc->flags & AV_PIX_FMT_FLAG_ALPHA);

    m_nStart = m_pStream->start_time != AV_NOPTS_VALUE ? m_pStream->start_time : 0;
    // The first sample's duration, as the demuxer's index has it; else from the average rate.
    if (avformat_index_get_entries_count(m_pStream) >= 2)
    {
        const AVIndexEntry* pFirst = avformat_index_get_entry(m_pStream, 0);
        const AVIndexEntry* pSecond = avformat_index_get_entry(m_pStream, 1);
        // Index times 0 and 20 in a 1/600 time base give a duration of 20, which is 30 frames a
        // second.
        m_nDuration = pSecond->timestamp - pFirst->timestamp;
    }
    // The count is tested again because m_nDuration starts at 1, so a movie with a shorter index
    // would pass the first test. Index entries with equal or falling times also end up here.
    if (m_nDuration <= 0 || avformat_index_get_entries_count(m_pStream) < 2)
    {
        AVRational rate =
            m_pStream->avg_frame_rate.num > 0 ? m_pStream->avg_frame_rate : m_pStream->r_frame_rate;
        if (rate.num <= 0 || rate.den <= 0)
            rate = AVRational{25, 1};
        // 25 frames a second in a 1/600 time base gives 24 units. In a 1/10 base the result would
        // round to 0, so it is raised to 1; FrameRate divides by it.
        m_nDuration = std::max<std::int64_t>(1, av_rescale_q(1, av_inv_q(rate), m_pStream->time_base));
    }
    m_nFrames = CountFrames();
}

// The container's sample count when it keeps one; otherwise the video packets are counted, which
// reads the file once but decodes nothing.
int MovieReader::Impl::CountFrames()
{
    // The upper bound keeps the cast to int from overflowing; a count of 0 means the container
    // does not state one.
    if (m_pStream->nb_frames > 0 && m_pStream->nb_frames < INT32_MAX)
        return static_cast<int>(m_pStream->nb_frames);
    int nCount = 0;
    while (av_read_frame(m_pFormat.get(), m_pPacket.get()) >= 0)
    {
        if (m_pPacket->stream_index == m_pStream->index)
            ++nCount;
        av_packet_unref(m_pPacket.get());
    }
    // Counting leaves the demuxer at the end of the file, so it must go back before the first
    // frame is read.
    SeekTo(m_nStart);
    return nCount;
}

// Lands on a key frame at or before nTarget, usually earlier than the wanted frame, so ReadFrame
// has to decode on from there.
void MovieReader::Impl::SeekTo(std::int64_t nTarget)
{
    int nResult = av_seek_frame(m_pFormat.get(), m_pStream->index, nTarget, AVSEEK_FLAG_BACKWARD);
    if (nResult < 0)
    {
        // When the first seek fails, go back to the start of the track and accept a frame that is
        // not a key frame.
        nResult = av_seek_frame(m_pFormat.get(), m_pStream->index, m_nStart,
                                AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
    }
    if (nResult < 0)
        Fail(MediaErrorCause::Corrupt, "cannot seek in the movie: " + AvErrorText(nResult));
    // Drops frames held from the old position, and lets a decoder that was drained accept packets
    // again.
    if (m_pCodec)
        avcodec_flush_buffers(m_pCodec.get());
    m_bDrained = false;
    m_nLastPts = INT64_MIN;
    m_nNext = -1;
}

// Asks the decoder for a frame first and feeds it a packet only when it wants more input. One
// packet need not yield one frame, as decoders hold frames back for reordering and threading.
bool MovieReader::Impl::DecodeNext()
{
    for (;;)
    {
        const int nReceived = avcodec_receive_frame(m_pCodec.get(), m_pFrame.get());
        if (nReceived >= 0)
        {
            std::int64_t nPts = m_pFrame->best_effort_timestamp;
            // A frame without a time is placed one duration after the one before: 1000 with a
            // duration of 20 gives 1020.
            if (nPts == AV_NOPTS_VALUE)
                nPts = m_nLastPts == INT64_MIN ? m_nStart : m_nLastPts + m_nDuration;
            m_nLastPts = nPts;
            return true;
        }
        if (nReceived == AVERROR_EOF)
            return false;
        if (nReceived != AVERROR(EAGAIN))
            Fail(MediaErrorCause::Corrupt, "cannot decode the movie: " + AvErrorText(nReceived));
        // No packets follow the drain, so a decoder still asking for input ends the loop here
        // instead of spinning.
        if (m_bDrained)
            return false;
        const int nRead = av_read_frame(m_pFormat.get(), m_pPacket.get());
        if (nRead < 0)
        {
            m_bDrained = true;
            // An empty packet starts the drain: the decoder hands out the frames it still holds,
            // then reports AVERROR_EOF.
            avcodec_send_packet(m_pCodec.get(), nullptr);
            continue;
        }
        if (m_pPacket->stream_index == m_pStream->index)
        {
            const int nSent = avcodec_send_packet(m_pCodec.get(), m_pPacket.get());
            av_packet_unref(m_pPacket.get());
            if (nSent < 0 && nSent != AVERROR(EAGAIN))
            {
                Fail(MediaErrorCause::Corrupt, "cannot decode the movie: " + AvErrorText(nSent));
            }
        }
        else
        {
            av_packet_unref(m_pPacket.get());
        }
    }
}

void MovieReader::Impl::Convert(RgbaImage& image)
{
    const AVFrame& frame = *m_pFrame;
    const AVPixelFormat eFormat = static_cast<AVPixelFormat>(frame.format);
    // sws_getCachedContext either returns the old context, when size and format are unchanged, or
    // frees it and makes a new one. The pointer must therefore be released first, or it would be
    // freed twice.
    m_pScale.reset(sws_getCachedContext(
        m_pScale.release(), frame.width, frame.height, eFormat, frame.width, frame.height, AV_PIX_FMT_RGBA,
        SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP, nullptr, nullptr, nullptr));
    if (!m_pScale)
        Fail(MediaErrorCause::Unsupported, "cannot convert the movie's pixels");
    const AVPixFmtDescriptor* pDesc = av_pix_fmt_desc_get(eFormat);
    // RGB sources need no colour matrix, so only the others get one.
    if (pDesc != nullptr && !(pDesc->flags & AV_PIX_FMT_FLAG_RGB))
    {
        // The YUVJ formats mean full range by themselves, even when the frame carries no range
        // tag.
        const bool bFullRange = frame.color_range == AVCOL_RANGE_JPEG || eFormat == AV_PIX_FMT_YUVJ420P ||
                                eFormat == AV_PIX_FMT_YUVJ422P || eFormat == AV_PIX_FMT_YUVJ444P;
        const int* pSource = sws_getCoefficients(SwsColorspace(frame.colorspace, frame.height));
        // The output is full range; brightness 0 and 1 << 16, which is 1.0 in 16.16 fixed point,
        // leave contrast and saturation unchanged.
        sws_setColorspaceDetails(m_pScale.get(), pSource, bFullRange ? 1 : 0,
                                 sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    }
    image.m_nWidth = frame.width;
    image.m_nHeight = frame.height;
    image.m_bHasAlpha = m_bAlpha;
    image.m_nBitsPerPixel = m_bAlpha ? 32 : 24;
    // A caller that passes the same image again for equal-sized frames keeps its buffer, as resize
    // then allocates nothing.
    image.m_arrPixels.resize(static_cast<std::size_t>(frame.width) * frame.height * 4);
    std::uint8_t* arrTarget[4] = {image.m_arrPixels.data(), nullptr, nullptr, nullptr};
    const int arrStride[4] = {frame.width * 4, 0, 0, 0};
    sws_scale(m_pScale.get(), frame.data, frame.linesize, 0, frame.height, arrTarget, arrStride);
}

MovieReader::MovieReader(const std::string& strPath, const ImageLimits& limits)
    : m_pImpl(std::make_unique<Impl>())
{
    m_pImpl->m_strPath = strPath;
    m_pImpl->Open(limits);
    // Set after Open, because a SeekTo inside CountFrames leaves -1. The demuxer stands at the
    // start, so frame 0 is read without a seek.
    m_pImpl->m_nNext = 0;
}

MovieReader::~MovieReader() = default;

int MovieReader::Width() const
{
    return m_pImpl->m_pStream->codecpar->width;
}
int MovieReader::Height() const
{
    return m_pImpl->m_pStream->codecpar->height;
}
int MovieReader::FrameCount() const
{
    return m_pImpl->m_nFrames;
}
bool MovieReader::HasAlpha() const
{
    return m_pImpl->m_bAlpha;
}

// Uses the same frame duration as ReadFrame: a 1/600 time base with a duration of 20 gives 600 /
// (1 * 20) = 30.
double MovieReader::FrameRate() const
{
    const AVRational base = m_pImpl->m_pStream->time_base;
    return static_cast<double>(base.den) /
           (static_cast<double>(base.num) * static_cast<double>(m_pImpl->m_nDuration));
}

bool MovieReader::ReadFrame(int n, RgbaImage& image)
{
    Impl& impl = *m_pImpl;
    if (n < 0 || n >= impl.m_nFrames)
        return false;
    const std::int64_t nTarget = impl.m_nStart + std::int64_t{n} * impl.m_nDuration;
    // A frame counts as frame n when it starts at most half a frame before n's time.
    const std::int64_t nEarliest = nTarget - impl.m_nDuration / 2;

    // Reading frames in order skips this block, so playing through a movie needs no seeks.
    if (n != impl.m_nNext)
    {
        // Decoding on is possible only from a known position that lies before the target, with the
        // decoder not yet drained.
        bool bForward = impl.m_nLastPts != INT64_MIN && impl.m_nLastPts < nEarliest && !impl.m_bDrained;
        if (bForward)
        {
            // Decoding on is cheaper than a seek while no key frame lies between here and the target.
            const int nKey = av_index_search_timestamp(impl.m_pStream, nTarget, AVSEEK_FLAG_BACKWARD);
            const AVIndexEntry* pKey = nKey >= 0 ? avformat_index_get_entry(impl.m_pStream, nKey) : nullptr;
            // With the last frame at 200 and the target at 260, a key frame at 100 means decoding
            // on, while one at 240 makes the seek shorter.
            bForward = pKey != nullptr && pKey->timestamp <= impl.m_nLastPts;
        }
        if (!bForward)
            impl.SeekTo(nTarget);
    }
    bool bDecoded = false;
    // Frames before nEarliest are decoded and dropped, since later ones may depend on them. The
    // first one at or after it is taken, even if it starts later than the target.
    while (impl.DecodeNext())
    {
        if (impl.m_nLastPts >= nEarliest)
        {
            bDecoded = true;
            break;
        }
    }
    if (!bDecoded)
    {
        // No valid n equals -1, so the next call cannot take the decoder to be standing at its
        // frame.
        impl.m_nNext = -1;
        impl.Fail(MediaErrorCause::Corrupt, "frame " + std::to_string(n) + " of " +
                                                std::to_string(impl.m_nFrames) + " cannot be decoded");
    }
    impl.Convert(image);
    impl.m_nNext = n + 1;
    return true;
}

} // namespace lvmedia
