// The movie libraries are opened the first time a movie is read or written, not when the
// program starts: with everything they pull in they are a good hundred shared objects, whose
// loading and relocation cost every still render and every start of the programs far more than
// the render of a short sequence. The functions platform/media calls are defined here under the
// libraries' own names and forward to the real ones; the compiler checks each definition
// against the libraries' headers.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/macros.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <dlfcn.h>

#include <array>
#include <mutex>
#include <stdexcept>
#include <string>

namespace lvmedia
{
namespace
{
// Indexes both kLibavNames and SLibav::handles, so the order here and in the name table must
// change together. It is also the order of loading: libavutil comes first because the other three
// need it, and libavformat last because it needs libavcodec. A missing base library is therefore
// reported under its own name, not as a failed dependency of another.
enum ELibav
{
    kAvUtil,
    kSwScale,
    kAvCodec,
    kAvFormat,
    kLibavCount
};

// The names carry the major versions of the headers compiled against, so a library with another
// interface is never picked up.
constexpr std::array<const char*, kLibavCount> kLibavNames = {
    "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
    "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
    "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
};

// The outcome of the one attempt to open the libraries. Either strError is empty and all four
// handles are valid, or strError is set and the handles from the failing library on are null.
struct SLibav
{
    std::array<void*, kLibavCount> handles{};
    // Empty means success, so a failure must always put some text here.
    std::string strError;
};

// Opened once for the process and never closed: the libraries keep global state (codec
// registries, log callbacks) that objects still alive may reach.
const SLibav& Libav()
{
    // A function-local static is initialised by one thread while others wait, so first calls
    // arriving on several threads open the libraries once. A failure is kept as well: the lambda
    // records it instead of throwing, so later calls report the same text without trying dlopen
    // again.
    static const SLibav s_libav = [] {
        SLibav libav;
        // Stops at the first failure. If libavcodec is missing, handles 0 and 1 are open, 2 and 3
        // stay null, and libavformat is not tried.
        for (int i = 0; i < kLibavCount && libav.strError.empty(); ++i)
        {
            // The bare file name leaves the search to the system loader's usual paths. RTLD_LAZY
            // puts off binding the libraries' functions until they are called, which keeps loading
            // cheaper. RTLD_LOCAL keeps their symbols out of the global scope, where the same
            // names are defined by the forwarders below; dlsym on the handle still finds them.
            libav.handles[i] = dlopen(kLibavNames[i], RTLD_LAZY | RTLD_LOCAL);
            if (libav.handles[i] == nullptr)
            {
                const char* szError = dlerror();
                // dlerror may return null, from which a std::string must not be built; the
                // library's name then stands in and keeps strError from being empty.
                libav.strError = szError ? szError : kLibavNames[i];
            }
        }
        return libav;
    }();
    return s_libav;
}

// Looks a function up by name in one library, opening all four on the first use. Failures are
// thrown as std::runtime_error and pass out through the forwarder that was called, so a caller
// sees an exception and not a negative FFmpeg error code.
void* Symbol(ELibav eLib, const char* szName)
{
    const SLibav& libav = Libav();
    // Must come before any handle is used. After a failure some handles are null, which glibc's
    // dlsym takes as RTLD_DEFAULT: it would search the whole program and could return the
    // forwarder itself, which would then call itself without end. One missing library thus
    // disables all four, even those that did open.
    if (!libav.strError.empty())
        throw std::runtime_error("the movie libraries could not be loaded: " + libav.strError);
    // The search covers the given library and its dependencies, not the program, so it finds the
    // real function and not the forwarder of the same name.
    void* pSymbol = dlsym(libav.handles[eLib], szName);
    if (pSymbol == nullptr)
        throw std::runtime_error(std::string("the movie libraries lack ") + szName);
    return pSymbol;
}

// One resolved pointer per function, looked up on its first call.
template <auto Fn>
decltype(Fn) Real(ELibav eLib, const char* szName)
{
    // Fn is the forwarder's own address and is never called here; it supplies the pointer type and
    // gives each function its own static. The type alone would not do: avformat_find_stream_info
    // and avformat_write_header share a signature and would share one pointer. dlsym checks only
    // the name, so the cast relies on the header's signature matching the library, which the major
    // version in the file name stands for. If Symbol throws, the static stays unset and the next
    // call looks again.
    static const decltype(Fn) s_pReal = reinterpret_cast<decltype(Fn)>(Symbol(eLib, szName));
    return s_pReal;
}
} // namespace
} // namespace lvmedia

