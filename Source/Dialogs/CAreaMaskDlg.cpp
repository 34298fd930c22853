/*
 * Edits an emitter's area mask live: the controls write straight into the emitter, and a backup
 * taken at the start makes Cancel possible. Lv_RunAreaMaskDialog hands the emitter and preview to
 * the dialog, and DoInit then takes the backup and loads the controls. ListenToMessage applies
 * each change, with listening switched off while one control is copied into its partner. OK
 * rewinds the mask to its start image and reloads the bitmap, while Cancel writes the backup back.
 */
#include "CAreaMaskDlg.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "CDialog.h"
#include "CEmitter.h"
#include "CMessageDlg.h"
#include "CPreviewView.h"
#include "LControls.h"
#include "LvFootageFiles.h"
#include "LvImageSequence.h"
#include "LvMediaChooser.h"
#include "LvPaneShown.h"
#include "MediaProbe.h"
#include "MediaTypes.h"
#include "UReanimator.h"
#include "URegistrar.h"
#include "ULayoutSpecs.h"

namespace
{
constexpr PaneIDT kPanePath = LvFourCC("edpt");
constexpr PaneIDT kPaneChoose = LvFourCC("btpt");
constexpr PaneIDT kPaneHoldField = LvFourCC("edhf");
constexpr PaneIDT kPaneHoldArrows = LvFourCC("sphf");
constexpr PaneIDT kPaneHoldLabel = LvFourCC("sthf");
constexpr PaneIDT kPaneStartField = LvFourCC("edsf");
constexpr PaneIDT kPaneStartArrows = LvFourCC("spsf");
constexpr PaneIDT kPaneStartLabel = LvFourCC("stsf");
constexpr PaneIDT kPaneSequential = LvFourCC("rdsq");
constexpr PaneIDT kPaneRandom = LvFourCC("rdrn");
constexpr PaneIDT kPaneInvert = LvFourCC("chia");
constexpr int kMaxHold = 1000;
constexpr const char* kNoImages = "No image(s) selected";

// The text "1" only fills the field until DoInit puts in the emitter's value.
SPaneSpec Field(PaneIDT id, QRect frame)
{
    SPaneSpec s = ULayoutSpecs::Pane(LvFourCC("etxt"), id, frame, "1");
    s.nFlags = kEditInteger;
    s.nMax = 5;
    return s;
}

SPaneSpec Arrows(PaneIDT id, QRect frame, int min, int max)
{
    SPaneSpec s = ULayoutSpecs::Pane(LvFourCC("larr"), id, frame);
    s.nMin = min;
    s.nMax = max;
    s.nValue = min;
    return s;
}

SPaneSpec AreaMaskLayout()
{
    using U = ULayoutSpecs;
    SPaneSpec d = U::Pane(CAreaMaskDlg::class_ID, kPaneIDNone, QRect(0, 0, 480, 250), "Area Mask");
    d.arrSubPanes.push_back(U::Pane(LvFourCC("stxt"), kPaneIDNone, QRect(16, 16, 440, 20),
                                    "Particles are emitted where the image's alpha is not 0."));
    SPaneSpec path = U::Pane(LvFourCC("etxt"), kPanePath, QRect(16, 42, 340, 24), kNoImages);
    // The path is for display only; the mask's files change through the Choose button.
    path.bEnabled = false;
    d.arrSubPanes.push_back(path);
    d.arrSubPanes.push_back(U::Pane(LvFourCC("push"), kPaneChoose, QRect(364, 42, 100, 26), "Choose..."));
    d.arrSubPanes.push_back(
        U::Pane(LvFourCC("stxt"), kPaneHoldLabel, QRect(16, 82, 200, 20), "Hold each image (frames):"));
    d.arrSubPanes.push_back(Field(kPaneHoldField, QRect(220, 80, 60, 24)));
    d.arrSubPanes.push_back(Arrows(kPaneHoldArrows, QRect(282, 80, 16, 24), 1, kMaxHold));
    d.arrSubPanes.push_back(
        U::Pane(LvFourCC("rdbt"), kPaneSequential, QRect(16, 112, 120, 22), "Sequential"));
    d.arrSubPanes.push_back(U::Pane(LvFourCC("rdbt"), kPaneRandom, QRect(140, 112, 120, 22), "Random"));
    d.arrSubPanes.push_back(
        U::Pane(LvFourCC("stxt"), kPaneStartLabel, QRect(16, 144, 200, 20), "Start with image:"));
    d.arrSubPanes.push_back(Field(kPaneStartField, QRect(220, 142, 60, 24)));
    // The range stays 0 to 0 until DoInit or ChooseFile knows how many images there are.
    d.arrSubPanes.push_back(Arrows(kPaneStartArrows, QRect(282, 142, 16, 24), 0, 0));
    d.arrSubPanes.push_back(
        U::CheckBox(kPaneInvert, QRect(16, 176, 300, 22), "Invert (emit where the alpha is 0)"));
    U::AddOkCancel(d);
    return d;
}

// The emitter owns m_pMaskData as an array. It is freed and set to null first, so that with the
// mask off or the list empty no stale bitmap or dangling pointer remains.
void ReloadCurrentImage(CEmitter& e)
{
    delete[] e.m_pMaskData;
    e.m_pMaskData = nullptr;
    if (e.m_bMask && e.m_arrMaskFiles.GetSize() > 0)
        e.UpdateMaskImage();
}
} // namespace

