// The shape tab of the particles page ("vshp"): the library's shape folders, the chosen
// shape's frames and sizes, and the buttons that assign, import, export and delete shapes.
#pragma once

#include <cstdint>

#include "LListener.h"
#include "LView.h"

class CEmParticleType;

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
};
