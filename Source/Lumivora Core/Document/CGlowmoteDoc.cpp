/*
 * Moves a project between memory and an archive by walking one ordered field table in both
 * directions. Storing writes the newest version text and then the whole table; reading turns the
 * text into a version number and skips the fields that came later. Loading wraps the read, records
 * how it ended and empties the project when it fails, so a half-read project never stays in
 * memory. Saving builds the file in a memory archive before the target is touched. A successful
 * load or save by path also keeps a stamp of the file, against which later changes on disk are
 * judged.
 */
#include "CGlowmoteDoc.h"

#include "AtomicFile.h"
#include "CEmitterType.h"
#include "CHostServices.h"
#include "CLayer.h"
#include "CLvArchive.h"
#include "CLvGlobal.h"
#include "CMultiTexture.h"
#include "CStageModel.h"
#include "LvKeyArrays.h"
#include "LvOwnedObjects.h"
#include "LvProjectThumbnail.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace
{
struct SVersionText
{
    const char* pszText;
    int nVersion;
};
// Texts are compared whole, and the word before the number differs from 12 on, so they can't be
// built from the number: "Lumivorax Project 12" gives 12, but "Lumivora Project 12" matches no row
// and gives 0.
constexpr SVersionText VERSION_TEXTS[] = {
    {"Lumivora Project 09", 9},   {"Lumivora Project 10", 10},  {"Lumivora Project 11", 11},
    {"Lumivorax Project 12", 12}, {"Lumivorax Project 13", 13}, {"Lumivorax Project 14", 14},
    {"Lumivorax Project 15", 15}, {"Lumivorax Project 16", 16},
};

// One field of the file after the version string. A file of version v holds exactly the
// fields whose nFrom is at most v, in this order.
enum class FieldKind
{
    kInt,
    kFloat,
    kNotes,
    kObjects,
    kThumbnail,
};

// Only the pointer that fits the kind is set. Notes and thumbnail carry none, because the document
// handles them through its own members. The pointers refer to live project data, so a table must
// not outlive the global state or the model it was built from.
struct SField
{
    int nFrom;
    FieldKind kind;
    int* pInt = nullptr;
    float* pFloat = nullptr;
    CLvObArray* pObjects = nullptr;
    const CLvRuntimeClass* pClass = nullptr;
};

SField Int(int from, int& value)
{
    return {from, FieldKind::kInt, &value};
}
// The initialisers are positional, so the unused pInt slot needs an explicit nullptr before the
// float's address.
SField Float(int from, float& value)
{
    return {from, FieldKind::kFloat, nullptr, &value};
}
SField Objects(CLvObArray& arr, const CLvRuntimeClass* pClass)
{
    return {9, FieldKind::kObjects, nullptr, nullptr, &arr, pClass};
}

// Fields 2 to 41 with their owners: the notes the document's, the scene and the stage's
// switches the model's, the rest the global state's.
std::vector<SField> ProjectFields(CLvGlobal& g, CStageModel& m)
{
    // The order is the file layout: moving, inserting or removing an entry shifts everything after
    // it in files already written. Entries run in rising version order, so an older file is a
    // prefix of the table: version 9 ends after m_fBlurAlpha with 17 fields, version 10 adds
    // m_bBlurPreview as the 18th, and version 16 holds all 40.
    return {
        {9, FieldKind::kNotes},
        Objects(g.m_arrProjShapes, LV_RUNTIME_CLASS(CMultiTexture)),
        Objects(g.m_arrProjEmitterTypes, LV_RUNTIME_CLASS(CEmitterType)),
        Objects(m.m_layers, LV_RUNTIME_CLASS(CLayer)),
        Int(9, g.m_nBgRed),
        Int(9, g.m_nBgGreen),
        Int(9, g.m_nBgBlue),
        Int(9, g.m_nOutputStart),
        Int(9, g.m_nOutputEnd),
        Int(9, g.m_nFps),
        Float(9, g.m_fAlphaThreshold),
        Int(9, m.m_nStageWidth),
        Int(9, m.m_nStageHeight),
        Int(9, m.m_nBlurFrames),
        Int(9, m.m_bBlur),
        Float(9, g.m_fBlurLength),
        Float(9, g.m_fBlurAlpha),
        Int(10, m.m_bBlurPreview),
        Int(11, g.m_nPlayStart),
        Int(11, g.m_nPlayEnd),
        {11, FieldKind::kThumbnail},
        Int(12, m.m_bHQBlur),
        Int(13, m.m_bOverlayA),
        Float(13, m.m_fOverlayAspectA),
        Int(13, g.m_nOverlayARed),
        Int(13, g.m_nOverlayAGreen),
        Int(13, g.m_nOverlayABlue),
        Int(13, m.m_bOverlayB),
        Float(13, m.m_fOverlayAspectB),
        Int(13, g.m_nOverlayBRed),
        Int(13, g.m_nOverlayBGreen),
        Int(13, g.m_nOverlayBBlue),
        Int(13, m.m_bSafeAreas),
        Int(13, g.m_nSafeRed),
        Int(13, g.m_nSafeGreen),
        Int(13, g.m_nSafeBlue),
        Int(14, g.m_nFields),
        Int(14, m.m_bUpperFieldFirst),
        Int(15, m.m_bTrails),
        Int(16, g.m_nFpsHundredths),
    };
}

// Sets a mark for a scope and lifts it however the scope is left.
class StMark
{
public:
    // The mark is set to 1 and later to 0 rather than back to its earlier value, so two of these
    // must not be nested on the same mark: the inner one would lift it for the outer.
    explicit StMark(unsigned char& mark) : m_mark(mark) { m_mark = 1; }
    ~StMark() { m_mark = 0; }
    StMark(const StMark&) = delete;
    StMark& operator=(const StMark&) = delete;

private:
    unsigned char& m_mark;
};
} // namespace