// Yields the real function's pointer; the argument list that follows each use makes the call.
// Taking the pointer type and the looked-up string from the same name keeps the two from drifting
// apart.
#define LV_LIBAV(lib, name) lvmedia::Real<&::name>(lvmedia::lib, #name)

// C linkage gives these definitions the very symbols the FFmpeg headers declare, so callers
// elsewhere need no change. A newly used library function needs a forwarder here, with the
// enumerator of the library that exports it.
extern "C"
{
    // libavutil
    void av_dict_free(AVDictionary** m)
    {
        LV_LIBAV(kAvUtil, av_dict_free)(m);
    }
    int av_dict_set(AVDictionary** pm, const char* key, const char* value, int flags)
    {
        return LV_LIBAV(kAvUtil, av_dict_set)(pm, key, value, flags);
    }
    int av_dict_copy(AVDictionary** dst, const AVDictionary* src, int flags)
    {
        return LV_LIBAV(kAvUtil, av_dict_copy)(dst, src, flags);
    }
    AVFrame* av_frame_alloc(void)
    {
        return LV_LIBAV(kAvUtil, av_frame_alloc)();
    }
    void av_frame_free(AVFrame** frame)
    {
        LV_LIBAV(kAvUtil, av_frame_free)(frame);
    }
    int av_frame_get_buffer(AVFrame* frame, int align)
    {
        return LV_LIBAV(kAvUtil, av_frame_get_buffer)(frame, align);
    }
    int av_frame_make_writable(AVFrame* frame)
    {
        return LV_LIBAV(kAvUtil, av_frame_make_writable)(frame);
    }
    // The callback is handed on untouched. The library calls it when the last reference to the
    // buffer goes, which may be long after this call and on another thread.
    AVBufferRef* av_buffer_create(uint8_t* data, size_t size, void (*free)(void* opaque, uint8_t* data),
                                  void* opaque, int flags)
    {
        return LV_LIBAV(kAvUtil, av_buffer_create)(data, size, free, opaque, flags);
    }
    int av_image_get_linesize(enum AVPixelFormat pix_fmt, int width, int plane)
    {
        return LV_LIBAV(kAvUtil, av_image_get_linesize)(pix_fmt, width, plane);
    }
    int av_image_get_buffer_size(enum AVPixelFormat pix_fmt, int width, int height, int align)
    {
        return LV_LIBAV(kAvUtil, av_image_get_buffer_size)(pix_fmt, width, height, align);
    }
    // QuietLibav calls this inside std::call_once. If loading throws here, the once flag stays
    // unset, so the next QuietLibav call comes back and throws again.
    void av_log_set_level(int level)
    {
        LV_LIBAV(kAvUtil, av_log_set_level)(level);
    }
    // The descriptor lies in the library's static data, so the returned pointer stays good only
    // because the libraries are never closed. The same holds for sws_getCoefficients,
    // avcodec_find_encoder_by_name and av_guess_format.
    const AVPixFmtDescriptor* av_pix_fmt_desc_get(enum AVPixelFormat pix_fmt)
    {
        return LV_LIBAV(kAvUtil, av_pix_fmt_desc_get)(pix_fmt);
    }
    int64_t av_rescale_q(int64_t a, AVRational bq, AVRational cq)
    {
        return LV_LIBAV(kAvUtil, av_rescale_q)(a, bq, cq);
    }
    // The copy comes from the library's allocator and must not go to free() or delete. No av_free
    // is forwarded here, so it suits fields that a library object releases itself.
    char* av_strdup(const char* s)
    {
        return LV_LIBAV(kAvUtil, av_strdup)(s);
    }
    int av_strerror(int errnum, char* errbuf, size_t errbuf_size)
    {
        return LV_LIBAV(kAvUtil, av_strerror)(errnum, errbuf, errbuf_size);
    }

    // libswscale
    void sws_freeContext(struct SwsContext* swsContext)
    {
        LV_LIBAV(kSwScale, sws_freeContext)(swsContext);
    }
    // May free the context passed in and return another, so an owner such as SwsPtr has to give up
    // its pointer before the call and take the result.
    struct SwsContext* sws_getCachedContext(struct SwsContext* context, int srcW, int srcH,
                                            enum AVPixelFormat srcFormat, int dstW, int dstH,
                                            enum AVPixelFormat dstFormat, int flags, SwsFilter* srcFilter,
                                            SwsFilter* dstFilter, const double* param)
    {
        return LV_LIBAV(kSwScale, sws_getCachedContext)(context, srcW, srcH, srcFormat, dstW, dstH, dstFormat,
                                                        flags, srcFilter, dstFilter, param);
    }
    const int* sws_getCoefficients(int colorspace)
    {
        return LV_LIBAV(kSwScale, sws_getCoefficients)(colorspace);
    }
    struct SwsContext* sws_getContext(int srcW, int srcH, enum AVPixelFormat srcFormat, int dstW, int dstH,
                                      enum AVPixelFormat dstFormat, int flags, SwsFilter* srcFilter,
                                      SwsFilter* dstFilter, const double* param)
    {
        return LV_LIBAV(kSwScale, sws_getContext)(srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags,
                                                  srcFilter, dstFilter, param);
    }
    int sws_scale(struct SwsContext* c, const uint8_t* const srcSlice[], const int srcStride[], int srcSliceY,
                  int srcSliceH, uint8_t* const dst[], const int dstStride[])
    {
        return LV_LIBAV(kSwScale, sws_scale)(c, srcSlice, srcStride, srcSliceY, srcSliceH, dst, dstStride);
    }
    int sws_setColorspaceDetails(struct SwsContext* c, const int inv_table[4], int srcRange,
                                 const int table[4], int dstRange, int brightness, int contrast,
                                 int saturation)
    {
        return LV_LIBAV(kSwScale, sws_setColorspaceDetails)(c, inv_table, srcRange, table, dstRange,
                                                            brightness, contrast, saturation);
    }

    // libavcodec
    AVCodecContext* avcodec_alloc_context3(const AVCodec* codec)
    {
        return LV_LIBAV(kAvCodec, avcodec_alloc_context3)(codec);
    }
    const AVCodec* avcodec_find_encoder_by_name(const char* name)
    {
        return LV_LIBAV(kAvCodec, avcodec_find_encoder_by_name)(name);
    }
    void avcodec_flush_buffers(AVCodecContext* avctx)
    {
        LV_LIBAV(kAvCodec, avcodec_flush_buffers)(avctx);
    }
    void avcodec_free_context(AVCodecContext** avctx)
    {
        LV_LIBAV(kAvCodec, avcodec_free_context)(avctx);
    }
    int avcodec_open2(AVCodecContext* avctx, const AVCodec* codec, AVDictionary** options)
    {
        return LV_LIBAV(kAvCodec, avcodec_open2)(avctx, codec, options);
    }
    int avcodec_parameters_from_context(AVCodecParameters* par, const AVCodecContext* codec)
    {
        return LV_LIBAV(kAvCodec, avcodec_parameters_from_context)(par, codec);
    }
    int avcodec_parameters_to_context(AVCodecContext* codec, const AVCodecParameters* par)
    {
        return LV_LIBAV(kAvCodec, avcodec_parameters_to_context)(codec, par);
    }
    int avcodec_receive_frame(AVCodecContext* avctx, AVFrame* frame)
    {
        return LV_LIBAV(kAvCodec, avcodec_receive_frame)(avctx, frame);
    }
    int avcodec_receive_packet(AVCodecContext* avctx, AVPacket* avpkt)
    {
        return LV_LIBAV(kAvCodec, avcodec_receive_packet)(avctx, avpkt);
    }
    int avcodec_send_frame(AVCodecContext* avctx, const AVFrame* frame)
    {
        return LV_LIBAV(kAvCodec, avcodec_send_frame)(avctx, frame);
    }
    int avcodec_send_packet(AVCodecContext* avctx, const AVPacket* avpkt)
    {
        return LV_LIBAV(kAvCodec, avcodec_send_packet)(avctx, avpkt);
    }
    // The packet functions are exported by libavcodec despite their av_ prefix. Looking them up
    // through kAvUtil would fail, since libavutil does not depend on libavcodec.
    int av_new_packet(AVPacket* pkt, int size)
    {
        return LV_LIBAV(kAvCodec, av_new_packet)(pkt, size);
    }
    AVPacket* av_packet_alloc(void)
    {
        return LV_LIBAV(kAvCodec, av_packet_alloc)();
    }
    int av_packet_copy_props(AVPacket* dst, const AVPacket* src)
    {
        return LV_LIBAV(kAvCodec, av_packet_copy_props)(dst, src);
    }
    void av_packet_free(AVPacket** pkt)
    {
        LV_LIBAV(kAvCodec, av_packet_free)(pkt);
    }
    void av_packet_rescale_ts(AVPacket* pkt, AVRational tb_src, AVRational tb_dst)
    {
        LV_LIBAV(kAvCodec, av_packet_rescale_ts)(pkt, tb_src, tb_dst);
    }
    void av_packet_unref(AVPacket* pkt)
    {
        LV_LIBAV(kAvCodec, av_packet_unref)(pkt);
    }
    void av_packet_move_ref(AVPacket* dst, AVPacket* src)
    {
        LV_LIBAV(kAvCodec, av_packet_move_ref)(dst, src);
    }

    // libavformat
    int av_find_best_stream(AVFormatContext* ic, enum AVMediaType type, int wanted_stream_nb,
                            int related_stream, const AVCodec** decoder_ret, int flags)
    {
        // A decoder returned through decoder_ret belongs to the libavcodec already opened above,
        // because the loader reuses a loaded library of the same name; it can go straight to the
        // avcodec functions.
        return LV_LIBAV(kAvFormat, av_find_best_stream)(ic, type, wanted_stream_nb, related_stream,
                                                        decoder_ret, flags);
    }
    const AVOutputFormat* av_guess_format(const char* short_name, const char* filename, const char* mime_type)
    {
        return LV_LIBAV(kAvFormat, av_guess_format)(short_name, filename, mime_type);
    }
    int av_index_search_timestamp(AVStream* st, int64_t timestamp, int flags)
    {
        return LV_LIBAV(kAvFormat, av_index_search_timestamp)(st, timestamp, flags);
    }
    int av_interleaved_write_frame(AVFormatContext* s, AVPacket* pkt)
    {
        return LV_LIBAV(kAvFormat, av_interleaved_write_frame)(s, pkt);
    }
    int av_read_frame(AVFormatContext* s, AVPacket* pkt)
    {
        return LV_LIBAV(kAvFormat, av_read_frame)(s, pkt);
    }
    int av_seek_frame(AVFormatContext* s, int stream_index, int64_t timestamp, int flags)
    {
        return LV_LIBAV(kAvFormat, av_seek_frame)(s, stream_index, timestamp, flags);
    }
    int av_write_trailer(AVFormatContext* s)
    {
        return LV_LIBAV(kAvFormat, av_write_trailer)(s);
    }
    int avformat_alloc_output_context2(AVFormatContext** ctx, const AVOutputFormat* oformat,
                                       const char* format_name, const char* filename)
    {
        return LV_LIBAV(kAvFormat, avformat_alloc_output_context2)(ctx, oformat, format_name, filename);
    }
    // AvInputCloser passes the address of its own parameter, so the null written back reaches only
    // that copy.
    void avformat_close_input(AVFormatContext** s)
    {
        LV_LIBAV(kAvFormat, avformat_close_input)(s);
    }
    int avformat_find_stream_info(AVFormatContext* ic, AVDictionary** options)
    {
        return LV_LIBAV(kAvFormat, avformat_find_stream_info)(ic, options);
    }
    void avformat_free_context(AVFormatContext* s)
    {
        LV_LIBAV(kAvFormat, avformat_free_context)(s);
    }
    int avformat_index_get_entries_count(const AVStream* st)
    {
        return LV_LIBAV(kAvFormat, avformat_index_get_entries_count)(st);
    }
    const AVIndexEntry* avformat_index_get_entry(AVStream* st, int idx)
    {
        return LV_LIBAV(kAvFormat, avformat_index_get_entry)(st, idx);
    }
    AVStream* avformat_new_stream(AVFormatContext* s, const AVCodec* c)
    {
        return LV_LIBAV(kAvFormat, avformat_new_stream)(s, c);
    }
    // On failure the library frees the context and nulls the caller's pointer, so an AvInputPtr
    // should take it over only after success.
    int avformat_open_input(AVFormatContext** ps, const char* url, const AVInputFormat* fmt,
                            AVDictionary** options)
    {
        return LV_LIBAV(kAvFormat, avformat_open_input)(ps, url, fmt, options);
    }
    int avformat_write_header(AVFormatContext* s, AVDictionary** options)
    {
        return LV_LIBAV(kAvFormat, avformat_write_header)(s, options);
    }
    // AvOutputCloser calls this before avformat_free_context, which does not close pb; after the
    // context is freed, pb could no longer be reached.
    int avio_closep(AVIOContext** s)
    {
        return LV_LIBAV(kAvFormat, avio_closep)(s);
    }
    int avio_open2(AVIOContext** s, const char* url, int flags, const AVIOInterruptCB* int_cb,
                   AVDictionary** options)
    {
        return LV_LIBAV(kAvFormat, avio_open2)(s, url, flags, int_cb, options);
    }
}
