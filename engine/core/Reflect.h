/*
 * Describes C++ types at run time, so that scene data, cloning, injection and events can reach
 * their fields and methods by name. ValueTraits is chosen at compile time from a field's type, and
 * TypeBuilder wraps it in closures that take void pointers and stores them in the TypeInfo.
 * Containers and records call the traits of what they hold, so nested values are handled
 * recursively. SWL_TYPE creates a static Registrar, which fills the TypeInfo during static
 * initialisation and then adds it to the TypeRegistry. The object pointer given to a closure must
 * be a pointer to the registering class turned into void*, which for components is what
 * fromComponent returns.
 */
#pragma once
/// Registration of types, fields and methods (see TypeRegistry.h), and the value traits that
/// read, write and clone field values.
///
///     class Spinner : public engine::Behaviour {
///         SWL_REFLECT(Spinner);          // lets the registration reach private members
///         float _speed = 90;
///         Ref<Transform> _target;
///         void Flip();
///     };
///
///     // In Spinner.cpp:
///     SWL_TYPE(Spinner, engine::Behaviour) {
///         t.Field("_speed", &Spinner::_speed);
///         t.Field("_target", &Spinner::_target);
///         t.Field("_bus", &Spinner::_bus, engine::In);   // marked for injection
///         t.Method("Flip", &Spinner::Flip);              // callable by name (events)
///         t.Sub("OnStart", &Spinner::OnStart);           // marked signal handler
///     }
///
/// Value kinds a field can hold: bool, integers, floats, enums, std::string, Vector2/3/4,
/// Quaternion, Color, Ref<GameObject>, Ref<T> of a component type, T* of a plain service type
/// (injection only), std::vector<X> (an array), List<X> (the generic list), std::shared_ptr<A> of
/// a registered asset kind, and records whose fields are registered with SWL_TYPE(Record, void).
/// Other types can join by specialising engine::ValueTraits.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Serialization.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

/// The generic list type: an ordered, growable list. Distinct from std::vector (an array) so that
/// the registry can tell the two apart.
template <class T>
class List : public std::vector<T> {
  public:
    using std::vector<T>::vector;
    // Has to be spelled out: default constructors are not inherited, and the converting
    // constructor below suppresses the implicit one.
    List() = default;
    List(const std::vector<T>& v) : std::vector<T>(v) {}
    void Add(const T& v) { this->push_back(v); }
    int Count() const { return static_cast<int>(this->size()); }
};

template <class C>
class TypeBuilder;

// Register has no general definition; SWL_TYPE supplies a specialisation per type. A type that is
// never registered this way still compiles as a record field, but ReadRecord refuses it for having
// no registered fields.
template <class T>
struct Reflect {
    static void Register(TypeBuilder<T>& t);
};

/// Names of an enum's values for scene files ("Run" as well as 1).
template <class E>
struct EnumNames {
    // One changeable table per enum, built on first use, so it can be filled from static
    // initialisers in any file. While it is empty, texts are refused and numbers are checked only
    // against the underlying type.
    static std::vector<std::pair<std::string, int>>& Table() {
        static std::vector<std::pair<std::string, int>> t;
        return t;
    }
};

/// True for an enum whose values are bits that combine (a number in scene data may then be any
/// combination of the named bits, not only a named value).
template <class E>
struct EnumIsFlags : std::false_type {};

// ------------------------------------------------------------------ value traits

template <class T, class Enable = void>
struct ValueTraits;

/// Class types read as records (registered fields). A class type with value traits of its own
/// specialises this to false.
template <class T>
struct IsRecordType : std::bool_constant<std::is_class_v<T> && !std::is_base_of_v<Object, T>> {};
// The types below have traits of their own and are taken out here, so that the record traits,
// which IsRecordType switches on, do not match them as well.
template <>
struct IsRecordType<std::string> : std::false_type {};
template <>
struct IsRecordType<Color> : std::false_type {};
template <>
struct IsRecordType<Quaternion> : std::false_type {};
template <int N, class F, glm::qualifier Q>
struct IsRecordType<glm::vec<N, F, Q>> : std::false_type {};
template <class E, class A>
struct IsRecordType<std::vector<E, A>> : std::false_type {};
// List needs its own line although it derives from std::vector, since a template specialisation
// matches the exact type and not a derived one.
template <class E>
struct IsRecordType<List<E>> : std::false_type {};
template <class E>
struct IsRecordType<std::shared_ptr<E>> : std::false_type {};
template <class E>
struct IsRecordType<Ref<E>> : std::false_type {};

