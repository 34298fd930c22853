// What the library manager dialog does to the current and the browse library, without a
// widget: the two selections, the emitter its preview plays, which buttons show, and every
// button's edit (folders, templates, particle types, free-emitter types, clearing, copying
// from the browse library, loading, saving). CLibraryManagerDlg puts it in a window; the
// host below is what it needs of that window.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class CEmParticleType;
class CEmitter;
class CEmitterGroup;
class CEmitterType;
class CLayer;
class CLvObArray;
class CMultiTexture;

// The window around the manager. The defaults do nothing, so the logic runs without one.
class ILibraryManagerHost
{
public:
    virtual ~ILibraryManagerHost() = default;
    virtual void StopPreview() {}
    virtual void StartPreview() {}
    // The preview plays the manager's emitter from frame 0, or nothing.
    virtual void PlayPreview(bool play) { (void)play; }
    // The library's (browse false) or the browse library's textures made anew in the preview.
    virtual void RebuildTextures(bool browse) { (void)browse; }
    // The left tree rebuilt from the current library, the right one from the browse library.
    virtual void RebuildLeftTree(bool keepStates) { (void)keepStates; }
    virtual void RebuildRightTree() {}
    virtual void SelectLeftItem(int folder, int emitter, int particle, int freeEmitter)
    {
        (void)folder, (void)emitter, (void)particle, (void)freeEmitter;
    }
    virtual void RebuildPathList() {}
    virtual void SetCaption(bool right, const std::string& text) { (void)right, (void)text; }
    virtual void SetFrameRateText(const std::string& text) { (void)text; }
    virtual void ButtonsChanged() {}
    // The main window's library-modified flag (the manager's own byte without one).
    virtual unsigned char& LibraryModified() { return m_bModified; }
    // The centre of the preview, where the manager's emitter is placed.
    virtual void PreviewCentre(float& x, float& y) { x = 100.0f, y = 100.0f; }
    virtual CLayer* PreviewLayer() { return nullptr; }

private:
    unsigned char m_bModified = 0;
};

// One side's selection: folder, template, free-emitter type and particle type, -1 none.
struct SLibSelection
{
    int folder = -1;
    int emitter = -1;
    int freeEmitter = -1;
    int particle = -1;
    bool operator==(const SLibSelection&) const = default;
};

// Which of the manager's buttons show.
struct SManagerButtons
{
    bool bAddFolder = true;
    bool bClear = true;
    bool bDelFolder = false;
    bool bAddEmitter = false;
    bool bDelEmitter = false;
    bool bAddParticle = false;
    bool bDelParticle = false;
    bool bDelFreeEmitter = false;
    bool bDelPath = false;
    bool bMakeCurrent = false;
    bool bAddFromBrowse = false;
    bool operator==(const SManagerButtons&) const = default;
};

// What the button rules look at.
struct SManagerButtonInputs
{
    SLibSelection left;
    SLibSelection right;
    int folders = 0;               // folders of the current library
    int templatesInFolder = 0;     // templates of the left folder
    int freeEmitterTypes = 0;      // of the preview emitter
    int particleTypesOfTarget = 0; // of the preview's template, or of the selected free-emitter type
    bool bPathRow = false;
    bool bBrowseLoaded = false;
};

// The file dialogs behind the Load, Add Path and Save buttons. The window's
// library installs them when it registers the manager's dialog; without them every choice is
// cancelled, so that the manager's logic runs with no toolkit at all.
struct SLibraryFileDialogs
{
    // The library file to open, starting in location (empty: where the chooser last was).
    bool (*pfnChooseLibrary)(const std::string& location, std::string& path) = nullptr;
    // Where to save the library as name, starting in location.
    bool (*pfnDesignateLibrary)(const std::string& location, const std::string& name,
                                std::string& path) = nullptr;
};

class CLibraryManager
{
public:
    static SLibraryFileDialogs sm_fileDialogs;

    explicit CLibraryManager(ILibraryManagerHost* host = nullptr);
    ~CLibraryManager();
    CLibraryManager(const CLibraryManager&) = delete;
    CLibraryManager& operator=(const CLibraryManager&) = delete;

    void SetHost(ILibraryManagerHost* host);
    ILibraryManagerHost& Host() { return *m_pHost; }

    // The preview emitter made at the preview's centre; the first left update.
    void Init();

