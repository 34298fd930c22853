// A leak check a test can ask for at one point, in sanitizer builds (LV_SANITIZE=ON): ordinary
// builds cannot see leaks and report none, so a test asserts its other outcomes there too.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define LV_TEST_HAS_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LV_TEST_HAS_LSAN 1
#endif
#endif

#ifdef LV_TEST_HAS_LSAN
#include <sanitizer/lsan_interface.h>
#endif

// True when the leak checker finds memory that nothing points to any more (it prints the
// leaks). Runs the whole process's check, so a test calls it after freeing what it made.
inline bool Lv_TestLeaksFound()
{
#ifdef LV_TEST_HAS_LSAN
    return __lsan_do_recoverable_leak_check() != 0;
#else
    return false;
#endif
}
