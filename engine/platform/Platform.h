#pragma once
/// Platform services: opening a web address in the user's browser.
#include <functional>
#include <string>

namespace engine {

class Platform {
  public:
    /// Opens an http or https address in the browser. Anything else (file:, javascript:, a bare
    /// path, an address with spaces, control characters or credentials) is refused with an
    /// error line and false. The browser is started through xdg-open as a direct child process
    /// (the address is one argument; no shell is involved) when a display exists; without one the
    /// address is logged instead. True when the address was accepted.
    static bool OpenURL(const std::string& url);

    /// Checks an address without opening it; on refusal `reason` tells why. Path, query and
    /// fragment may hold only what RFC 3986 allows there (no quotes ", no <, >, \, ^, `, {, |, },
    /// every % an escape); the port is a number from 1 to 65535.
    static bool ValidateURL(const std::string& url, std::string* reason = nullptr);
    /// A valid address as it is opened: the characters of path, query and fragment that a shell
    /// gives meaning to (' ( ) * ; $ !) percent-encoded.
    static std::string SafeURL(const std::string& url);

    /// Replaces the opener of accepted addresses (tests; nullptr restores the default).
    static void SetUrlOpener(std::function<void(const std::string&)> opener);
};

}  // namespace engine