    static SManagerButtons ButtonsFor(const SManagerButtonInputs& in);
    SManagerButtons UpdateButtons();
    // "%2.1f fps" of frames over the ticks since the last readout; a zero-tick interval
    // shows nothing and keeps counting.
    void UpdateFrameRate(int& frames, std::uint32_t now);
    static std::string FrameRateText(int frames, std::uint32_t ticks);

    void UpdatePreviewEmitter(bool browse);

    // The buttons.
    void OnButtonAddFolder();
    void OnButtonClear();
    void OnButtonDelFolder();
    void OnButtonDelEmitter();
    void OnButtonDelParticleType();
    void OnButtonDelFreeEmitter();
    void OnButtonAddEmitter();
    void OnButtonAddParticleType();
    void OnButtonAdd();
    // True when the library was saved under the name chosen.
    bool OnButtonSave();
    void OnButtonLoad();
    void OnButtonMakeCurrent();
    void OnButtonAddPath();
    void OnButtonRemovePath();
    // "canx": whether the dialog may close (a modified library is asked about).
    bool MayCancel();

    // Replaces the current library with the file; a file that cannot be read is reported and
    // the library, its name, folder and modified flag stay. True when loaded.
    bool DoLoad(const std::string& path);
    // The file list chose a library file: it is read into the browse library (emptied first)
    // and shown on the right. A file that cannot be read is reported; the right side is then
    // empty. True when read.
    bool ReadBrowseFile(const std::string& path);

    // The shape rule: whether a particle type of the current library other than those in
    // except uses the shape.
    static bool ShapeUsedElsewhere(const CMultiTexture* shape,
                                   const std::set<const CEmParticleType*>& except);
    // The super emitters of the current library that launch the template, other than the
    // ones in except.
    static std::vector<CEmitter*> Launchers(const CEmitterType* type,
                                            const std::set<const CEmitter*>& except = {});
    // A default template ("New Emitter", one white opaque particle type on the first shape,
    // the default thumbnail) and its library emitter.
    static void MakeDefaultTemplate(CEmitterType*& type, CEmitter*& emitter);
    static CEmParticleType* MakeDefaultParticleType();
    static CEmitterGroup* Folder(int index, bool browse = false);

    CEmitter* GetPreviewEmitter() const { return m_pPreviewEmitter; }

    SLibSelection m_left;
    SLibSelection m_right;
    std::uint32_t m_nLastTick = 0;
    int m_nPathIndex = -1;
    unsigned char m_bPathRow = 0;
    unsigned char m_bBrowseLoaded = 0;
    unsigned char m_bKeepOpen = 0;
    // The path of the library file chosen last in the file list (held whole).
    std::string m_strSelectedPath;
    SManagerButtons m_buttons;

    // The preview stops playing the manager's emitter, which lets go of every template.
    void PlayNothing();
    void SetModified();

private:
    // The left side's folder, its template and the template's library emitter, null where none.
    struct SLeftObjects
    {
        CEmitterGroup* pFolder = nullptr;
        CEmitterType* pType = nullptr;
        CEmitter* pEmitter = nullptr;
    };
    SLeftObjects LeftObjects() const;
    // After an edit of the current library: the left tree made again, the modified flag, with
    // bPreview the preview emitter, then the buttons.
    void AfterLeftEdit(bool keepStates, bool bPreview = false);
    // Deletes the shapes of the set that no other particle type uses; textures made anew once.
    void DeleteUnusedShapes(const std::set<CMultiTexture*>& shapes,
                            const std::set<const CEmParticleType*>& leaving);
    void ClampShapeSelection();
    CEmitterType* CopyFromBrowse(CEmitterType* source, CEmitter* sourceEmitter, CEmitterGroup& target,
                                 std::vector<std::pair<CEmitterType*, CEmitterType*>>& copied,
                                 bool& shapesAdded);
    void AdoptShapes(CEmitterType& copy, bool& shapesAdded);
    // Before a load replaces a changed library: false when the user asked for a save that did
    // not happen (cancelled, or failed with its reason shown), so the load must not go on.
    bool AskSaveFirst();

    ILibraryManagerHost m_nullHost;
    ILibraryManagerHost* m_pHost;
    CEmitter* m_pPreviewEmitter = nullptr; // owned
};
