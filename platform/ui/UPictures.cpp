/*
 * Holds images in one process-wide map and hands out pointers into it; a pointer stays valid until
 * its ID is unregistered.
 */
#include "UPictures.h"

#include <map>

namespace
{
std::map<ResIDT, QImage>& Pictures()
{
    static std::map<ResIDT, QImage> map;
    return map;
}
} // namespace

void UPictures::Register(ResIDT id, const QImage& image)
{
    Pictures()[id] = image;
}
void UPictures::Unregister(ResIDT id)
{
    Pictures().erase(id);
}

const QImage* UPictures::Get(ResIDT id)
{
    const auto it = Pictures().find(id);
    return it == Pictures().end() ? nullptr : &it->second;
}
