/*
 * Checks a web address, escapes the characters a shell would act on and hands the result to a
 * browser. OpenURL runs these steps in a fixed order: ValidateURL decides, SafeURL rewrites the
 * accepted text, then the function held by Opener() or, when that is empty, SpawnBrowser receives
 * it. SafeURL does no checking of its own, so it relies on ValidateURL having run first. The
 * opener is the one piece of state kept between calls.
 */
#include "engine/platform/Platform.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#endif

#include <cctype>
#include <cstdlib>
#include <thread>

#include "engine/core/Log.h"

#if !defined(__EMSCRIPTEN__)
// POSIX leaves this declaration to the program. The child is given the whole environment, so
// xdg-open sees the same display variables that are tested below.
extern char** environ;
#endif

namespace engine {

namespace {

// A function-local static is built on first use, so an opener can be set even while other globals
// are still being initialised.
std::function<void(const std::string&)>& Opener() {
    static std::function<void(const std::string&)> f;
    return f;
}

/// The address as it may appear in a log line: printable ASCII only, at most 200 characters.
std::string Printable(const std::string& s) {
    std::string out;
    for (unsigned char c : s.substr(0, 200))
        out += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
    if (s.size() > 200)
        out += "...";
    return out;
}

#if defined(__EMSCRIPTEN__)
// In the browser the address opens in a new tab that gets no handle on the game's page.
void SpawnBrowser(const std::string& url) {
    // The address travels as an argument ($0), not as part of the script text, so quotes in it
    // cannot end the string.
    EM_ASM({ window.open(UTF8ToString($0), '_blank', 'noopener,noreferrer'); }, url.c_str());
}
#else
void SpawnBrowser(const std::string& url) {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    if (!(display && *display) && !(wayland && *wayland)) {
        Log::Infof("No display to open a browser on; the address is {}", url);
        return;
    }
    // posix_spawnp wants writable char pointers, hence the local copies. The list must end in
    // nullptr.
    std::string prog = "xdg-open";
    std::string arg = url;
    char* argv[] = {prog.data(), arg.data(), nullptr};
    pid_t pid = 0;
    // The result is the error number itself; errno is not used. The p variant looks the program up
    // in PATH.
    const int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
    if (rc != 0) {
        Log::Errorf("Could not start xdg-open to open {} (error {})", url, rc);
        return;
    }
    // Reap the child off the main thread so it never lingers as a zombie.
    std::thread([pid] {
        // waitpid blocks until the child exits. The pid is captured by value because SpawnBrowser
        // has usually returned by then.
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
}
#endif

}  // namespace

// The checks build on each other, and the first failure decides the reason. The scheme must be
// known before the host can be located, and the host's end before the path can be checked.
bool Platform::ValidateURL(const std::string& url, std::string* reason) {
    auto refuse = [&](const char* why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (url.empty())
        return refuse("the address is empty");
    if (url.size() > 2048)
        return refuse("the address is longer than 2048 characters");
    for (unsigned char c : url)
        if (c <= 0x20 || c >= 0x7f)
            return refuse("the address holds spaces, control or non-ASCII characters (encode them)");
    // The first colon ends the scheme, so "example.com:80" is read as having the scheme
    // "example.com" and is refused below.
    const auto colon = url.find(':');
    if (colon == std::string::npos)
        return refuse("the address has no scheme; only http and https are opened");
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "http" && scheme != "https")
        return refuse("only http and https addresses are opened");
    if (url.compare(colon, 3, "://") != 0)
        return refuse("expected :// after the scheme");
    const std::size_t hostStart = colon + 3;
    const std::size_t hostEnd = url.find_first_of("/?#", hostStart);
    const std::string authority =
        url.substr(hostStart, hostEnd == std::string::npos ? std::string::npos : hostEnd - hostStart);
    if (authority.empty())
        return refuse("the address has no host");
    // Text before an @ here is user information, and the real host follows it. An @ in the path
    // stays allowed.
    if (authority.find('@') != std::string::npos)
        return refuse("addresses with credentials are not opened");
    // host, [IPv6 host], either with :port (1 to 65535).
    std::string host = authority, port;
    // Brackets are handled apart because the colons inside them do not start a port. "[::1]:80"
    // gives the host "::1" and the port "80".
    if (authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string::npos)
            return refuse("an IPv6 host is closed by ]");
        host = authority.substr(1, close - 1);
        if (host.empty() || host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string::npos)
            return refuse("the host holds characters a host name cannot have");
        const std::string rest = authority.substr(close + 1);
        if (!rest.empty() && rest.front() != ':')
            return refuse("the host holds characters a host name cannot have");
        port = rest.empty() ? std::string() : rest.substr(1);
        // An empty port string means "no port" to the check further down, so a lone colon has to
        // be caught here.
        if (rest == ":")
            return refuse("the port is empty");
    } else {
        // Splits at the first colon; a second one lands in the port ("a:1:2" gives "1:2") and
        // fails the digit check.
        const auto portColon = authority.find(':');
        if (portColon != std::string::npos) {
            host = authority.substr(0, portColon);
            port = authority.substr(portColon + 1);
            if (port.empty())
                return refuse("the port is empty");
        }
        if (host.empty())
            return refuse("the address has no host");
        for (char c : host)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-'))
                return refuse("the host holds characters a host name cannot have");
    }
    if (!port.empty()) {
        // At most five digits reach std::stoi, so it can neither overflow nor throw.
        if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
            return refuse("the port is not a number from 1 to 65535");
        const int n = std::stoi(port);
        if (n < 1 || n > 65535)
            return refuse("the port is not a number from 1 to 65535");
    }
    // Path, query and fragment: what RFC 3986 allows there, with every % starting an escape.
    static const std::string kAllowed =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~!$&'()*+,;=:@/?#%";
    if (hostEnd != std::string::npos) {
        for (std::size_t i = hostEnd; i < url.size(); ++i) {
            const char c = url[i];
            if (kAllowed.find(c) == std::string::npos)
                return refuse(
                    "the address holds characters an address cannot have there (quotes, <, >, \\, ^, `, "
                    "{, |, }): encode them");
            // The bounds test comes first, so an address ending in "%2" is refused without reading
            // past its end.
            if (c == '%' && !(i + 2 < url.size() && std::isxdigit(static_cast<unsigned char>(url[i + 1])) &&
                              std::isxdigit(static_cast<unsigned char>(url[i + 2]))))
                return refuse("a % in the address starts no escape (%XX)");
            if (c == '#' && url.find('#', i + 1) != std::string::npos)
                return refuse("the address has more than one #");
        }
    }
    // Clears text left from an earlier refusal when the caller reuses the string.
    if (reason)
        reason->clear();
    return true;
}

std::string Platform::SafeURL(const std::string& url) {
    // Characters a shell gives meaning to, which RFC 3986 allows but need not be written as they
    // are: escaped, so that no program down the line (xdg-open is a shell script) can trip on them.
    static const std::string kEscaped = "'()*;$!";
    std::string out;
    // The host part is left as it is. Without "://" the whole text is escaped, and with a host
    // alone nothing is.
    const std::size_t hostStart = url.find("://");
    const std::size_t pathStart =
        hostStart == std::string::npos ? 0 : url.find_first_of("/?#", hostStart + 3);
    for (std::size_t i = 0; i < url.size(); ++i) {
        const char c = url[i];
        // % is not in the escaped set, so existing escapes are not doubled and a second pass
        // changes nothing.
        if (pathStart != std::string::npos && i >= pathStart && kEscaped.find(c) != std::string::npos) {
            static const char* hex = "0123456789ABCDEF";
            out += '%';
            // High half of the byte first, then the low half: '(' is 0x28 and becomes "%28".
            out += hex[(static_cast<unsigned char>(c) >> 4) & 0xF];
            out += hex[static_cast<unsigned char>(c) & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

bool Platform::OpenURL(const std::string& url) {
    std::string reason;
    if (!ValidateURL(url, &reason)) {
        // The refused text may hold line breaks or control characters, so it is logged through
        // Printable.
        Log::Errorf("Refused to open the address '{}': {}", Printable(url), reason);
        return false;
    }
    const std::string safe = SafeURL(url);
    if (Opener())
        Opener()(safe);
    else
        SpawnBrowser(safe);
    // True means accepted, not shown: SpawnBrowser reports nothing back, so a missing display or a
    // failed start also ends here.
    return true;
}

void Platform::SetUrlOpener(std::function<void(const std::string&)> opener) {
    Opener() = std::move(opener);
}

}  // namespace engine
