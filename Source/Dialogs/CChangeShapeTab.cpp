#include "CChangeShapeTab.h"

#include "CShapeWnd.h"
#include "LvEmitterDialogHost.h"
#include "UReanimator.h"
#include "URegistrar.h"

namespace
{
SPaneSpec ShapeTabLayout()
{
    return LvMakePaneSpec(CChangeShapeTab::class_ID, LvFourCC("vshp"),
                          QRect(QPoint(0, 0), LvEmitterDialogLayouts::kTabSize));
}
} // namespace

CChangeShapeTab::CChangeShapeTab(const SPaneSpec& spec, LView* super) : LView(spec, super) {}

CChangeShapeTab::~CChangeShapeTab() = default;

void CChangeShapeTab::Register()
{
    URegistrar::RegisterClass<CChangeShapeTab>(class_ID);
    URegistrar::RegisterClass<CShapeWnd>(CShapeWnd::class_ID);
    UReanimator::RegisterLayout(LvEmitterDialogLayouts::kShapeTabID, ShapeTabLayout);
}

void CChangeShapeTab::SelectRoot() {}

void CChangeShapeTab::OnChangeSelection() {}

void CChangeShapeTab::ListenToMessage(MessageT message, void* ioParam)
{
    (void)message;
    (void)ioParam;
}
