/*
 * Locates source files, makes scratch directories and reads whole files for the tests.
 */
#include "support/TestSupport.h"

#include <unistd.h>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace testsupport {

std::string SourcePath(const std::string& relative) {
    return std::string(SWL_SOURCE_DIR) + "/" + relative;
}

std::string TempDir(const std::string& tag) {
    static std::atomic<int> counter{0};
    // The process id separates parallel processes and the counter separates calls within one, as
    // in "swl-x-42-0"; leftovers under a reused id are cleared first.
    auto dir = std::filesystem::temp_directory_path() /
               ("swl-" + tag + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace testsupport
