// Emission masks: an area emitter keeps the alpha of one image (or of the current image of a
// numbered sequence) as a byte a pixel, centred on the emitter; particles are not born where
// the mask says no.
#include "CEmitter.h"
#include "CHostServices.h"
#include "ImageReader.h"
#include "LvAppLinks.h"
#include "LvImageSequence.h"
#include "LvRandom.h"
#include "LvSimulation.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <random>
#include <string>
#include <system_error>

namespace
{
// Only so many entries of the random order are ever read.
constexpr int kMaskOrderUsed = 200;

// Stored names are plain file names in the mask folder; anything that would step out of it
// is no file of this emitter.
bool IsPlainName(const char* name)
{
    return name[0] != '\0' && std::strchr(name, '/') == nullptr && std::strcmp(name, ".") != 0 &&
           std::strcmp(name, "..") != 0;
}

std::string MaskPath(const CEmitter& e, int index)
{
    const CLvString name = e.m_arrMaskFiles[index];
    if (!IsPlainName(name))
        return {};
    std::string folder = static_cast<const char*>(e.m_strMaskFolder);
    // Folders are absolute paths; the old numeric folder text names no folder on this system.
    if (folder.empty() || folder[0] != '/')
        return {};
    if (folder.back() != '/')
        folder += '/';
    return folder + static_cast<const char*>(name);
}

bool FileExists(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// "emitter \"Veil\"", or "emitter without a name".
std::string EmitterNamed(const CEmitter& e)
{
    const std::string name = static_cast<const char*>(e.m_strName);
    return "emitter " + (name.empty() ? std::string("without a name") : "\"" + name + "\"");
}

// The missing image's name in the folder of a file the user chose: the sequence is rebuilt
// from there. False when the user declines or the name is not in that folder.
bool RelocateMask(CEmitter& e)
{
    // Nobody is there to find it (a command-line render): the mask is dropped, and DropMask
    // names the file instead of a question nobody answers.
    if (!Lv_GetHostServices().CanAskUser())
        return false;
    const CLvString missing = e.m_arrMaskFiles[e.m_nMaskIndex];
    char text[2200];
    std::snprintf(text, sizeof text,
                  "The area emitter mask image:  %s  was not found.  Do you want to find it?",
                  static_cast<const char*>(missing));
    if (AfxMessageBox(text, kMsgBoxYesNo) != kMsgBoxOK)
        return false;
    std::string chosen;
    if (Lv_GetHostServices().GetOneFileWithPreview({}, chosen) != 0)
        return false;
    const std::filesystem::path folder = std::filesystem::path(chosen).parent_path();
    if (!IsPlainName(missing) || !FileExists((folder / static_cast<const char*>(missing)).string()))
        return false;
    e.m_nMaskCount = 1;
    Lv_FindImageSequence(chosen.c_str(), &e.m_strMaskFolder, &e.m_arrMaskFiles);
    e.m_nMaskCount = e.m_arrMaskFiles.GetSize();
    m_appLinks.m_bFilesChanged = 1;
    m_appLinks.m_arrFilesRelocated.push_back(static_cast<const char*>(missing) + std::string(" (mask of ") +
                                             EmitterNamed(e) + "), now in " + folder.string());
    e.m_strMaskFolder = folder.string().c_str();
    return true;
}

// The mask image UpdateMaskImage did not find, and why: "m.png was not found in /masks".
std::string MissingMask(const CEmitter& e)
{
    const std::string name = static_cast<const char*>(e.m_arrMaskFiles[e.m_nMaskIndex]);
    const std::string path = MaskPath(e, e.m_nMaskIndex);
    if (path.empty())
        return name + " names no file in the emitter's mask folder";
    const std::string folder = std::filesystem::path(path).parent_path().string();
    std::error_code ec;
    if (std::filesystem::status(path, ec).type() == std::filesystem::file_type::not_found)
        return name + " was not found in " + folder;
    return name + " in " + folder + " is not a regular file";
}

// The mask image UpdateMaskImage found but could not decode, and why: "m.png in /masks cannot be
// read: the PNG image is empty".
std::string UnreadMask(const CEmitter& e, const std::exception& error)
{
    const std::string path = MaskPath(e, e.m_nMaskIndex);
    std::string why = error.what();
    // The reader's message starts with the path, which the name and folder already say.
    if (why.starts_with(path + ": "))
        why.erase(0, path.size() + 2);
    return static_cast<const char*>(e.m_arrMaskFiles[e.m_nMaskIndex]) + std::string(" in ") +
           std::filesystem::path(path).parent_path().string() + " cannot be read: " + why;
}

// What happened to the image is said only where nobody can be asked (the user at the window is
// shown the removal itself): by default, that it is missing.
void DropMask(CEmitter& e, const std::string& what = {})
{
    // Flagged before it is said, as a layer's dropped footage is: a host can tell the message.
    m_appLinks.m_bFilesChanged = 1;
    if (e.m_nMaskIndex >= 0 && e.m_nMaskIndex < e.m_arrMaskFiles.GetSize())
        m_appLinks.m_arrFilesDropped.push_back(static_cast<const char*>(e.m_arrMaskFiles[e.m_nMaskIndex]) +
                                               std::string(" (mask of ") + EmitterNamed(e) + ")");
    CHostServices& host = Lv_GetHostServices();
    if (host.CanAskUser())
    {
        if (!m_appLinks.m_bReadingProject)
            AfxMessageBox("The mask images for this emitter have been removed.", kMsgBoxOKOnly);
    }
    else
    {
        host.Log(LvLogLevel::kWarning,
                 "The area emitter mask image: " + (what.empty() ? MissingMask(e) : what) +
                     ". The mask images for " + EmitterNamed(e) + " have been removed.");
    }
    e.m_arrMaskFiles.RemoveAll();
    e.m_strMaskFolder = "";
    e.m_nMaskCount = 0;
    e.m_nMaskIndex = -1;
    e.m_bMask = 0;
}

template <class TDraw>
void FillMaskOrder(CEmitter& e, TDraw draw)
{
    e.m_arrMaskOrder.RemoveAll();
    const int count = e.m_nMaskCount;
    if (count <= 0)
        return;
    const int n = count > kMaskOrderUsed ? count : kMaskOrderUsed;
    e.m_arrMaskOrder.SetSize(n);
    // A generator that keeps giving the previous value must not hang the load: after a run
    // of repeats far beyond chance the next mask is taken instead.
    constexpr int kMostRedraws = 64;
    int previous = -1;
    for (int i = 0; i < n; ++i)
    {
        int v = draw(count);
        for (int tries = 0; count > 1 && v == previous; ++tries)
            v = tries < kMostRedraws ? draw(count) : (previous + 1) % count;
        e.m_arrMaskOrder[i] = static_cast<uint32_t>(v);
        previous = v;
    }
}
// The order is not stored. It is drawn again from the emitter's own seed, so a project shows
// the same order every time it is opened, and loading leaves the global generator alone. The
// emitters' own three-word generator is not used here: seeded this way its values are all odd,
// so with an even number of masks it never drew the even-numbered ones.
void RebuildMaskOrderFromSeed(CEmitter& e)
{
    // With fewer than two masks (most emitters) every draw is 0, so the order comes out the
    // same without seeding a generator, which showed in the time to read every emitter.
    if (e.m_nMaskCount < 2)
    {
        FillMaskOrder(e, [](int) { return 0; });
        return;
    }
    std::mt19937 g(e.m_nSeed);
    FillMaskOrder(e, [&g](int count) { return static_cast<int>(g() % static_cast<uint32_t>(count)); });
}
} // namespace

void CEmitter::UpdateMaskImage()
{
    if (!m_bMaskLoad)
        return;
    while (true)
    {
        if (m_arrMaskFiles.GetSize() == 0 || m_nMaskIndex < 0 || m_nMaskIndex >= m_arrMaskFiles.GetSize())
            return;
        const std::string path = MaskPath(*this, m_nMaskIndex);
        if (FileExists(path))
        {
            lvmedia::RgbaImage image;
            try
            {
                image = lvmedia::ImageReader::Read(path);
            }
            catch (const std::exception& ex)
            {
                // With someone at the window, a file that is there but cannot be read leaves the
                // mask as it was. A render nobody watches gives the masks up as for a missing
                // image: said once, and the run does not end as if the project were drawn as made.
                if (!Lv_GetHostServices().CanAskUser())
                {
                    DropMask(*this, UnreadMask(*this, ex));
                    return;
                }
                Lv_GetHostServices().Log(LvLogLevel::kWarning,
                                         std::string("Mask image not read: ") + ex.what());
                return;
            }
            const size_t bytes = static_cast<size_t>(image.m_nWidth) * static_cast<size_t>(image.m_nHeight);
            if (bytes == 0 || image.m_arrPixels.size() < bytes * 4)
                return;
            auto* data = new (std::nothrow) uint8_t[bytes];
            if (data == nullptr)
                return;
            for (size_t i = 0; i < bytes; ++i)
                data[i] = image.m_arrPixels[i * 4 + 3];
            delete[] m_pMaskData;
            m_pMaskData = data;
            m_nMaskWidth = image.m_nWidth;
            m_nMaskHeight = image.m_nHeight;
            return;
        }
        if (!RelocateMask(*this))
        {
            DropMask(*this);
            return;
        }
    }
}

void CEmitter::ClearMaskData()
{
    m_bMask = 0;
    m_arrMaskFiles.RemoveAll();
    m_nMaskCount = 1;
    delete[] m_pMaskData;
    m_pMaskData = nullptr;
    m_arrMaskOrder.RemoveAll();
}

void CEmitter::BuildMaskRandomArray()
{
    FillMaskOrder(*this, [](int count) { return Lv_RandomBelow(count); });
}

void CEmitter::RepairMaskAfterLoad()
{
    if (m_nMaskHold < 1)
        m_nMaskHold = 1;
    const int names = m_arrMaskFiles.GetSize();
    if (names > 0)
        m_nMaskCount = names;
    else if (m_nMaskCount > 1 || m_nMaskCount < 0)
        m_nMaskCount = 1;
    if (m_nMaskIndex >= names)
        m_nMaskIndex = names > 0 ? names - 1 : 0;
    // The offset stays as stored (a save must give back the same bytes); StepMask wraps it.
    RebuildMaskOrderFromSeed(*this);
}

int CEmitter::MaskedAtPoint(float x, float y) const
{
    if (m_pMaskData == nullptr)
        return 0;
    const int ix = Lv_TruncToInt(x - m_fX + static_cast<float>(m_nMaskWidth / 2));
    const int iy = Lv_TruncToInt(y - m_fY + static_cast<float>(m_nMaskHeight / 2));
    if (ix < 0 || ix >= m_nMaskWidth || iy < 0 || iy >= m_nMaskHeight)
        return 1;
    const uint8_t b = m_pMaskData[ix + static_cast<size_t>(m_nMaskWidth) * static_cast<size_t>(iy)];
    return m_bMaskInvert ? (b != 0) : (b == 0);
}

void CEmitter::StepMask(int frame)
{
    const int count = m_nMaskCount;
    if (count < 2)
    {
        if (m_pMaskData == nullptr)
            UpdateMaskImage();
        return;
    }
    const int hold = m_nMaskHold < 1 ? 1 : m_nMaskHold;
    if (m_bInProject && !m_bPreview)
    {
        const int step = frame / hold;
        int index;
        if (m_bMaskRandom)
        {
            if (m_arrMaskOrder.GetSize() == 0)
                RebuildMaskOrderFromSeed(*this);
            const int at = ((step % kMaskOrderUsed) + kMaskOrderUsed) % kMaskOrderUsed;
            index = at < m_arrMaskOrder.GetSize() ? static_cast<int>(m_arrMaskOrder[at]) : 0;
        }
        else
        {
            const int64_t at = (static_cast<int64_t>(step) + m_nMaskOffset) % count;
            index = static_cast<int>(at < 0 ? at + count : at);
        }
        if (index < 0 || index >= count)
            index = 0;
        if (index != m_nMaskIndex)
        {
            m_nMaskIndex = index;
            UpdateMaskImage();
        }
        return;
    }
    if (m_nMaskHoldCount < hold)
    {
        ++m_nMaskHoldCount;
        return;
    }
    m_nMaskHoldCount = 0;
    if (m_bMaskRandom)
    {
        int next = Lv_RandomBelow(count);
        while (next == m_nMaskIndex)
            next = Lv_RandomBelow(count);
        m_nMaskIndex = next;
    }
    else
    {
        m_nMaskIndex = m_nMaskIndex + 1 >= count ? 0 : m_nMaskIndex + 1;
    }
    UpdateMaskImage();
}

namespace
{
// Copying and loading an emitter reach the mask loader through the emitter's hook.
const bool g_bMaskLoaderInstalled = [] {
    CEmitter::sm_pfnUpdateMaskImage = [](CEmitter& e) { e.UpdateMaskImage(); };
    return true;
}();
} // namespace
