#pragma once
/// The C++20 coroutine names for the host's routines. The browser toolchain's libc++ still keeps
/// them in <experimental/coroutine> (std::experimental), where its compiler also looks for them;
/// they are brought into std so that the routine code reads the same in every build.
#if defined(__EMSCRIPTEN__) && !__has_include(<coroutine>)
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::noop_coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#else
#include <coroutine>
#endif
