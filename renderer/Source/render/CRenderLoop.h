// The frame loop of a render: steps the project from frame 0 through the output range with
// the frame source, reads each finished picture back from the drawable, adds the alpha
// channel, joins fields, and hands every frame to the sink. The caller has created the
// stage-size drawable and made it current.
#pragma once

#include "IFrameSink.h"
#include "IFrameSource.h"
#include "LvGLObject.h"
#include "UnsetAllocator.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct SRenderLoopSpec
{
    int nWidth = 0; // the stage size
    int nHeight = 0;
    int nFirst = 0; // output range, 0-based, first <= last
    int nLast = 0;
    bool bSaveAlpha = false;
    bool bKeepBlack = true;
    bool bFields = false;
    bool bUpperFirst = false;
    bool bMotionBlur = false;
    bool bHQBlur = false;
    int nReadOffsetX = 0; // the line-adjust offsets of the read-back
    int nReadOffsetY = 0;
};

struct SRenderLoopResult
{
    int nFramesWritten = 0;
    bool bCancelled = false;
    // After a cancel: the frame reached, as the log reports it (the frame after the last one
    // written, 0-based).
    int nCancelFrame = 0;
};

// The range to render, 0-based: a first frame below 0 becomes 0 and a last frame below the first
// becomes the first. Frames are never wrapped: the window's spin controls keep their own limit,
// but a command line or a project may ask for any frame, and gets every one it asked for.
void RenderFrameRange(int& nFirst, int& nLast);

// Tunes the process's allocator for rendering; call it once, before any thread starts. Every
// draw of the GL driver and every encoded frame takes and frees blocks of a megabyte or more,
// which the C library by default maps and unmaps (or trims off its heap) each time, so every
// frame paid for fresh pages again. Freed memory is kept for reuse instead: the peak stays
// what the render needs, and the process gives it all back when it ends. The heap is also
// reserved up front in huge pages, where the system gives them on request: the drawable, the
// driver's buffers and the frame buffers are tens of megabytes first touched while the render
// starts, and page by page that was a third of a short render's time.
void RenderKeepsFreedMemory();

// Frames of that output encoded at once: the share of the cores its encoding takes of a frame's
// processor time (measured per file type on the demo: PNG's compression costs more than drawing
// the frame, the other types a fraction of it), at least one and never all of them. A movie's
// frames are encoded side by side by the Animation codec's writer, a group of pictures each;
// the other codecs thread on their own.
int RenderEncodeThreads(lvmedia::OutputType eType);

// Gives the software rasterizer the cores the output's encoders leave, and the one the render's
// own thread leaves while it waits for each frame's rasterizing (unless the user chose its
// thread count); call it before the first GL context is made. By default the rasterizer starts
// a thread per core besides the encoders' threads, and its threads wait for each other at every
// frame: one of them held off a core by an encoder held up all of them. Still encoders that run
// behind the drawing (RenderEncodersRunBehind) leave it one thread more.
void RenderSharesCores(lvmedia::OutputType eType);

// Whether that many side-by-side encoders of stills run at a lower priority than the drawing:
// where the drawing keeps two cores or more of its own, they outrun it and have time to spare,
// and at the same priority they held its rasterizer threads off the cores. With fewer cores the
// encoding sets the pace, and they keep theirs.
bool RenderEncodersRunBehind(int nEncoders);

class COffscreenContext;

class CTextureReader;

class CRenderLoop
{
public:
    // Called after each frame handed to the writers with the frames handed over and the frames
    // to write; a stop asked for there still writes every one of them. When a write fails, once
    // more at the end with the frames stored, so the last count told is what is on the disk.
    using Progress = std::function<void(int nDone, int nTotal)>;
    // Called about four times a second while the project is stepped towards the first frame to
    // write, and once when it is there, with the frames stepped and the frames to step.
    using Stepping = std::function<void(int nStepped, int nToStep)>;
    // Asked after each written frame and each frame stepped before the range; true ends the
    // render there.
    using Cancelled = std::function<bool()>;

