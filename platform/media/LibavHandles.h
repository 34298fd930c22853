#pragma once
// Owners for the FFmpeg libraries' objects (private to platform/media), so no error path leaks.

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libswscale/swscale.h>
}

#include <memory>
#include <mutex>
#include <string>

namespace lvmedia
{

struct AvInputCloser
{
    void operator()(AVFormatContext* pContext) const { avformat_close_input(&pContext); }
};
struct AvOutputCloser
{
    void operator()(AVFormatContext* pContext) const
    {
        if (pContext->pb != nullptr && !(pContext->oformat->flags & AVFMT_NOFILE))
            avio_closep(&pContext->pb);
        avformat_free_context(pContext);
    }
};
struct AvCodecCloser
{
    void operator()(AVCodecContext* pContext) const { avcodec_free_context(&pContext); }
};
struct AvFrameFreer
{
    void operator()(AVFrame* pFrame) const { av_frame_free(&pFrame); }
};
struct AvPacketFreer
{
    void operator()(AVPacket* pPacket) const { av_packet_free(&pPacket); }
};
struct SwsFreer
{
    void operator()(SwsContext* pContext) const { sws_freeContext(pContext); }
};

using AvInputPtr = std::unique_ptr<AVFormatContext, AvInputCloser>;
using AvOutputPtr = std::unique_ptr<AVFormatContext, AvOutputCloser>;
using AvCodecPtr = std::unique_ptr<AVCodecContext, AvCodecCloser>;
using AvFramePtr = std::unique_ptr<AVFrame, AvFrameFreer>;
using AvPacketPtr = std::unique_ptr<AVPacket, AvPacketFreer>;
using SwsPtr = std::unique_ptr<SwsContext, SwsFreer>;

// An option dictionary that is freed whatever the library left in it.
class AvDictionary
{
public:
    AvDictionary() = default;
    ~AvDictionary() { av_dict_free(&m_pDict); }
    AvDictionary(const AvDictionary&) = delete;
    AvDictionary& operator=(const AvDictionary&) = delete;
    void Set(const char* pszKey, const std::string& strValue)
    {
        av_dict_set(&m_pDict, pszKey, strValue.c_str(), 0);
    }
    AVDictionary** Address() { return &m_pDict; }

private:
    AVDictionary* m_pDict = nullptr;
};

inline std::string AvErrorText(int nError)
{
    char szText[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(nError, szText, sizeof szText);
    return szText;
}

// The libraries' own messages would go to standard error on every warning; our callers get our
// errors instead, with the file's name. Their errors are held back too: a damaged movie made a
// decoder say the same, naming no file, at every frame read from it (and once more per thread).
inline void QuietLibav()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_FATAL); });
}

// Only plain files: the "file:" prefix keeps a name such as "pipe:1" or "x|y" a file name, and the
// white list stops a container from reaching any other protocol.
inline std::string AvFileUrl(const std::string& strPath)
{
    return "file:" + strPath;
}
constexpr const char* kAvProtocolWhitelist = "file";

} // namespace lvmedia