// ---- Backup -------------------------------------------------------------------------------

void SAreaMaskBackup::Take(const CEmitter& e)
{
    // The image count is not saved, since Restore derives it from the file list. Both lists are
    // emptied before they are filled, so taking a backup twice does not double them.
    m_nHold = e.m_nMaskHold;
    m_bInvert = e.m_bMaskInvert;
    m_nStart = e.m_nMaskOffset;
    m_bRandom = e.m_bMaskRandom;
    m_nIndex = e.m_nMaskIndex;
    m_nHoldCount = e.m_nMaskHoldCount;
    m_strFolder = e.m_strMaskFolder;
    m_arrFiles.RemoveAll();
    for (int i = 0; i < e.m_arrMaskFiles.GetSize(); ++i)
        m_arrFiles.Add(e.m_arrMaskFiles[i]);
    m_arrOrder.RemoveAll();
    for (int i = 0; i < e.m_arrMaskOrder.GetSize(); ++i)
        m_arrOrder.Add(e.m_arrMaskOrder[i]);
}

void SAreaMaskBackup::Restore(CEmitter& e) const
{
    e.m_nMaskHold = m_nHold;
    e.m_bMaskInvert = m_bInvert;
    e.m_nMaskOffset = m_nStart;
    e.m_bMaskRandom = m_bRandom;
    e.m_nMaskIndex = m_nIndex;
    e.m_nMaskHoldCount = m_nHoldCount;
    e.m_strMaskFolder = m_strFolder;
    e.m_arrMaskFiles.RemoveAll();
    for (int i = 0; i < m_arrFiles.GetSize(); ++i)
        e.m_arrMaskFiles.Add(m_arrFiles[i]);
    e.m_nMaskCount = e.m_arrMaskFiles.GetSize();
    e.m_arrMaskOrder.RemoveAll();
    for (int i = 0; i < m_arrOrder.GetSize(); ++i)
        e.m_arrMaskOrder.Add(m_arrOrder[i]);
    // Comes last, because the reload depends on the file list and index restored above.
    ReloadCurrentImage(e);
}

std::string Lv_MaskFirstPath(const CEmitter& e)
{
    if (e.m_arrMaskFiles.GetSize() == 0)
        return {};
    std::string path;
    // A folder and name that give no path are treated like an empty list, so the dialog shows its
    // "no images" text for both.
    if (!Lv_StoredFilePath(static_cast<const char*>(e.m_strMaskFolder),
                           static_cast<const char*>(e.m_arrMaskFiles[0]), path))
        return {};
    return path;
}

// ---- Dialog -------------------------------------------------------------------------------

CAreaMaskDlg::CAreaMaskDlg(const SPaneSpec& spec, LCommander* super) : LDialogBox(spec, super) {}

