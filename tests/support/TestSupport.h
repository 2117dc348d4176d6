#pragma once
// Shared helpers for the test suites.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "engine/core/Math.h"

namespace testsupport {
/// How long a test waits for something the program must do (a write, a log line, a file): the
/// wait ends as soon as it happens, so the bound is reached only when it never does. Generous,
/// because a loaded two-core machine running sanitized builds is slow, not broken.
inline constexpr std::chrono::milliseconds kPatience{60'000};
/// Path of a file in the source tree (fixtures, assets).
std::string SourcePath(const std::string& relative);
/// A fresh, empty directory under the system's temporary folder, removed at process exit.
std::string TempDir(const std::string& tag);
/// A file's bytes as they are on disk; empty when it cannot be read.
std::string ReadAll(const std::string& path);
/// Expects two vectors to agree component by component within eps.
inline void ExpectNear(const engine::Vector3& a, const engine::Vector3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace testsupport
