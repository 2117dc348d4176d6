/*
 * Sends each line to the registered captures and, if echo allows, to stderr, and builds stack
 * traces for the failures it reports. One mutex guards the capture list, the captures' entries and
 * the echo settings. It is not recursive, so code that holds it must not write a log line.
 */
#include "engine/core/Log.h"

#include <cxxabi.h>
#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
#else
#include <execinfo.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace engine {
namespace {

// Created on first use, so logging from another file's static initialiser finds it ready.
std::mutex& LogMutex() {
    static std::mutex m;
    return m;
}
// Holds plain pointers to live captures; read or change it only with LogMutex held.
std::vector<LogCapture*>& Captures() {
    static std::vector<LogCapture*> c;
    return c;
}
bool g_echo = true;
LogLevel g_minEcho = LogLevel::Info;

const char* LevelName(LogLevel l) {
    switch (l) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}

#if !defined(__EMSCRIPTEN__)
// Turns "app(_Z3foov+0x12) [0x40]" into "app(foo()+0x12) [0x40]". A line without a name, such as
// "app(+0x12)", and a name that cannot be demangled come back unchanged.
std::string Demangle(const char* symbol) {
    // backtrace_symbols gives "binary(mangled+0x12) [0xaddr]"; demangle the part in parentheses.
    std::string s(symbol);
    auto open = s.find('(');
    auto plus = s.find('+', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || plus == std::string::npos || plus <= open + 1)
        return s;
    std::string mangled = s.substr(open + 1, plus - open - 1);
    int status = 0;
    // The demangler allocates its result with malloc, so it is released with free rather than
    // delete.
    std::unique_ptr<char, void (*)(void*)> out(
        abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), std::free);
    if (status != 0 || !out)
        return s;
    return s.substr(0, open + 1) + out.get() + s.substr(plus);
}
#endif

}  // namespace

// Captures receive the line whatever the echo flag and minimum level say; those two limit stderr
// only.
void Log::Write(LogLevel level, std::string_view message) {
    std::lock_guard<std::mutex> lock(LogMutex());
    for (LogCapture* c : Captures())
        c->entries_.push_back({level, std::string(message)});
    if (g_echo && level >= g_minEcho) {
        // A string_view need not end in a null character, so the length is passed explicitly.
        std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(message.size()),
                     message.data());
    }
}

#if defined(__EMSCRIPTEN__)
// The browser knows the stack as JavaScript sees it (wasm frames named by function).
std::string Log::StackTrace(int skip) {
    const int flags = EM_LOG_C_STACK | EM_LOG_NO_PATHS;
    // The first call, without a buffer, only asks for the size; the second fills the text.
    const int size = emscripten_get_callstack(flags, nullptr, 0);
    std::string text(static_cast<std::size_t>(std::max(size, 0)), '\0');
    if (size > 0)
        emscripten_get_callstack(flags, text.data(), size);
    // Cuts the string at its terminator, so the loop below does not read padding as a line.
    text.resize(std::strlen(text.c_str()));
    std::string out;
    std::size_t at = 0;
    for (int line = 0; at < text.size(); ++line) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        // Empty lines are left out but still count towards skip.
        if (line >= skip && end > at)
            out += "  " + text.substr(at, end - at) + '\n';
        at = end + 1;
    }
    return out;
}
#else
std::string Log::StackTrace(int skip) {
    void* frames[64];
    // At most 64 frames are taken; the outer callers of a deeper stack are missing from the trace.
    int n = backtrace(frames, 64);
    char** symbols = backtrace_symbols(frames, n);
    std::string out;
    for (int i = skip; i < n; ++i) {
        out += "  at ";
        out += symbols ? Demangle(symbols[i]) : std::string("?");
        out += '\n';
    }
    // The symbols share one allocated block, so a single free releases them, and a null result is
    // harmless here.
    std::free(symbols);
    return out;
}
#endif

void Log::Exception(const std::exception& e, std::string_view where) {
    std::string msg;
    if (!where.empty()) {
        msg += where;
        msg += ": ";
    }
    msg += e.what();
    msg += '\n';
    // Skips the first two frames, normally StackTrace and this function, so the trace starts at
    // the caller.
    msg += StackTrace(2);
    Error(msg);
}

void Log::Exception(std::exception_ptr e, std::string_view where) {
    try {
        // Rethrowing is how the object behind an exception_ptr is reached. The pointer must not be
        // null.
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        Exception(ex, where);
    } catch (...) {
        std::string msg(where);
        msg += where.empty() ? "unknown failure\n" : ": unknown failure\n";
        msg += StackTrace(2);
        Error(msg);
    }
}

void Log::SetEcho(bool echo) {
    std::lock_guard<std::mutex> lock(LogMutex());
    g_echo = echo;
}
void Log::SetMinimumEchoLevel(LogLevel level) {
    std::lock_guard<std::mutex> lock(LogMutex());
    g_minEcho = level;
}

LogCapture::LogCapture() {
    std::lock_guard<std::mutex> lock(LogMutex());
    // Registers the object's address, so a capture has to stay in place while it lives.
    Captures().push_back(this);
}
LogCapture::~LogCapture() {
    std::lock_guard<std::mutex> lock(LogMutex());
    auto& c = Captures();
    // Removed by address rather than from the end, so captures may be destroyed in any order.
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
}
std::vector<LogEntry> LogCapture::Entries() const {
    std::lock_guard<std::mutex> lock(LogMutex());
    // Returns a copy made under the lock, so the caller can read it while other threads keep
    // writing.
    return entries_;
}
std::vector<std::string> LogCapture::Messages(LogLevel level) const {
    std::lock_guard<std::mutex> lock(LogMutex());
    std::vector<std::string> out;
    for (auto& e : entries_)
        if (e.level == level)
            out.push_back(e.message);
    return out;
}
// An empty text matches every line, so it asks whether the level has any line at all.
bool LogCapture::Contains(LogLevel level, std::string_view text) const {
    std::lock_guard<std::mutex> lock(LogMutex());
    for (auto& e : entries_)
        if (e.level == level && e.message.find(text) != std::string::npos)
            return true;
    return false;
}
int LogCapture::Count(LogLevel level) const {
    std::lock_guard<std::mutex> lock(LogMutex());
    return static_cast<int>(
        std::count_if(entries_.begin(), entries_.end(), [&](auto& e) { return e.level == level; }));
}
void LogCapture::Clear() {
    std::lock_guard<std::mutex> lock(LogMutex());
    entries_.clear();
}

}  // namespace engine