CAreaMaskDlg::~CAreaMaskDlg() = default;

void CAreaMaskDlg::Register()
{
    // Lv_RunAreaMaskDialog does not register anything itself, so this has to run before the dialog
    // is first opened.
    URegistrar::RegisterClass<CAreaMaskDlg>(class_ID);
    UReanimator::RegisterLayout(kResID, AreaMaskLayout);
}

LEditText* CAreaMaskDlg::Field(PaneIDT id) const
{
    return const_cast<CAreaMaskDlg*>(this)->FindRequiredPane<LEditText>(id);
}

void CAreaMaskDlg::DoInit()
{
    // The panes found here are not kept. Looking them up first means that a layout lacking one is
    // met before the backup is taken or a control is changed.
    for (PaneIDT id : {kPanePath, kPaneHoldField, kPaneStartField})
        Field(id);
    for (PaneIDT id :
         {kPaneHoldArrows, kPaneStartArrows, kPaneChoose, kPaneSequential, kPaneRandom, kPaneInvert})
        FindRequiredPane<LControl>(id);
    FindRequiredPane(kPaneHoldLabel);
    FindRequiredPane(kPaneStartLabel);
    if (m_pEmitter == nullptr)
        throw LException(err_NilPointer, "emitter of the area mask dialog");
    // The backup must precede m_bInited, the flag that allows RestoreBackup. If a Cancel came
    // earlier, restoring the empty backup would wipe the emitter's mask.
    m_backup.Take(*m_pEmitter);
    m_bInited = true;
    UpdateButtons();
    // Until this goes out of scope, values set by the code are not taken for user input;
    // ListenToMessage passes such messages on without touching the emitter.
    StStopListening quiet(this);
    CEmitter& e = *m_pEmitter;
    FindRequiredPane<LControl>(kPaneInvert)->SetValue(e.m_bMaskInvert ? 1 : 0);
    auto* hold = FindRequiredPane<LControl>(kPaneHoldArrows);
    hold->SetMinValue(1);
    hold->SetMaxValue(kMaxHold);
    hold->SetValue(e.m_nMaskHold);
    Field(kPaneHoldField)->SetValue(e.m_nMaskHold);
    auto* start = FindRequiredPane<LControl>(kPaneStartArrows);
    start->SetMinValue(0);
    start->SetMaxValue(std::max(e.m_nMaskCount - 1, 0));
    start->SetValue(e.m_nMaskOffset);
    // The arrows and the emitter count images from 0, the field from 1: offset 2 is shown as 3.
    Field(kPaneStartField)->SetValue(e.m_nMaskOffset + 1);
    FindRequiredPane<LControl>(kPaneRandom)->SetValue(e.m_bMaskRandom == 1 ? 1 : 0);
    FindRequiredPane<LControl>(kPaneSequential)->SetValue(e.m_bMaskRandom == 0 ? 1 : 0);
}

void CAreaMaskDlg::UpdateButtons()
{
    if (!m_bInited)
        return;
    CEmitter& e = *m_pEmitter;
    const std::string first = e.m_bMask ? Lv_MaskFirstPath(e) : std::string();
    Field(kPanePath)->SetText(first.empty() ? kNoImages : first);
    // A single image has nothing to hold or put in order, so those controls appear only from two
    // images up. The start image is offered only for sequential stepping.
    const bool several = e.m_nMaskCount > 1;
    for (PaneIDT id : {kPaneHoldLabel, kPaneHoldField, kPaneHoldArrows, kPaneSequential, kPaneRandom})
        Lv_ShowPaneIf(FindRequiredPane(id), several);
    for (PaneIDT id : {kPaneStartLabel, kPaneStartField, kPaneStartArrows})
        Lv_ShowPaneIf(FindRequiredPane(id), several && !e.m_bMaskRandom);
    // Setting the radio buttons would otherwise come back through the kPaneSequential and
    // kPaneRandom cases, which call this method again.
    StStopListening quiet(this);
    FindRequiredPane<LControl>(kPaneSequential)->SetValue(e.m_bMaskRandom ? 0 : 1);
    FindRequiredPane<LControl>(kPaneRandom)->SetValue(e.m_bMaskRandom ? 1 : 0);
}

