/*
 * Runs the viewer's scene and turns commands and keys into changes of it. Opening a library goes
 * through OpenFile, which loads it and drops the old emitter, then ShowLibrary, which settles the
 * selection, builds a new emitter and has ShowSelected fill it. Stepping reuses that emitter and
 * only refills it from the next stored one. Everything shares m_state and the core's m_appLibrary,
 * whose selected group and emitter must name a real entry before ShowSelected runs. Work for the
 * window goes out through m_hooks, and an unset hook is skipped.
 */
#include "CViewer.h"

#include "CDeflector.h"
#include "CEPoint.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CEmitterType.h"
#include "CHostServices.h"
#include "CLayer.h"
#include "CLvArchiveException.h"
#include "CParticle.h"
#include "CViewerPrefs.h"
#include "LvGlobalRef.h"
#include "LvLibraryStore.h"
#include "LvSettings.h"
#include "PathForms.h"
#include "UniqueFd.h"

#include <cmath>
#include <cstdio>
#include <memory>

CViewer* gViewer = nullptr;

namespace
{
// Gives null for an index outside the folder list, so a stale group number can be passed straight
// in. EmitterCount turns that null into 0, which makes EmitterCount(Folder(i)) usable for any i.
CEmitterGroup* Folder(int i)
{
    if (i < 0 || i >= m_appLibrary.m_arrEmitterGroups.GetSize())
        return nullptr;
    return static_cast<CEmitterGroup*>(m_appLibrary.m_arrEmitterGroups[i]);
}

// Switches on every particle type of an emitter type, skipping null entries. The flags are set on
// the object passed in: for an ordinary emitter that is the type the folder hands out, for a super
// emitter the types in the shown emitter's own array.
void EnableParticleTypes(CEmitterType* type)
{
    if (type == nullptr)
        return;
    for (int i = 0; i < type->m_arrParticleTypes.GetSize(); ++i)
        if (auto* p = static_cast<CEmParticleType*>(type->m_arrParticleTypes[i]))
            p->m_bEnabled = 1;
}

// The text completes the sentence "... cannot be read: <cause>." in OpenFile, so it starts in
// lower case and has no full stop.
std::string CauseText(int cause)
{
    switch (cause)
    {
    case CLvArchiveException::kBadSchema:
        return "it is not an emitter library or was written by a newer version";
    case CLvArchiveException::kShortString:
        return "it ends early";
    default:
        return "it is damaged (error " + std::to_string(cause) + ")";
    }
}

// Cuts text to at most max bytes without splitting a UTF-8 character.
std::string CutUtf8(const std::string& text, std::size_t max)
{
    if (text.size() <= max)
        return text;
    // text[n] is the first byte to be dropped. While it is a continuation byte (10xxxxxx) the cut
    // lies inside a character, so it moves back to that character's first byte and drops the
    // character whole. With "aé" (61 C3 A9) and max 2, text[2] is A9, n becomes 1, text[1] is C3,
    // and "a" remains.
    std::size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return text.substr(0, n);
}
} // namespace

CViewer::CViewer()
{
    gViewer = this;
    // The layer must exist before the picture is attached, because the pixels are stored in the
    // layer.
    CreateLayer();
    AttachPicture();
}

CViewer::~CViewer()
{
    // The deflector and the emitter go first: both removals take their object out of the layer's
    // lists and so need a living layer.
    RemoveDeflector();
    DeleteEmitter();
    delete m_state.m_pLayer;
    m_state.m_pLayer = nullptr;
    if (gViewer == this)
        gViewer = nullptr;
}

int CViewer::EmitterCount(const CEmitterGroup* folder)
{
    if (folder == nullptr)
        return 0;
    // The two arrays run in parallel; a damaged pair never lets an index reach past either.
    return std::min(folder->m_arrEmitterTypes.GetSize(), folder->m_arrEmitters.GetSize());
}

// Sums the usable emitters of all folders. Zero means there is nothing to show, which
// StepSelection and ShowLibrary test before they look for an emitter.
int CViewer::TotalEmitters() const
{
    int total = 0;
    for (int g = 0; g < m_appLibrary.m_arrEmitterGroups.GetSize(); ++g)
        total += EmitterCount(Folder(g));
    return total;
}

