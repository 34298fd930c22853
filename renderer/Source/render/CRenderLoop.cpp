#include "CRenderLoop.h"

#include "CFrameComposer.h"
#include "CGLDrawable.h"
#include "COffscreenContext.h"
#include "CTextureReader.h"
#include "ThreadPriority.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>
#include <sched.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

void RenderKeepsFreedMemory()
{
    // The largest threshold the C library takes on 64-bit: frame buffers come from the heap.
    constexpr size_t kLargestFromHeap = 32 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, kLargestFromHeap);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);

    // Grows the heap by blocks just under the threshold and frees them: the heap keeps the
    // space (the trim threshold is above it), untouched, so it costs no memory until used.
    // What the break moved by is the heap's own; where it cannot grow, it does not move.
    constexpr size_t kHugePage = 2 * 1024 * 1024;
    constexpr int kBlocks = 8;
    const uintptr_t nStart = reinterpret_cast<uintptr_t>(sbrk(0));
    void* arrBlocks[kBlocks] = {};
    for (void*& pBlock : arrBlocks)
    {
        pBlock = malloc(kLargestFromHeap - kHugePage);
        asm volatile("" : : "r"(pBlock) : "memory"); // kept, though nothing reads it
    }
    const uintptr_t nEnd = reinterpret_cast<uintptr_t>(sbrk(0));
    for (void* pBlock : arrBlocks)
        free(pBlock);
    const uintptr_t nFirst = (nStart + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t nLast = nEnd & ~(kHugePage - 1);
    if (nStart != uintptr_t(-1) && nLast > nFirst)
        madvise(reinterpret_cast<void*>(nFirst), nLast - nFirst, MADV_HUGEPAGE);
}

void* CRenderLoop::MapUntouched(size_t nBytes)
{
    void* p = mmap(nullptr, nBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    // As the heap's: fewer faults and fewer misses when the reader and the encoders go through it.
    madvise(p, nBytes, MADV_HUGEPAGE);
    return p;
}

void CRenderLoop::Unmap(void* p, size_t nBytes) noexcept
{
    munmap(p, nBytes);
}

namespace
{
// The cores this process may run on: taskset or a container can leave it fewer than the
// machine has.
int RenderCores()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof(cores), &cores) == 0 && CPU_COUNT(&cores) > 0)
        return CPU_COUNT(&cores);
    return int(std::max(1u, std::thread::hardware_concurrency()));
}
} // namespace

namespace
{
// The share of a frame's processor time its encoding takes, from the processor time of renders
// of the demo project to each type: PNG's compression about 60% (the rest is drawing), a movie
// in the Animation codec about half, JPEG and the uncompressed types (whose cost is mostly
// writing the larger file) about a quarter.
struct SEncodeCost
{
    lvmedia::OutputType eType;
    double fShare;
};
constexpr SEncodeCost ENCODE_COSTS[] = {
    {lvmedia::OutputType::Png, 0.6},
    {lvmedia::OutputType::Movie, 0.5},
};
constexpr double kPlainEncodeShare = 0.25;
constexpr int kMaxEncoders = 16;
} // namespace

// How far behind the drawing side-by-side encoders run where they may (RenderEncodersRunBehind).
// Renders of the demo to PNG on 4 to 8 cores took 4-12% less time behind by 10 than at the
// drawing's priority, and a little less than behind by 5.
constexpr int kEncoderNiceness = 10;

int RenderEncodeThreads(lvmedia::OutputType eType)
{
    const int nCores = RenderCores();
    if (nCores < 2)
        return 1;
    double fShare = kPlainEncodeShare;
    for (const SEncodeCost& cost : ENCODE_COSTS)
        if (cost.eType == eType)
            fShare = cost.fShare;
    const int nEncoders = int(std::lround(nCores * fShare));
    return std::clamp(nEncoders, 1, std::min(nCores - 1, kMaxEncoders));
}

bool RenderEncodersRunBehind(int nEncoders)
{
    return nEncoders > 1 && RenderCores() - nEncoders >= 2;
}

void RenderSharesCores(lvmedia::OutputType eType)
{
    // Renders of the demo on 3 and 8 cores were quickest with one rasterizer thread more than
    // the cores the encoders leave: the render thread mostly sleeps while the frame rasterizes.
    // Stills whose encoders run behind the drawing once gave it a second thread more; since
    // PNG's compression became the quicker one, the demo's PNG renders on 4, 5 and 8 cores take
    // 2-4% less time without it, and its JPEG and Targa renders on 8 cores the same time.
    const int nCores = RenderCores();
    const int nEncoders = RenderEncodeThreads(eType);
    const int nRasterizer = std::clamp(nCores - nEncoders + 1, 1, nCores);
    const std::string strThreads = std::to_string(nRasterizer);
    setenv("LP_NUM_THREADS", strThreads.c_str(), 0);
}

