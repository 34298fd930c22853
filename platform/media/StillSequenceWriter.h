#pragma once
// The staged writer of a still sequence: each still is encoded and written beside its name by
// the caller, and synced and put under its name in frame order on a thread of its own, so that
// the caller goes on to the next frames while a still waits for the disk.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "FolderSyncs.h"
#include "ImageWriter.h"

namespace lvmedia
{

// The stills' folders go to the disk once, at Finish: synced after every still, the demo's
// stills waited on the disk for a sixth of the render, one at a time. A few stills wait at
// most, so that a slow disk holds the caller back instead of gathering files. Once a still
// fails to take its name, no later still takes one: those waiting and those added after are
// dropped, leaving nothing behind.
class StillSequenceWriter
{
public:
    StillSequenceWriter() = default;
    // What still waits is dropped, as after a failure; what was named reaches the disk.
    ~StillSequenceWriter();
    StillSequenceWriter(const StillSequenceWriter&) = delete;
    StillSequenceWriter& operator=(const StillSequenceWriter&) = delete;

    // Encodes the still on the calling thread, writes it beside strPath and queues it after
    // those added before. Throws MediaError: the encoder's or the file's failure, or that of an
    // earlier still's naming (the still given is then dropped).
    void Write(const std::string& strPath, OutputType eType, const RgbaView& image,
               const ImageWriteOptions& options = {});
    // Queues a still staged elsewhere; throws like Write.
    void Add(std::unique_ptr<StagedStill> pStill);

    // Returns once every still added has its name and their folders are synced. Throws
    // MediaError: a still's naming failed, or a folder's sync did.
    void Finish();

    // The folders stills named outside this writer add their names to (StagedStill::PutInPlace),
    // synced with the others at Finish.
    FolderSyncs& Folders() { return m_folders; }

private:
    // Enough for the disk to take a few stills at once while the next are encoded.
    static constexpr std::size_t kMaxWaiting = 4;

    void Run();

    FolderSyncs m_folders;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::unique_ptr<StagedStill>> m_waiting;
    bool m_bNaming = false;
    bool m_bClosing = false;
    std::exception_ptr m_error;
    // Last: the thread, which names into the folders, ends before they go.
    std::thread m_thread;
};

} // namespace lvmedia
