/*
 * Holds text traits in one process-wide map and returns copies. An unknown ID reads the
 * application font at each call, so a later font change is picked up.
 */
#include "UTextTraits.h"

#include <map>

#include <QApplication>

namespace
{
std::map<ResIDT, STextTraits>& Traits()
{
    static std::map<ResIDT, STextTraits> map;
    return map;
}
} // namespace

void UTextTraits::Register(ResIDT id, const STextTraits& traits)
{
    Traits()[id] = traits;
}
void UTextTraits::Unregister(ResIDT id)
{
    Traits().erase(id);
}

STextTraits UTextTraits::Get(ResIDT id)
{
    const auto it = Traits().find(id);
    if (it != Traits().end())
        return it->second;
    STextTraits traits;
    traits.font = QApplication::font();
    return traits;
}