void RenderFrameRange(int& nFirst, int& nLast)
{
    nFirst = std::max(nFirst, 0);
    nLast = std::max(nLast, nFirst);
}

CRenderLoop::CRenderLoop(const SRenderLoopSpec& spec, IFrameSource& source, IFrameSink& sink)
    : m_spec(spec), m_source(source), m_sink(sink)
{
    // Every buffer is made once for the whole render.
    m_nPixels = size_t(spec.nWidth) * size_t(spec.nHeight);
    const size_t nAlpha = spec.bSaveAlpha ? m_nPixels : 0;
    m_frame = {FrameBytes(m_nPixels * 4), FrameBytes(nAlpha)};
    // One spare per encoder, but no more than there are frames to hand over: a fresh buffer
    // costs its pages on first touch, which a short render would pay for nothing.
    const int64_t nFrames = std::max<int64_t>(1, int64_t(spec.nLast) - std::max(0, spec.nFirst) + 1);
    for (int64_t n = std::min<int64_t>(std::max(1, m_sink.EncodeThreads()), nFrames); n > 0; --n)
        m_arrCold.push_back({FrameBytes(m_nPixels * 4), FrameBytes(nAlpha)});
    // Only read, by the writers' warm-up: mapped pages read as zeros and cost no memory.
    if (m_sink.EncodeThreads() > 1)
    {
        m_arrBlank = FrameBytes(m_nPixels * 4);
        if (m_arrBlank.size() < kMappedBytes)
            std::memset(m_arrBlank.data(), 0, m_arrBlank.size());
    }
    if (spec.bFields)
    {
        m_arrField.resize(m_nPixels * 4);
        if (spec.bSaveAlpha)
            m_arrFieldAlpha.resize(m_nPixels);
    }
}

void CRenderLoop::ComposeOutput(SFrameBuffers& frame) const
{
    if (m_spec.bSaveAlpha)
        CFrameComposer::CombineAlpha(frame.arrPixels.data(), frame.arrAlpha.data(), m_nPixels,
                                     m_spec.bKeepBlack);
    else if (m_sink.ReadsAlpha())
        CFrameComposer::SetOpaque(frame.arrPixels.data(), m_nPixels);
}

lvmedia::RgbaView CRenderLoop::ViewOf(const SFrameBuffers& frame) const
{
    return lvmedia::RgbaView::BottomUp(frame.arrPixels.data(), m_spec.nWidth, m_spec.nHeight);
}

void CRenderLoop::Writer()
{
    const bool bSideBySide = m_sink.EncodeThreads() > 1;
    if (bSideBySide && RenderEncodersRunBehind(m_sink.EncodeThreads()))
        RunThreadBehind(kEncoderNiceness);
    // Before the first frame is drawn and read, with the cores otherwise idle: each encoder's
    // first frame of the demo took up to 10 ms longer than its later ones, while the frames
    // waiting for an encoder held the drawing back.
    FaultInColdBuffer();
    if (bSideBySide)
        m_sink.WarmEncoder(lvmedia::RgbaView::BottomUp(m_arrBlank.data(), m_spec.nWidth, m_spec.nHeight));
    // Encoded files wait for their turn to be stored; a writer does not wait with them, but
    // no more than this many are held, so one slow frame cannot make the others pile up.
    const size_t nMaxWaiting = 2 * size_t(std::max(1, m_sink.EncodeThreads()));
    std::unique_lock lock(m_mutex);
    for (;;)
    {
        m_changed.wait(lock, [&] {
            return (m_bClosing || !m_queue.empty()) && (!bSideBySide || m_encoded.size() < nMaxWaiting);
        });
        if (m_queue.empty())
            return;
        SQueuedFrame frame = std::move(m_queue.front());
        m_queue.pop_front();
        if (bSideBySide)
            EncodeSideBySide(frame, lock);
        else
            WriteInTurn(frame, lock);
    }
}