    CRenderLoop(const SRenderLoopSpec& spec, IFrameSource& source, IFrameSink& sink);

    // Runs the whole range. Frames are written by a fixed set of threads (as many as the sink
    // encodes at once) while the next ones are drawn; at most that many frames plus the one
    // being drawn are held (and twice as many encoded files waiting for their turn), and every
    // write has ended when Run returns. Files are stored in frame order, so after a cancel or an
    // error the frames written are the first ones. Sink errors are thrown to the caller, which
    // still finishes the sink; everything written before stays, and no frame after the failed
    // one is stored. Where the source draws into any colour buffer and the output has neither
    // alpha nor fields, the pictures are read by a thread of their own with a context in the
    // share group of the current one, while the next frames are drawn.
    SRenderLoopResult Run(const Progress& progress = {}, const Cancelled& cancelled = {},
                          const Stepping& stepping = {});

private:
    // Reads one picture, colour (RGBA) or alpha (red channel), from the buffer into pTarget.
    void ReadPicture(GLenum eBuffer, bool bAlpha, uint8_t* pTarget);
    void DrawField(int nFrame, bool bSecondField, bool& bFirstCall);
    // Without alpha or fields, where the source can draw into any colour buffer: draws the
    // frame into the next of three buffers, once its last picture is read, and hands the
    // picture to the reader, which reads it once rasterized while the next frames are drawn.
    void DrawBeside(int nFrame, bool& bFirstCall);
    // The reader's thread: reads each picture handed to it, in order, into m_frame with a
    // context of its own, and queues it for the writers.
    void Reader(COffscreenContext& context);
    // Every picture handed to the reader is read (or dropped after an error) and it has ended.
    void StopReader();
    // The first call of the picture after pass: the same output, at nFrame and that field.
    static SFramePass NextPass(const SFramePass& pass, int nFrame, bool bSecondField);
    // Hands the frame drawn into m_frame to the writers (m_frame gets empty buffers); waits
    // while all buffers are taken. Throws what a write threw.
    void QueueFrame(int nNumber);
    // Counts frame nFrame (0-based), handed to the writers or the reader, and reports it; true
    // when a stop was asked for before the last frame.
    bool HandedOver(int nFrame, int nTotal, const Progress& progress, const Cancelled& cancelled,
                    SRenderLoopResult& result);
    // Every frame handed over is written (or skipped after an error) and the writers have ended.
    void StopWriters();
    // Run's steps and frames, up to the last frame, a stop or a failure (thrown).
    void RunFrames(int nTotal, int nToStep, bool& bFirstCall, const Progress& progress,
                   const Cancelled& cancelled, const Stepping& stepping, SRenderLoopResult& result);
    // After the writers are done: the frames stored, when fewer than the count last told.
    void ReportStored(int nTotal, const Progress& progress);
    void Writer();

    // A frame's pictures as read back: the colour (W x H x 4, bottom row first) and, when
    // the output keeps alpha, the matte (W x H). A writer puts the matte into the colour
    // before encoding, off the drawing thread.
    // Every read fills its buffer whole, so the buffers are not cleared when made. Their pages
    // are faulted in while the first frame is drawn, by threads that have nothing else to do yet:
    // each writer one free buffer as it starts, the reader its own; written first by the reader,
    // the pages made each of the first frames wait several milliseconds. A frame's buffer is
    // mapped on its own: from the heap, whose pages are huge, the allocator's own bookkeeping at
    // either end of the block made the drawing thread clear two of them per buffer before the
    // first frame.
    template <typename T>
    struct SUnsetAllocator : UnsetAllocator<T>
    {
        SUnsetAllocator() = default;
        template <typename U>
        SUnsetAllocator(const SUnsetAllocator<U>&) noexcept
        {
        }
        T* allocate(size_t n)
        {
            if (n * sizeof(T) < kMappedBytes)
                return UnsetAllocator<T>::allocate(n);
            return static_cast<T*>(MapUntouched(n * sizeof(T)));
        }
        void deallocate(T* p, size_t n) noexcept
        {
            if (n * sizeof(T) < kMappedBytes)
                UnsetAllocator<T>::deallocate(p, n);
            else
                Unmap(p, n * sizeof(T));
        }
    };
    static constexpr size_t kMappedBytes = size_t{1} << 20;
    static void* MapUntouched(size_t nBytes);
    static void Unmap(void* p, size_t nBytes) noexcept;
    using FrameBytes = std::vector<uint8_t, SUnsetAllocator<uint8_t>>;
    struct SFrameBuffers
    {
        FrameBytes arrPixels;
        FrameBytes arrAlpha;
    };
    void ComposeOutput(SFrameBuffers& frame) const;
    // The frame's colour as the sink takes it, upright.
    lvmedia::RgbaView ViewOf(const SFrameBuffers& frame) const;

