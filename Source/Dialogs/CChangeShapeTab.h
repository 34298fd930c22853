// The shape tab of the particles page ("vshp"): the library's shape folders, the chosen
// shape's frames and sizes, and the buttons that assign, import, export and delete shapes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "LListener.h"
#include "LView.h"

class CEmParticleType;
class CMultiTexture;
class IShapeFrameSource;
struct SLvRect;
struct SShapeImportSettings;
struct SShapeSizeRequest;

class CChangeShapeTab : public LView, public LListener
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("SHPt");

    explicit CChangeShapeTab(const SPaneSpec& spec, LView* super = LPane::GetDefaultView());
    ~CChangeShapeTab() override;

    // Registers the tab's classes (the shape browser and display too) and its layout (the
    // particles page's shape panel).
    static void Register();

    // The particle type the dialog loaded; the tab edits its shape.
    void SetParticleType(CEmParticleType* type) { m_pPType = type; }
    CEmParticleType* GetParticleType() const { return m_pPType; }

    // Unselects every row of the browser and selects row 1.
    void SelectRoot();
    // Refreshes the display for the current selection.
    void OnChangeSelection();

    void ListenToMessage(MessageT message, void* ioParam) override;

    // The import ("bnas", and "bnps" in project-shape mode).
    void OnButtonAddTexture();

    CEmParticleType* m_pPType = nullptr;
    std::int32_t m_nFrame = 0;
    std::int32_t m_nFrameCount = 0;
    std::int32_t m_nShapeSize = 0;
    std::int32_t m_nMovieSampleDuration = 0;
    unsigned char m_bProjectShape = 0;
    unsigned char m_bMultiFrame = 0;

    // ---- shape import (CChangeShapeTab_Import.cpp) ----
    // Loads the frames of the source into the shape: the frames dialog for more than one,
    // the memory check, then each frame keyed, with progress and Cancel. False (and no
    // frame in the shape) on Cancel or a failure, which has been reported.
    bool CreateShape(SShapeImportSettings& settings, IShapeFrameSource& source, int count, CMultiTexture* shape);
    // Frame n of a movie or picture file n of a sequence, cropped (crop clamped to that
    // frame) and scaled to the texture size into out (width x height x 4, RGBA, top row
    // first); false with m_strImportMessage set when it cannot be read.
    bool LoadFrame(int frame, IShapeFrameSource& source, unsigned char* out, const SShapeImportSettings& settings);
    // The last failure's message ("" after a success or a Cancel).
    std::string m_strImportMessage;
    // Tests watch and stop a running import: called before each frame with (done, total);
    // false is the progress window's Cancel.
    static std::function<bool(int, int)>& ImportProgressHook();

private:
    bool ImportMovie(const std::string& path, CMultiTexture& shape);
    bool ImportStill(const std::string& path, CMultiTexture& shape);
    bool RunSizeDialog(const SShapeSizeRequest& request, SShapeImportSettings& settings);
    void AddImportedShape(CMultiTexture* shape);
    void ReportImportFailure(const std::string& message);
    void RebuildShapeBrowser();
};

