#include "RenderOutput.h"

#include "CRenderLoop.h"
#include "CRenderSettings.h"
#include "CompressorSettings.h"
#include "AtomicFile.h"
#include "ImageWriter.h"
#include "MovieWriter.h"
#include "StillSequenceWriter.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <cstddef>
#include <filesystem>
#include <system_error>
#include <cstdio>
#include <stdexcept>

namespace
{
// The longest file name the file systems take.
constexpr size_t kMaxFileName = NAME_MAX;

std::pair<std::string, std::string> SplitFolder(const std::string& strPath)
{
    const size_t nSlash = strPath.rfind('/');
    if (nSlash == std::string::npos)
        return {std::string(), strPath};
    return {strPath.substr(0, nSlash + 1), strPath.substr(nSlash + 1)};
}

const lvmedia::StillTypeInfo* StillTypeOf(uint32_t nFileType)
{
    return lvmedia::ImageWriter::FindStillType(RenderOutputType(nFileType));
}

// Stills are created one by one as their frames are done: a folder that takes no file would
// be found only at the first write, after the project was stepped there. A file is made and
// removed again to know before then; the permission bits do not tell (a read-only mount, or
// root in a folder such as /proc, which takes no files).
void CheckFolderTakesFiles(const std::string& strFolder)
{
    std::string strProbe = (strFolder.empty() ? std::string("./") : strFolder) + ".lvrender-XXXXXX";
    const int fd = mkstemp(strProbe.data());
    if (fd < 0)
    {
        const int nError = errno;
        std::string strShown = strFolder.empty() ? std::string(".") : strFolder;
        if (strShown.size() > 1 && strShown.back() == '/')
            strShown.pop_back();
        throw std::runtime_error("the output folder " + strShown +
                                 " cannot be written: " + WhyCannotCreateBeside(strProbe, nError));
    }
    close(fd);
    unlink(strProbe.c_str());
}

} // namespace

lvmedia::OutputType RenderOutputType(uint32_t nFileType)
{
    for (int i = 0; i < kOutputTypeCount; ++i)
        if (OUTPUT_TYPES[i].nFileType == nFileType)
            return lvmedia::OutputType(i + 1);
    return lvmedia::OutputType::Movie;
}

namespace
{
class CStillSequenceSink : public IFrameSink
{
public:
    CStillSequenceSink(const SOutputSpec& spec, const lvmedia::StillTypeInfo& type)
        : m_spec(spec), m_type(type)
    {
        m_options.m_bAlpha = spec.bAlpha;
        m_options.m_nJpegQuality = spec.nImageQuality;
    }

    // The one encoder writes the still beside its name and starts it on its way to the disk; the
    // writer's thread syncs and names it while the next frame is encoded (it waited on every
    // still's sync and its folder's, one still at a time: the demo's Targa, JPEG, TIFF and SGI
    // stills on 3 cores took 1.3-1.6x the time they took with syncs made no-ops).
    void WriteFrame(const lvmedia::RgbaView& frame, int nNumber) override
    {
        m_writer.Write(FramePath(nNumber), m_type.m_eType, frame, m_options);
    }
    void Finish() override { m_writer.Finish(); }
    // A PNG without alpha is written from the colour bytes alone.
    bool ReadsAlpha() const override
    {
        return m_options.m_bAlpha || m_type.m_eType != lvmedia::OutputType::Png;
    }

    // Each still is a file of its own: they are encoded side by side.
    int EncodeThreads() const override { return RenderEncodeThreads(m_type.m_eType); }
    // Each encoder writes its still beside the target and starts it on its way to the disk, so
    // the stills wait for the disk side by side; only their naming, in frame order, is one at a
    // time.
    std::unique_ptr<IEncodedFrame> EncodeFrame(const lvmedia::RgbaView& frame, int nNumber) override
    {
        const std::string strPath = FramePath(nNumber);
        return std::make_unique<SEncodedStill>(
            strPath, lvmedia::ImageWriter::Encode(strPath, m_type.m_eType, frame, m_options));
    }
    void WarmEncoder(const lvmedia::RgbaView& blank) noexcept override
    {
        try
        {
            (void)lvmedia::ImageWriter::Encode(FramePath(1), m_type.m_eType, blank, m_options);
        }
        catch (...)
        {
            // The frames' own encoding says what is wrong.
        }
    }
    // The other encoders go on while the one that stores waits on the still's sync, which its
    // encoder started: handed to the namer instead, the demo's PNG stills on 3 cores were no
    // quicker.
    void StoreFrame(IEncodedFrame& encoded, int) override
    {
        static_cast<SEncodedStill&>(encoded).still.PutInPlace(m_writer.Folders());
    }

private:
    struct SEncodedStill : IEncodedFrame
    {
        SEncodedStill(const std::string& strPath, const std::vector<uint8_t>& arrBytes)
            : still(strPath, arrBytes)
        {
        }
        lvmedia::StagedStill still;
    };

