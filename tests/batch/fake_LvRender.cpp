// A stand-in for LvRender. Appends its arguments to the file $LV_FAKE_RENDER_LOG (each
// argument ended by NUL, the call by a line feed), reports frames on standard error as
// LvRender does into a pipe, and ends as the -out file's name asks: "status<n>" exits with n
// (after an error line), "crash" aborts, "slow" renders until SIGTERM and then exits 1 after
// the frame (writing that frame's number into $LV_FAKE_RENDER_STOPPED when set), "frames<n>"
// renders n frames of 20 ms and exits 0; anything else renders 3 frames and exits 0.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace
{
volatile std::sig_atomic_t gStop = 0;
void OnTerm(int)
{
    gStop = 1;
}
} // namespace

int main(int argc, char** argv)
{
    std::signal(SIGTERM, OnTerm);
    if (const char* log = std::getenv("LV_FAKE_RENDER_LOG"))
    {
        if (std::FILE* f = std::fopen(log, "ab"))
        {
            for (int i = 1; i < argc; ++i)
                std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, f);
            std::fputc('\n', f);
            std::fclose(f);
        }
    }
    std::string out;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-out") == 0)
            out = argv[i + 1];
    const std::string name = out.substr(out.rfind('/') + 1);
    if (name.rfind("status", 0) == 0)
    {
        std::fprintf(stderr, "Frame 1 of 2  elapsed 00:00:00  remaining 00:00:00\n");
        std::fprintf(stderr, "LvRender: the fake renderer was asked to fail\n");
        return std::atoi(name.c_str() + 6);
    }
    if (name.rfind("crash", 0) == 0)
        std::abort();
    if (name.rfind("slow", 0) == 0)
    {
        for (int frame = 1; frame <= 100000; ++frame)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::fprintf(stderr, "Frame %d of 100000  elapsed 00:00:00  remaining 00:00:01\n", frame);
            std::fflush(stderr);
            if (gStop)
            {
                if (const char* stopped = std::getenv("LV_FAKE_RENDER_STOPPED"))
                    if (std::FILE* f = std::fopen(stopped, "wb"))
                    {
                        std::fprintf(f, "%d", frame);
                        std::fclose(f);
                    }
                return 1;
            }
        }
        return 0;
    }
    if (name.rfind("frames", 0) == 0)
    {
        const int frames = std::atoi(name.c_str() + 6);
        for (int frame = 1; frame <= frames; ++frame)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::fprintf(stderr, "Frame %d of %d  elapsed 00:00:00  remaining 00:00:01\n", frame, frames);
            std::fflush(stderr);
        }
        return 0;
    }
    for (int frame = 1; frame <= 3; ++frame)
        std::fprintf(stderr, "Frame %d of 3  elapsed 00:00:00  remaining 00:00:00\n", frame);
    return 0;
}
