// The shape tab of the particles page ("vshp"): the library's shape folders, the chosen
// shape's frames and sizes, and the buttons that assign, import, export and delete shapes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "LListener.h"
#include "LView.h"
#include "LvShapeEdits.h"

class CEmParticleType;
class CMultiTexture;
class CShapeTable;
class CShapeWnd;
class IEmitterDialogHost;
class LCommander;
class LPane;
class IShapeFrameSource;
struct SLvRect;
struct SShapeImportSettings;
struct SShapeSizeRequest;

class CChangeShapeTab : public LView, public LListener
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("SHPt");
    // The export-type dialog and the users dialog.
    static constexpr ResIDT kExportTypeID = 167;
    static constexpr ResIDT kUsersDialogID = 145;
    static constexpr PaneIDT kPaneExportType = LvFourCC("stls");

    static constexpr PaneIDT kPaneShapeWnd = LvFourCC("shw2");
    static constexpr PaneIDT kPaneTable = LvFourCC("shtb");
    static constexpr PaneIDT kPaneTotalSize = LvFourCC("txts");
    static constexpr PaneIDT kPaneNotUsed = LvFourCC("txnu");
    static constexpr PaneIDT kPaneFrame = LvFourCC("txfr");
    static constexpr PaneIDT kPaneSize = LvFourCC("txsz");
    static constexpr PaneIDT kPaneLibrary = LvFourCC("txln");
    static constexpr PaneIDT kButtonUse = LvFourCC("bnma");
    static constexpr PaneIDT kButtonPrevFrame = LvFourCC("blt2");
    static constexpr PaneIDT kButtonNextFrame = LvFourCC("brt2");
    static constexpr PaneIDT kButtonUsers = LvFourCC("bnwu");
    static constexpr PaneIDT kButtonExport = LvFourCC("bnss");
    static constexpr PaneIDT kButtonProjectShape = LvFourCC("bnps");
    static constexpr PaneIDT kButtonDeleteFolder = LvFourCC("bndf");
    static constexpr PaneIDT kButtonAddShape = LvFourCC("bnas");
    static constexpr PaneIDT kButtonAddFolder = LvFourCC("bnaf");
    static constexpr PaneIDT kButtonDeleteShape = LvFourCC("bnds");

    explicit CChangeShapeTab(const SPaneSpec& spec, LView* super = LPane::GetDefaultView());
    ~CChangeShapeTab() override;

    // Registers the tab's classes (the shape browser, display and users list too) and its
    // layouts (the particles page's shape panel, the export-type and users dialogs).
    static void Register();

    // The particle type the dialog loaded; the tab edits its shape.
    void SetParticleType(CEmParticleType* type) { m_pPType = type; }
    CEmParticleType* GetParticleType() const { return m_pPType; }

    // Finds the panes, listens to the buttons, names the library and sets the buttons.
    void Init();
    // Unselects every row of the browser and selects row 1.
    void SelectRoot();
    // Refreshes the display for the current selection.
    void OnChangeSelection();
    // Texts and which buttons show.
    void UpdateButtons();
    // Kilobytes of every library shape.
    std::int64_t CalcTotalTextureSize() const;
    // Count, and with replace redirect, the library particle types that use the selected
    // folder's shapes or the selected shape.
    int RemoveTexturesFromParticleTypes(bool replace);
    int RemoveSingleTextureFromParticleTypes(bool replace);

    // The buttons.
    void OnMakeActive();
    void StepFrame(int delta);
    void DeleteShape();
    void DeleteFolder();
    void AddFolder();
    void ShowUsers();
    void ExportShapeImage();
    // The import ("bnas", and "bnps" in project-shape mode).
    void OnButtonAddTexture();

    // The browser moved shapes or folders: the library's texture names follow the flat order.
    void LibraryShapesReordered();

    void ListenToMessage(MessageT message, void* ioParam) override;

    CShapeTable* GetTable() const { return m_pTable; }
    CShapeWnd* GetShapeWnd() const { return m_pShapeWnd; }

    CEmParticleType* m_pPType = nullptr;
    std::int32_t m_nFrame = 0;
    std::int32_t m_nFrameCount = 0;
    std::int32_t m_nShapeSize = 0;
    std::int32_t m_nMovieSampleDuration = 0;
    unsigned char m_bProjectShape = 0;
    unsigned char m_bMultiFrame = 0;
    // The shown shape's size in 64 bits (m_nShapeSize is kept for the import).
    std::int64_t m_nShapeKilobytes = 0;

    // ---- shape import (CChangeShapeTab_Import.cpp) ----
    // Loads the frames of the source into the shape: the frames dialog for more than one,
    // the memory check, then each frame keyed, with progress and Cancel. False (and no
    // frame in the shape) on Cancel or a failure, which has been reported.
    bool CreateShape(SShapeImportSettings& settings, IShapeFrameSource& source, int count,
                     CMultiTexture* shape);
    // Frame n of a movie or picture file n of a sequence, cropped (crop clamped to that
    // frame) and scaled to the texture size into out (width x height x 4, RGBA, top row
    // first); false with m_strImportMessage set when it cannot be read.
    bool LoadFrame(int frame, IShapeFrameSource& source, unsigned char* out,
                   const SShapeImportSettings& settings);
    // The last failure's message ("" after a success or a Cancel).
    std::string m_strImportMessage;
    // Tests watch and stop a running import: called before each frame with (done, total);
    // false is the progress window's Cancel.
    static std::function<bool(int, int)>& ImportProgressHook();

protected:
    void FinishCreateSelf() override;

private:
    IEmitterDialogHost* Host() const;
    LCommander* Commander() const;
    LvExtraEmitters ExtraEmitters() const;
    CMultiTexture* SelectedShape() const;
    // The selected library shape, or the particle type's when no shape is selected.
    CMultiTexture* ShownShape() const;
    void ShowFrame();
    void SetText(PaneIDT pane, const std::string& text);
    void ShowPane(PaneIDT pane, bool show);
    // After a deletion: the library's textures rebuilt in the preview's context (library
    // mode), the flags set, the browser and display refreshed.
    void AfterLibraryChange(bool rebuildTextures);

    // ---- shape import (CChangeShapeTab_Import.cpp) ----
    bool ImportMovie(const std::string& path, CMultiTexture& shape);
    bool ImportStill(const std::string& path, CMultiTexture& shape);
    bool RunSizeDialog(const SShapeSizeRequest& request, SShapeImportSettings& settings);
    void AddImportedShape(CMultiTexture* shape);
    void ReportImportFailure(const std::string& message);
    void RebuildShapeBrowser();

    CShapeWnd* m_pShapeWnd = nullptr;
    CShapeTable* m_pTable = nullptr;
    bool m_bInitialised = false;
};