// Replaces the layer with an empty one at frame 0. The background pixels go with the old layer, so
// AttachPicture has to follow, as in the constructor. An emitter or deflector still shown would
// keep a pointer to the deleted layer; remove them before calling this again.
void CViewer::CreateLayer()
{
    delete m_state.m_pLayer;
    m_state.m_pLayer = new CLayer;
    m_state.m_pLayer->m_pApp = &m_app;
    m_state.m_pLayer->GotoFrameOffset(0);
    m_state.m_pLayer->GotoFrameAngle(0);
}

void CViewer::AttachPicture()
{
    CLayer& layer = *m_state.m_pLayer;
    // The layer keeps its own RGBA copy: the engine samples particle colours from it.
    auto pixels =
        std::make_unique<unsigned char[]>(static_cast<std::size_t>(kPictureSide) * kPictureSide * 4);
    // Widens three bytes per pixel to four with full alpha: pixel 1 is read from bytes 3 to 5 and
    // written to bytes 4 to 7. pBits must hold kPictureBytes bytes here, which LoadPicture keeps
    // true by replacing it only with a buffer of that size.
    for (std::size_t i = 0; i < static_cast<std::size_t>(kPictureSide) * kPictureSide; ++i)
    {
        pixels[i * 4] = m_state.pBits[i * 3];
        pixels[i * 4 + 1] = m_state.pBits[i * 3 + 1];
        pixels[i * 4 + 2] = m_state.pBits[i * 3 + 2];
        pixels[i * 4 + 3] = 255;
    }
    layer.m_pBgPixels = std::move(pixels);
    layer.m_nBgWidth = kPictureSide;
    layer.m_nBgHeight = kPictureSide;
    layer.m_bBgLoaded = 1;
}

bool CViewer::LoadPicture(const std::string& path)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(OpenRegularFileStream(path), &std::fclose);
    if (!in)
        return false;
    // One byte more than a picture needs is asked for, so a file that is too long gives a count of
    // kPictureBytes + 1 and is refused like a short one.
    std::vector<uint8_t> bytes(kPictureBytes + 1);
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), in.get());
    if (got != kPictureBytes)
    {
        std::fill(m_state.pBits.begin(), m_state.pBits.end(), 0);
        Lv_GetHostServices().Log(LvLogLevel::kWarning, "The background picture \"" + path + "\" is not a " +
                                                           std::to_string(kPictureSide) + " x " +
                                                           std::to_string(kPictureSide) +
                                                           " RGB picture; the background stays black.");
        // Attached on failure too, since the layer holds a copy and would otherwise go on showing
        // the previous picture.
        AttachPicture();
        return false;
    }
    bytes.resize(kPictureBytes);
    m_state.pBits = std::move(bytes);
    AttachPicture();
    return true;
}

void CViewer::KillParticles()
{
    CEmitter* e = m_state.m_pEmitter;
    if (e == nullptr)
        return;
    // Purge is used when free emitters exist or may come, since those have particles of their own;
    // an ordinary emitter only needs its own particles killed.
    if (e->m_bSuperEmitter || e->m_arrFreeEmitters.GetSize() > 0)
        e->Purge();
    else
        e->KillAllParticles();
}

// Clearing mHaveOpenLib also disables the commands that need a library, so none of them runs while
// no emitter is shown.
void CViewer::ReleaseEmitter()
{
    DeleteEmitter();
    m_state.mHaveOpenLib = 0;
}

void CViewer::DeleteEmitter()
{
    CEmitter* e = m_state.m_pEmitter;
    if (e == nullptr)
        return;
    KillParticles();
    CLvObArray& emitters = m_state.m_pLayer->m_arrEmitters;
    // Runs from the end so that RemoveAt shifts only entries already checked. The pointer has to
    // leave the layer's list before the emitter is deleted, or the layer would keep a dangling
    // entry.
    for (int i = emitters.GetSize() - 1; i >= 0; --i)
        if (emitters[i] == e)
            emitters.RemoveAt(i);
    delete e;
    m_state.m_pEmitter = nullptr;
}

