/*
 * Turns a project file into layers, shapes, emitter types and settings. Load reads the whole file
 * into memory, takes the version from its first string and hands the archive to Serialize, which
 * reads the fields in file order and passes over those the version lacks. The document owns the
 * layers, while shapes and emitter types lie in the global state's arrays, so DeleteContents
 * empties both places, before a read and after a failed one.
 */
#include "CGlowmoteDoc.h"

#include "CLvArchive.h"
#include "CLvGlobal.h"
#include "RenderFileBytes.h"

#include <vector>

namespace
{
struct SProjectMagic
{
    const char* pszText;
    int nVersion;
};
// The whole string is compared, and the first word changes at version 12: "Lumivora Project 12"
// matches no entry and gives version 0.
const SProjectMagic PROJECT_MAGICS[] = {
    {"Lumivora Project 09", 9},   {"Lumivora Project 10", 10},  {"Lumivora Project 11", 11},
    {"Lumivorax Project 12", 12}, {"Lumivorax Project 13", 13}, {"Lumivorax Project 14", 14},
    {"Lumivorax Project 15", 15}, {"Lumivorax Project 16", 16},
};

// Projects with their shapes and footage paths stay far below this; a larger file is refused
// before it is read into memory.
constexpr size_t kMaxProjectFileSize = size_t(1) << 30;

void DeleteAll(CLvObArray& arr)
{
    for (int i = 0; i < arr.GetSize(); ++i)
        delete arr[i];
    // Without this the array would keep pointers to deleted objects, and a second call would
    // delete them again.
    arr.RemoveAll();
}

int32_t ReadInt(CLvArchive& ar)
{
    int32_t n = 0;
    ar >> n;
    return n;
}

float ReadFloat(CLvArchive& ar)
{
    float f = 0.0f;
    ar >> f;
    return f;
}
} // namespace

int ProjectVersionOf(const std::string& strMagic)
{
    for (const SProjectMagic& magic : PROJECT_MAGICS)
        if (strMagic == magic.pszText)
            return magic.nVersion;
    return 0;
}

CGlowmoteDoc::~CGlowmoteDoc()
{
    // Only the layers go here; the shapes and emitter types in the global state are left to
    // DeleteContents.
    DeleteAll(m_arrLayers);
}

void CGlowmoteDoc::DeleteContents()
{
    DeleteAll(m_arrLayers);
    if (CLvGlobal::Exists())
    {
        DeleteAll(m_app.m_arrProjShapes);
        DeleteAll(m_app.m_arrProjEmitterTypes);
    }
}

EProjectRead CGlowmoteDoc::Load(const std::string& strPath, CRenderSettings& settings, std::string& strError)
{
    std::vector<uint8_t> bytes;
    if (!ReadSmallFile(strPath, kMaxProjectFileSize, bytes, strError))
        return EProjectRead::kCannotOpen;

    CLvArchive ar;
    ar.CreateMemory(0, bytes.data(), bytes.size());
    ar.SetFileName(strPath.c_str());
    CLvString strMagic;
    // A failed read of the first string is not reported as damage: the version lookup below
    // decides the result.
    try
    {
        ar >> strMagic;
    }
    catch (const CLvArchiveException&)
    {
    }
    const int nVersion = ProjectVersionOf(static_cast<const char*>(strMagic));
    if (nVersion == 0)
    {
        strError = "Not a valid Lumivora Project file!";
        return EProjectRead::kNotProject;
    }

    // The old scene goes only once the version is known; clearing it sooner would lose the loaded
    // project to a wrong file.
    DeleteContents();
    const CRenderSettings before = settings;
    // Fields an older file lacks must show their defaults, not the previous project's values:
    // after a version 9 file nStageBlur is 0.
    m_values = SProjectValues();
    m_values.nVersion = nVersion;
    try
    {
        Serialize(ar, settings);
    }
    catch (const CLvArchiveException& e)
    {
        // Whatever was read of a damaged file goes: the render must not start on half a scene.
        DeleteContents();
        settings = before;
        strError = "the project " + strPath +
                   " is damaged or holds objects this renderer does not know (archive error " +
                   std::to_string(e.m_cause) + ")";
        return EProjectRead::kDamaged;
    }
    return EProjectRead::kRead;
}

