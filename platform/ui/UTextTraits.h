#pragma once
// Text traits by resource ID: the font and colour a pane draws its text with. Layouts name
// traits by ID; the program registers the ones it uses. An ID nobody registered (0 among
// them) is the system font in black.

#include <QColor>
#include <QFont>

#include "LvUiTypes.h"

struct STextTraits
{
    QFont font;
    QColor color = Qt::black;
};

class UTextTraits
{
public:
    static void Register(ResIDT id, const STextTraits& traits);
    static void Unregister(ResIDT id);
    static STextTraits Get(ResIDT id);
};
