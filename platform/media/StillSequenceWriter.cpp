/*
 * Callers push staged stills into a bounded queue, and one worker thread takes them out in order
 * and gives each its name. One mutex guards the queue, the flags and the first error, which is
 * never cleared. Finish waits for the queue to drain and then syncs the folders; it leaves the
 * worker running, so more stills can follow.
 */
#include "StillSequenceWriter.h"

#include <cerrno>
#include <cstring>

namespace lvmedia
{

StillSequenceWriter::~StillSequenceWriter()
{
    // Declared outside the locked block, so the stills are destroyed without the mutex held. The
    // worker still completes the one in hand before the join returns.
    std::deque<std::unique_ptr<StagedStill>> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_bClosing = true;
        dropped.swap(m_waiting);
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void StillSequenceWriter::Write(const std::string& strPath, OutputType eType, const RgbaView& image,
                                const ImageWriteOptions& options)
{
    Add(std::make_unique<StagedStill>(strPath, ImageWriter::Encode(strPath, eType, image, options)));
}

void StillSequenceWriter::Add(std::unique_ptr<StagedStill> pStill)
{
    std::unique_lock lock(m_mutex);
    if (!m_thread.joinable())
        m_thread = std::thread(&StillSequenceWriter::Run, this);
    // The still being named has already left the queue, so with a limit of 4 up to five can be
    // pending.
    m_changed.wait(lock, [this] { return m_waiting.size() < kMaxWaiting || m_error; });
    if (m_error)
    {
        lock.unlock();
        pStill.reset();
        std::rethrow_exception(m_error);
    }
    m_waiting.push_back(std::move(pStill));
    m_changed.notify_all();
}

void StillSequenceWriter::Finish()
{
    {
        std::unique_lock lock(m_mutex);
        // An empty queue is not enough: the last still may be popped but not yet named, which
        // m_bNaming shows.
        m_changed.wait(lock, [this] { return (m_waiting.empty() && !m_bNaming) || m_error; });
        if (m_error)
            std::rethrow_exception(m_error);
    }
    if (!m_folders.Sync())
        throw MediaError(MediaErrorCause::WriteFailed, "",
                         std::string("cannot flush the output folder: ") + std::strerror(errno) +
                             " (the stills have their names, but may not keep them after a crash)");
}

void StillSequenceWriter::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;)
    {
        m_changed.wait(lock, [this] { return m_bClosing || !m_waiting.empty(); });
        if (m_waiting.empty())
            return;
        std::unique_ptr<StagedStill> pStill = std::move(m_waiting.front());
        m_waiting.pop_front();
        m_bNaming = true;
        lock.unlock();
        std::exception_ptr error;
        try
        {
            pStill->PutInPlace(m_folders);
        }
        catch (...)
        {
            error = std::current_exception();
        }
        // Destroyed before m_bNaming is cleared, so Finish cannot return while this still exists.
        pStill.reset();
        std::deque<std::unique_ptr<StagedStill>> dropped;
        lock.lock();
        m_bNaming = false;
        if (error && !m_error)
        {
            m_error = error;
            dropped.swap(m_waiting);
        }
        m_changed.notify_all();
        if (!dropped.empty())
        {
            // Waiters are already notified; the stills are destroyed unlocked, and the lock is
            // retaken because the next wait needs it held.
            lock.unlock();
            dropped.clear();
            lock.lock();
        }
    }
}

} // namespace lvmedia
