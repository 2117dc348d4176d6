#include "engine/core/ObjectHeap.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#if !defined(__EMSCRIPTEN__) && __has_include(<sys/mman.h>)
#include <sys/mman.h>
#define SWL_OBJECT_HEAP_MMAP 1
#endif

namespace engine {
namespace {

constexpr std::size_t kClasses = ObjectHeap::kLargest / ObjectHeap::kAlignment;

std::size_t ClassOf(std::size_t bytes) {
    return (bytes + ObjectHeap::kAlignment - 1) / ObjectHeap::kAlignment - 1;
}

struct FreeBlock {
    FreeBlock* next;
};

struct Heap {
    std::array<FreeBlock*, kClasses> free{};
    char* cursor = nullptr;
    char* end = nullptr;
    std::vector<void*> chunks;
    std::size_t bytesLive = 0;

    // Where the system has huge pages, a chunk aligned to its own size, so that the kernel can
    // back it with one huge page.
    static void* NewChunk() {
        constexpr std::size_t size = ObjectHeap::kChunkBytes;
#ifdef SWL_OBJECT_HEAP_MMAP
        void* raw = ::mmap(nullptr, 2 * size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED)
            throw std::bad_alloc();
        const auto start = reinterpret_cast<std::uintptr_t>(raw);
        const std::uintptr_t aligned = (start + size - 1) & ~(std::uintptr_t{size} - 1);
        if (aligned > start)
            ::munmap(raw, aligned - start);
        if (const std::uintptr_t tail = start + 2 * size - (aligned + size); tail > 0)
            ::munmap(reinterpret_cast<void*>(aligned + size), tail);
#ifdef MADV_HUGEPAGE
        // Advice only: where huge pages are off or scarce the chunk is ordinary memory.
        ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
#endif
        return reinterpret_cast<void*>(aligned);
#else
        // No huge pages to line up with (the browser's memory): the blocks' own alignment will
        // do, and asking for more would waste up to a chunk of memory that is never given back.
        void* p = std::aligned_alloc(ObjectHeap::kAlignment, size);
        if (!p)
            throw std::bad_alloc();
        return p;
#endif
    }

    void* Allocate(std::size_t bytes) {
        const std::size_t c = ClassOf(bytes);
        const std::size_t rounded = (c + 1) * ObjectHeap::kAlignment;
        if (FreeBlock* b = free[c]) {
            free[c] = b->next;
            bytesLive += rounded;
            return b;
        }
        if (static_cast<std::size_t>(end - cursor) < rounded) {
            // The old chunk's tail (under kLargest bytes) is left unused. Room in the list
            // first, so that a failure there cannot lose a fresh chunk.
            chunks.reserve(chunks.size() + 1);
            chunks.push_back(NewChunk());
            cursor = static_cast<char*>(chunks.back());
            end = cursor + ObjectHeap::kChunkBytes;
        }
        void* p = cursor;
        cursor += rounded;
        bytesLive += rounded;
        return p;
    }

    void Release(void* p, std::size_t bytes) {
        const std::size_t c = ClassOf(bytes);
        auto* b = static_cast<FreeBlock*>(p);
        b->next = free[c];
        free[c] = b;
        bytesLive -= (c + 1) * ObjectHeap::kAlignment;
    }
};

// Never destroyed: objects held by other statics may be freed after this file's statics are gone.
Heap& TheHeap() {
    static Heap* h = new Heap;
    return *h;
}

}  // namespace

void* ObjectHeap::Allocate(std::size_t bytes) {
    if (!kPooled || bytes > kLargest)
        return ::operator new(bytes);
    return TheHeap().Allocate(bytes == 0 ? 1 : bytes);
}

void ObjectHeap::Release(void* p, std::size_t bytes) noexcept {
    if (!p)
        return;
    if (!kPooled || bytes > kLargest) {
        ::operator delete(p);
        return;
    }
    TheHeap().Release(p, bytes == 0 ? 1 : bytes);
}

ObjectHeap::Figures ObjectHeap::Stats() {
    const Heap& h = TheHeap();
    return {h.chunks.size(), h.bytesLive};
}

}  // namespace engine