// Copies a stored emitter's properties and data keys into the shown one, leaving the library's
// template as the source for later showings. The shown emitter must already exist. CreateEmitter
// and ShowSelected rebuild the derived arrays afterwards, because those depend on the copied
// values.
void CViewer::CopyFromStored(CEmitter* stored)
{
    CEmitter* e = m_state.m_pEmitter;
    e->SetPropsEqual(stored);
    e->SetDataKeysEqual(stored, kEmCopyAll);
    if (stored->m_bSuperEmitter)
    {
        // Each showing of a super emitter launches its free emitters differently.
        e->m_nSeed = static_cast<uint32_t>(((Lv_GetHostServices().Time() % 15021) + 15021) % 15021);
        e->SeedRand(e->m_nSeed, 0, 0);
        e->UpdateEmitterTypeArray(stored);
        for (int i = 0; i < e->m_arrEmitterTypes.GetSize(); ++i)
            EnableParticleTypes(static_cast<CEmitterType*>(e->m_arrEmitterTypes[i]));
    }
    else
    {
        // An ordinary emitter has no free emitter types; without this, those of a super emitter
        // shown before would remain.
        e->m_arrEmitterTypes.RemoveAll();
    }
}

// Builds a fresh emitter for the selected entry and leaves none when the selection is out of
// range. The emitter is entered in the layer and in m_state before CopyFromStored, which works on
// m_state.m_pEmitter. ShowLibrary calls this once per library; stepping afterwards keeps the same
// object.
void CViewer::CreateEmitter()
{
    DeleteEmitter();
    CEmitterGroup* folder = Folder(m_appLibrary.m_nSelGroup);
    const int index = m_appLibrary.m_nSelEmitter;
    if (folder == nullptr || index < 0 || index >= EmitterCount(folder))
        return;
    auto* e = new CEmitter;
    e->m_pApp = &m_app;
    e->m_pLayer = m_state.m_pLayer;
    m_state.m_pLayer->m_arrEmitters.Add(e);
    m_state.m_pEmitter = e;
    CEmitterType* type = folder->GetEmitterType(index);
    EnableParticleTypes(type);
    CopyFromStored(folder->GetEmitter(index));
    // Set after the copy, so that the type is the selected one whatever the copied properties
    // brought along.
    e->m_pEmitterType = type;
    e->m_bNoEmission = 0;
    e->RebuildSingleArray();
    e->RebuildAddTimeArray();
    if (e->m_bSuperEmitter)
        e->RebuildFEAddTimeArray();
    e->m_fX = e->m_fPrevX = 300.0f;
    e->m_fY = e->m_fPrevY = 300.0f;
}

// Puts a two-point deflector at the pane's centre. The point coordinates are offsets around that
// centre, from 100 units left to 100 units right.
void CViewer::CreateDeflector()
{
    RemoveDeflector();
    auto* d = new CDeflector;
    d->m_pApp = &m_app;
    d->m_pLayer = m_state.m_pLayer;
    // Pane pixels divided by the zoom give scene units: a pane 800 wide at zoom 2 has its centre
    // at x = 200. CentreObjects uses the same formula, so a later zoom keeps the deflector
    // centred.
    d->m_fX = static_cast<float>(static_cast<int>((m_state.m_nWidth / 2) / m_state.m_fZoom));
    d->m_fY = static_cast<float>(static_cast<int>((m_state.m_nHeight / 2) / m_state.m_fZoom));
    d->AddKey(0, d->m_fX, d->m_fY);
    // Each creation takes the next entry of fDefY and wraps after the last, so switching the
    // deflector off and on again changes the height of its right end.
    m_state.m_nDefIndex = (m_state.m_nDefIndex + 1) % kDeflectorCount;
    const float ends[2][2] = {{-100.0f, 0.0f}, {100.0f, fDefY[m_state.m_nDefIndex]}};
    for (const auto& end : ends)
    {
        auto* point = new CEPoint(end[0], end[1]);
        point->AddKey(0, end[0], end[1]);
        d->m_arrPoints.Add(point);
    }
    m_state.m_pLayer->m_arrDeflectors.Add(d);
    m_state.m_pDeflector = d;
}

