/*
 * Builds paths for tests, either inside the source tree or to an emptied temporary directory.
 */
#include "support/TestSupport.h"

#include <unistd.h>
#include <atomic>
#include <cstdlib>
#include <filesystem>

namespace testsupport {

std::string SourcePath(const std::string& relative) {
    return std::string(SWL_SOURCE_DIR) + "/" + relative;
}

std::string TempDir(const std::string& tag) {
    static std::atomic<int> counter{0};
    auto dir = std::filesystem::temp_directory_path() /
               ("swl-" + tag + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    // Process id and counter separate processes and calls; leftovers under a reused id are deleted
    // first.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

}  // namespace testsupport
