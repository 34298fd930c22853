#include "TargaCapture.h"

#include "Folders.h"
#include "TargaFile.h"
#include "ViewerState.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace
{
const char kImageId[] = "sparkwright, LLC";
// Numbers past this are not searched: a folder that full is a fault, not a place to wait.
constexpr int kMaxTries = 100000;
} // namespace

std::string CaptureFolder()
{
    std::string documents;
    if (!FindFolder(LvFolder::kDocuments, documents, false))
        return {};
    const std::filesystem::path folder = std::filesystem::path(documents) / "sparkwright" / "Lumiscope";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder, ec))
        return {};
    return folder.string() + "/";
}

int SaveTGAFile(CViewerState& state, const std::uint8_t* pixels, int frame, const std::function<void()>& beep,
                std::string folder)
{
    if (pixels == nullptr)
        return 0;
    // Unsigned on purpose: a capture at the same frame as the last (after a restart) wraps to
    // a large number and is written.
    const uint32_t since = static_cast<uint32_t>(frame) - static_cast<uint32_t>(state.m_nCaptureFrame) - 1u;
    if (since > 6u)
    {
        if (folder.empty())
            folder = CaptureFolder();
        if (folder.empty())
            return 0;
        int n = state.nStartPos;
        for (int tries = 0;; ++tries, ++n)
        {
            if (tries >= kMaxTries)
                return 0;
            char name[64];
            std::snprintf(name, sizeof(name), "Lscope_%04d.tga", n);
            std::string error;
            const lvmedia::TargaCreate result = lvmedia::CreateTargaFile(
                folder + name, state.m_nCaptureWidth, state.m_nHeight, pixels, kImageId, error);
            if (result == lvmedia::TargaCreate::kExists)
                continue;
            if (result == lvmedia::TargaCreate::kFailed)
                return 0;
            break;
        }
        state.nStartPos = n;
        state.m_nCaptureFrame = frame;
    }
    if (beep)
        beep();
    return 1;
}
