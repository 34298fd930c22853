// The reference point dialog (view resource 144): where on a particle type's shape the
// particle's position lies, in shape pixels from the shape's centre. Every click, reset and
// centre changes the type at once; the runner puts the old point back on Cancel.
#pragma once

#include <QPointF>

#include "LDialogBox.h"

class CEmParticleType;
class CShapeRefWnd;
class LCommander;

class CRefPointDlg : public LDialogBox
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("RFPd");
    static constexpr ResIDT kResID = 144;

    explicit CRefPointDlg(const SPaneSpec& spec, LCommander* super = LCommander::GetDefaultCommander());
    ~CRefPointDlg() override;

    static void Register();

    // The type whose point the dialog edits; its point now is the one Reset goes back to.
    void SetParticleType(CEmParticleType* type);
    CEmParticleType* GetParticleType() const { return m_pPType; }
    QPointF GetResetPoint() const { return m_ptReset; }
    // Shows a point in "txRp".
    void ShowPoint(float x, float y);
    void ShowMousePoint(float x, float y);

    void ListenToMessage(MessageT message, void* ioParam) override;
    void MouseWithin(QPoint portPt, const EventRecord& event) override;

    CShapeRefWnd* m_pRefWnd = nullptr;

protected:
    void FinishCreateSelf() override;

private:
    void SetTypePoint(QPointF point);

    CEmParticleType* m_pPType = nullptr;
    QPointF m_ptReset;
};

// Runs the dialog on the type under the commander: true after OK; after Cancel the type has
// the point it had before.
bool Lv_RunRefPointDialog(CEmParticleType& type, LCommander* commander);
