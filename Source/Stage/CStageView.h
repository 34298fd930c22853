// Placeholder of the stage view (pane 'mid1'), until the stage view itself is built: it owns
// the project's stage model, hands it to the document, draws the empty stage in the
// project's background colour and keeps the flags the menus and the shell read. It draws
// no layers, plays nothing and takes no clicks; the menu status keeps the stage's commands
// disabled while this placeholder stands in.
#pragma once

#include "CStageModel.h"
#include "GLView.h"

class CStageView : public GLView, public IStageModelView
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("STvw");
    // Whether the real stage view is built; commands that would reach it are off until then.
    static constexpr bool kIsPlaceholder = true;

    explicit CStageView(const SPaneSpec& spec, LView* super = LPane::GetDefaultView(),
                        LCommander* superCommander = LCommander::GetDefaultCommander());
    ~CStageView() override;

    CStageModel& GetModel() { return m_model; }

    void DrawGL() override;
    void ProjectReplaced(bool bRead) override;

    // The stage rectangle in pane pixels: the stage size fitted into the pane and centred.
    QRect StageRect() const;

    // Flags the shell reads for the menus.
    unsigned char m_bZoomTool = 0;
    unsigned char m_bScrollTool = 0;
    unsigned char m_bParticlesShown = 1;
    unsigned char m_bAlphaView = 0;
    unsigned char m_bOutputRunning = 0;

private:
    CStageModel m_model;
};