void CViewer::RemoveDeflector()
{
    if (m_state.m_pDeflector == nullptr)
        return;
    // The whole list can be emptied because CreateDeflector removes the old deflector before it
    // adds one. This comes before the delete, so the layer never holds a freed pointer.
    m_state.m_pLayer->m_arrDeflectors.RemoveAll();
    delete m_state.m_pDeflector;
    m_state.m_pDeflector = nullptr;
}

// Moves (group, index) one emitter on or back, skipping empty folders and wrapping at both ends;
// the selection itself is left to the caller. With folders of 2, 0 and 3 emitters, next from (0,
// 1) gives (2, 0), previous from (2, 0) gives (0, 1), and previous from (0, 0) gives (2, 2). False
// means the library has no emitters.
bool CViewer::StepSelection(int& group, int& index, bool previous) const
{
    const int folders = m_appLibrary.m_arrEmitterGroups.GetSize();
    if (TotalEmitters() == 0)
        return false;
    // Each search visits every folder at most once, so a stale selection still ends.
    if (previous)
    {
        // An unknown folder counts as the very first emitter, so stepping back from it wraps to
        // the last emitter of the library.
        if (group < 0 || group >= folders)
            group = 0, index = 0;
        --index;
        if (index < 0)
        {
            for (int n = 0; n < folders; ++n)
            {
                if (--group < 0)
                    group = folders - 1;
                if (EmitterCount(Folder(group)) > 0)
                    break;
            }
            index = EmitterCount(Folder(group)) - 1;
        }
        else if (index >= EmitterCount(Folder(group)))
        {
            // An index past the folder's end, as after a shorter library was opened, lands on its
            // last emitter: 9 in a folder of 3 becomes 8, then 2.
            index = EmitterCount(Folder(group)) - 1;
        }
    }
    else
    {
        // The mirror case: the position after the last emitter, so stepping forward wraps to the
        // first one.
        if (group < 0 || group >= folders)
            group = folders - 1, index = EmitterCount(Folder(folders - 1));
        // Any negative index means "before the first", so the step below ends on 0. OpenFile
        // relies on this when it leaves -1 as the selection.
        if (index < 0)
            index = -1;
        ++index;
        if (index >= EmitterCount(Folder(group)))
        {
            for (int n = 0; n < folders; ++n)
            {
                index = 0;
                if (++group >= folders)
                    group = 0;
                if (EmitterCount(Folder(group)) > 0)
                    break;
            }
        }
    }
    return index >= 0 && index < EmitterCount(Folder(group));
}

void CViewer::NextEmitter(int previous)
{
    if (m_state.m_pEmitter == nullptr)
        return;
    int group = m_appLibrary.m_nSelGroup;
    int index = m_appLibrary.m_nSelEmitter;
    if (!StepSelection(group, index, previous != 0))
        return;
    m_appLibrary.m_nSelGroup = group;
    m_appLibrary.m_nSelEmitter = index;
    ShowSelected();
}

// Fills the existing emitter from the selected entry, restarts the frame counters and stores the
// position in the preferences. It needs a shown emitter and a valid selection: NextEmitter returns
// early without an emitter, and ShowLibrary checks the pair and calls CreateEmitter first.
void CViewer::ShowSelected()
{
    KillParticles();
    m_appSettings.m_nCurrentFrame = 0;
    m_state.m_nCaptureFrame = 0;
    const int group = m_appLibrary.m_nSelGroup;
    const int index = m_appLibrary.m_nSelEmitter;
    CEmitterGroup* folder = Folder(group);

    m_state.lastEmitterGroup = group;
    m_state.lastEmitterType = index;
    SavePreferences();

    m_state.m_nTotal = TotalEmitters();
    int before = 0;
    for (int g = 0; g < group; ++g)
        before += EmitterCount(Folder(g));
    // The position counts from 1 across all folders: with folders of 2, 0 and 3 emitters, (2, 1)
    // is 2 + 1 + 1, shown as 4/5.
    m_state.m_nIndex = before + index + 1;

    CEmitterType* type = folder->GetEmitterType(index);
    m_state.m_strEmitterName = type->m_strName;
    CEmitter* e = m_state.m_pEmitter;
    e->m_pEmitterType = type;
    EnableParticleTypes(type);
    CopyFromStored(folder->GetEmitter(index));
    e->m_pEmitterType = type;
    e->AdjustPreviewShape(1.0f);
    e->RebuildSingleArray();
    e->RebuildAddTimeArray();
    if (e->m_bSuperEmitter)
        e->RebuildFEAddTimeArray();
}

