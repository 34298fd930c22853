// The shape tab's import ("bnas" into the selected library folder, "bnps" into the project's
// own shapes for the edited particle type): file choice, the size and frames dialogs, the
// frames, and the texture rebuild in the dialog preview's context. The reading, scaling and
// keying live in LvShapeImport, which needs no window.
#include "CChangeShapeTab.h"
#include "LWindow.h"
#include "CShapeTable.h"

#include <filesystem>
#include <memory>

#include <QApplication>
#include <QProgressDialog>

#include "CDialog.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterType.h"
#include "CHostServices.h"
#include "CLayer.h"
#include "CMainFrame.h"
#include "CMultiTexture.h"
#include "CPreviewView.h"
#include "CShapeSizeDlg.h"
#include "CTextureGroup.h"
#include "ImageReader.h"
#include "LException.h"
#include "LvEmitterDialogHost.h"
#include "LvFootageFiles.h"
#include "LvImageSequence.h"
#include "LvLibraryStore.h"
#include "LvMediaChooser.h"
#include "LvProjectStore.h"
#include "LvShapeImport.h"
#include "LvTextureNames.h"
#include "MovieReader.h"

// What the size dialog is run on: the first picture (or frame 0) and where it came from.
struct SShapeSizeRequest
{
    // The pointers here are borrowed: the picture and movie are locals of ImportMovie or
    // ImportStill, which stay alive because the dialog is modal.
    const lvmedia::RgbaImage* pPicture = nullptr;
    bool bHasAlpha = false;
    std::string strFile;
    // Null for a still picture or a file sequence; only ImportMovie fills it.
    lvmedia::MovieReader* pMovie = nullptr;
};

