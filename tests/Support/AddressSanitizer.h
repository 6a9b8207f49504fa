#pragma once
// QEL_TEST_UNDER_ASAN is 1 in a program built with the address checks: GCC says so with
// __SANITIZE_ADDRESS__, clang through __has_feature.

#if defined(__SANITIZE_ADDRESS__)
#define QEL_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QEL_TEST_UNDER_ASAN 1
#endif
#endif
#ifndef QEL_TEST_UNDER_ASAN
#define QEL_TEST_UNDER_ASAN 0
#endif
