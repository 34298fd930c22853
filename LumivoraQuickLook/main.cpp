/*
 * Passes the command line to RunQuickLook and returns its exit status.
 */
#include "QuickLookGenerator.h"

int main(int argc, char* argv[])
{
    return RunQuickLook(argc, argv);
}
