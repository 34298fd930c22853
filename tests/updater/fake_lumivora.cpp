// A stand-in for an installed Lumivora: notes its process ID, then waits to be told to quit.
// FAKE_LV_PIDFILE names the file it appends to; FAKE_LV_IGNORE_TERM=1 makes it ignore
// SIGTERM, like a program that hangs while quitting. It ends by itself after 30 s.

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main()
{
    const char* ignore = std::getenv("FAKE_LV_IGNORE_TERM");
    if (ignore != nullptr && std::strcmp(ignore, "1") == 0)
        signal(SIGTERM, SIG_IGN);
    if (const char* pidFile = std::getenv("FAKE_LV_PIDFILE"))
    {
        if (FILE* f = std::fopen(pidFile, "a"))
        {
            std::fprintf(f, "%d\n", static_cast<int>(getpid()));
            std::fclose(f);
        }
    }
    for (int i = 0; i < 300; ++i)
        usleep(100 * 1000);
    return 0;
}
