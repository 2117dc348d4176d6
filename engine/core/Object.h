#pragma once
/// Base of everything game code may hold a reference to (scene objects and components), and the
/// weak reference type Ref<T>.
///
/// Each live Object owns a slot in a global table; a Ref stores the slot and its generation.
/// Destruction bumps the generation, so every Ref to the object turns false at once, without any
/// bookkeeping on the referenced side. Main thread only.
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

namespace engine {

struct TypeInfo;

class Object {
  public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Every object and component lives in the object heap (ObjectHeap.h). Over-aligned types
    // take the global heap's aligned form.
    static void* operator new(std::size_t bytes);
    static void operator delete(void* p, std::size_t bytes) noexcept;
    static void* operator new(std::size_t bytes, std::align_val_t align) {
        return ::operator new(bytes, align);
    }
    // The global forms without the size: not every compiler declares the sized ones by default.
    static void operator delete(void* p, std::size_t, std::align_val_t align) noexcept {
        ::operator delete(p, align);
    }

    const std::string& GetName() const { return name_; }
    virtual void SetName(std::string name) { name_ = std::move(name); }

    std::uint32_t Slot() const { return slot_; }
    std::uint32_t Generation() const { return generation_; }

    /// True from the call to Destroy until the end of the frame, when destruction completes.
    bool IsDestroyPending() const { return destroyPending_; }

    /// True while the slot still belongs to this object. Inline: every Ref test and the signal
    /// bus's delivery run through it.
    /// A generation that no live object ever has, free for callers to mark "no object".
    static constexpr std::uint32_t kNoGeneration = 0xFFFFFFFFu;

    static bool IsAlive(std::uint32_t slot, std::uint32_t generation) {
        // A slot's generation moves on when its object is destroyed, so a match means alive.
        return slot < slotCount_ && generations_[slot] == generation;
    }

    /// Number of live objects (for leak checks in tests).
    static std::size_t LiveCount();

  protected:
    std::string name_;

  private:
    friend class World;
    friend class GameObject;
    std::uint32_t slot_;
    std::uint32_t generation_;
    bool destroyPending_ = false;
    // View of the slot table's generations (Object.cpp keeps it current).
    static inline const std::uint32_t* generations_ = nullptr;
    static inline std::size_t slotCount_ = 0;
};

/// Weak reference: tests true while its target exists, false once it is destroyed (after the end
/// of the frame in which Destroy was called) or when it was never set.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) { Reset(p); }
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& o)
        : ptr_(o.Raw()), slot_(o.slot_), gen_(o.gen_) {}

    void Reset(T* p = nullptr) {
        ptr_ = p;
        if (p) {
            const Object* o = p;
            slot_ = o->Slot();
            gen_ = o->Generation();
        } else {
            slot_ = 0;
            gen_ = 0;
        }
    }

    bool IsAlive() const { return ptr_ && Object::IsAlive(slot_, gen_); }
    explicit operator bool() const { return IsAlive(); }
    /// The target, or nullptr once it is gone.
    T* Get() const { return IsAlive() ? ptr_ : nullptr; }
    T* operator->() const { return ptr_check(); }
    T& operator*() const { return *ptr_check(); }
    /// The stored pointer without the liveness test; only for identity comparisons.
    T* Raw() const { return ptr_; }
    /// Whether both name the same object (alive or not), without the liveness test.
    template <class U>
    bool SameTarget(const Ref<U>& o) const {
        return slot_ == o.slot_ && gen_ == o.gen_;
    }

    template <class U>
    bool operator==(const Ref<U>& o) const {
        return Get() == o.Get();
    }
    bool operator==(std::nullptr_t) const { return !IsAlive(); }
    bool operator==(const T* p) const { return Get() == p; }

  private:
    template <class U>
    friend class Ref;
    T* ptr_check() const;
    T* ptr_ = nullptr;
    std::uint32_t slot_ = 0;
    std::uint32_t gen_ = 0;
};

/// Thrown when code dereferences a reference whose target is gone (a fault in the caller).
struct MissingReferenceError : std::exception {
    const char* what() const noexcept override { return "the object of this reference has been destroyed"; }
};

template <class T>
T* Ref<T>::ptr_check() const {
    if (!IsAlive())
        throw MissingReferenceError{};
    return ptr_;
}

/// Truth test shared by Ref and raw pointers, for generic code.
template <class T>
bool Alive(const Ref<T>& r) {
    return r.IsAlive();
}
inline bool Alive(const Object* o) {
    return o && Object::IsAlive(o->Slot(), o->Generation());
}

}  // namespace engine
