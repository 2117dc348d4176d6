// Every test process gets a data folder of its own, unless the caller chose one: tests must never
// read or change the player's real preferences and saves, and parallel test processes sharing one
// folder would contend for its lock (the second copy of the game is read-only).
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

struct IsolatedData {
    std::filesystem::path dir;
    pid_t owner = 0;

    IsolatedData() {
        if (std::getenv("SWL_DATA_DIR"))
            return;
        std::string pattern = (std::filesystem::temp_directory_path() / "swl-data-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            return;
        dir = pattern;
        owner = getpid();
        setenv("SWL_DATA_DIR", pattern.c_str(), 1);
    }
    ~IsolatedData() {
        // Forked children (kill tests) leave the folder to the process that made it.
        if (!dir.empty() && getpid() == owner) {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        }
    }
};

const IsolatedData isolated;

}  // namespace
