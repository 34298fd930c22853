// Preloaded by the writer tests into a program they start, so that another process can act on a
// file while the program waits in its sync: before each sync of a regular file the program tells
// the test (through the socket named by LV_TEST_HELD_SYNC) which file it is about to sync, and
// syncs only once the test answers. Without that variable every sync runs as it would. Never
// linked into a program.
#include <dlfcn.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Long enough for a test on a busy machine; a test that never answers does not hang the program.
constexpr int kAnswerMilliseconds = 120000;

void WaitForTheTest(int fd)
{
    const char* socketPath = std::getenv("LV_TEST_HELD_SYNC");
    struct stat info
    {
    };
    if (socketPath == nullptr || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return;
    const int errnoBefore = errno;
    const int link = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath);
    if (link >= 0 && ::connect(link, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
    {
        char request[64];
        const int nRequest = std::snprintf(request, sizeof request, "%llu %llu\n",
                                           static_cast<unsigned long long>(info.st_dev),
                                           static_cast<unsigned long long>(info.st_ino));
        if (::write(link, request, static_cast<size_t>(nRequest)) == nRequest)
        {
            pollfd answer{link, POLLIN, 0};
            char byte = 0;
            if (::poll(&answer, 1, kAnswerMilliseconds) == 1)
                (void)::read(link, &byte, 1);
        }
    }
    if (link >= 0)
        ::close(link);
    errno = errnoBefore;
}

template <typename Function>
Function Next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}
} // namespace

extern "C"
{
    __attribute__((visibility("default"))) int fsync(int fd)
    {
        static const auto next = Next<int (*)(int)>("fsync");
        WaitForTheTest(fd);
        return next(fd);
    }

    __attribute__((visibility("default"))) int fdatasync(int fd)
    {
        static const auto next = Next<int (*)(int)>("fdatasync");
        WaitForTheTest(fd);
        return next(fd);
    }
}
