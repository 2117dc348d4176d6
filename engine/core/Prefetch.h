#pragma once
/// Asking the cache for memory before it is read. Loops over a big crowd's records find what
/// they point at scattered over the heap, each a dependent miss; asking a few entries ahead
/// overlaps the misses of several entries instead of taking them one after another. A prefetch
/// reads nothing, so one of memory freed meanwhile is harmless.
#include <cstddef>
#include <cstdint>

namespace engine {

/// GCC deletes a loop whose body is nothing but __builtin_prefetch (GCC 12 at -O2 drops the
/// loop of PrefetchBytes entirely), so on x86 the line is asked for with an instruction the
/// compiler must keep.
inline void Prefetch(const void* p) {
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#elif defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

/// Every cache line of the `bytes` bytes from `p` on.
inline void PrefetchBytes(const void* p, std::size_t bytes) {
    const auto first = reinterpret_cast<std::uintptr_t>(p) & ~std::uintptr_t{63};
    const auto end = reinterpret_cast<std::uintptr_t>(p) + bytes;
    for (std::uintptr_t line = first; line < end; line += 64)
        Prefetch(reinterpret_cast<const void*>(line));
}

}  // namespace engine
