#pragma once
// Pictures and icons by resource ID. The artwork is the program's: it registers images
// (drawn in code or loaded from its own files) before the panes that show them are built.

#include <QImage>

#include "LvUiTypes.h"

class UPictures
{
public:
    static void Register(ResIDT id, const QImage& image);
    static void Unregister(ResIDT id);
    // Null when no picture has that ID.
    static const QImage* Get(ResIDT id);
};
