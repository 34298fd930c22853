#include "CColorsTab.h"

#include "LvEmitterDialogHost.h"
#include "UReanimator.h"
#include "URegistrar.h"

namespace
{
SPaneSpec ColorsTabLayout()
{
    return LvMakePaneSpec(CColorsTab::class_ID, LvFourCC("vcol"), QRect(QPoint(0, 0), LvEmitterDialogLayouts::kTabSize));
}
} // namespace

CColorsTab::CColorsTab(const SPaneSpec& spec, LView* super) : LView(spec, super) {}

CColorsTab::~CColorsTab() = default;

void CColorsTab::Register()
{
    URegistrar::RegisterClass<CColorsTab>(class_ID);
    UReanimator::RegisterLayout(LvEmitterDialogLayouts::kColorsTabID, ColorsTabLayout);
}

void CColorsTab::LoadParticleType(CEmParticleType* type, CEmitter* previewEmitter)
{
    m_pPType = type;
    m_pEmitter = previewEmitter;
}

void CColorsTab::ListenToMessage(MessageT message, void* ioParam)
{
    (void)message;
    (void)ioParam;
}
