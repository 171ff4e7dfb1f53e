// Whether this build runs under a sanitizer (ASan or TSan). Their allocators keep their own books
// and they keep shadow memory for what the process writes, so the process's heap and resident
// figures say nothing about its own memory there; tests of those figures skip.
#pragma once

namespace testing_support {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kUnderSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kUnderSanitizer = true;
#else
inline constexpr bool kUnderSanitizer = false;
#endif
#else
inline constexpr bool kUnderSanitizer = false;
#endif

}  // namespace testing_support
