#pragma once
// Shared helpers for the test suites.
#include <string>

namespace testsupport {
/// Path of a file in the source tree (fixtures, assets).
std::string SourcePath(const std::string& relative);
/// A fresh, empty directory under the system's temporary folder, removed at process exit.
std::string TempDir(const std::string& tag);
}  // namespace testsupport
