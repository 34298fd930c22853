// LvRender's window: started by LvRender for an interactive run on a display, with LvRender's
// own arguments. Started directly it behaves as LvRender does.
#include "LvRenderMain.h"

int main(int argc, char** argv)
{
    return RunRenderProcess(argc, argv, RunLvRender);
}