void CRenderLoop::EncodeSideBySide(SQueuedFrame& frame, std::unique_lock<std::mutex>& lock)
{
    SEncodedFrame encoded{{}, frame.nNumber, nullptr};
    if (!m_error)
    {
        lock.unlock();
        try
        {
            ComposeOutput(frame.buffers);
            encoded.pEncoded = m_sink.EncodeFrame(ViewOf(frame.buffers), frame.nNumber);
            if (!encoded.pEncoded)
                throw std::logic_error("the output made nothing of a frame");
        }
        catch (...)
        {
            encoded.error = std::current_exception();
        }
        lock.lock();
    }
    // The pixels are done with: the next frame can be drawn while this one waits its turn.
    m_arrFree.push_back(std::move(frame.buffers));
    m_encoded.emplace(frame.nSequence, std::move(encoded));
    m_changed.notify_all();

    // Whoever finds the next file ready stores it and every one after it that is ready too;
    // the others go on encoding meanwhile.
    if (m_bStoring)
        return;
    m_bStoring = true;
    for (auto next = m_encoded.find(m_nNextToStore); next != m_encoded.end();
         next = m_encoded.find(m_nNextToStore))
    {
        SEncodedFrame ready = std::move(next->second);
        m_encoded.erase(next);
        if (!m_error && !ready.error)
        {
            lock.unlock();
            try
            {
                m_sink.StoreFrame(*ready.pEncoded, ready.nNumber);
            }
            catch (...)
            {
                ready.error = std::current_exception();
            }
            lock.lock();
            if (!ready.error)
                ++m_nStored;
        }
        if (ready.error && !m_error)
            m_error = ready.error;
        ++m_nNextToStore;
        m_changed.notify_all();
    }
    m_bStoring = false;
}

void CRenderLoop::WriteInTurn(SQueuedFrame& frame, std::unique_lock<std::mutex>& lock)
{
    // One writer takes the frames in order: its composing overlaps the next drawing.
    if (!m_error)
    {
        lock.unlock();
        ComposeOutput(frame.buffers);
        lock.lock();
    }
    m_changed.wait(lock, [&] { return m_nNextToStore == frame.nSequence; });
    std::exception_ptr error;
    if (!m_error)
    {
        lock.unlock();
        try
        {
            m_sink.WriteFrame(ViewOf(frame.buffers), frame.nNumber);
        }
        catch (...)
        {
            error = std::current_exception();
        }
        lock.lock();
        if (!error)
            ++m_nStored;
    }
    if (error && !m_error)
        m_error = error;
    m_arrFree.push_back(std::move(frame.buffers));
    ++m_nNextToStore;
    m_changed.notify_all();
}

void CRenderLoop::FaultIn(SFrameBuffers& frame) noexcept
{
    const auto touch = [](FrameBytes& arrBytes) {
        constexpr size_t kPage = 4096;
        volatile uint8_t* p = arrBytes.data();
        for (size_t i = 0; i < arrBytes.size(); i += kPage)
            p[i] = 0;
    };
    touch(frame.arrPixels);
    touch(frame.arrAlpha);
}

void CRenderLoop::FaultInColdBuffer()
{
    std::unique_lock lock(m_mutex);
    if (m_arrCold.empty())
        return;
    SFrameBuffers frame = std::move(m_arrCold.back());
    m_arrCold.pop_back();
    lock.unlock();
    FaultIn(frame);
    lock.lock();
    m_arrFree.push_back(std::move(frame));
    m_changed.notify_all();
}

void CRenderLoop::QueueFrame(int nNumber)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_arrFree.empty() || !m_arrCold.empty() || m_error; });
    if (m_error)
        std::rethrow_exception(m_error);
    std::vector<SFrameBuffers>& arrTaken = m_arrFree.empty() ? m_arrCold : m_arrFree;
    SFrameBuffers empty = std::move(arrTaken.back());
    arrTaken.pop_back();
    m_queue.push_back({std::move(m_frame), nNumber, m_nQueued++});
    m_frame = std::move(empty);
    m_changed.notify_all();
}

void CRenderLoop::StopWriters()
{
    {
        std::lock_guard lock(m_mutex);
        m_bClosing = true;
    }
    m_changed.notify_all();
    for (std::thread& writer : m_arrWriters)
        writer.join();
    m_arrWriters.clear();
}