// Particles are killed before loading, so even a failed load restarts the shown emitter's
// particles. Both failures return before the selection, the textures or the preferences are
// touched.
int CViewer::OpenFile(const std::string& path)
{
    KillParticles();
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    int loaded = 0;
    try
    {
        loaded = m_appLibrary.LoadLibrary(path.c_str());
    }
    catch (const CLvArchiveException& e)
    {
        AfxMessageBox("The emitter library \"" + name + "\" cannot be read: " + CauseText(e.m_cause) + ".",
                      kMsgBoxOKOnly);
        return 0;
    }
    if (loaded == 0)
    {
        AfxMessageBox("The emitter library \"" + name + "\" cannot be opened.", kMsgBoxOKOnly);
        return 0;
    }
    // Only now are the old templates gone, and the shown emitter with them.
    DeleteEmitter();
    if (m_hooks.fnRebuildTextures)
        m_hooks.fnRebuildTextures();
    if (path != m_state.lastOpenFile)
    {
        m_state.lastOpenFile = path;
        SavePreferences();
    }
    m_appLibrary.m_nSelGroup = 0;
    for (int g = 0; g < m_appLibrary.m_arrEmitterGroups.GetSize(); ++g)
        if (EmitterCount(Folder(g)) > 0)
        {
            m_appLibrary.m_nSelGroup = g;
            break;
        }
    // No emitter is selected yet; ShowLibrary chooses one before anything reads the stored
    // templates.
    m_appLibrary.m_nSelEmitter = -1;
    return 1;
}

// Shows the wanted emitter of a library that OpenFile has just loaded. mHaveOpenLib is set only
// after the emitter is complete, since it enables the commands that work on it.
void CViewer::ShowLibrary(const std::string& posixPath, int group, int type)
{
    const std::size_t slash = posixPath.find_last_of('/');
    m_state.m_strLibraryName = slash == std::string::npos ? "" : posixPath.substr(slash + 1).c_str();
    if (TotalEmitters() == 0)
    {
        // Nothing to show: the emitter commands stay off until a library with emitters opens.
        m_state.m_nIndex = m_state.m_nTotal = 0;
        m_state.m_strEmitterName = "";
        m_state.mHaveOpenLib = 0;
        UpdateTitle();
        return;
    }
    CEmitterGroup* wanted = Folder(group);
    if (wanted == nullptr || type < 0 || type >= EmitterCount(wanted))
    {
        // A stale pair (preferences or index) ends on the first emitter.
        m_appLibrary.m_nSelEmitter = -1;
        int g = m_appLibrary.m_nSelGroup, e = -1;
        StepSelection(g, e, false);
        group = g;
        type = e;
    }
    m_appLibrary.m_nSelGroup = group;
    m_appLibrary.m_nSelEmitter = type;
    CreateEmitter();
    ShowSelected();
    m_state.mHaveOpenLib = 1;
    UpdateTitle();
}

int CViewer::OpenEmitterLib(const std::string& path, int group, int type)
{
    std::string posix = path;
    // Only a path without a leading slash is converted from the old form. A trailing slash is
    // dropped, but a lone "/" is kept.
    if (!path.empty() && path[0] != '/')
    {
        posix = StoredPathToPosix(path);
        if (posix.size() > 1 && posix.back() == '/')
            posix.pop_back();
    }
    const int had = m_state.mHaveOpenLib;
    // Off during the load, so commands that need a library stay disabled while a message box is
    // up. A failed load puts the former value back.
    m_state.mHaveOpenLib = 0;
    if (!OpenFile(posix))
    {
        m_state.mHaveOpenLib = had;
        return 0;
    }
    ShowLibrary(posix, group, type);
    return 1;
}

