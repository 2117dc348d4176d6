#pragma once
/// Where scene objects and components live. A big crowd's frame walks thousands of small objects
/// per system pass; from the general heap they come scattered over tens of megabytes, so the walk
/// pays a page-table lookup for nearly every object besides the cache misses. This heap cuts them
/// from 2 MB blocks that the kernel is asked to back with huge pages, in the order they are made:
/// the objects of one unit, made one after another, end up side by side, and the whole crowd fits
/// in a handful of pages.
///
/// Freed blocks go to a list per 16-byte size class and are handed out again first. Memory is
/// kept for the life of the process. Main thread only, like the objects themselves.
///
/// Under AddressSanitizer or ThreadSanitizer every request goes to the global operator new
/// instead, so that those tools still see each object's lifetime.
#include <cstddef>

namespace engine {

class ObjectHeap {
  public:
    /// Whether requests are served from the blocks (false under the sanitizers).
    static constexpr bool kPooled =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
        false;
#else
        true;
#endif
#else
        true;
#endif

    /// Largest request served from the blocks; bigger ones go to the global operator new.
    static constexpr std::size_t kLargest = 2048;
    /// Every block handed out starts at a multiple of this.
    static constexpr std::size_t kAlignment = 16;
    static constexpr std::size_t kChunkBytes = std::size_t{2} << 20;

    static void* Allocate(std::size_t bytes);
    /// `bytes` must be the size given to Allocate.
    static void Release(void* p, std::size_t bytes) noexcept;

    struct Figures {
        std::size_t chunks = 0;     ///< 2 MB blocks taken from the system
        std::size_t bytesLive = 0;  ///< rounded sizes of the blocks handed out and not released
    };
    static Figures Stats();
};

}  // namespace engine