namespace detail {
bool ReadNumber(const Json& j, double& out, ReadContext& ctx);
bool ReadFloats(const Json& j, float* out, int n, ReadContext& ctx, const char* what);
bool ReadColor(const Json& j, Color& out, ReadContext& ctx);
bool ReadQuaternion(const Json& j, Quaternion& out, ReadContext& ctx);
Object* ResolveRef(const Json& j, const TypeInfo& wanted, ReadContext& ctx);
Json WriteRef(const Object* o, WriteContext& ctx);
bool ReadRecord(const Json& j, void* record, const TypeInfo& type, ReadContext& ctx);
void WriteRecord(const void* record, const TypeInfo& type, Json& out, WriteContext& ctx);
void CopyRecord(const void* src, void* dst, const TypeInfo& type, const CloneMap& map);
}  // namespace detail

// Defaults for the facts TypeBuilder::Field copies into each FieldInfo. There is nothing virtual
// here: a derived trait replaces one by declaring a static member of the same name, which hides
// this one.
struct ValueTraitsBase {
    static constexpr FieldShape shape = FieldShape::Single;
    static constexpr bool editorSet = true;
    static const TypeInfo* Element() { return nullptr; }
    static constexpr bool elementIsComponent = false;
};

template <>
struct ValueTraits<bool> : ValueTraitsBase {
    static bool Read(const Json& j, bool& v, ReadContext& ctx) {
        // The comma makes the function return success rather than the value: `false` in the data
        // sets v to false and still returns true. Other traits use the same form.
        if (j.is_boolean())
            return v = j.get<bool>(), true;
        // Any whole number is taken, zero as false and the rest as true, so 2 reads as true. 1.0
        // is a floating-point number in JSON and is refused.
        if (j.is_number_integer())
            return v = j.get<long long>() != 0, true;
        ctx.Error("expected a boolean");
        return false;
    }
    static void Write(const bool& v, Json& j, WriteContext&) { j = v; }
    static void Copy(const bool& s, bool& d, const CloneMap&) { d = s; }
};

namespace detail {
/// A whole number of the JSON value that fits T, checked before any conversion (converting a
/// double outside the range of an integer type is undefined). Errors name the reason.
template <class T>
bool ReadWhole(const Json& j, T& v, ReadContext& ctx) {
    using Limits = std::numeric_limits<T>;
    // Must come before the signed test, because the JSON library also counts unsigned values as
    // integers, and one above the int64 maximum would not survive being fetched as int64. For a
    // 32-bit int, 3000000000 is greater than 2147483647 and is refused.
    if (j.is_number_unsigned()) {
        const auto u = j.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(Limits::max())) {
            ctx.Error("number out of range");
            return false;
        }
        v = static_cast<T>(u);
        return true;
    }
    if (j.is_number_integer()) {
        const auto i = j.get<std::int64_t>();
        // std::in_range compares by value across signedness, so -1 is refused for an unsigned T,
        // where a plain comparison would first turn -1 into a huge number. It does not accept
        // character types, so a field of plain char does not compile.
        if (!std::in_range<T>(i)) {
            ctx.Error("number out of range");
            return false;
        }
        v = static_cast<T>(i);
        return true;
    }
    double d;
    if (!ReadNumber(j, d, ctx))
        return false;
    // 3.0 goes on and is stored as 3, while 3.5 stops here.
    if (d != std::trunc(d)) {
        ctx.Error("expected a whole number");
        return false;
    }
    // Both bounds are powers of two, so exact in a double: [lowest, max + 1).
    const double lo = static_cast<double>(Limits::lowest());
    // For int8 lo is -128, so the limit is 128; for uint8 it is 255 + 1 = 256. Signed types use
    // -lo because the int64 maximum has no exact double. The uint64 maximum already rounds up to
    // 2^64 when converted, and adding 1 leaves it there.
    const double hiExclusive = std::is_signed_v<T> ? -lo : static_cast<double>(Limits::max()) + 1.0;
    if (!(d >= lo && d < hiExclusive)) {
        ctx.Error("number out of range");
        return false;
    }
    v = static_cast<T>(d);
    return true;
}
}  // namespace detail

