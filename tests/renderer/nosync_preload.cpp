// Preloaded into a render by scripts/bench-render, so that the same job can be timed with its
// syncs and without them: every sync of a file's data returns at once, as if the disk had taken
// it. Never linked into a program.
#include <fcntl.h>
#include <unistd.h>

extern "C"
{
    __attribute__((visibility("default"))) int fsync(int)
    {
        return 0;
    }

    __attribute__((visibility("default"))) int fdatasync(int)
    {
        return 0;
    }

    __attribute__((visibility("default"))) int sync_file_range(int, off64_t, off64_t, unsigned int)
    {
        return 0;
    }
}