void CRenderLoop::ReadPicture(GLenum eBuffer, bool bAlpha, uint8_t* pTarget)
{
    // The read covers the stage exactly: the drawable is the stage's size, and only the
    // line-adjust offsets move the rectangle (what they move past the edge reads as zero).
    const GLint x0 = std::max(0, m_spec.nReadOffsetX);
    const GLint y0 = std::max(0, m_spec.nReadOffsetY);
    LvReadBuffer(eBuffer);
    LvReadPixels(x0, y0, m_spec.nWidth, m_spec.nHeight, bAlpha ? GL_RED : GL_RGBA, GL_UNSIGNED_BYTE, pTarget);
}

void CRenderLoop::DrawField(int nFrame, bool bSecondField, bool& bFirstCall)
{
    SFramePass pass;
    pass.nFrame = nFrame;
    pass.bBeforeStart = nFrame < m_spec.nFirst;
    pass.bFields = m_spec.bFields;
    pass.bSecondField = bSecondField;
    // Regular blur draws the alpha streak right after the colour one, so one call makes both.
    const bool bBoth = m_spec.bSaveAlpha && m_spec.bMotionBlur && !m_spec.bHQBlur;
    const bool bIntoField = m_spec.bFields && !bSecondField;
    uint8_t* pColour = bIntoField ? m_arrField.data() : m_frame.arrPixels.data();
    uint8_t* pAlpha = bIntoField ? m_arrFieldAlpha.data() : m_frame.arrAlpha.data();

    // Both passes draw before either picture is read: the alpha pass draws only into its own
    // buffer, and a read waits for everything drawn so far anyway.
    const int nCalls = m_spec.bSaveAlpha && !bBoth ? 2 : 1;
    SFramePictures arrPictures[2];
    for (int nCall = 0; nCall < nCalls; ++nCall)
    {
        pass.bFirstCall = bFirstCall;
        pass.bAlphaPass = nCall == 1;
        pass.bBothPictures = bBoth;
        arrPictures[nCall] = m_source.DrawFrame(pass);
        bFirstCall = false;
    }
    if (pass.bBeforeStart)
        return;

    // The rasterizer works on what was just drawn while the project steps to the next
    // picture; the read then waits for less of it.
    if (m_spec.bFields && !bSecondField)
        m_source.StepAhead(NextPass(pass, nFrame, true));
    else if (nFrame < m_spec.nLast)
        m_source.StepAhead(NextPass(pass, nFrame + 1, false));

    for (int nCall = 0; nCall < nCalls; ++nCall)
    {
        if (nCall == 0)
            ReadPicture(arrPictures[nCall].eColour, false, pColour);
        if (m_spec.bSaveAlpha && (nCall == 1 || bBoth))
            ReadPicture(arrPictures[nCall].eAlpha, true, pAlpha);
    }
}

void CRenderLoop::DrawBeside(int nFrame, bool& bFirstCall)
{
    // Three buffers in turn: the drawing runs up to two frames ahead of the reader. (A fourth
    // buffer, a copy of each picture by the drawing itself, and holding the next picture back
    // until the reader had read were all tried: none made the demo's renders quicker.)
    constexpr GLenum BUFFERS[] = {GL_FRONT, GL_BACK, GL_AUX0};
    const GLenum eBuffer = BUFFERS[nFrame % 3];
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] {
            return m_error || std::none_of(m_reads.begin(), m_reads.end(),
                                           [&](const SReadJob& job) { return job.eBuffer == eBuffer; });
        });
        if (m_error)
            std::rethrow_exception(m_error);
    }
    SFramePass pass;
    pass.nFrame = nFrame;
    pass.bFirstCall = bFirstCall;
    pass.eColourBuffer = eBuffer;
    const SFramePictures pictures = m_source.DrawFrame(pass);
    bFirstCall = false;
    CGLDrawable& drawable = *CGLDrawable::Current();
    SReadJob job{eBuffer, drawable.Texture(pictures.eColour), CGLFence::Place(), nFrame};
    job.pMapped = drawable.MappedPixels(pictures.eColour, job.nRowBytes);
    {
        std::lock_guard lock(m_mutex);
        m_reads.push_back(std::move(job));
    }
    m_changed.notify_all();
    if (nFrame < m_spec.nLast)
        m_source.StepAhead(NextPass(pass, nFrame + 1, false));
}