int Lv_ProjectVersionOf(const char* text)
{
    if (text == nullptr)
        return 0;
    for (const SVersionText& v : VERSION_TEXTS)
    {
        if (std::strcmp(text, v.pszText) == 0)
            return v.nVersion;
    }
    return 0;
}

// Store passes the result straight on as the file's first string, so raising kVersion also needs a
// new row in the table.
const char* Lv_ProjectVersionText(int version)
{
    for (const SVersionText& v : VERSION_TEXTS)
    {
        if (v.nVersion == version)
            return v.pszText;
    }
    return nullptr;
}

bool CGlowmoteDoc::OnNewDocument()
{
    DeleteContents();
    return true;
}

void CGlowmoteDoc::DeleteContents()
{
    CLvGlobal& g = m_app;
    g.m_nOverlayARed = g.m_nOverlayBRed = g.m_nDefOverlayRed;
    g.m_nOverlayAGreen = g.m_nOverlayBGreen = g.m_nDefOverlayGreen;
    g.m_nOverlayABlue = g.m_nOverlayBBlue = g.m_nDefOverlayBlue;
    g.m_nSafeRed = g.m_nDefSafeRed;
    g.m_nSafeGreen = g.m_nDefSafeGreen;
    g.m_nSafeBlue = g.m_nDefSafeBlue;
    g.m_nBgRed = g.m_nDefBgRed;
    g.m_nBgGreen = g.m_nDefBgGreen;
    g.m_nBgBlue = g.m_nDefBgBlue;
    g.m_nFps = g.m_nDefaultFps;
    g.m_nFpsHundredths = g.m_nDefFpsHundredths;
    // The preview background follows the project background unless it was customised; Read applies
    // the same rule with the colours from the file.
    if (!g.m_bPreviewBgCustom)
    {
        g.m_nPreviewBgRed = g.m_nDefBgRed;
        g.m_nPreviewBgGreen = g.m_nDefBgGreen;
        g.m_nPreviewBgBlue = g.m_nDefBgBlue;
    }
    // Cleared before the old objects are deleted below, so it can't be left pointing into them.
    g.m_pGraphKeys = nullptr;
    m_strNotes = "";

    if (m_pModel != nullptr)
    {
        CStageModel& m = *m_pModel;
        {
            StMark loading(m.m_bLoading);
            Lv_DeleteObjects(g.m_arrProjShapes);
            Lv_DeleteObjects(g.m_arrProjEmitterTypes);
            m.ResetForNewProject(g);
            g.m_nCurrentFrame = 0;
            g.m_nPlayStart = 0;
            // The last frame is inclusive and counting starts at 0: a default length of 100 gives
            // a play range of 0 to 99.
            g.m_nPlayEnd = g.m_nDefLength - 1;
            g.ClearUndoArrays();
            g.m_fBlurLength = 1.0f;
            g.m_fBlurAlpha = 1.0f;
            g.m_fAlphaThreshold = 1.0f;
            g.m_nFields = g.m_bDefFields;
        }
        // The scope above has closed, so the view is called with the loading mark already lifted
        // and the project fully reset.
        if (m.m_pView != nullptr)
            m.m_pView->ProjectReplaced(false);
    }
    g.m_bProjectHasFile = 0;
}

