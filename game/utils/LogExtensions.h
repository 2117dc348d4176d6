#pragma once
// Fluent conditions and logging: `LogExtensions::Else(LogExtensions::If(ok, onYes), onNo)` runs exactly
// one of the two actions.
#include <functional>
#include <string>
#include <type_traits>

#include "engine/core/Log.h"
#include "engine/core/Math.h"

class LogExtensions {
  public:
    LogExtensions() = delete;

    /// Calls `call` when b is true and `call` is set; returns b.
    static bool If(bool b, const std::function<void()>& call);
    /// Calls `call` when b is false and `call` is set; returns b.
    static bool Else(bool b, const std::function<void()>& call);
    /// Calls `call` when it is set and the length of v is at most dist; returns v.
    static engine::Vector3 IfMagnitude(const engine::Vector3& v, float dist,
                                       const std::function<void()>& call);
    /// True when the length of v is at most dist.
    static bool IfMagnitude(const engine::Vector3& v, float dist);

    /// Writes s to the information log and returns it. Takes texts, numbers, vectors, anything with
    /// a ToString() member and anything fmt can format.
    template <class T>
    static std::decay_t<const T> Log(const T& s) {
        engine::Log::Info(Text(s));
        return s;
    }

  private:
    static std::string Text(const std::string& s) { return s; }
    static std::string Text(const char* s) { return s ? s : "Null"; }
    static std::string Text(const engine::Vector3& v);
    static std::string Text(bool b) { return b ? "True" : "False"; }
    template <class T>
    static std::string Text(const T& s) {
        if constexpr (requires { s.ToString(); })
            return std::string(s.ToString());
        else
            return fmt::format("{}", s);
    }
};