template <class T>
struct ValueTraits<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>>
    : ValueTraitsBase {
    static bool Read(const Json& j, T& v, ReadContext& ctx) {
        if constexpr (std::is_integral_v<T>) {
            return detail::ReadWhole(j, v, ctx);
        } else {
            double d;
            if (!detail::ReadNumber(j, d, ctx))
                return false;
            // Narrows only for float, where 1e39 is refused; a finite double is within the limit
            // of double by definition.
            if (std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max())) {
                ctx.Error("number out of range");
                return false;
            }
            v = static_cast<T>(d);
            return true;
        }
    }
    static void Write(const T& v, Json& j, WriteContext&) { j = v; }
    static void Copy(const T& s, T& d, const CloneMap&) { d = s; }
};

template <class E>
struct ValueTraits<E, std::enable_if_t<std::is_enum_v<E>>> : ValueTraitsBase {
    static bool Read(const Json& j, E& v, ReadContext& ctx) {
        const auto& names = EnumNames<E>::Table();
        // A text must match a listed name exactly, including case.
        if (j.is_string()) {
            for (auto& [name, value] : names)
                if (name == j.get<std::string>())
                    return v = static_cast<E>(value), true;
            ctx.Error("unknown enum name '" + j.get<std::string>() + "'");
            return false;
        }
        // Read in the enum's underlying type, so 300 for an enum stored in a uint8 is refused
        // before the cast could wrap it to 44.
        std::underlying_type_t<E> raw;
        if (!detail::ReadWhole(j, raw, ctx))
            return false;
        if (!names.empty() && !NamedOrFlags(static_cast<long long>(raw), names)) {
            ctx.Error("number out of range");
            return false;
        }
        v = static_cast<E>(raw);
        return true;
    }
    // Written as a number even when it was read from a name; the number branch of Read takes it
    // back.
    static void Write(const E& v, Json& j, WriteContext&) { j = static_cast<long long>(v); }
    static void Copy(const E& s, E& d, const CloneMap&) { d = s; }

  private:
    /// Where an enum lists its names, a number is one of the named values, or for a flag set a
    /// combination of the named bits.
    static bool NamedOrFlags(long long raw, const std::vector<std::pair<std::string, int>>& names) {
        // Gathers the named bits. With names for 1, 2 and 4, bits is 7: 5 passes because 5 & ~7 is
        // 0, and 8 fails. Zero passes only when it is itself a named value.
        long long bits = 0;
        for (auto& [name, value] : names) {
            if (value == raw)
                return true;
            // Zero and negative names are kept out of the mask: a name for -1 would set every bit
            // and let any positive number through.
            if (value > 0)
                bits |= value;
        }
        return EnumIsFlags<E>::value && raw > 0 && (raw & ~bits) == 0;
    }
};

template <>
struct ValueTraits<std::string> : ValueTraitsBase {
    static bool Read(const Json& j, std::string& v, ReadContext& ctx) {
        if (!j.is_string()) {
            ctx.Error("expected a text");
            return false;
        }
        v = j.get<std::string>();
        return true;
    }
    static void Write(const std::string& v, Json& j, WriteContext&) { j = v; }
    static void Copy(const std::string& s, std::string& d, const CloneMap&) { d = s; }
};