void CGlowmoteDoc::Serialize(CLvArchive& ar)
{
    // Store and Read both use the model without checking it. Load and Write test for it
    // beforehand, so this covers direct callers.
    if (m_pModel == nullptr)
        ar.ThrowException(CLvArchiveException::kFileError);
    if (ar.IsStoring())
        Store(ar);
    else
        Read(ar);
}

void CGlowmoteDoc::Store(CLvArchive& ar)
{
    CLvGlobal& g = m_app;
    ar << CLvString(Lv_ProjectVersionText(kVersion));
    // No version test is needed here, because no entry has an nFrom above kVersion. A field added
    // for a later version needs kVersion raised with it, or readers would skip a field that is in
    // the file.
    for (const SField& field : ProjectFields(g, *m_pModel))
    {
        switch (field.kind)
        {
        case FieldKind::kInt:
            // The cast fixes the stored width at 32 bits, matching the int32_t that Read takes
            // out.
            ar << int32_t(*field.pInt);
            break;
        case FieldKind::kFloat:
            ar << *field.pFloat;
            break;
        case FieldKind::kNotes:
            ar << m_strNotes;
            break;
        case FieldKind::kObjects:
            field.pObjects->Serialize(ar);
            break;
        case FieldKind::kThumbnail:
            SaveThumbnail(ar);
            break;
        }
    }
}

void CGlowmoteDoc::Read(CLvArchive& ar)
{
    CLvGlobal& g = m_app;
    CStageModel& m = *m_pModel;
    // Stays 0 until the whole table has been read and completed, which is how Load tells a file
    // that is not a project from one that was read.
    m_nVersionRead = 0;
    StMark loading(m.m_bLoading);

    CLvString text;
    ar >> text;
    const int version = Lv_ProjectVersionOf(text);
    if (version == 0)
    {
        AfxMessageBox(kNotProjectMessage, kMsgBoxOKOnly);
        return;
    }
    // Up to here no project data has changed. From here on an exception leaves the project partly
    // replaced, and Load answers that by emptying it.
    m.DeleteLayers();
    // Only what this read relocates or drops is reported at its end.
    g.m_bFilesChanged = 0;
    g.m_arrFilesRelocated.clear();
    g.m_arrFilesDropped.clear();
    // A guard rather than plain assignments, so that an archive exception thrown in the loop below
    // also lowers the mark.
    struct StReading
    {
        unsigned char& bReading;
        explicit StReading(unsigned char& b) : bReading(b) { bReading = 1; }
        ~StReading() { bReading = 0; }
        StReading(const StReading&) = delete;
        StReading& operator=(const StReading&) = delete;
    } reading(g.m_bReadingProject);
    for (const SField& field : ProjectFields(g, m))
    {
        // A skipped field takes no bytes from the archive and is not assigned by this loop, so it
        // keeps the value it had before the read. For a version 13 file this applies to the last
        // four entries.
        if (field.nFrom > version)
            continue;
        switch (field.kind)
        {
        case FieldKind::kInt: {
            int32_t value = 0;
            ar >> value;
            *field.pInt = value;
            break;
        }
        case FieldKind::kFloat:
            ar >> *field.pFloat;
            break;
        case FieldKind::kNotes:
            ar >> m_strNotes;
            break;
        case FieldKind::kObjects:
            // The class is needed only in this direction; storing the same array doesn't use it.
            Lv_ReadOwnedObjects(ar, *field.pObjects, field.pClass);
            break;
        case FieldKind::kThumbnail:
            LoadThumbnail(ar);
            break;
        }
    }
    // Later code divides by these; a damaged or hand-made file must not make it divide by 0.
    g.m_nFps = std::max(g.m_nFps, 1);
    m.ClampAfterRead();
    m.CompleteLoad(g);
    // Set only after clamping and completion, so an exception in either still reports version 0.
    m_nVersionRead = version;

    if (m.m_pView != nullptr)
        m.m_pView->BuildProjectTextures();
    // One blur frame's share of the whole: 8 frames give a step of 0.125. The cast keeps the
    // division from being done in integers, where it would give 0.
    if (m.m_bBlur && m.m_bBlurPreview)
        g.m_fBlurStep = 1.0f / float(m.m_nBlurFrames);
    if (!g.m_bPreviewBgCustom)
    {
        g.m_nPreviewBgRed = g.m_nBgRed;
        g.m_nPreviewBgGreen = g.m_nBgGreen;
        g.m_nPreviewBgBlue = g.m_nBgBlue;
    }
    // Footage found elsewhere is kept where it was found only once the project is saved: the
    // project is changed, so Save keeps the new place and a quit asks.
    const bool bRelocated = !g.m_arrFilesRelocated.empty();
    // Lowered by hand before the notice, so the project no longer counts as being read while a
    // message box is open. The guard's destructor sets the same 0 again. The loading mark stays up
    // until the function returns.
    g.m_bReadingProject = 0;
    if (g.m_bFilesChanged)
        ReportFilesChanged(g.m_arrFilesRelocated, g.m_arrFilesDropped);
    g.m_bFilesChanged = 0;
    g.m_arrFilesRelocated.clear();
    g.m_arrFilesDropped.clear();
    SetModifiedFlag(bRelocated ? 1 : 0);
}