    std::string FramePath(int nNumber) const
    {
        if (m_spec.bSingle)
            return SingleStillPath(m_spec.strPath, m_spec.nFileType, m_spec.bAppendExtension);
        return StillFramePath(m_spec.strPath, nNumber, m_spec.nFileType, m_spec.bAppendExtension);
    }

    SOutputSpec m_spec;
    const lvmedia::StillTypeInfo& m_type;
    lvmedia::ImageWriteOptions m_options;
    lvmedia::StillSequenceWriter m_writer;
};

class CMovieSink : public IFrameSink
{
public:
    CMovieSink(const std::string& strPath, const lvmedia::MovieSettings& settings)
        : m_strPath(strPath), m_nWidth(settings.m_nWidth), m_nHeight(settings.m_nHeight),
          m_writer(strPath, settings)
    {
    }

    // A movie cut to the sizes its codec takes holds the frame's top-left part.
    void WriteFrame(const lvmedia::RgbaView& frame, int) override
    {
        m_writer.WriteFrame({frame.m_pPixels, std::min(frame.m_nWidth, m_nWidth),
                             std::min(frame.m_nHeight, m_nHeight), frame.m_nStride});
    }
    void Finish() override { m_writer.Finish(); }
    // A re-render stopped part way would leave fewer frames than the movie it replaces held, and
    // those are the user's work: the earlier movie stays. With nothing under the name, the
    // frames rendered make the movie, as a still sequence keeps its frames.
    std::string FinishStopped() override
    {
        // Through the user's link to a file not made yet, nothing is replaced either.
        if (!m_writer.ReplacesAFile())
        {
            m_writer.Finish();
            return {};
        }
        m_writer.Discard();
        return "Stopped: the movie " + m_strPath + " was not replaced; the earlier one is kept as it was.";
    }

private:
    std::string m_strPath;
    int m_nWidth, m_nHeight;
    lvmedia::MovieWriter m_writer;
};
} // namespace

std::string StillFramePath(const std::string& strOutputPath, int nNumber, uint32_t nFileType,
                           bool bAppendExtension)
{
    const lvmedia::StillTypeInfo* pType = StillTypeOf(nFileType);
    const SStillNames names =
        RenderStillNames(strOutputPath, bAppendExtension && pType ? pType->m_pszExtension : "");
    char szNumber[16];
    std::snprintf(szNumber, sizeof szNumber, "%04d", nNumber);
    const std::string strName = names.strPrefix + szNumber + names.strSuffix;
    if (strName.size() > kMaxFileName)
        throw std::runtime_error("the output file name " + strName + " is too long");
    return names.strFolder + strName;
}

std::string SingleStillPath(const std::string& strOutputPath, uint32_t nFileType, bool bAppendExtension)
{
    const lvmedia::StillTypeInfo* pType = StillTypeOf(nFileType);
    if (!bAppendExtension || !pType)
        return strOutputPath;
    const SStillNames names = RenderStillNames(strOutputPath, pType->m_pszExtension);
    // The name as typed when it already ends in the type's extension in any case: "x.PNG" is
    // written as x.PNG, never as an x.png beside it.
    const std::string strTyped = strOutputPath.substr(names.strFolder.size());
    const std::string strExtension = pType->m_pszExtension;
    if (strTyped.size() > strExtension.size() &&
        std::equal(strExtension.begin(), strExtension.end(),
                   strTyped.end() - std::ptrdiff_t(strExtension.size()), [](char a, char b) {
                       return std::tolower(static_cast<unsigned char>(a)) ==
                              std::tolower(static_cast<unsigned char>(b));
                   }))
        return strOutputPath;
    const std::string strName = names.strPrefix + names.strSuffix;
    if (strName.size() > kMaxFileName)
        throw std::runtime_error("the output file name " + strName + " is too long");
    return names.strFolder + strName;
}

std::string MoviePath(const std::string& strOutputPath, bool bAppendExtension)
{
    if (!bAppendExtension)
        return strOutputPath;
    const auto [strFolder, strName] = SplitFolder(strOutputPath);
    return strFolder + AddExtension(strName, ".mov");
}

std::vector<SNumberedFile> ExistingOutputFiles(const SOutputSpec& spec, long long nFirst, long long nLast)
{
    if (spec.nFileType == kFileTypeMovie || !StillTypeOf(spec.nFileType))
    {
        const std::string strMovie = MoviePath(spec.strPath, spec.bAppendExtension);
        std::error_code ec;
        if (!std::filesystem::exists(std::filesystem::symlink_status(strMovie, ec)))
            return {};
        return {{1, strMovie}};
    }
    if (spec.bSingle)
    {
        std::string strStill;
        try
        {
            strStill = SingleStillPath(spec.strPath, spec.nFileType, spec.bAppendExtension);
        }
        catch (const std::runtime_error&)
        {
            return {};
        }
        std::error_code ec;
        if (!std::filesystem::exists(std::filesystem::symlink_status(strStill, ec)))
            return {};
        return {{nFirst, strStill}};
    }
    const SStillNames names = RenderStillNames(
        spec.strPath, spec.bAppendExtension ? StillTypeOf(spec.nFileType)->m_pszExtension : "");
    return ExistingNumberedFiles(names.strFolder, names.strPrefix, names.strSuffix, nFirst, nLast);
}

