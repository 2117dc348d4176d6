/*
 * Turns JSON into field values and back for the kinds that need no template of their own: float
 * tuples, colours, rotations, references and records. The readers report a failure through the
 * ReadContext and return false or null. ReadRecord walks the members of the JSON object and hands
 * each to the closure kept in its FieldInfo, which may come back here for nested values, so the
 * recursion follows the shape of the data. WriteRecord and CopyRecord walk the registered fields
 * instead.
 */
#include "engine/core/Reflect.h"

#include <cmath>
#include <limits>

#include "engine/core/Log.h"

namespace engine::detail {

bool ReadNumber(const Json& j, double& out, ReadContext& ctx) {
    if (!j.is_number()) {
        ctx.Error("expected a number");
        return false;
    }
    out = j.get<double>();
    if (!std::isfinite(out)) {
        ctx.Error("expected a finite number");
        return false;
    }
    return true;
}

namespace {
/// A float from a JSON number: false when it is no finite number a float can hold.
bool ToFloat(const Json& j, float& out) {
    if (!j.is_number())
        return false;
    const double d = j.get<double>();
    // The range is checked on the double, because casting one outside float's range is undefined:
    // 1e39 is refused, while 1e-50 passes and becomes 0.
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
        return false;
    out = static_cast<float>(d);
    return true;
}
}  // namespace

// Takes an array of exactly n numbers or an object with the first n keys; n may be at most 4, the
// number of key names. Elements are stored as they are read, so after a failure `out` may be
// partly filled. The callers in these files therefore pass a local array.
bool ReadFloats(const Json& j, float* out, int n, ReadContext& ctx, const char* what) {
    static const char* keys[] = {"x", "y", "z", "w"};
    if (j.is_array() && static_cast<int>(j.size()) == n) {
        for (int i = 0; i < n; ++i) {
            if (!ToFloat(j[i], out[i])) {
                ctx.Error(std::string("expected a ") + what + " of " + std::to_string(n) + " numbers" +
                          (j[i].is_number() ? " (number out of range)" : ""));
                return false;
            }
        }
        return true;
    }
    if (j.is_object()) {
        for (int i = 0; i < n; ++i) {
            if (!j.contains(keys[i]) || !ToFloat(j[keys[i]], out[i])) {
                ctx.Error(std::string("expected a ") + what + " with numbers x, y" + (n > 2 ? ", z" : "") +
                          (n > 3 ? ", w" : "") + " (finite, in the range of a float)");
                return false;
            }
        }
        return true;
    }
    ctx.Error(std::string("expected a ") + what + " of " + std::to_string(n) + " numbers");
    return false;
}

bool ReadColor(const Json& j, Color& out, ReadContext& ctx) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        // Two hex digits become 0 to 1: "80" is 128, and 128 / 255 is about 0.502. std::stoi
        // throws on text without digits, so this may run only after `ok` has been tested.
        auto hex = [&](std::size_t i) { return std::stoi(s.substr(i, 2), nullptr, 16) / 255.0f; };
        bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                  s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
        if (!ok) {
            ctx.Error("expected a colour as \"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a]");
            return false;
        }
        out = Color(hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f);
        return true;
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        // Alpha starts at 1, so three components give an opaque colour. Components are not clamped
        // to 0..1.
        float f[4] = {0, 0, 0, 1};
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (!ToFloat(j[i], f[i])) {
                ctx.Error("expected colour components as numbers");
                return false;
            }
        }
        out = Color(f[0], f[1], f[2], f[3]);
        return true;
    }
    ctx.Error("expected a colour as \"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a]");
    return false;
}