// Each heading appears only when its list has entries. Every "\r" starts a new line, so the pair
// before a heading leaves a blank line above it.
void CGlowmoteDoc::ReportFilesChanged(const std::vector<std::string>& relocated,
                                      const std::vector<std::string>& dropped)
{
    std::string text = "Files of the project were not where the project keeps them.";
    if (!relocated.empty())
    {
        text += "\r\rFound elsewhere (saving the project keeps the new place):";
        for (const std::string& line : relocated)
            text += "\r" + line;
    }
    if (!dropped.empty())
    {
        text += "\r\rNot found, and dropped from the project:";
        for (const std::string& line : dropped)
            text += "\r" + line;
    }
    CHostServices& host = Lv_GetHostServices();
    if (host.CanAskUser())
        host.MessageBox(text, kMsgBoxOKOnly);
    else if (!relocated.empty())
    {
        // Where nobody is asked, each dropped file was said as it was dropped, with what is
        // wrong with it: a list of them again would name every one twice. Nothing is found
        // elsewhere either, as finding asks the user, but the list stays for a host that can.
        std::string found = "Files of the project were not where the project keeps them.";
        found += "\r\rFound elsewhere (saving the project keeps the new place):";
        for (const std::string& line : relocated)
            found += "\r" + line;
        host.Log(LvLogLevel::kWarning, found);
    }
}

void CGlowmoteDoc::SaveThumbnail(CLvArchive& ar)
{
    CStageModel& m = *m_pModel;
    if (!m.HasThumbnail())
    {
        // Three bytes per pixel: 80 by 60 needs 14400. Negative sizes are raised to 0 first,
        // because converted to size_t they would become huge. Without a view to capture from, the
        // picture stays all zero.
        const size_t bytes = size_t(std::max(m.m_nThumbWidth, 0)) * size_t(std::max(m.m_nThumbHeight, 0)) * 3;
        m.m_arrThumbPixels.assign(bytes, 0);
        if (m.m_pView != nullptr)
            m.m_pView->CaptureThumbnail(m);
    }
    // The writer gets the pixels only when the buffer covers the stated size; otherwise it gets
    // null, so that it isn't handed a buffer shorter than the width and height promise.
    const bool bWhole = m.m_nThumbWidth > 0 && m.m_nThumbHeight > 0 &&
                        m.m_arrThumbPixels.size() >= size_t(m.m_nThumbWidth) * size_t(m.m_nThumbHeight) * 3;
    Lv_WriteProjectThumbnail(ar, m.m_nThumbWidth, m.m_nThumbHeight,
                             bWhole ? m.m_arrThumbPixels.data() : nullptr);
}

void CGlowmoteDoc::LoadThumbnail(CLvArchive& ar)
{
    CStageModel& m = *m_pModel;
    Lv_ReadProjectThumbnail(ar, m.m_nThumbWidth, m.m_nThumbHeight, m.m_arrThumbPixels);
}

// Also called with kRead, 0 and an empty text to clear the previous outcome before a new load
// begins.
void CGlowmoteDoc::Fail(LvProjectRead result, int cause, const std::string& text)
{
    m_eLastRead = result;
    m_nLastCause = cause;
    m_strLastError = text;
}

bool CGlowmoteDoc::Load(const std::string& path)
{
    Fail(LvProjectRead::kRead, 0, "");
    m_nVersionRead = 0;
    CLvArchive ar;
    if (m_pModel == nullptr || path.empty() || !ar.Create(path.c_str(), 0))
    {
        Fail(LvProjectRead::kCannotOpen, 0, "Couldn't open file " + path);
        return false;
    }
    // Cleared only once the file has opened: a failed open keeps the stamp of the project still in
    // memory, while a failed read leaves no stamp, as the project is then empty.
    m_strStampedPath.clear();
    // Taken before reading, so a change another program makes during the read shows up later as a
    // change instead of being absorbed into the stamp.
    const SLvFileStamp stamp = Lv_FileStampOf(path);
    if (!Load(ar))
        return false;
    m_strStampedPath = path;
    m_fileStamp = stamp;
    return true;
}

