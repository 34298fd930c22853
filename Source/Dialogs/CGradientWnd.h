// A gradient strip of the colour tab ("cgrd" for the colour stops, "agrd" for the alpha
// stops): the stops over a particle's life from 0 at the left to 1 at the right, a marker on
// each. A click selects or adds a stop, a drag moves it, the contextual menu (152) copies,
// pastes, mirrors and resets. The strip edits a working copy; the tab copies it into the
// particle type at the release and after every command.
#pragma once

#include <vector>

#include "CTrackingPane.h"
#include "LCommander.h"
#include "LvGradientStops.h"

class CColorsTab;
class CEmParticleType;

class CGradientWnd : public CTrackingPane, public LCommander, public CGradientStops
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("GRDw");

    explicit CGradientWnd(const SPaneSpec& spec, LView* super = LPane::GetDefaultView(),
                          LCommander* superCommander = LCommander::GetDefaultCommander());
    ~CGradientWnd() override;

    // The working stops from the particle type (the owner's when the strip has none yet).
    void InitColorPoints();
    // The working stops into the pixels, at the pane's size.
    void BuildGradientBitmap();
    // A particle type loaded by the dialog: stop 0 selected, the stops reloaded when the strip
    // was drawn before, then redrawn.
    void LoadParticleType(CEmParticleType* type);
    // The press, its drags and the release, in pane coordinates; only x counts.
    void MouseDown(QPoint pt) override;
    void MouseDrag(QPoint pt) override;
    void MouseUp() override;

    bool IsLinkedAlpha() const;
    const std::vector<unsigned char>& GetPixels() const { return m_arrPixels; }

    void DrawSelf(QPainter& painter) override;
    bool ObeyCommand(CommandT command, void* ioParam) override;
    void FindCommandStatus(CommandT command, SCommandStatus& status) override;

    CColorsTab* m_pOwner = nullptr;
    CEmParticleType* m_pPType = nullptr;
    bool m_bNeedsInit = true;
    bool m_bDragging = false;
    int m_nWidth = 0;
    int m_nHeight = 0;

protected:
    void FinishCreateSelf() override;

private:
    // The other strip of a linked alpha (the alpha strip, seen from the colour strip).
    CGradientWnd* LinkedAlphaPane() const;

    std::vector<unsigned char> m_arrPixels;
};
