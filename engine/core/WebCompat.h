#pragma once
/// Standard library pieces that the browser toolchain's libc++ (version 13) lacks, supplied under
/// their standard names with the standard's results. The web build includes this header first in
/// every file (cmake/Web.cmake); the desktop build never sees it.
#include <bit>
#include <charconv>

#if defined(__EMSCRIPTEN__) && defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <type_traits>

namespace std {

template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
         is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}

namespace swl_detail {
inline to_chars_result CopyOut(char* first, char* last, const char* text, int n) {
    if (n < 0 || n > last - first)
        return {last, errc::value_too_large};
    std::memcpy(first, text, static_cast<std::size_t>(n));
    return {first + n, errc{}};
}
}  // namespace swl_detail

/// Scientific text with `precision` digits after the point ("d.ddde+XX"), as printf's %e writes it.
inline to_chars_result to_chars(char* first, char* last, double value, chars_format fmt, int precision) {
    char buf[400];
    const int n = fmt == chars_format::scientific ? std::snprintf(buf, sizeof buf, "%.*e", precision, value)
                  : fmt == chars_format::fixed    ? std::snprintf(buf, sizeof buf, "%.*f", precision, value)
                                                  : std::snprintf(buf, sizeof buf, "%.*g", precision, value);
    return swl_detail::CopyOut(first, last, buf, n);
}

/// The shortest text that reads back as the same value.
inline to_chars_result to_chars(char* first, char* last, double value, chars_format fmt) {
    char buf[400];
    int n = 0;
    for (int precision = 0; precision <= 17; ++precision) {
        n = fmt == chars_format::scientific ? std::snprintf(buf, sizeof buf, "%.*e", precision, value)
                                            : std::snprintf(buf, sizeof buf, "%.*g", precision + 1, value);
        if (std::strtod(buf, nullptr) == value || value != value)
            break;
    }
    return swl_detail::CopyOut(first, last, buf, n);
}

}  // namespace std
#endif