    SRenderLoopSpec m_spec;
    IFrameSource& m_source;
    IFrameSink& m_sink;
    size_t m_nPixels = 0;
    SFrameBuffers m_frame; // the frame being drawn

    // The writers' share, under m_mutex: frames waiting in order of drawing with their
    // sequence, empty buffers, the sequence that may be stored next, and the first error.
    struct SQueuedFrame
    {
        SFrameBuffers buffers;
        int nNumber = 0;
        int nSequence = 0;
    };
    // A file encoded side by side, waiting for its turn to be stored (or the error in its place).
    struct SEncodedFrame
    {
        std::unique_ptr<IEncodedFrame> pEncoded;
        int nNumber = 0;
        std::exception_ptr error;
    };
    // The writers' two ways with a frame (m_mutex held on entry and on return): encode it
    // beside the others and store what is ready in order, or compose and write it in turn.
    void EncodeSideBySide(SQueuedFrame& frame, std::unique_lock<std::mutex>& lock);
    void WriteInTurn(SQueuedFrame& frame, std::unique_lock<std::mutex>& lock);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<SQueuedFrame> m_queue;
    std::map<int, SEncodedFrame> m_encoded; // by sequence
    bool m_bStoring = false;                // a writer is storing the ready files in order
    std::vector<SFrameBuffers> m_arrFree;
    std::vector<SFrameBuffers> m_arrCold; // free, but their pages not yet faulted in
    // Writes a byte to each page of the frame's buffers.
    static void FaultIn(SFrameBuffers& frame) noexcept;
    // Takes a cold buffer (if one is left), faults it in and puts it with the free ones; a
    // frame handed over meanwhile takes a cold one rather than wait.
    void FaultInColdBuffer();
    int m_nQueued = 0;
    int m_nNextToStore = 0;
    int m_nStored = 0;   // frames whose write succeeded
    int m_nReported = 0; // the count the progress was last told
    bool m_bClosing = false;
    std::exception_ptr m_error;
    std::vector<std::thread> m_arrWriters;
    // A picture drawn and handed to the reader, under m_mutex; the first one is being read.
    struct SReadJob
    {
        GLenum eBuffer = GL_NONE;
        GLuint nTexture = 0;
        CGLFence drawn; // passed once the picture is rasterized
        int nFrame = 0;
        // The buffer's pixels in memory, where the drawable maps them: read without the GL.
        const uint8_t* pMapped = nullptr;
        size_t nRowBytes = 0;
    };
    // The picture of a read job into m_frame: from its mapped pixels where there are any and
    // the read is the whole buffer, else through the GL.
    void ReadJob(CTextureReader& reader, const SReadJob& job);
    std::deque<SReadJob> m_reads;
    bool m_bReadsClosing = false;
    std::thread m_reader;
    GLsizei m_nBufferWidth = 0; // the drawable's, which the reader reads from
    GLsizei m_nBufferHeight = 0;
    FrameBytes m_arrBlank;      // a black frame, for the writers' warm-up
    FrameBytes m_arrField;      // the first field's colour
    FrameBytes m_arrFieldAlpha; // the first field's alpha
};