bool CGlowmoteDoc::Load(CLvArchive& ar)
{
    // Repeated from the path overload because callers may also come here directly with an archive
    // of their own.
    Fail(LvProjectRead::kRead, 0, "");
    m_nVersionRead = 0;
    if (m_pModel == nullptr)
    {
        Fail(LvProjectRead::kCannotOpen, 0, "no stage to read the project into");
        return false;
    }
    const std::string name = ar.GetFileName();
    try
    {
        Serialize(ar);
        // Serialize returns normally after a wrong version text, so the version left at 0 is the
        // only sign of it.
        if (m_nVersionRead == 0)
            Fail(LvProjectRead::kNotProject, 0, kNotProjectMessage);
    }
    catch (const CLvArchiveException& e)
    {
        Fail(LvProjectRead::kDamaged, e.m_cause,
             "the project " + name + " is damaged (archive error " + std::to_string(e.m_cause) + ")");
    }
    catch (const std::bad_alloc&)
    {
        Fail(LvProjectRead::kDamaged, 0, "the project " + name + " is too large to read");
    }
    if (m_eLastRead == LvProjectRead::kRead)
        return true;
    ar.Abort();
    // Needed when the exception came after Read had already set the version, for instance while
    // the view was building textures.
    m_nVersionRead = 0;
    // Resets the project but not the recorded result, cause and text, so the caller can still ask
    // why the load failed.
    DeleteContents();
    return false;
}

bool CGlowmoteDoc::Load(const FSSpec& file)
{
    std::string path;
    if (FSSpecToPath(file, path) != kNoErr)
    {
        Fail(LvProjectRead::kCannotOpen, 0, "Couldn't open file " + file.m_strName);
        return false;
    }
    return Load(path);
}

// Touches neither the modified flag nor the remembered stamp, which lets Save and SaveCopy share
// it and treat those differently.
bool CGlowmoteDoc::Write(const std::string& path, SLvFileStamp& written)
{
    m_nLastCause = 0;
    m_strLastError.clear();
    if (m_pModel == nullptr || path.empty())
    {
        m_strLastError = "no project to save";
        return false;
    }
    CLvArchive ar;
    // Everything is serialized into memory first, so an archive error returns before the file at
    // path has been touched.
    ar.CreateMemory(1);
    ar.SetFileName(path.c_str());
    try
    {
        Serialize(ar);
    }
    catch (const CLvArchiveException& e)
    {
        m_nLastCause = e.m_cause;
        m_strLastError = "the project could not be written (archive error " + std::to_string(e.m_cause) + ")";
        return false;
    }
    const std::vector<uint8_t>& bytes = ar.GetMemoryData();
    return Lv_SaveFileStamped(path, bytes.data(), bytes.size(), written, &m_strLastError);
}

bool CGlowmoteDoc::Save(const std::string& path)
{
    SLvFileStamp written;
    if (!Write(path, written))
        return false;
    // Cleared after the write and not before, since capturing a thumbnail during it can set the
    // flag again.
    SetModifiedFlag(0);
    m_strStampedPath = path;
    m_fileStamp = written;
    return true;
}

bool CGlowmoteDoc::SaveCopy(const std::string& path)
{
    const unsigned char bModified = m_bModified;
    // The copy's stamp is dropped, so FileChangedOnDisk keeps looking at the project's own file.
    SLvFileStamp unused;
    const bool bSaved = Write(path, unused);
    // Writing captures a thumbnail when there is none, which marks the project changed.
    m_bModified = bModified;
    return bSaved;
}

bool CGlowmoteDoc::FileChangedOnDisk(const std::string& path) const
{
    // Paths are compared as text, so pass the same spelling that was given to Load or Save; any
    // other path answers false without looking at the disk.
    return path == m_strStampedPath && Lv_FileChangedSince(path, m_fileStamp);
}

bool CGlowmoteDoc::Save(const FSSpec& file)
{
    std::string path;
    if (FSSpecToPath(file, path) != kNoErr)
    {
        m_strLastError = "Couldn't open file " + file.m_strName;
        return false;
    }
    return Save(path);
}