int CViewer::OpenLastEmitterLib()
{
    return OpenEmitterLib(m_state.lastOpenFile, m_state.lastEmitterGroup, m_state.lastEmitterType);
}

void CViewer::RunOpenCommand()
{
    // Animation pauses and the cursor is made visible for the dialog. The pause ends below in
    // every case, also after a cancelled dialog or when the viewer was paused before.
    m_state.bPaused = 1;
    if (!m_state.bCursorVisible)
    {
        m_state.bCursorVisible = 1;
        if (m_hooks.fnCursor)
            m_hooks.fnCursor();
    }
    std::string path;
    if (m_hooks.fnChooseLibrary && m_hooks.fnChooseLibrary(path))
    {
        if (m_hooks.fnBeforeOpen)
            m_hooks.fnBeforeOpen();
        // Read after the hook, because an index start-up that calls ReleaseEmitter clears this
        // flag; restoring an earlier value would claim a library with no emitter.
        const int had = m_state.mHaveOpenLib;
        m_state.mHaveOpenLib = 0;
        if (OpenFile(path))
        {
            // The pair (-1, -1) names no emitter, so the new library starts on its first one.
            ShowLibrary(path, -1, -1);
            if (m_hooks.fnShowWindow)
                m_hooks.fnShowWindow();
        }
        else
        {
            m_state.mHaveOpenLib = had;
            // The index start-up may have replaced the library that was showing.
            if (m_state.m_pEmitter == nullptr && !m_state.lastOpenFile.empty())
                OpenLastEmitterLib();
        }
    }
    m_state.bPaused = 0;
    UpdateTitle();
}

void CViewer::CentreObjects()
{
    const float x = static_cast<float>(static_cast<int>((m_state.m_nWidth / 2) / m_state.m_fZoom));
    const float y = static_cast<float>(static_cast<int>((m_state.m_nHeight / 2) / m_state.m_fZoom));
    if (CEmitter* e = m_state.m_pEmitter)
    {
        // Current and previous position move together, leaving no distance between them that could
        // count as movement.
        e->m_fX = e->m_fPrevX = x;
        e->m_fY = e->m_fPrevY = y;
    }
    if (CDeflector* d = m_state.m_pDeflector)
    {
        d->m_fX = x;
        d->m_fY = y;
        d->AddKey(0, x, y);
    }
}

// The pane takes the new zoom first; the centre is then worked out from the width, height and zoom
// in m_state.
void CViewer::AfterZoom()
{
    if (m_hooks.fnReshape)
        m_hooks.fnReshape();
    CentreObjects();
    UpdateTitle();
}

// Gives for example "Demo.LVL    4/5 - Fire    (150%, 5s, blur) - Paused". The repeat time appears
// only for an emitter with animation frames, and the percentage is cut to a whole number.
std::string CViewer::BuildTitle() const
{
    const CViewerState& s = m_state;
    char buffer[64];
    std::string title = static_cast<const char*>(s.m_strLibraryName);
    std::snprintf(buffer, sizeof(buffer), "    %d/%d - ", s.m_nIndex, s.m_nTotal);
    title += buffer;
    title += static_cast<const char*>(s.m_strEmitterName);
    std::snprintf(buffer, sizeof(buffer), "    (%d%%", static_cast<int>(s.m_fZoom * 100.0f));
    title += buffer;
    if (s.m_pEmitter != nullptr && s.m_pEmitter->GetLastAnimFrame() > 0)
    {
        std::snprintf(buffer, sizeof(buffer), ", %ds", s.m_nRepeat);
        title += buffer;
    }
    title += s.m_bBlur ? ", blur)" : ")";
    if (s.bPaused)
        title += " - Paused";
    return CutUtf8(title, kMaxTitleChars);
}

