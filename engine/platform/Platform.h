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

    /// Checks an address without opening it; on refusal `reason` tells why.
    static bool ValidateURL(const std::string& url, std::string* reason = nullptr);

    /// Replaces the opener of accepted addresses (tests; nullptr restores the default).
    static void SetUrlOpener(std::function<void(const std::string&)> opener);
};

}  // namespace engine
