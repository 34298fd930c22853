/*
 * Raises the calling thread's nice value.
 */
#include "ThreadPriority.h"

#include <algorithm>
#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

void RunThreadBehind(int nSteps)
{
    constexpr int kLowest = 19;
    const id_t nThread = static_cast<id_t>(gettid());
    // getpriority can rightly return -1, so only errno, cleared beforehand, reveals failure.
    errno = 0;
    const int nNow = getpriority(PRIO_PROCESS, nThread);
    if (errno == 0)
        setpriority(PRIO_PROCESS, nThread, std::min(nNow + nSteps, kLowest));
}
