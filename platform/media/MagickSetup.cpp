#include "MagickSetup.h"
#include "MediaTypes.h"

#include <Magick++.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "MediaTypes.h"

namespace lvmedia
{

namespace
{

// Only the formats this program reads and writes; no delegates (external programs), no filters,
// no "@file" indirection, no other coder or module. BMP3, PNG24 and PNG32 are the writers' names
// for plain 24-bit BMP and 24/32-bit PNG. Rules are applied in order, the last match winning, so the
// allow-list follows the blanket refusals. A resource named in a policy caps what the program may set
// (a system's policy.xml caps memory at 256 MiB and the pixel area at 128 megapixels, where the
// largest image we take, 16,384 x 16,384, needs 2 GiB of pixel cache): ours names each resource
// StartMagick sets, with the same values, and being read after the system's, it is the one in force.
const char kPolicyXml[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<policymap>
  <policy domain="delegate" rights="none" pattern="*"/>
  <policy domain="filter" rights="none" pattern="*"/>
  <policy domain="path" rights="none" pattern="@*"/>
  <policy domain="coder" rights="none" pattern="*"/>
  <policy domain="coder" rights="read|write" pattern="{BMP,BMP3,JPEG,PICT,PNG,PNG24,PNG32,PSD,SGI,TGA,TIFF}"/>
  <policy domain="coder" rights="read" pattern="GIF"/>
  <policy domain="module" rights="none" pattern="*"/>
  <policy domain="module" rights="read|write" pattern="{BMP,BMP3,JPEG,PICT,PNG,PNG24,PNG32,PSD,SGI,TGA,TIFF,GIF}"/>
  <policy domain="resource" name="memory" value="3GiB"/>
  <policy domain="resource" name="map" value="3GiB"/>
  <policy domain="resource" name="area" value="536870912"/>
  <policy domain="resource" name="disk" value="4GiB"/>
  <policy domain="resource" name="width" value="1048576"/>
  <policy domain="resource" name="height" value="1048576"/>
  <policy domain="system" name="max-memory-request" value="2GiB"/>
</policymap>
)";

std::once_flag gMagickOnce;
std::optional<std::string> gMagickFailure;
std::atomic<bool> gMagickStarting{false};

bool PolicyInForce()
{
    return !MagickCore::IsRightsAuthorized(MagickCore::CoderPolicyDomain, MagickCore::ReadPolicyRights,
                                           "MVG") &&
           !MagickCore::IsRightsAuthorized(MagickCore::DelegatePolicyDomain, MagickCore::ExecutePolicyRights,
                                           "x") &&
           MagickCore::IsRightsAuthorized(MagickCore::CoderPolicyDomain, MagickCore::WritePolicyRights,
                                          "PNG32");
}

// The image library finds policy.xml through MAGICK_CONFIGURE_PATH, read once while it starts. Our
// file goes into a private folder for that moment; the variable is restored afterwards so nothing
// else in the process sees the change.
void StartMagick()
{
    const char* pszRuntime = std::getenv("XDG_RUNTIME_DIR");
    std::string strDir = std::string(pszRuntime && *pszRuntime ? pszRuntime : "/tmp") + "/lvmedia-XXXXXX";
    if (mkdtemp(strDir.data()) == nullptr)
    {
        strDir = "/tmp/lvmedia-XXXXXX";
        if (mkdtemp(strDir.data()) == nullptr)
        {
            gMagickFailure = "cannot create a folder for the image coder policy";
            return;
        }
    }
    const std::string strPolicy = strDir + "/policy.xml";
    if (std::FILE* pFile = std::fopen(strPolicy.c_str(), "wb"))
    {
        std::fwrite(kPolicyXml, 1, sizeof kPolicyXml - 1, pFile);
        std::fclose(pFile);
    }
    const char* pszOld = std::getenv("MAGICK_CONFIGURE_PATH");
    const std::optional<std::string> strOld = pszOld ? std::optional<std::string>(pszOld) : std::nullopt;
    setenv("MAGICK_CONFIGURE_PATH", strDir.c_str(), 1);

    Magick::InitializeMagick(nullptr);
    const bool bPolicy = PolicyInForce(); // also makes sure the policy file has been read

    if (strOld)
    {
        setenv("MAGICK_CONFIGURE_PATH", strOld->c_str(), 1);
    }
    else
    {
        unsetenv("MAGICK_CONFIGURE_PATH");
    }
    std::remove(strPolicy.c_str());
    rmdir(strDir.c_str());

    if (!bPolicy)
    {
        gMagickFailure = "the image coder policy could not be installed";
        return;
    }
    // Wide enough that a header's true size reaches our own check (which gives the clear error), small
    // enough that no coder allocates rows for a size no file of ours can have.
    Magick::ResourceLimits::width(std::uint64_t{kMaxImageSide} * 64);
    Magick::ResourceLimits::height(std::uint64_t{kMaxImageSide} * 64);
    // What the library may hold for one process, from our own caps: the largest image we take is
    // 16,384 x 16,384, which at 16 bits a channel fills 2 GiB of pixel cache (2.5 GiB with a
    // palette's index channel); a coder's work buffers and the RGBA copy we take come on top. A
    // damaged header then fails with a resource error instead of taking the machine's memory. The
    // largest single request (a PICT row buffer of the largest image needs 1.5 GiB) is capped in
    // the policy above. No time limit: this library counts it from its start for the whole
    // process and ends the process when it runs out, which would stop any render longer than it.
    constexpr MagickCore::MagickSizeType kGiB = MagickCore::MagickSizeType{1} << 30;
    Magick::ResourceLimits::memory(3 * kGiB);
    Magick::ResourceLimits::map(3 * kGiB);
    Magick::ResourceLimits::area(2 * std::uint64_t{kMaxImageSide} * kMaxImageSide);
    Magick::ResourceLimits::disk(4 * kGiB);
    // Stills are encoded on several threads at once: each encode keeps to its own thread rather
    // than all of them queueing for the library's one pool.
    Magick::ResourceLimits::thread(1);
}

} // namespace

void EnsureMagick()
{
    gMagickStarting = true;
    std::call_once(gMagickOnce, StartMagick);
    if (gMagickFailure)
    {
        throw MediaError(MediaErrorCause::Unsupported, "", *gMagickFailure);
    }
}

bool ImageLibraryStarted()
{
    return gMagickStarting;
}

} // namespace lvmedia