void CRenderLoop::Reader(COffscreenContext& context)
{
    // Only this thread reads into m_frame, and it has nothing to read yet.
    FaultIn(m_frame);
    try
    {
        context.MakeCurrent();
    }
    catch (...)
    {
        std::lock_guard lock(m_mutex);
        if (!m_error)
            m_error = std::current_exception();
        m_changed.notify_all();
        return;
    }
    {
        CTextureReader reader;
        std::unique_lock lock(m_mutex);
        for (;;)
        {
            m_changed.wait(lock, [this] { return m_bReadsClosing || !m_reads.empty(); });
            if (m_reads.empty() || m_error)
                break;
            const SReadJob& job = m_reads.front(); // stays put while others are added behind it
            lock.unlock();
            job.drawn.Wait();
            ReadJob(reader, job);
            const int nNumber = job.nFrame + 1;
            lock.lock();
            m_reads.pop_front(); // its buffer may be drawn into again
            m_changed.notify_all();
            lock.unlock();
            try
            {
                QueueFrame(nNumber);
            }
            catch (...)
            {
                lock.lock();
                break; // the writers' error stands, and the drawing stops at it
            }
            lock.lock();
        }
        // After an error the pictures left are not read; their fences go with this context.
        m_reads.clear();
        m_changed.notify_all();
    }
    COffscreenContext::ReleaseCurrent();
}

void CRenderLoop::ReadJob(CTextureReader& reader, const SReadJob& job)
{
    const GLint x0 = std::max(0, m_spec.nReadOffsetX);
    const GLint y0 = std::max(0, m_spec.nReadOffsetY);
    const bool bWhole =
        x0 == 0 && y0 == 0 && m_spec.nWidth == m_nBufferWidth && m_spec.nHeight == m_nBufferHeight;
    if (job.pMapped == nullptr || !bWhole)
    {
        reader.Read(job.nTexture, m_nBufferWidth, m_nBufferHeight, x0, y0, m_spec.nWidth, m_spec.nHeight,
                    GL_RGBA, GL_UNSIGNED_BYTE, m_frame.arrPixels.data());
        return;
    }
    const size_t nRow = size_t(m_spec.nWidth) * 4;
    for (int y = 0; y < m_spec.nHeight; ++y)
        std::memcpy(m_frame.arrPixels.data() + nRow * size_t(y), job.pMapped + job.nRowBytes * size_t(y),
                    nRow);
}

void CRenderLoop::StopReader()
{
    if (!m_reader.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_bReadsClosing = true;
    }
    m_changed.notify_all();
    m_reader.join();
    // What was handed over after the reader stopped goes with the drawing context.
    m_reads.clear();
}

bool CRenderLoop::HandedOver(int nFrame, int nTotal, const Progress& progress, const Cancelled& cancelled,
                             SRenderLoopResult& result)
{
    ++result.nFramesWritten;
    // A stop asked for at the frame shown ends the render there: every frame handed over is
    // written, so the count shown is the count that stays.
    m_nReported = std::min(result.nFramesWritten, nTotal);
    if (progress)
        progress(m_nReported, nTotal);
    if (cancelled && cancelled() && nFrame < m_spec.nLast)
    {
        result.bCancelled = true;
        result.nCancelFrame = nFrame + 1;
        return true;
    }
    return false;
}

void CRenderLoop::ReportStored(int nTotal, const Progress& progress)
{
    int nStored = 0;
    {
        std::lock_guard lock(m_mutex);
        nStored = std::min(m_nStored, nTotal);
    }
    // After a failure the frames handed over but never written are taken back: the last count
    // told is the frames that are there. Told on this thread, where the window's readout lives.
    if (progress && nStored < m_nReported)
    {
        m_nReported = nStored;
        progress(nStored, nTotal);
    }
}

SFramePass CRenderLoop::NextPass(const SFramePass& pass, int nFrame, bool bSecondField)
{
    SFramePass next = pass;
    next.nFrame = nFrame;
    next.bSecondField = bSecondField;
    next.bFirstCall = false;
    next.bAlphaPass = false;
    return next;
}

