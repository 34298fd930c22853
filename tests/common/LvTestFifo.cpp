/*
 * Makes a FIFO in the file system and frees readers that block on it, so that a test of such a
 * reader fails instead of hanging. The test helper and the watchdog free a reader in the same way:
 * they open the write end without blocking and close it again, which lets the reader's open()
 * return and its read meet the end of the file.
 */
#include "LvTestFifo.h"

#include <chrono>
#include <fcntl.h>
#include <future>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

StTestFifo::StTestFifo(std::string path) : m_strPath(std::move(path))
{
    if (::mkfifo(m_strPath.c_str(), 0600) != 0)
        throw std::runtime_error("cannot make the FIFO " + m_strPath);
}

StTestFifo::~StTestFifo()
{
    ::unlink(m_strPath.c_str());
}

bool StTestFifo::ReturnsAtOnce(const std::function<void()>& read, int nSeconds) const
{
    std::future<void> done = std::async(std::launch::async, read);
    if (done.wait_for(std::chrono::seconds(nSeconds)) == std::future_status::ready)
    {
        // get() also passes on an exception that read threw.
        done.get();
        return true;
    }
    // Keep releasing the reader until it comes back: it may open the FIFO more than once.
    while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
    {
        // While no reader waits, O_NONBLOCK makes this open fail with ENXIO, and the loop tries
        // again.
        const int fd = ::open(m_strPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
    }
    done.get();
    return false;
}

StFifoWatchdog::StFifoWatchdog(const StTestFifo& fifo, int nSeconds)
{
    m_thread = std::thread([this, path = fifo.Path(), nSeconds] {
        const auto tGiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(nSeconds);
        while (!m_bDone && std::chrono::steady_clock::now() < tGiveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        while (!m_bDone)
        {
            const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
            {
                m_bReleased = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
}

StFifoWatchdog::~StFifoWatchdog()
{
    Released();
}

bool StFifoWatchdog::Released()
{
    // Set before the join, as the thread's second loop ends on nothing else. A later call finds
    // the thread joined and just gives the result.
    m_bDone = true;
    if (m_thread.joinable())
        m_thread.join();
    return m_bReleased;
}
