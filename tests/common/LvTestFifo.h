// A FIFO that nobody writes to, for the tests that a reader of small files refuses it at once
// instead of waiting in open() for a writer that never comes.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

class StTestFifo
{
public:
    // Makes the FIFO at path; throws std::runtime_error when it cannot.
    explicit StTestFifo(std::string path);
    ~StTestFifo();
    StTestFifo(const StTestFifo&) = delete;
    StTestFifo& operator=(const StTestFifo&) = delete;

    const std::string& Path() const { return m_strPath; }

    // Runs read on another thread; true when it came back within the given seconds. When it
    // did not, the FIFO is opened for writing and closed again, which ends a blocked open()
    // with an empty read, so a test of a faulty reader fails instead of hanging.
    bool ReturnsAtOnce(const std::function<void()>& read, int nSeconds = 5) const;

private:
    std::string m_strPath;
};

// For readers that must run on the calling thread (a dialog): while it lives, a reader still
// blocked on the FIFO after the given seconds is released as above, and Released() says so.
class StFifoWatchdog
{
public:
    StFifoWatchdog(const StTestFifo& fifo, int nSeconds = 5);
    ~StFifoWatchdog();
    StFifoWatchdog(const StFifoWatchdog&) = delete;
    StFifoWatchdog& operator=(const StFifoWatchdog&) = delete;

    // Ends the watch; true when a blocked reader had to be released.
    bool Released();

private:
    std::atomic<bool> m_bDone{false};
    std::atomic<bool> m_bReleased{false};
    std::thread m_thread;
};
