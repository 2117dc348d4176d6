// The executable as a script or a player runs it: exit codes and what it prints.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

struct Result {
    // Stays -1 when the command could not be started or did not exit normally, so it cannot be
    // mistaken for a real exit code of 0 to 255.
    int code = -1;
    std::string output;  // stdout and stderr
};

// Runs the application through the shell and waits for it to end. args is pasted in unquoted, so a
// caller must quote paths itself, as the tests below do.
Result RunApp(const std::string& args) {
    Result r;
    // With both display variables removed, the run cannot reach a desktop session through them,
    // and 2>&1 merges the error stream into the captured one.
    const std::string cmd = std::string("env -u DISPLAY -u WAYLAND_DISPLAY LP_NUM_THREADS=2 '") +
                            SWL_APP_PATH + "' " + args + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p)
        return r;
    std::array<char, 4096> buf{};
    // Reads until fread returns 0 at end of stream. Draining the pipe before pclose matters: a
    // child blocked on a full pipe would never exit.
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p))
        r.output.append(buf.data(), n);
    const int status = ::pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

/// An asset folder whose only scene names a type nobody registered.
std::string BrokenAssets() {
    // Both files are valid JSON, so the load gets as far as the unknown type and fails there.
    const std::string dir = testsupport::TempDir("app-broken");
    fs::create_directories(dir + "/scenes");
    std::ofstream(dir + "/scenes.json") << R"({"scenes": ["scenes/Bad.json"]})";
    std::ofstream(dir + "/scenes/Bad.json")
        << R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})";
    return dir;
}

}  // namespace

TEST(Executable, AHeadlessRunOfASceneThatFailsToLoadExitsNonZeroWithTheLoadersMessage) {
    const std::string dir = BrokenAssets();
    const Result r = RunApp("--headless --frames 5 --assets '" + dir + "'");
    EXPECT_EQ(r.code, 3) << r.output;
    EXPECT_NE(r.output.find("cannot load scene 'scenes/Bad.json': scenes/Bad.json: "
                            "/objects/0/components/0/type: unknown type 'Nope'"),
              std::string::npos)
        << r.output;
    // The summary line of a finished run must be absent: the failure ended the run instead of
    // being passed over.
    EXPECT_EQ(r.output.find("ran 5 frames"), std::string::npos) << r.output;
}

TEST(Executable, AScreenshotOfAFailedLoadShowsTheErrorAndStillExitsNonZero) {
    const std::string dir = BrokenAssets();
    const std::string png = dir + "/shot.png";
    const Result r =
        RunApp("--screenshot '" + png + "' --frames 2 --width 320 --height 240 --assets '" + dir + "'");
    EXPECT_EQ(r.code, 3) << r.output;
    EXPECT_NE(r.output.find("unknown type 'Nope'"), std::string::npos) << r.output;
    // Where the machine can render offscreen, the picture is written too.
    if (r.output.find("written to") != std::string::npos) {
        // Checked only if the program claims to have written the picture, so the test also passes
        // on a machine without offscreen rendering.
        EXPECT_TRUE(fs::exists(png));
    }
}

TEST(Executable, OutOfRangeNumbersNameAReadableRange) {
    struct Case {
        const char* args;
        const char* message;
    };
    // The second number, about 1e20, is too large even for 64 bits, yet must yield the same
    // readable range as a plain -1.
    const Case cases[] = {
        {"--headless --frames -1", "--frames: Value -1 not in range 0 to 1000000000"},
        {"--headless --frames 99999999999999999999", "not in range 0 to 1000000000"},
        {"--headless --level -3", "--level: Value -3 not in range 0 to 9999"},
    };
    for (const Case& c : cases) {
        const Result r = RunApp(c.args);
        EXPECT_NE(r.code, 0) << c.args;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << "\n" << r.output;
        // A length limit keeps the answer to a short message rather than a full usage text.
        EXPECT_LT(r.output.size(), 300u) << r.output;
    }
    const Result help = RunApp("--help");
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.output.find("0 (the default): until the window closes"), std::string::npos) << help.output;
}