void CViewer::UpdateTitle()
{
    m_state.strWindowTitle = BuildTitle();
    if (m_hooks.fnSetTitle)
        m_hooks.fnSetTitle(m_state.strWindowTitle);
}

// The one rule for what may run now, read by the menu and by ObeyCommand. False means the command
// is not one of the viewer's. Apart from open and close, every command needs an open library.
bool CViewer::FindCommandStatus(int command, SCommandState& state) const
{
    const CViewerState& s = m_state;
    const bool open = s.mHaveOpenLib != 0;
    state = {};
    // Toggles share this: enabled with an open library, and carrying a check mark that follows
    // their flag.
    auto marked = [&](bool on) {
        state.bEnabled = open;
        state.bUsesMark = true;
        state.bMarked = on;
    };
    switch (command)
    {
    case kCmdOpen:
        state.bEnabled = true;
        break;
    case kCmdClose:
        state.bEnabled = false;
        break;
    case kCmdNextEmitter:
    case kCmdPrevEmitter:
    case kCmdZoomIn:
    case kCmdZoomOut:
    case kCmdZoomStep:
    case kCmdGrey:
    case kCmdRepeat:
    case kCmdCapture:
        state.bEnabled = open;
        break;
    case kCmdBlur:
        marked(s.m_bBlur != 0);
        break;
    case kCmdDeflector:
        marked(s.m_bDeflect != 0);
        break;
    case kCmdNoErase:
        marked(s.m_bNoErase != 0);
        break;
    case kCmdBackground:
        marked(s.m_pLayer != nullptr && s.m_pLayer->m_bShowBg != 0);
        break;
    case kCmdSearch:
        marked(s.m_SearchVisible != 0);
        // Overrides what marked() set: the search command also needs an existing search window.
        state.bEnabled = open && m_hooks.fnSearchWindowExists && m_hooks.fnSearchWindowExists();
        break;
    case kCmdPause:
        marked(s.bPaused != 0);
        break;
    case kCmdFullScreen:
        marked(s.bFullScreen != 0);
        break;
    case kCmdCursor:
        marked(s.bCursorVisible != 0);
        break;
    default:
        return false;
    }
    return true;
}

// The index must lie in 0 to kZoomCount - 1. Zoom in and out clamp it at the ends, while the step
// command wraps round.
void CViewer::ChangeZoom(int index)
{
    KillParticles();
    m_state.m_nCurrZoomIndex = index;
    m_state.m_fZoom = ZOOMVALS[index];
    AfterZoom();
}