template <int N>
struct VecTraits : ValueTraitsBase {
    using V = glm::vec<N, float, glm::defaultp>;
    static bool Read(const Json& j, V& v, ReadContext& ctx) {
        // Sized for the largest N. Reading into a local array also leaves v unchanged when an
        // element fails.
        float f[4] = {0, 0, 0, 0};
        if (!detail::ReadFloats(j, f, N, ctx, "vector"))
            return false;
        for (int i = 0; i < N; ++i)
            v[i] = f[i];
        return true;
    }
    static void Write(const V& v, Json& j, WriteContext&) {
        j = Json::array();
        for (int i = 0; i < N; ++i)
            j.push_back(v[i]);
    }
    static void Copy(const V& s, V& d, const CloneMap&) { d = s; }
};
template <>
struct ValueTraits<Vector2> : VecTraits<2> {};
template <>
struct ValueTraits<Vector3> : VecTraits<3> {};
template <>
struct ValueTraits<Vector4> : VecTraits<4> {};

template <>
struct ValueTraits<Quaternion> : ValueTraitsBase {
    static bool Read(const Json& j, Quaternion& v, ReadContext& ctx) {
        return detail::ReadQuaternion(j, v, ctx);
    }
    // The same x, y, z, w order that ReadQuaternion expects for four numbers. A rotation given as
    // three Euler angles is therefore written back in the four-number form.
    static void Write(const Quaternion& v, Json& j, WriteContext&) { j = {v.x, v.y, v.z, v.w}; }
    static void Copy(const Quaternion& s, Quaternion& d, const CloneMap&) { d = s; }
};

template <>
struct ValueTraits<Color> : ValueTraitsBase {
    static bool Read(const Json& j, Color& v, ReadContext& ctx) { return detail::ReadColor(j, v, ctx); }
    // Written as an array of floats and not as hex text, so components are neither rounded to
    // steps of 1/255 nor limited to 0..1.
    static void Write(const Color& v, Json& j, WriteContext&) { j = {v.r, v.g, v.b, v.a}; }
    static void Copy(const Color& s, Color& d, const CloneMap&) { d = s; }
};

/// References to scene objects and components.
template <class T>
struct ValueTraits<Ref<T>> : ValueTraitsBase {
    static_assert(std::is_base_of_v<Object, T>, "Ref<T> needs an object or component type");
    static const TypeInfo* Element() { return &TypeOf<T>(); }
    static constexpr bool elementIsComponent = std::is_base_of_v<Component, T>;
    static bool Read(const Json& j, Ref<T>& v, ReadContext& ctx) {
        // A null in the data is a valid value that clears the reference. An unresolved one returns
        // false below and leaves v as it was, the error having been reported by ResolveRef.
        if (j.is_null())
            return v.Reset(), true;
        Object* o = detail::ResolveRef(j, TypeOf<T>(), ctx);
        if (!o)
            return false;
        // These casts are not checked at run time; they rely on the resolver returning only
        // objects of the wanted type, which is why TypeOf<T>() is passed to it.
        if constexpr (std::is_same_v<T, GameObject>)
            v.Reset(static_cast<GameObject*>(o));
        else if constexpr (std::is_base_of_v<Component, T>)
            v.Reset(static_cast<T*>(static_cast<Component*>(o)));
        else
            v.Reset(static_cast<T*>(o));
        return true;
    }
    static void Write(const Ref<T>& v, Json& j, WriteContext& ctx) { j = detail::WriteRef(v.Get(), ctx); }
    // The target goes through the clone map instead of being copied, so that references inside a
    // cloned group can lead to the clones.
    static void Copy(const Ref<T>& s, Ref<T>& d, const CloneMap& map) { d.Reset(map.Remap(s.Get())); }
};

