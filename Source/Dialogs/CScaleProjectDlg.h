// The scale-project dialog (view resource 174): a factor for the whole project, typed
// directly or as a new stage width (or stepped with the width's arrows); the height follows
// in proportion and a line tells the factor that would scale back.
#pragma once

#include "LDialogBox.h"

class LControl;
class LEditText;

class CScaleProjectDlg : public LDialogBox
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("ScpR");
    static constexpr ResIDT kResID = 174;
    static constexpr PaneIDT kPaneFactor = LvFourCC("edsf");
    static constexpr PaneIDT kPaneWidth = LvFourCC("edwd");
    static constexpr PaneIDT kPaneHeight = LvFourCC("edht");
    static constexpr PaneIDT kPaneWidthArrows = LvFourCC("spwd");
    static constexpr PaneIDT kPaneSize = LvFourCC("txsz");
    static constexpr PaneIDT kPaneUndo = LvFourCC("txun");
    // Empty, or the warning that OK throws the undo history away.
    static constexpr PaneIDT kPaneHistory = LvFourCC("txhi");
    static constexpr const char* kHistoryWarning = "Scaling clears the Undo history; it cannot be undone.";
    // The widths the arrows step through: what a stage may be, and no narrower than a
    // useful picture.
    static constexpr int kMinArrowWidth = 8;
    static constexpr int kMaxArrowWidth = 8192;

    explicit CScaleProjectDlg(const SPaneSpec& spec, LCommander* super = LCommander::GetDefaultCommander());

    // The class and its layout, for the layout builder; once is enough, more do nothing.
    static void Register();

    // Shows the current size (m_nWidth x m_nHeight, set first) and the factor 1.
    void DoInit();
    void ListenToMessage(MessageT message, void* ioParam) override;
    void UpdateLabels();
    void OnEnChangeEditScalefactor();
    void OnEnChangeEditWidth();

    // Runs the dialog over a stage of width x height; after OK, factor holds the choice.
    // bClearsHistory: there are steps to undo or redo, which scaling throws away (their
    // records would put unscaled values back), and the dialog says so before OK.
    static bool Ask(LCommander* commander, int width, int height, double& factor,
                    bool bClearsHistory = false);

    unsigned char m_bUpdating = 0;
    unsigned char m_bBusy = 1;
    double m_fScale = 1.0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    unsigned char m_bClearsHistory = 0;

private:
    LEditText* Field(PaneIDT id) const;
    // The largest factor that keeps the stage within its limits.
    double MaxFactor() const;
    unsigned char m_bArrowsQuiet = 0;
};