void CGlowmoteDoc::Serialize(CLvArchive& ar, CRenderSettings& settings)
{
    // Copied before the reads below overwrite the settings, as ApplyOverrides needs the caller's
    // values.
    const CRenderSettings remembered = settings;
    const int v = m_values.nVersion;
    SProjectValues& p = m_values;
    CRenderSettings& s = settings;

    // The order of the reads is the file's layout, and the version tests add up: a version 12 file
    // passes those for 10, 11 and 12 and ends there.
    ar >> m_strNotes;
    m_app.m_arrProjShapes.Serialize(ar);
    m_app.m_arrProjEmitterTypes.Serialize(ar);
    m_arrLayers.Serialize(ar);
    p.nBgRed = ReadInt(ar);
    p.nBgGreen = ReadInt(ar);
    p.nBgBlue = ReadInt(ar);
    s.m_nOutputFirst = ReadInt(ar);
    s.m_nOutputLast = ReadInt(ar);
    p.nFps = ReadInt(ar);
    s.m_fAlphaThreshold = ReadFloat(ar);
    s.m_nStageWidth = ReadInt(ar);
    s.m_nStageHeight = ReadInt(ar);
    s.m_nBlurSubFrames = ReadInt(ar);
    s.m_nMotionBlur = ReadInt(ar);
    p.fBlurLength = ReadFloat(ar);
    p.fBlurAlpha = ReadFloat(ar);
    if (v >= 10)
        p.nStageBlur = ReadInt(ar);
    if (v >= 11)
    {
        s.m_nPlayFirst = ReadInt(ar);
        s.m_nPlayLast = ReadInt(ar);
        LoadThumbnail(ar);
    }
    if (v >= 12)
        s.m_nHQBlur = ReadInt(ar);
    if (v >= 13)
    {
        // Overlays and safe areas are the stage's display aids; a render draws none of them.
        for (int nOverlay = 0; nOverlay < 2; ++nOverlay)
        {
            // The values are dropped but must be read: 2 x 5 here and 4 below, 14 in all, stand
            // before the fields of version 14.
            ReadInt(ar);
            ReadFloat(ar);
            for (int c = 0; c < 3; ++c)
                ReadInt(ar);
        }
        for (int n = 0; n < 4; ++n)
            ReadInt(ar);
    }
    if (v >= 14)
    {
        s.m_nFieldRender = ReadInt(ar);
        s.m_nUpperFirst = ReadInt(ar);
    }
    if (v >= 15)
        p.nNoErase = ReadInt(ar);
    if (v >= 16)
        p.nFpsHundredths = ReadInt(ar);

    // The play range replaces the output range read from the file; the overrides come last so that
    // they win over both.
    s.m_nOutputFirst = s.m_nPlayFirst;
    s.m_nOutputLast = s.m_nPlayLast;
    s.ApplyOverrides(remembered);

    // The global state carries what the frame drawing reads of the project.
    m_app.m_nBgRed = p.nBgRed;
    m_app.m_nBgGreen = p.nBgGreen;
    m_app.m_nBgBlue = p.nBgBlue;
    m_app.m_nFps = p.nFps;
    m_app.m_nFpsHundredths = p.nFpsHundredths;
    m_app.m_fBlurLength = p.fBlurLength;
    m_app.m_fBlurAlpha = p.fBlurAlpha;
}

// Keeps the picture's size and skips its pixels, so that the next field is read from the right
// place. A width of 720 is stored as 210 and 2, and 2 * 255 + 210 gives 720 again.
void CGlowmoteDoc::LoadThumbnail(CLvArchive& ar)
{
    CLvString strMarker;
    ar >> strMarker;
    uint8_t nCount = 0, nWidthMod = 0, nWidthDiv = 0, nHeight = 0;
    ar >> nCount >> nWidthMod >> nWidthDiv >> nHeight;
    // Written as width % 255 and width / 255: every reader of this block expects that.
    m_values.nThumbWidth = nWidthDiv * 255 + nWidthMod;
    m_values.nThumbHeight = nHeight;
    const uint64_t nPixels = uint64_t(m_values.nThumbWidth) * uint64_t(m_values.nThumbHeight);
    // Checked before the buffer is allocated, as the size comes from the file. One-byte fields
    // limit it to 65280 x 255 pixels, whose byte count still fits the 32-bit length below.
    ar.CheckRemaining(nPixels, 3);
    std::vector<uint8_t> arrSkip(size_t(nPixels) * 3);
    if (!arrSkip.empty())
        ar.ReadBytes(arrSkip.data(), uint32_t(arrSkip.size()));
}
