#pragma once
/// The engine's log: information, warning and error lines, stack traces for failures, and a capture
/// that tests use to read what was written. Main thread and worker threads may write; lines are
/// serialised by a lock.
#include <fmt/format.h>

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
    LogLevel level;
    std::string message;
};

class Log {
  public:
    static void Write(LogLevel level, std::string_view message);
    static void Info(std::string_view message) { Write(LogLevel::Info, message); }
    static void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
    static void Error(std::string_view message) { Write(LogLevel::Error, message); }

    template <class... A>
    static void Infof(fmt::format_string<A...> f, A&&... a) {
        Info(fmt::format(f, std::forward<A>(a)...));
    }
    template <class... A>
    static void Warningf(fmt::format_string<A...> f, A&&... a) {
        Warning(fmt::format(f, std::forward<A>(a)...));
    }
    template <class... A>
    static void Errorf(fmt::format_string<A...> f, A&&... a) {
        Error(fmt::format(f, std::forward<A>(a)...));
    }

    /// Writes an error line for a caught failure: its message, then the stack of the catching
    /// code (C++ keeps no trace of the throw site, so the catch site is the nearest we have).
    static void Exception(const std::exception& e, std::string_view where = {});
    static void Exception(std::exception_ptr e, std::string_view where = {});

    /// The current call stack, demangled, one frame per line.
    static std::string StackTrace(int skip = 1);

    /// When false, lines are not printed to stderr (captures still get them). Tests turn it off
    /// to keep their output readable.
    static void SetEcho(bool echo);
    static void SetMinimumEchoLevel(LogLevel level);
};

/// Records every log line written while it lives. Captures nest; each sees all lines.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogEntry> Entries() const;
    /// Lines of a level, in order.
    std::vector<std::string> Messages(LogLevel level) const;
    /// True if some line of the level contains the text.
    bool Contains(LogLevel level, std::string_view text) const;
    int Count(LogLevel level) const;
    void Clear();

  private:
    friend class Log;
    std::vector<LogEntry> entries_;
};

}  // namespace engine