/// Pointers to plain services: filled by injection, never by the editor.
template <class T>
struct ValueTraits<T*> : ValueTraitsBase {
    static_assert(!std::is_base_of_v<Object, T>, "hold scene objects and components through Ref<T>");
    // Makes ReadRecord and WriteRecord pass over the field. Read and Write must exist all the
    // same, because TypeBuilder::Field builds closures that call them for every field type.
    static constexpr bool editorSet = false;
    static const TypeInfo* Element() { return &TypeOf<T>(); }
    static bool Read(const Json&, T*&, ReadContext& ctx) {
        ctx.Error("this field is not set from scene data");
        return false;
    }
    static void Write(T* const&, Json& j, WriteContext&) { j = nullptr; }
    // A clone shares the service with its original.
    static void Copy(T* const& s, T*& d, const CloneMap&) { d = s; }
};

// Works for both vector and List; the shape parameter is what lets the registry tell them apart.
// Elements are default-constructed before they are read, so E needs a default constructor.
template <class Container, FieldShape Shape>
struct SequenceTraits : ValueTraitsBase {
    using E = typename Container::value_type;
    static constexpr FieldShape shape = Shape;
    // Passes on what the element refers to: a vector of Ref<T> reports T, and a vector of int
    // reports null.
    static const TypeInfo* Element() { return ValueTraits<E>::Element(); }
    static constexpr bool elementIsComponent = ValueTraits<E>::elementIsComponent;
    static bool Read(const Json& j, Container& v, ReadContext& ctx) {
        if (!j.is_array()) {
            ctx.Error("expected an array");
            return false;
        }
        // Elements that fail are left out and the rest are kept, and v is replaced even when the
        // result is false. [1, "x", 3] read as integers gives {1, 3} and false, so later elements
        // move down. Only data that is no array leaves v untouched.
        Container out;
        bool ok = true;
        for (std::size_t i = 0; i < j.size(); ++i) {
            ReadContext::Scope s(ctx, i);
            E e{};
            if (ValueTraits<E>::Read(j[i], e, ctx))
                out.push_back(std::move(e));
            else
                ok = false;
        }
        v = std::move(out);
        return ok;
    }
    static void Write(const Container& v, Json& j, WriteContext& ctx) {
        j = Json::array();
        for (const E& e : v) {
            Json x;
            ValueTraits<E>::Write(e, x, ctx);
            j.push_back(std::move(x));
        }
    }
    static void Copy(const Container& s, Container& d, const CloneMap& map) {
        // Built aside and moved in at the end, so source and target may be the same container.
        // Each element goes through its own Copy, which is what remaps references held inside.
        Container out;
        out.resize(s.size());
        for (std::size_t i = 0; i < s.size(); ++i)
            ValueTraits<E>::Copy(s[i], out[i], map);
        d = std::move(out);
    }
};

template <class E>
struct ValueTraits<std::vector<E>> : SequenceTraits<std::vector<E>, FieldShape::Array> {};
template <class E>
struct ValueTraits<List<E>> : SequenceTraits<List<E>, FieldShape::List> {};

/// Shared assets (materials, animation set-ups, ...), by name.
template <class A>
struct ValueTraits<std::shared_ptr<A>> : ValueTraitsBase {
    // False does not mean that v is unset: an asset that was found but has problems is assigned
    // and still reported as a failure. Only a missing store or an asset that cannot be had leaves
    // v as it was.
    static bool Read(const Json& j, std::shared_ptr<A>& v, ReadContext& ctx) {
        if (j.is_null())
            return v.reset(), true;
        if (!ctx.GetAssets()) {
            ctx.Error("no asset store to look assets up in");
            return false;
        }
        std::string error;
        auto a = ctx.GetAssets()->template Get<A>(j, error);
        if (!a) {
            ctx.Error(error);
            return false;
        }
        // The asset is kept (it may still show), but its damage is this scene's load error too.
        bool clean = true;
        if (!error.empty()) {
            ctx.Error("in the inline asset: " + error);
            clean = false;
        }
        // The problems are looked up by the asset's address on each read, so a damaged asset used
        // by several fields is reported for every one of them.
        if (const auto* problems = ctx.GetAssets()->LoadProblems(a.get()))
            for (const std::string& p : *problems) {
                ctx.Error("in the asset it names: " + p);
                clean = false;
            }
        v = std::move(a);
        return clean;
    }
    static void Write(const std::shared_ptr<A>& v, Json& j, WriteContext&) {
        j = v ? Json(Assets::NameOf(v.get())) : Json(nullptr);
    }
    // Copies the pointer only, so clones share one asset and a change to it shows in all of them.
    static void Copy(const std::shared_ptr<A>& s, std::shared_ptr<A>& d, const CloneMap&) { d = s; }
};

