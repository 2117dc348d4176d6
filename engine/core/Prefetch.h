#pragma once
/// Asking the cache for memory before it is read. Loops over a big crowd's records find what
/// they point at scattered over the heap, each a dependent miss; asking a few entries ahead
/// overlaps the misses of several entries instead of taking them one after another. A prefetch
/// reads nothing, so one of memory freed meanwhile is harmless.
#include <cstddef>

namespace engine {

inline void Prefetch(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

/// Every cache line of the `bytes` bytes from `p` on.
inline void PrefetchBytes(const void* p, std::size_t bytes) {
    if (bytes == 0)
        return;
    const char* c = static_cast<const char*>(p);
    for (std::size_t off = 0; off < bytes; off += 64)
        Prefetch(c + off);
    Prefetch(c + bytes - 1);
}

}  // namespace engine
