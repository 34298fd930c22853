/*
 * Finds the nearest pane, starting with the given one itself, that also implements
 * IEmitterDialogHost.
 */
#include "LvEmitterDialogHost.h"

#include "LPane.h"
#include "LView.h"

IEmitterDialogHost* Lv_FindEmitterDialogHost(const LPane* pane)
{
    for (const LPane* p = pane; p != nullptr; p = p->GetSuperView())
    {
        if (auto* host = dynamic_cast<IEmitterDialogHost*>(const_cast<LPane*>(p)))
            return host;
    }
    return nullptr;
}
