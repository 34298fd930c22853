/* Loaded by a test: its constructor runs inside dlopen, while the dynamic loader's lock is
   held, and keeps it there until the test writes to the pipe named in
   LV_TEST_LOADER_RELEASE_FD, after saying it has started through LV_TEST_LOADER_STARTED_FD.
   It gives up by itself after ten seconds. */
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

__attribute__((constructor)) static void HoldLoader(void)
{
    const char* started = getenv("LV_TEST_LOADER_STARTED_FD");
    const char* release = getenv("LV_TEST_LOADER_RELEASE_FD");
    if (started == NULL || release == NULL)
        return;
    const char c = 1;
    if (write(atoi(started), &c, 1) != 1)
        return;
    struct pollfd wait = {atoi(release), POLLIN, 0};
    poll(&wait, 1, 10000);
}