void CAreaMaskDlg::RestoreBackup()
{
    if (m_bInited)
        m_backup.Restore(*m_pEmitter);
}

void CAreaMaskDlg::ChooseFile()
{
    CEmitter& e = *m_pEmitter;
    std::string path;
    int chosen = 0;
    {
        // The preview stands still while the chooser is open and goes on as it was after.
        const unsigned char animating = m_pPreview != nullptr ? m_pPreview->m_bAnimating : 0;
        if (m_pPreview != nullptr)
            m_pPreview->m_bAnimating = 0;
        chosen = Lv_ChooseMediaFile(BuildAllValidFileTypes(), path);
        if (m_pPreview != nullptr)
            m_pPreview->m_bAnimating = animating;
    }
    // Zero means that a file was picked; any other result leaves the mask as it was.
    if (chosen != 0)
        return;
    // The old list goes before the new file is examined, so a file without alpha leaves the
    // emitter with no mask images. Cancel still brings the old ones back from the backup.
    e.m_arrMaskFiles.RemoveAll();
    e.m_nMaskCount = 0;
    e.m_nMaskIndex = 0;
    bool movie = false;
    try
    {
        movie = lvmedia::MediaProbe::Probe(path).m_eKind == lvmedia::FootageKind::Movie;
    }
    catch (const std::exception&)
    {
        // When the file cannot be probed, its name decides whether it counts as a movie.
        movie = Lv_IsMovieFileName(path);
    }
    if (movie)
    {
        AfxMessageBox("Only images (not Movies) are supported at this time.", kMessageOKOnly);
        return;
    }
    // A depth of 32 bits is taken as the sign of an alpha channel, which the mask needs.
    if (Lv_GetFootageBitDepth(path.c_str()) != 32)
    {
        AfxMessageBox("This file does not contain an alpha channel.", kMessageOKOnly);
    }
    else
    {
        e.m_nMaskCount = 1;
        Lv_FindImageSequence(path.c_str(), &e.m_strMaskFolder, &e.m_arrMaskFiles);
        // The count must follow the list that the search has filled, since the picked file may
        // belong to a longer sequence. With 12 images the arrows below run from 0 to 11.
        e.m_nMaskCount = e.m_arrMaskFiles.GetSize();
        auto* start = FindRequiredPane<LControl>(kPaneStartArrows);
        start->SetMinValue(0);
        start->SetMaxValue(std::max(e.m_nMaskCount - 1, 0));
        // The loaded bitmap belongs to the previous files. OK reads the new one through
        // ReloadCurrentImage.
        delete[] e.m_pMaskData;
        e.m_pMaskData = nullptr;
    }
    // The random order depends on the set of images, so it is rebuilt after the list has changed.
    e.BuildMaskRandomArray();
    UpdateButtons();
}