/// Records (plain structs) whose fields are registered.
template <class R>
struct ValueTraits<R, std::enable_if_t<IsRecordType<R>::value>> : ValueTraitsBase {
    static bool Read(const Json& j, R& v, ReadContext& ctx) {
        return detail::ReadRecord(j, &v, TypeOf<R>(), ctx);
    }
    static void Write(const R& v, Json& j, WriteContext& ctx) {
        detail::WriteRecord(&v, TypeOf<R>(), j, ctx);
    }
    static void Copy(const R& s, R& d, const CloneMap& map) {
        // The order matters. Plain assignment first carries over members that are not registered,
        // then CopyRecord goes over the registered fields and remaps their references. The other
        // way round, the assignment would put the original's references back. A record that cannot
        // be assigned gets its registered fields only.
        if constexpr (std::is_copy_assignable_v<R>)
            d = s;
        detail::CopyRecord(&s, &d, TypeOf<R>(), map);
    }
};

// ------------------------------------------------------------------ builder

template <class C>
class TypeBuilder {
  public:
    explicit TypeBuilder(TypeInfo& t) : t_(t) {}

    /// A field of this class (not of a base class). Marks: In, Get, GetChild, Find, or-ed.
    template <class M>
    TypeBuilder& Field(const char* name, M C::*member, std::uint8_t marks = NoMark) {
        using VT = ValueTraits<M>;
        FieldInfo f;
        f.name = name;
        f.owner = &t_;
        f.marks = marks;
        f.shape = VT::shape;
        f.elementType = VT::Element();
        f.elementIsComponent = VT::elementIsComponent;
        f.editorSet = VT::editorSet;
        // The closures capture just the pointer to member and get the object on each call. The
        // void* is cast straight back to C*, so it must have been made from a C*; one made from a
        // base pointer may hold another address when C has several bases.
        f.read = [member](void* self, const Json& j, ReadContext& ctx) {
            return VT::Read(j, static_cast<C*>(self)->*member, ctx);
        };
        f.write = [member](const void* self, Json& j, WriteContext& ctx) {
            VT::Write(static_cast<const C*>(self)->*member, j, ctx);
        };
        f.copy = [member](const void* src, void* dst, const CloneMap& map) {
            VT::Copy(static_cast<const C*>(src)->*member, static_cast<C*>(dst)->*member, map);
        };
        AddAssigners<M>(f, member);
        t_.fields.push_back(std::move(f));
        return *this;
    }

    /// A public method callable by name from editor data, with no parameter or one of bool, int,
    /// float, std::string, or an object.
    template <class R>
    TypeBuilder& Method(const char* name, R (C::*fn)(), bool isPrivate = false) {
        MethodInfo m;
        m.name = name;
        m.owner = &t_;
        m.isPrivate = isPrivate;
        // The argument is ignored, so a method without parameters can be bound to an event that
        // sends one. The method's result is dropped.
        m.invoke = [fn](void* self, const MethodArg&) { (static_cast<C*>(self)->*fn)(); };
        t_.methods.push_back(std::move(m));
        return *this;
    }
    template <class R, class P>
    TypeBuilder& Method(const char* name, R (C::*fn)(P), bool isPrivate = false) {
        using A = std::decay_t<P>;
        MethodInfo m;
        m.name = name;
        m.owner = &t_;
        m.isPrivate = isPrivate;
        m.paramType = typeid(A);
        // The converted value is a temporary that lives until the call returns. A method may take
        // it by const reference but must not keep its address.
        m.invoke = [fn](void* self, const MethodArg& arg) {
            (static_cast<C*>(self)->*fn)(ConvertArg<A>(arg));
        };
        // Skips conversion: arg must point to an object of type A. Nothing here checks that, so
        // the caller has to compare against paramType first.
        m.invokeRaw = [fn](void* self, const void* arg) {
            (static_cast<C*>(self)->*fn)(*static_cast<const A*>(arg));
        };
        t_.methods.push_back(std::move(m));
        return *this;
    }

