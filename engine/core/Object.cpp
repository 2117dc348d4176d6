#include "engine/core/Object.h"

#include "engine/core/ObjectHeap.h"

namespace engine {
namespace {

// Slot 0 is never handed out, so a zeroed Ref can never look alive.
struct SlotTable {
    std::vector<std::uint32_t> generation{1};
    std::vector<bool> used{true};
    std::vector<std::uint32_t> free;
    std::size_t live = 0;
};
SlotTable& Slots() {
    static SlotTable t;
    return t;
}

}  // namespace

Object::Object() {
    auto& t = Slots();
    if (!t.free.empty()) {
        slot_ = t.free.back();
        t.free.pop_back();
    } else {
        slot_ = static_cast<std::uint32_t>(t.generation.size());
        t.generation.push_back(1);
        t.used.push_back(false);
        generations_ = t.generation.data();
        slotCount_ = t.generation.size();
    }
    t.used[slot_] = true;
    generation_ = t.generation[slot_];
    ++t.live;
}

Object::~Object() {
    auto& t = Slots();
    // Generations wrap after 2^32 reuses of one slot; unsigned arithmetic keeps that defined.
    if (++t.generation[slot_] == kNoGeneration)
        ++t.generation[slot_];
    t.used[slot_] = false;
    t.free.push_back(slot_);
    --t.live;
}

void* Object::operator new(std::size_t bytes) {
    return ObjectHeap::Allocate(bytes);
}

void Object::operator delete(void* p, std::size_t bytes) noexcept {
    ObjectHeap::Release(p, bytes);
}

std::size_t Object::LiveCount() {
    return Slots().live;
}

}  // namespace engine