// True means the command belongs to the viewer, even if it was disabled and nothing happened.
// Close passes the check although its status is always disabled.
bool CViewer::ObeyCommand(int command)
{
    SCommandState status;
    if (!FindCommandStatus(command, status))
        return false;
    // The menu and the command read the same rule: a disabled command does nothing.
    if (!status.bEnabled && command != kCmdClose)
        return true;
    CViewerState& s = m_state;
    switch (command)
    {
    case kCmdOpen:
        RunOpenCommand();
        break;
    case kCmdClose:
        // Never offered in the menu; kept for the close box.
        if (m_hooks.fnHideWindow)
            m_hooks.fnHideWindow();
        KillParticles();
        s.mHaveOpenLib = 0;
        break;
    case kCmdNextEmitter:
    case kCmdPrevEmitter:
        NextEmitter(command == kCmdPrevEmitter);
        UpdateTitle();
        break;
    case kCmdZoomIn:
        ChangeZoom(std::min(s.m_nCurrZoomIndex + 1, kZoomCount - 1));
        break;
    case kCmdZoomOut:
        ChangeZoom(std::max(s.m_nCurrZoomIndex - 1, 0));
        break;
    case kCmdZoomStep:
        ChangeZoom((s.m_nCurrZoomIndex + 1) % kZoomCount);
        break;
    case kCmdBlur:
        s.m_bBlur = !s.m_bBlur;
        UpdateTitle();
        break;
    case kCmdDeflector:
        s.m_bDeflect = !s.m_bDeflect;
        if (s.m_bDeflect)
            CreateDeflector();
        else
            RemoveDeflector();
        UpdateTitle();
        break;
    case kCmdGrey: {
        // Five levels in turn: 0, 0.25, 0.5, 0.75 and 1 give 0, 64, 128, 191 and 255, and the next
        // step passes 1 and returns to black. Quarters are exact in a float, so no rounding error
        // builds up.
        s.mColor += 0.25f;
        if (s.mColor > 1.0f)
            s.mColor = 0.0f;
        const int level = static_cast<int>(std::lround(s.mColor * 255.0f));
        m_appSettings.m_nBgRed = m_appSettings.m_nBgGreen = m_appSettings.m_nBgBlue = level;
        break;
    }
    case kCmdRepeat:
        s.m_nCurrRepeatIndex = (s.m_nCurrRepeatIndex + 1) % kRepeatCount;
        s.m_nRepeat = REPEATVALS[s.m_nCurrRepeatIndex];
        UpdateTitle();
        break;
    case kCmdNoErase:
        s.m_bNoErase = !s.m_bNoErase;
        break;
    case kCmdBackground:
        s.m_pLayer->m_bShowBg = !s.m_pLayer->m_bShowBg;
        break;
    case kCmdCapture:
        if (m_hooks.fnCapture)
            m_hooks.fnCapture();
        break;
    case kCmdSearch:
        if (m_hooks.fnToggleSearchWindow)
            m_hooks.fnToggleSearchWindow();
        break;
    case kCmdPause:
        s.bPaused = !s.bPaused;
        UpdateTitle();
        break;
    case kCmdFullScreen:
        s.bFullScreen = !s.bFullScreen;
        if (m_hooks.fnFullScreen)
            m_hooks.fnFullScreen();
        break;
    case kCmdCursor:
        s.bCursorVisible = !s.bCursorVisible;
        if (m_hooks.fnCursor)
            m_hooks.fnCursor();
        break;
    default:
        break;
    }
    return true;
}

// Keys do not pass through FindCommandStatus; the arrows rely on NextEmitter doing nothing while
// no emitter is shown.
bool CViewer::HandleKeyPress(int character)
{
    switch (character)
    {
    case kKeyRightArrow:
        NextEmitter(0);
        UpdateTitle();
        break;
    case kKeyLeftArrow:
        NextEmitter(1);
        UpdateTitle();
        break;
    case kKeySpace:
        m_state.bPaused = !m_state.bPaused;
        UpdateTitle();
        break;
    default:
        break;
    }
    return true;
}

void CViewer::LoadPreferences()
{
    if (m_strPrefsPath.empty())
        return;
    CViewerPrefs prefs;
    std::string warning;
    if (!prefs.Read(m_strPrefsPath, warning))
    {
        // An empty warning means the file could not be opened, as on a first start, and stays
        // silent; only a damaged file is reported.
        if (!warning.empty())
            Lv_GetHostServices().Log(LvLogLevel::kWarning, warning);
        return;
    }
    if (prefs.m_bHasLibrary)
        m_state.lastOpenFile = prefs.m_strLastLibrary;
    // Taken over unchecked, because the library is not loaded yet; ShowLibrary replaces a pair
    // that names no emitter.
    m_state.lastEmitterGroup = prefs.m_nLastGroup;
    m_state.lastEmitterType = prefs.m_nLastType;
    m_strIndexState = prefs.m_strIndexState;
}

// Writes the whole file anew each time, so every stored value has to be filled in here, including
// the index state, or it would be lost. A failure is only logged and the viewer carries on.
void CViewer::SavePreferences()
{
    if (m_strPrefsPath.empty())
        return;
    CViewerPrefs prefs;
    prefs.m_bHasLibrary = !m_state.lastOpenFile.empty();
    prefs.m_strLastLibrary = m_state.lastOpenFile;
    prefs.m_nLastGroup = m_state.lastEmitterGroup;
    prefs.m_nLastType = m_state.lastEmitterType;
    prefs.m_strIndexState = m_strIndexState;
    std::string error;
    if (!prefs.Write(m_strPrefsPath, error))
        Lv_GetHostServices().Log(LvLogLevel::kWarning, "The preferences cannot be saved: " + error);
}