    /// A method marked as a signal handler: one parameter, the record, whose type is the key.
    template <class R, class P>
    TypeBuilder& Sub(const char* name, R (C::*fn)(P), bool isPrivate = false) {
        using Rec = std::decay_t<P>;
        MethodInfo m;
        m.name = name;
        m.owner = &t_;
        m.isPrivate = isPrivate;
        m.sub = true;
        m.paramType = typeid(Rec);
        m.invokeRaw = [fn](void* self, const void* arg) {
            (static_cast<C*>(self)->*fn)(*static_cast<const Rec*>(arg));
        };
        // A call by name has no record to pass, so the handler receives a default-constructed one,
        // whatever the argument holds. Rec must therefore have a default constructor.
        m.invoke = [fn](void* self, const MethodArg&) { (static_cast<C*>(self)->*fn)(Rec{}); };
        t_.methods.push_back(std::move(m));
        return *this;
    }

    TypeInfo& Info() { return t_; }

  private:
    template <class A>
    static A ConvertArg(const MethodArg& arg) {
        // Picks by the parameter's type and then looks for the argument kinds that suit it. A kind
        // that does not suit gives the default value without an error: the text "5" passed to an
        // int parameter arrives as 0.
        if constexpr (std::is_same_v<A, bool>) {
            if (auto* b = std::get_if<bool>(&arg))
                return *b;
            if (auto* i = std::get_if<int>(&arg))
                return *i != 0;
            return false;
        } else if constexpr (std::is_enum_v<A> || std::is_integral_v<A>) {
            if (auto* i = std::get_if<int>(&arg))
                return static_cast<A>(*i);
            // Going through int cuts off the fraction: 2.9 becomes 2 and -2.9 becomes -2.
            if (auto* f = std::get_if<float>(&arg))
                return static_cast<A>(static_cast<int>(*f));
            return A{};
        } else if constexpr (std::is_floating_point_v<A>) {
            if (auto* f = std::get_if<float>(&arg))
                return static_cast<A>(*f);
            if (auto* i = std::get_if<int>(&arg))
                return static_cast<A>(*i);
            return A{};
        } else if constexpr (std::is_same_v<A, std::string>) {
            if (auto* s = std::get_if<std::string>(&arg))
                return *s;
            return {};
        } else if constexpr (std::is_pointer_v<A> &&
                             std::is_base_of_v<Object, std::remove_cv_t<std::remove_pointer_t<A>>>) {
            // The cast is checked, so an object of an unrelated type arrives as null, and methods
            // that take an object must be ready for that.
            if (auto* o = std::get_if<Object*>(&arg))
                return dynamic_cast<A>(*o);
            return nullptr;
        } else {
            return A{};
        }
    }

    template <class M>
    static void AddAssigners(FieldInfo& f, M C::*member) {
        // Sets at most one assigner, by the kind of field; for other kinds all of them stay unset.
        // The void* given to assignPlain must have been made from a T*, since it is cast straight
        // back.
        if constexpr (std::is_pointer_v<M>) {
            using T = std::remove_pointer_t<M>;
            f.assignPlain = [member](void* self, void* value) {
                static_cast<C*>(self)->*member = static_cast<T*>(value);
            };
        } else if constexpr (IsRef<M>::value) {
            using T = typename IsRef<M>::type;
            if constexpr (std::is_base_of_v<Component, T>) {
                // The downcast is unchecked, so whoever injects must already have matched the
                // component against elementType. A null clears the reference.
                f.assignComponent = [member](void* self, Component* value) {
                    (static_cast<C*>(self)->*member).Reset(value ? static_cast<T*>(value) : nullptr);
                };
            }
        } else if constexpr (IsVectorOfRef<M>::value) {
            using T = typename IsVectorOfRef<M>::type;
            if constexpr (std::is_base_of_v<Component, T>) {
                // Replaces the whole array, dropping whatever it held before.
                f.assignArray = [member](void* self, const std::vector<Component*>& values) {
                    M out;
                    for (Component* v : values)
                        out.push_back(Ref<T>(static_cast<T*>(v)));
                    static_cast<C*>(self)->*member = std::move(out);
                };
            }
        }
    }