std::string OutputNameTooLong(const SOutputSpec& spec, long long nLast)
{
    if (spec.nFileType == kFileTypeMovie || !StillTypeOf(spec.nFileType))
    {
        const std::string strWhy =
            spec.bAppendExtension ? WhyNoRoomForExtension(spec.strPath, ".mov") : std::string();
        // "the name x is too long ..." said of the output: "the output name x is too long ...".
        const std::string strThe = "the ";
        return strWhy.empty()               ? std::string()
               : strWhy.starts_with(strThe) ? "the output " + strWhy.substr(strThe.size())
                                            : "the output: " + strWhy;
    }
    try
    {
        if (spec.bSingle)
            SingleStillPath(spec.strPath, spec.nFileType, spec.bAppendExtension);
        else
            StillFramePath(spec.strPath, int(std::min<long long>(nLast, INT_MAX)), spec.nFileType,
                           spec.bAppendExtension);
    }
    catch (const std::runtime_error& e)
    {
        return e.what();
    }
    return {};
}

std::string RefusedOutputFiles(const SOutputSpec& spec, long long nFirst, long long nLast)
{
    const std::vector<SNumberedFile> existing = ExistingOutputFiles(spec, nFirst, nLast);
    if (!existing.empty())
        return RefusedNumberedFile(existing);
    // Nothing to replace, yet the way there is checked as the writers will check it: a link of
    // another user among the folders, a link into a folder that does not exist, a folder that
    // keeps its names. Said now, before the first frame is drawn.
    std::string strFirst;
    try
    {
        strFirst = spec.nFileType == kFileTypeMovie || !StillTypeOf(spec.nFileType)
                       ? MoviePath(spec.strPath, spec.bAppendExtension)
                   : spec.bSingle ? SingleStillPath(spec.strPath, spec.nFileType, spec.bAppendExtension)
                                  : StillFramePath(spec.strPath, int(std::min<long long>(nFirst, INT_MAX)),
                                                   spec.nFileType, spec.bAppendExtension);
    }
    catch (const std::runtime_error&)
    {
        return {};
    }
    const std::string strWhy = WhyNotReplaceable(strFirst);
    return strWhy.empty() ? std::string() : RefusedTargetText(strFirst, strWhy);
}

std::unique_ptr<IFrameSink> OpenFrameSink(const SOutputSpec& spec)
{
    if (spec.nFileType != kFileTypeMovie)
    {
        const lvmedia::StillTypeInfo* pType = StillTypeOf(spec.nFileType);
        if (!pType)
            throw std::runtime_error("no still type for the output " + spec.strPath);
        CheckFolderTakesFiles(SplitFolder(spec.strPath).first);
        return std::make_unique<CStillSequenceSink>(spec, *pType);
    }
    SCompressorSettings compressor;
    std::string strError;
    if (!spec.arrCompressor.empty() && !DecodeCompressorSettings(spec.arrCompressor, compressor, strError))
        throw std::runtime_error("compressor settings: " + strError);
    lvmedia::MovieSettings settings;
    settings.m_nWidth = spec.nWidth;
    settings.m_nHeight = spec.nHeight;
    // A codec that takes even sizes only loses the odd last column or row, no more.
    if (const lvmedia::MovieCodecInfo* pCodec = lvmedia::FindMovieCodec(compressor.eCodec);
        pCodec != nullptr && pCodec->m_bEvenSize)
    {
        settings.m_nWidth -= settings.m_nWidth % 2;
        settings.m_nHeight -= settings.m_nHeight % 2;
        if (settings.m_nWidth <= 0 || settings.m_nHeight <= 0)
            throw std::runtime_error(std::string(pCodec->m_pszName) +
                                     " needs an even width and height: the " + std::to_string(spec.nWidth) +
                                     " x " + std::to_string(spec.nHeight) +
                                     " stage leaves no pixel to write");
    }
    settings.m_nFps = spec.nFps;
    settings.m_nHundredths = spec.nHundredths;
    settings.m_eCodec = compressor.eCodec;
    settings.m_nQuality = compressor.nQuality;
    settings.m_bAlpha = spec.bAlpha;
    settings.m_nEncodeThreads = RenderEncodeThreads(lvmedia::OutputType::Movie);
    return std::make_unique<CMovieSink>(MoviePath(spec.strPath, spec.bAppendExtension), settings);
}