namespace
{
// A long import shows its progress window after this long.
constexpr int kProgressDelayMs = 400;

std::string FileNameOf(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

// Whether a project shape is used by a particle type other than skip: a project template
// (and the sub-templates of the stage's super emitters, which are not in that list).
bool ProjectShapeUsedElsewhere(const CMultiTexture* shape, const CEmParticleType* skip)
{
    // Shapes are matched by address, not by content, and so is skip: a copy of the edited particle
    // type held by another emitter type still counts as a user.
    const auto usesIn = [&](const CEmitterType* type) {
        if (type == nullptr)
            return false;
        for (int k = 0; k < type->m_arrParticleTypes.GetSize(); ++k)
        {
            const CEmParticleType* pt = type->GetParticleType(k);
            if (pt != nullptr && pt != skip && pt->m_pShape == shape)
                return true;
        }
        return false;
    };
    for (int i = 0; i < m_appProject.m_arrProjEmitterTypes.GetSize(); ++i)
        if (usesIn(static_cast<CEmitterType*>(m_appProject.m_arrProjEmitterTypes[i])))
            return true;
    // A host without stage layers returns null here, and then the project templates alone decide
    // the answer.
    if (CLvObArray* layers = Lv_GetHostServices().GetStageLayers())
        for (int l = 0; l < layers->GetSize(); ++l)
        {
            auto* layer = static_cast<CLayer*>((*layers)[l]);
            for (int e = 0; layer != nullptr && e < layer->m_arrEmitters.GetSize(); ++e)
            {
                auto* emitter = static_cast<CEmitter*>(layer->m_arrEmitters[e]);
                if (emitter == nullptr)
                    continue;
                // An emitter is searched twice over: its own type first, then the types in its
                // m_arrEmitterTypes list.
                if (usesIn(emitter->m_pEmitterType))
                    return true;
                for (int t = 0; t < emitter->m_arrEmitterTypes.GetSize(); ++t)
                    if (usesIn(static_cast<CEmitterType*>(emitter->m_arrEmitterTypes[t])))
                        return true;
            }
        }
    return false;
}

// Carries the request into the size dialog and the chosen settings out of it. The settings are
// written in OnOK alone, so a cancelled dialog leaves the caller's struct as it was.
class CSizeDialogRun : public CDialog
{
public:
    CSizeDialogRun(const SShapeSizeRequest& request, SShapeImportSettings& settings)
        : m_request(request), m_settings(settings)
    {
    }
    void InitDialog() override
    {
        auto* dlg = dynamic_cast<CShapeSizeDlg*>(m_pDialog);
        if (dlg == nullptr)
            throw LException(err_NilPointer, "shape size dialog");
        dlg->m_pSource = m_request.pPicture;
        dlg->m_bHasAlpha = m_request.bHasAlpha ? 1 : 0;
        dlg->m_strFile = m_request.strFile;
        dlg->m_pMovie = m_request.pMovie;
        // Runs last because it works on the fields set just above.
        dlg->DoInit();
    }
    void OnOK() override
    {
        if (auto* dlg = dynamic_cast<CShapeSizeDlg*>(m_pDialog))
        {
            // The crop drawn in the preview has to be copied into the dialog first, or Settings()
            // would return without it.
            dlg->CopyCropFromPreview();
            m_settings = dlg->Settings();
        }
    }

private:
    // Both members are references, so the request and the settings must outlive this object;
    // RunSizeDialog keeps it on the stack for a single modal run.
    const SShapeSizeRequest& m_request;
    SShapeImportSettings& m_settings;
};

// Runs the dialog that picks the frame step of a movie or sequence. The byte size of one frame
// goes in and only m_nStep comes out.
class CFramesDialogRun : public CDialog
{
public:
    CFramesDialogRun(int count, bool movie, std::int64_t bytesPerFrame)
        : m_nCount(count), m_bMovie(movie), m_nBytesPerFrame(bytesPerFrame)
    {
    }
    void InitDialog() override
    {
        auto* dlg = dynamic_cast<CShapeFramesDlg*>(m_pDialog);
        if (dlg == nullptr)
            throw LException(err_NilPointer, "shape frames dialog");
        dlg->m_nCount = m_nCount;
        dlg->m_bMovie = m_bMovie ? 1 : 0;
        dlg->m_nBytesPerFrame = m_nBytesPerFrame;
        dlg->Init();
    }
    void OnOK() override
    {
        if (auto* dlg = dynamic_cast<CShapeFramesDlg*>(m_pDialog))
            m_nStep = dlg->m_nStep;
    }
    // Stays 1 unless OK copies the dialog's value.
    int m_nStep = 1;

private:
    int m_nCount;
    bool m_bMovie;
    std::int64_t m_nBytesPerFrame;
};
} // namespace

// Hands out a reference to one static function shared by all tabs, so assigning to the result
// installs a hook and assigning an empty function removes it.
std::function<bool(int, int)>& CChangeShapeTab::ImportProgressHook()
{
    static std::function<bool(int, int)> hook;
    return hook;
}

// The message is stored before the box opens, so it can still be read from m_strImportMessage once
// the user has dismissed the box.
void CChangeShapeTab::ReportImportFailure(const std::string& message)
{
    m_strImportMessage = message;
    AfxMessageBox(message, kMsgBoxOKOnly);
}

void CChangeShapeTab::RebuildShapeBrowser()
{
    if (m_pTable != nullptr)
        m_pTable->RebuildTree();
    OnChangeSelection();
}

void CChangeShapeTab::OnButtonAddTexture()
{
    m_strImportMessage.clear();
    IEmitterDialogHost* host = Lv_FindEmitterDialogHost(this);
    CPreviewView* preview = host != nullptr ? host->DialogPreview() : nullptr;
    // The preview stands still for the whole import and runs again however it ends.
    StPreviewPaused paused(preview);

    // Checked before the file chooser opens, because AddImportedShape later uses the target
    // without testing it. Project mode needs a particle type; library mode needs a selected folder
    // in range, so with 3 folders the indexes 0 to 2 pass and -1 does not.
    const bool hasTarget =
        m_bProjectShape ? m_pPType != nullptr
                        : m_appLibrary.m_nSelTextureGroup >= 0 &&
                              m_appLibrary.m_nSelTextureGroup < m_appLibrary.m_arrTextureGroups.GetSize();
    if (!hasTarget)
        return;

    std::string path;
    if (Lv_GetHostServices().GetOneFileWithPreview(BuildAllValidFileTypes(), path) != 0 || path.empty())
        return;

    // Built beside the library and the project and added only when complete: abandoning at
    // any step leaves both as they were.
    auto shape = std::make_unique<CMultiTexture>();
    // The name is set before the import because CreateShape shows it in the progress window.
    shape->m_strName = FileNameOf(path).c_str();
    const bool ok =
        Lv_IsMovieFileName(FileNameOf(path)) ? ImportMovie(path, *shape) : ImportStill(path, *shape);
    if (!ok || shape->GetFrameCount() == 0)
        return;

    // AddImportedShape rebuilds textures, so the preview's GL context has to be current before it
    // is called.
    if (preview != nullptr)
        preview->MakeGLContextCurrent();
    // Ownership passes here: from now on the library folder or the project's shape list holds the
    // pointer. On the earlier returns the unique_ptr deletes the unfinished shape.
    AddImportedShape(shape.release());
}

bool CChangeShapeTab::ImportMovie(const std::string& path, CMultiTexture& shape)
{
    std::unique_ptr<CShapeMovieSource> movie;
    lvmedia::RgbaImage first;
    try
    {
        movie = std::make_unique<CShapeMovieSource>(path);
        // An empty movie is thrown as a media error so that it reaches the same catch, and the
        // same message, as a file that will not open.
        if (movie->Count() < 1)
            throw lvmedia::MediaError(lvmedia::MediaErrorCause::Corrupt, path, "the movie has no frames");
        movie->Read(0, first);
    }
    catch (const lvmedia::MediaError& error)
    {
        ReportImportFailure(Lv_ShapeImportMessage("Error opening movie.", error));
        return false;
    }
    m_nMovieSampleDuration = 0;
    SShapeImportSettings settings;
    const SShapeSizeRequest request{&first, movie->Movie().HasAlpha(), path, &movie->Movie()};
    if (!RunSizeDialog(request, settings))
        return false;
    return CreateShape(settings, *movie, movie->Count(), &shape);
}

// Imports one picture, or the whole numbered sequence it belongs to. The picked file alone is read
// here, for the size dialog; the frames themselves are read through the source in CreateShape.
bool CChangeShapeTab::ImportStill(const std::string& path, CMultiTexture& shape)
{
    SShapeSourceInfo info;
    lvmedia::RgbaImage first;
    try
    {
        // The header first: a picture beyond the cap is refused before its pixels are read.
        info = Lv_PingShapePicture(path);
        lvmedia::ImageLimits limits;
        limits.m_nMaxPixels = kLvMaxImportPixels;
        first = lvmedia::ImageReader::Read(path, limits);
    }
    catch (const lvmedia::MediaError& error)
    {
        ReportImportFailure(Lv_ShapeImportMessage("Error loading image", error));
        return false;
    }
    std::vector<std::string> names;
    if (Lv_IsImageSequence(path.c_str()))
    {
        CLvString folderText;
        CLvStringArray found;
        Lv_FindImageSequence(path.c_str(), &folderText, &found);
        for (int i = 0; i < found.GetSize(); ++i)
            names.emplace_back(found[i].GetData());
    }
    // The folder is given to the source separately, so a picture outside a sequence is listed by
    // its bare file name too.
    if (names.empty())
        names.push_back(FileNameOf(path));
    CShapeFileSource source(std::filesystem::path(path).parent_path().string(), names);

    SShapeImportSettings settings;
    const SShapeSizeRequest request{&first, info.bHasAlpha, path, nullptr};
    if (!RunSizeDialog(request, settings))
        return false;
    // The count only decides whether CreateShape asks for a frame step: a sequence of 5 files
    // passes 5 and gets the frames dialog, a lone picture passes 0 and skips it.
    return CreateShape(settings, source, names.size() > 1 ? static_cast<int>(names.size()) : 0, &shape);
}

bool CChangeShapeTab::RunSizeDialog(const SShapeSizeRequest& request, SShapeImportSettings& settings)
{
    IEmitterDialogHost* host = Lv_FindEmitterDialogHost(this);
    CSizeDialogRun run(request, settings);
    return run.DoModal(host != nullptr ? host->DialogCommander() : nullptr, CShapeSizeDlg::kResID) ==
           kDialogOK;
}

bool CChangeShapeTab::CreateShape(SShapeImportSettings& settings, IShapeFrameSource& source, int count,
                                  CMultiTexture* shape)
{
    // Without the frames dialog the step has to be 1, whatever the settings held before.
    settings.nStep = 1;
    if (count > 1)
    {
        IEmitterDialogHost* host = Lv_FindEmitterDialogHost(this);
        // Counts 6 bytes a pixel with colour and 2 without, so a 256 by 256 frame comes to 393216
        // or 131072 bytes. The first factor is widened to 64 bits, which keeps the whole product
        // from overflowing an int.
        const std::int64_t perFrame =
            std::int64_t{settings.nWidth} * settings.nHeight * (settings.keying.bColor ? 6 : 2);
        CFramesDialogRun run(count, source.IsMovie(), perFrame);
        if (run.DoModal(host != nullptr ? host->DialogCommander() : nullptr, CShapeFramesDlg::kResID) !=
            kDialogOK)
            return false;
        settings.nStep = run.m_nStep;
    }

    // Created on the first call of onFrame that needs it, so a single-frame import or a run
    // without a QApplication never has a progress window.
    std::unique_ptr<QProgressDialog> progress;
    const auto onFrame = [&](int done, int total) {
        // The hook comes before the tests for a window, so it also sees single-frame imports.
        // Returning false stops the import just as Cancel does.
        if (auto& hook = ImportProgressHook(); hook && !hook(done, total))
            return false;
        if (total < 2 || QApplication::instance() == nullptr)
            return true;
        if (!progress)
        {
            progress = std::make_unique<QProgressDialog>(
                QString::fromStdString("Importing \"" + std::string(shape->m_strName.GetData()) + "\""),
                QStringLiteral("Cancel"), 0, total, LWindow::DialogParent());
            // Events are processed while the import is still running, so the other windows must be
            // blocked; otherwise a click could start a second import or change the selection
            // halfway through.
            progress->setWindowModality(Qt::ApplicationModal);
            progress->setMinimumDuration(kProgressDelayMs);
        }
        progress->setValue(done);
        // The import occupies the GUI thread, so this is where a click on Cancel gets delivered
        // before wasCanceled is asked.
        QApplication::processEvents();
        return !progress->wasCanceled();
    };
    const SShapeImportResult result = Lv_ImportShapeFrames(source, settings, *shape, onFrame);
    // The modal progress window has to be gone before a failure opens its message box.
    progress.reset();
    // Only a failure is reported. A cancelled import also returns false, but shows no box and
    // leaves the message empty.
    if (result.eResult == EShapeImport::kFailed)
        ReportImportFailure(result.strMessage);
    return result.eResult == EShapeImport::kDone;
}

bool CChangeShapeTab::LoadFrame(int frame, IShapeFrameSource& source, unsigned char* out,
                                const SShapeImportSettings& settings)
{
    lvmedia::RgbaImage picture;
    try
    {
        source.Read(frame, picture);
    }
    catch (const lvmedia::MediaError& error)
    {
        // Only stored, with no message box, unlike ReportImportFailure: showing it is left to the
        // caller.
        m_strImportMessage = Lv_ShapeImportMessage(
            source.IsMovie() ? "Error loading movie frame." : "Error loading image", error);
        return false;
    }
    std::vector<std::uint8_t> texels;
    Lv_ScaleShapeFrame(picture, settings, texels);
    // The length comes from texels, so out must have room for the entire scaled frame: 64 by 64
    // needs 16384 bytes.
    std::copy(texels.begin(), texels.end(), out);
    return true;
}

// Takes ownership of the shape. It relies on the target check in OnButtonAddTexture: a valid
// selected folder, or a particle type in project mode.
void CChangeShapeTab::AddImportedShape(CMultiTexture* shape)
{
    IEmitterDialogHost* host = Lv_FindEmitterDialogHost(this);
    CPreviewView* preview = host != nullptr ? host->DialogPreview() : nullptr;
    if (!m_bProjectShape)
    {
        auto* folder =
            static_cast<CTextureGroup*>(m_appLibrary.m_arrTextureGroups[m_appLibrary.m_nSelTextureGroup]);
        folder->m_arrShapes.Add(shape);
        // Selects the new shape, which was appended last: in a folder that held 4 shapes it gets
        // index 4.
        m_appLibrary.m_nSelTexture = folder->m_arrShapes.GetSize() - 1;
        // Textures rebuilt in the preview's context (without a preview the shapes-changed
        // flag makes the stage rebuild them after the dialog), browser, display and flags.
        AfterLibraryChange(true);
        return;
    }

    // The project shape the edited particle type alone used is the one replaced.
    CMultiTexture* old = m_pPType->m_pShape;
    for (int s = 0; s < m_appProject.m_arrProjShapes.GetSize(); ++s)
    {
        auto* candidate = static_cast<CMultiTexture*>(m_appProject.m_arrProjShapes[s]);
        // Each project shape gets a fresh 0 or 1, so marks left from earlier work cannot cause a
        // deletion. If the old shape is null or belongs to the library, nothing matches and
        // nothing is deleted.
        candidate->m_bMarked = candidate == old && !ProjectShapeUsedElsewhere(candidate, m_pPType) ? 1 : 0;
    }
    // Only an emitter handed in by the dialog is set aside and back: one the pane made itself
    // plays the library's shapes, and letting go of it would delete it.
    const bool setAside = preview != nullptr && !preview->OwnsEmitter();
    CEmitter* previewEmitter = setAside ? preview->GetEmitter() : nullptr;
    // Detached before the deletion below, so the preview does not hold an emitter whose particle
    // type points at a deleted shape.
    if (setAside)
        preview->SetEmitter(nullptr);
    // The index moves on only when nothing was removed. With B marked in A, B, C, removing index 1
    // brings C to index 1, and C is tested next.
    for (int s = 0; s < m_appProject.m_arrProjShapes.GetSize();)
    {
        auto* candidate = static_cast<CMultiTexture*>(m_appProject.m_arrProjShapes[s]);
        if (candidate->m_bMarked)
        {
            delete candidate;
            m_appProject.m_arrProjShapes.RemoveAt(s);
            continue;
        }
        ++s;
    }
    m_appProject.m_arrProjShapes.Add(shape);
    // Runs after the old shape has left the list and the new one has joined it. Without a preview
    // no context was made current, so the build is skipped.
    if (preview != nullptr)
        m_appTextures.BuildLocalTextures();
    // Until here the particle type may still point at the shape just deleted, so this must come
    // before the preview gets its emitter back and before the host shows the shape.
    m_pPType->m_pShape = shape;
    if (setAside)
        preview->SetEmitter(previewEmitter);
    if (host != nullptr)
        host->ShowParticleTypeShape();
    OnChangeSelection();
}
