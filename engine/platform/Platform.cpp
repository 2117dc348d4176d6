#include "engine/platform/Platform.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <thread>

#include "engine/core/Log.h"

extern char** environ;

namespace engine {

namespace {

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

void SpawnBrowser(const std::string& url) {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!(display && *display) && !(wayland && *wayland)) {
        Log::Infof("No display to open a browser on; the address is {}", url);
        return;
    }
    std::string prog = "xdg-open";
    std::string arg = url;
    char* argv[] = {prog.data(), arg.data(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
    if (rc != 0) {
        Log::Errorf("Could not start xdg-open to open {} (error {})", url, rc);
        return;
    }
    // Reap the child off the main thread so it never lingers as a zombie.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
}

}  // namespace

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
    if (authority.find('@') != std::string::npos)
        return refuse("addresses with credentials are not opened");
    for (char c : authority)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' || c == '[' ||
              c == ']'))
            return refuse("the host holds characters a host name cannot have");
    if (reason)
        reason->clear();
    return true;
}

bool Platform::OpenURL(const std::string& url) {
    std::string reason;
    if (!ValidateURL(url, &reason)) {
        Log::Errorf("Refused to open the address '{}': {}", Printable(url), reason);
        return false;
    }
    if (Opener())
        Opener()(url);
    else
        SpawnBrowser(url);
    return true;
}

void Platform::SetUrlOpener(std::function<void(const std::string&)> opener) {
    Opener() = std::move(opener);
}

}  // namespace engine
