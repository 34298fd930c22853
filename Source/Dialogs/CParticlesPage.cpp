#include "CParticlesPage.h"

#include "LvEmitterDialogHost.h"
#include "UReanimator.h"
#include "URegistrar.h"

namespace
{
SPaneSpec ParticlesPageLayout()
{
    return LvMakePaneSpec(CParticlesPage::class_ID, LvFourCC("vpar"),
                          QRect(QPoint(0, 0), LvEmitterDialogLayouts::kPageSize));
}
} // namespace

CParticlesPage::CParticlesPage(const SPaneSpec& spec, LView* super) : LView(spec, super) {}

CParticlesPage::~CParticlesPage() = default;

void CParticlesPage::Register()
{
    URegistrar::RegisterClass<CParticlesPage>(class_ID);
    UReanimator::RegisterLayout(LvEmitterDialogLayouts::kParticlesPageID, ParticlesPageLayout);
}

void CParticlesPage::Init() {}

void CParticlesPage::UpdateButtons() {}

void CParticlesPage::UpdatePreviewEmitter() {}

void CParticlesPage::LoadParticleType(CEmParticleType* type) { m_pPType = type; }

void CParticlesPage::ShowShapeFrame(std::int32_t frame) { m_nShapeFrame = frame; }

void CParticlesPage::ListenToMessage(MessageT message, void* ioParam)
{
    (void)message;
    (void)ioParam;
}
