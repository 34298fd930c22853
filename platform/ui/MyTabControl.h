#pragma once
// The page tabs of the emitter properties dialog. When the user (not the program) switches
// between its two pages, the hierarchy tree beside it ('CAST') selects the matching row:
// the emitter for page 1, a particle type for page 2.

#include "LControls.h"
#include "LListener.h"

// What the tabs need of the hierarchy tree.
class CEmitterTreeSelector
{
public:
    virtual ~CEmitterTreeSelector() = default;
    virtual void SelectEmitter(bool bEmitter) = 0;
};

constexpr MessageT msg_SwitchPage = static_cast<MessageT>(LvFourCC("swPA"));

class MyTabControl : public LTabsControl, public LListener
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("myTB");
    static constexpr PaneIDT kTreeID = LvFourCC("CAST");

    explicit MyTabControl(const SPaneSpec& spec, LView* super = LPane::GetDefaultView());

    void SetValue(std::int32_t value) override;
    void ListenToMessage(MessageT message, void* ioParam) override;
    bool HandleWidgetEvent(QEvent* event) override;
    bool IsTreeSynced() const { return mTreeSynced; }

private:
    bool mTreeSynced = true;
};

class CPlainDrawingOwner;

// A colour swatch of the shape size dialog: while the colour is picked, the dialog's image
// preview draws plainly (without alpha blending).
class MyLGAColorSwatchControl : public LColorSwatch
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("McSC");

    explicit MyLGAColorSwatchControl(const SPaneSpec& spec, LView* super = LPane::GetDefaultView());

    void SetOwnerDlg(CPlainDrawingOwner* owner) { mOwnerDlg = owner; }
    void ClickSelf(const SMouseDownEvent& event) override;

protected:
    virtual void DoneTracking(std::int16_t hotSpot, bool bGoodTrack);

private:
    CPlainDrawingOwner* mOwnerDlg = nullptr;
};

// What the swatch needs of its dialog: the preview's plain-drawing flag, redrawn at once.
class CPlainDrawingOwner
{
public:
    virtual ~CPlainDrawingOwner() = default;
    virtual void SetPreviewPlainDrawing(bool bPlain) = 0;
};