void CAreaMaskDlg::ListenToMessage(MessageT message, void* ioParam)
{
    // m_pEmitter is checked in DoInit, so no message may reach the code below before that.
    // Messages sent while listening is off also leave here.
    if (!m_bInited || !IsListening())
    {
        LDialogBox::ListenToMessage(message, ioParam);
        return;
    }
    CEmitter& e = *m_pEmitter;
    const int last = std::max(e.m_nMaskCount - 1, 0);
    switch (static_cast<PaneIDT>(message))
    {
    case kPaneChoose:
        ChooseFile();
        return;
    case kPaneHoldField: {
        const int typed = Field(kPaneHoldField)->GetValue();
        // Zero and negative entries become 1 and large ones stop at kMaxHold: 1500 is stored as
        // 1000.
        e.m_nMaskHold = typed > 0 ? std::min(typed, kMaxHold) : 1;
        e.m_nMaskHoldCount = 0;
        {
            // With listening off, the arrows' change does not return as kPaneHoldArrows and
            // rewrite the field while the user is typing in it.
            StStopListening quiet(this);
            FindRequiredPane<LControl>(kPaneHoldArrows)->SetValue(e.m_nMaskHold);
        }
        TypeEditValue(Field(kPaneHoldField));
        return;
    }
    case kPaneHoldArrows: {
        e.m_nMaskHold = std::clamp(FindRequiredPane<LControl>(kPaneHoldArrows)->GetValue(), 1, kMaxHold);
        e.m_nMaskHoldCount = 0;
        StStopListening quiet(this);
        Field(kPaneHoldField)->SetValue(e.m_nMaskHold);
        return;
    }
    case kPaneStartField: {
        const int typed = Field(kPaneStartField)->GetValue();
        // The typed number counts from 1. With 12 images, 3 gives offset 2, 0 gives offset 0, and
        // 40 is held at 11.
        e.m_nMaskOffset = std::min(typed < 1 ? 0 : typed - 1, last);
        e.m_nMaskHoldCount = 0;
        // The current image moves to the new start, and the hold count has been cleared, so that
        // image gets its full hold.
        e.m_nMaskIndex = e.m_nMaskOffset;
        {
            StStopListening quiet(this);
            FindRequiredPane<LControl>(kPaneStartArrows)->SetValue(e.m_nMaskOffset);
        }
        TypeEditValue(Field(kPaneStartField));
        return;
    }
    case kPaneStartArrows: {
        e.m_nMaskOffset =
            std::min(std::max(FindRequiredPane<LControl>(kPaneStartArrows)->GetValue(), 0), last);
        e.m_nMaskHoldCount = 0;
        e.m_nMaskIndex = e.m_nMaskOffset;
        StStopListening quiet(this);
        Field(kPaneStartField)->SetValue(e.m_nMaskOffset + 1);
        return;
    }
    case kPaneSequential:
    case kPaneRandom:
        // A value of 0 comes from the radio button being switched off; only the one switched on
        // may set the mode. A message without a value counts as switched on.
        if (ioParam != nullptr && *static_cast<std::int32_t*>(ioParam) == 0)
            return;
        e.m_bMaskRandom = message == static_cast<MessageT>(kPaneRandom) ? 1 : 0;
        UpdateButtons();
        return;
    case kPaneInvert:
        e.m_bMaskInvert = FindRequiredPane<LControl>(kPaneInvert)->GetValue() > 0 ? 1 : 0;
        return;
    default:
        // Everything else, OK and Cancel included, is left to the base dialog.
        LDialogBox::ListenToMessage(message, ioParam);
    }
}

bool Lv_RunAreaMaskDialog(CEmitter& emitter, CPreviewView* preview)
{
    class CRun : public CDialog
    {
    public:
        CRun(CEmitter& emitter, CPreviewView* preview) : m_emitter(emitter), m_pPreview(preview) {}
        void InitDialog() override
        {
            auto* dlg = dynamic_cast<CAreaMaskDlg*>(m_pDialog);
            if (dlg == nullptr)
                throw LException(err_NilPointer, "area mask dialog");
            // Both pointers must be in place before DoInit, which throws when there is no emitter.
            dlg->m_pEmitter = &m_emitter;
            dlg->m_pPreview = m_pPreview;
            dlg->DoInit();
        }
        void OnOK() override
        {
            // The index is set to the start image before the reload, so the bitmap read last
            // belongs to the image the mask begins with.
            m_emitter.m_nMaskHoldCount = 0;
            m_emitter.m_nMaskIndex = m_emitter.m_nMaskOffset;
            m_emitter.BuildMaskRandomArray();
            ReloadCurrentImage(m_emitter);
        }
        void OnCancel() override
        {
            // RestoreBackup does nothing when DoInit did not get as far as taking the backup.
            if (auto* dlg = dynamic_cast<CAreaMaskDlg*>(m_pDialog))
                dlg->RestoreBackup();
        }

    private:
        CEmitter& m_emitter;
        CPreviewView* m_pPreview;
    };
    CRun run(emitter, preview);
    return run.DoModal(preview, CAreaMaskDlg::kResID) == kDialogOK;
}