    template <class X>
    struct IsRef : std::false_type {};
    template <class X>
    struct IsRef<Ref<X>> : std::true_type {
        using type = X;
    };
    // Matches std::vector only. A List of references falls to the general case and so gets no
    // assignArray.
    template <class X>
    struct IsVectorOfRef : std::false_type {};
    template <class X>
    struct IsVectorOfRef<std::vector<Ref<X>>> : std::true_type {
        using type = X;
    };

    TypeInfo& t_;
};

template <class C, class Base>
struct Registrar {
    // Runs during static initialisation, in no fixed order between files.
    explicit Registrar(const char* name) {
        TypeInfo& t = TypeOf<C>();
        t.name = name;
        if constexpr (!std::is_void_v<Base>) {
            static_assert(std::is_base_of_v<Base, C>, "the base class must be a base of the class");
            // Only the address is kept and nothing is read from the base, so the base may be
            // registered later than this type.
            t.base = &TypeOf<Base>();
        }
        if constexpr (std::is_base_of_v<Component, C>) {
            t.isComponent = true;
            t.isAbstract = std::is_abstract_v<C>;
            // The cast is made here, where C is known, so that the address is adjusted when C has
            // several bases. The field and method closures depend on getting exactly this pointer.
            t.fromComponent = [](Component* c) -> void* { return static_cast<C*>(c); };
            t.fromComponentConst = [](const Component* c) -> const void* { return static_cast<const C*>(c); };
            // Abstract classes and those without a public default constructor are registered all
            // the same, but get no factory and cannot be created through it.
            if constexpr (!std::is_abstract_v<C> && std::is_default_constructible_v<C>)
                t.factory = [] {
                    std::unique_ptr<Component> c(new C());
                    // Done here because the exact class is known at compile time, and before the
                    // new component is handed out.
                    c->KeepOnlySteps(Component::StepsOverriddenBy<C>());
                    return c;
                };
        }
        TypeBuilder<C> b(t);
        Reflect<C>::Register(b);
        // Comes last, once the name, base, fields and methods are filled in.
        TypeRegistry::Add(t);
    }
};

}  // namespace engine

// Two steps are needed because ## pastes its operands unexpanded: used directly it would give
// swl_registrar___LINE__, while going through SWL_CAT gives a name such as swl_registrar_42.
#define SWL_CAT_(a, b) a##b
#define SWL_CAT(a, b) SWL_CAT_(a, b)

/// Inside a class body: gives the registration access to private members.
#define SWL_REFLECT(Class) friend struct ::engine::Reflect<Class>

/// At namespace scope in the class's .cpp (outside any namespace), followed by the body that
/// registers fields and methods through `t`.
#define SWL_TYPE(Class, Base) SWL_TYPE_NAMED(Class, Base, #Class)
// The specialisation is declared first because the Registrar's constructor uses it, and a
// specialisation must be declared before its first use. The definition header comes last, so the
// braces after the macro become its body. That body is an ordinary function, not an inline one, so
// using the macro for one class in two files clashes at link time.
#define SWL_TYPE_NAMED(Class, Base, Name)                                                \
    template <>                                                                          \
    void engine::Reflect<Class>::Register(engine::TypeBuilder<Class>& t);                \
    static const engine::Registrar<Class, Base> SWL_CAT(swl_registrar_, __LINE__){Name}; \
    template <>                                                                          \
    void engine::Reflect<Class>::Register([[maybe_unused]] engine::TypeBuilder<Class>& t)