SRenderLoopResult CRenderLoop::Run(const Progress& progress, const Cancelled& cancelled,
                                   const Stepping& stepping)
{
    SRenderLoopResult result;
    m_nQueued = 0;
    m_nNextToStore = 0;
    m_nStored = 0;
    m_nReported = 0;
    m_encoded.clear();
    m_bStoring = false;
    m_bClosing = false;
    m_error = nullptr;
    // The reader's context outlives the reader.
    std::unique_ptr<COffscreenContext> pReaderContext;
    // Whatever ends the run, the pictures handed to the reader are read, the frames handed over
    // are written, and the reader and writers are done with the buffers before they go.
    struct StWritersDone
    {
        CRenderLoop& loop;
        ~StWritersDone()
        {
            loop.StopReader();
            loop.StopWriters();
        }
    } writersDone{*this};
    for (int n = std::max(1, m_sink.EncodeThreads()); n > 0; --n)
        m_arrWriters.emplace_back(&CRenderLoop::Writer, this);
    m_source.Prepare(m_spec.nWidth, m_spec.nHeight);
    // The progress counts the frames written; the frames stepped before the first of them are
    // reported on their own, as a late start spends all its time there.
    const int nTotal =
        int(std::clamp<int64_t>(int64_t(m_spec.nLast) - std::max(m_spec.nFirst, 0) + 1, 0, INT_MAX));
    const int nToStep = std::max(m_spec.nFirst, 0);
    bool bFirstCall = true;

    // Each frame is drawn while the ones before rasterize in the other colour buffers, and a
    // thread with a context of its own reads them: read in this context, a picture would
    // wait for everything drawn since.
    if (!m_spec.bSaveAlpha && !m_spec.bFields && m_source.DrawsColourIntoAnyBuffer() &&
        CGLDrawable::Current() != nullptr)
    {
        try
        {
            pReaderContext = COffscreenContext::SharingCurrent();
            m_nBufferWidth = CGLDrawable::Current()->Width();
            m_nBufferHeight = CGLDrawable::Current()->Height();
            m_bReadsClosing = false;
            m_reader = std::thread(&CRenderLoop::Reader, this, std::ref(*pReaderContext));
        }
        catch (const std::exception&)
        {
            pReaderContext.reset(); // the pictures are read in turn here instead
        }
    }

    try
    {
        RunFrames(nTotal, nToStep, bFirstCall, progress, cancelled, stepping, result);
    }
    catch (...)
    {
        // What was stored before the failure is said; nothing after it.
        StopReader();
        StopWriters();
        ReportStored(nTotal, progress);
        throw;
    }
    StopReader();
    StopWriters();
    ReportStored(nTotal, progress);
    if (m_error)
        std::rethrow_exception(m_error);
    return result;
}

void CRenderLoop::RunFrames(int nTotal, int nToStep, bool& bFirstCall, const Progress& progress,
                            const Cancelled& cancelled, const Stepping& stepping, SRenderLoopResult& result)
{
    // Stepping before the range draws nothing to read, so it is quick: a report per stepped
    // frame would flood the output, one now and then keeps it alive.
    constexpr auto kPreRollReport = std::chrono::milliseconds(250);
    auto tReported = std::chrono::steady_clock::now() - kPreRollReport;
    // The project is always stepped from frame 0, so a range alone draws what the same frames
    // of a longer range draw. The frame count is kept wide so a last frame at the top of the
    // int range cannot wrap it.
    for (int64_t nStep = 0; nStep <= int64_t(m_spec.nLast); ++nStep)
    {
        const int nFrame = int(nStep);
        if (m_reader.joinable() && nFrame >= m_spec.nFirst)
        {
            DrawBeside(nFrame, bFirstCall);
            if (HandedOver(nFrame, nTotal, progress, cancelled, result))
                break;
            continue;
        }
        DrawField(nFrame, false, bFirstCall);
        if (m_spec.bFields)
            DrawField(nFrame, true, bFirstCall);
        if (nFrame < m_spec.nFirst)
        {
            const auto tNow = std::chrono::steady_clock::now();
            if (stepping && (tNow - tReported >= kPreRollReport || nStep + 1 == nToStep))
            {
                stepping(int(nStep + 1), nToStep);
                tReported = tNow;
            }
            // A stop asked for before the first output frame ends the run with nothing written.
            if (cancelled && cancelled())
            {
                result.bCancelled = true;
                result.nCancelFrame = m_spec.nFirst;
                break;
            }
            continue;
        }

        if (m_spec.bFields)
        {
            CFrameComposer::InterleaveField(m_frame.arrPixels.data(), m_arrField.data(), m_spec.nWidth,
                                            m_spec.nHeight, 4, m_spec.bUpperFirst);
            if (m_spec.bSaveAlpha)
                CFrameComposer::InterleaveField(m_frame.arrAlpha.data(), m_arrFieldAlpha.data(),
                                                m_spec.nWidth, m_spec.nHeight, 1, m_spec.bUpperFirst);
        }
        QueueFrame(nFrame + 1);
        if (HandedOver(nFrame, nTotal, progress, cancelled, result))
            break;
    }
}
