// LvRender's window: started by LvRender for an interactive run on a display, with LvRender's
// own arguments. Started directly it behaves as LvRender does.
#include "LvRenderMain.h"
#include "RenderMain.h"

#include <cstdio>

int main(int argc, char** argv)
{
    // LvRender answers --help before it ever starts this program; started by hand, this one must
    // answer it the same way, before the window reads or writes its preferences.
    if (AsksForHelp(argc, argv))
    {
        PrintHelp(stdout);
        return 0;
    }
    return RunRenderProcess(argc, argv, RunLvRender);
}