bool ReadQuaternion(const Json& j, Quaternion& out, ReadContext& ctx) {
    if (j.is_array() && j.size() == 3) {
        float e[3];
        if (!ReadFloats(j, e, 3, ctx, "rotation"))
            return false;
        out = math::Euler(e[0], e[1], e[2]);
        return true;
    }
    float q[4];
    if (j.is_array() && j.size() == 4 && ReadFloats(j, q, 4, ctx, "rotation")) {
        // The constructor takes w first, while the data holds x, y, z, w: [0, 0, 0, 1] becomes
        // Quaternion(1, 0, 0, 0), no rotation.
        Quaternion r(q[3], q[0], q[1], q[2]);
        float len = glm::length(r);
        if (len < 1e-6f) {
            ctx.Error("a rotation quaternion cannot be zero");
            return false;
        }
        out = r / len;
        return true;
    }
    // For four elements ReadFloats has already reported the error; only other shapes still need a
    // message.
    if (!(j.is_array() && j.size() == 4))
        ctx.Error("expected a rotation as Euler angles [x, y, z] in degrees or a quaternion [x, y, z, w]");
    return false;
}

Object* ResolveRef(const Json& j, const TypeInfo& wanted, ReadContext& ctx) {
    if (!ctx.Resolver()) {
        ctx.Error("references cannot be used here");
        return nullptr;
    }
    std::string error;
    Object* o = ctx.Resolver()->Resolve(j, wanted, error);
    if (!o)
        ctx.Error(error.empty() ? "broken reference" : error);
    else if (!error.empty())
        ctx.Error(error);  // a damaged pre-built object, still referenced: its damage counts here
    return o;
}

// Tries the id first, then the template path of the object, then that of the game object a
// component sits on. A target with none of these is written as null.
Json WriteRef(const Object* o, WriteContext& ctx) {
    if (!o)
        return nullptr;
    long long id = ctx.IdOf(o);
    if (id >= 0)
        return Json{{"ref", id}};
    if (ctx.templatePath) {
        std::string path = ctx.templatePath(o);
        if (!path.empty())
            return Json{{"prefab", path}};
        if (auto* c = dynamic_cast<const Component*>(o)) {
            path = ctx.templatePath(c->GetGameObject());
            if (!path.empty())
                return Json{{"prefab", path}};
        }
    }
    return nullptr;
}

// Goes by the members present in the JSON, so a field the data leaves out keeps the value the
// record already had.
bool ReadRecord(const Json& j, void* record, const TypeInfo& type, ReadContext& ctx) {
    if (!j.is_object()) {
        ctx.Error("expected an object with the fields of " + type.DisplayName());
        return false;
    }
    if (type.fields.empty() && !type.registered) {
        ctx.Error("type " + type.DisplayName() + " has no registered fields");
        return false;
    }
    bool ok = true;
    for (auto it = j.begin(); it != j.end(); ++it) {
        ReadContext::Scope s(ctx, it.key());
        const FieldInfo* f = type.FindField(it.key());
        if (!f) {
            ctx.Error("unknown field '" + it.key() + "' of " + type.DisplayName());
            ok = false;
            continue;
        }
        if (!f->read || !f->editorSet)
            continue;
        // The read stands left of `ok`, so an earlier failure does not short-circuit it and the
        // remaining members are still read and reported.
        ok = f->read(record, it.value(), ctx) && ok;
    }
    return ok;
}

void WriteRecord(const void* record, const TypeInfo& type, Json& out, WriteContext& ctx) {
    out = Json::object();
    for (const FieldInfo& f : type.fields)
        if (f.write && f.editorSet) {
            Json v;
            f.write(record, v, ctx);
            out[f.name] = std::move(v);
        }
}

// Unlike reading and writing, copying does not test editorSet, so injected service pointers are
// carried over too.
void CopyRecord(const void* src, void* dst, const TypeInfo& type, const CloneMap& map) {
    for (const FieldInfo& f : type.fields)
        if (f.copy)
            f.copy(src, dst, map);
}

}  // namespace engine::detail

// The host's own base types.
SWL_TYPE(engine::Component, void) {}
SWL_TYPE(engine::Behaviour, engine::Component) {}
SWL_TYPE(engine::Transform, engine::Component) {}
