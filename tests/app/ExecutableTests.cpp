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
    // Stays -1 when the command could not be started, a value that none of the expected exit codes
    // has.
    int code = -1;
    std::string output;  // stdout and stderr
};

// Runs the app through the shell and waits for it to end. The arguments are pasted in as shell
// text, so a caller must put single quotes around a path itself. Both display variables are
// removed from the child's environment, so that a run does not depend on the desktop the tests are
// started from, and LP_NUM_THREADS keeps Mesa's software renderer to two threads.
Result RunApp(const std::string& args) {
    Result r;
    const std::string cmd = std::string("env -u DISPLAY -u WAYLAND_DISPLAY LP_NUM_THREADS=2 '") +
                            SWL_APP_PATH + "' " + args + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p)
        return r;
    std::array<char, 4096> buf{};
    // fread gives 0 at the end of the output, which ends the loop. The pipe is drained before
    // pclose, since a child writing to a full pipe would block while the test waits for it.
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p))
        r.output.append(buf.data(), n);
    const int status = ::pclose(p);
    // pclose returns a wait status, not the exit code itself, so an exit with 3 has to be unpacked
    // before it compares equal to 3. A command ended by a signal has no exit code and gives -1.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

/// An asset folder whose only scene names a type nobody registered.
std::string BrokenAssets() {
    const std::string dir = testsupport::TempDir("app-broken");
    fs::create_directories(dir + "/scenes");
    // Each stream is a temporary that closes at the end of its statement, so both files are
    // complete on disk before the app starts.
    std::ofstream(dir + "/scenes.json") << R"({"scenes": ["scenes/Bad.json"]})";
    std::ofstream(dir + "/scenes/Bad.json")
        << R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})";
    return dir;
}

}  // namespace

TEST(Executable, AHeadlessRunOfASceneThatFailsToLoadExitsNonZeroWithTheLoadersMessage) {
    const std::string dir = BrokenAssets();
    const Result r = RunApp("--headless --frames 5 --assets '" + dir + "'");
    // Code 3 stands for a scene that failed to load; the refused level numbers further down give
    // 2.
    EXPECT_EQ(r.code, 3) << r.output;
    EXPECT_NE(r.output.find("cannot load scene 'scenes/Bad.json': scenes/Bad.json: "
                            "/objects/0/components/0/type: unknown type 'Nope'"),
              std::string::npos)
        << r.output;
    // The summary must be absent: a run that logged the error and then played an empty scene would
    // print it.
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
        EXPECT_TRUE(fs::exists(png));
    }
}

TEST(Executable, OutOfRangeNumbersNameAReadableRange) {
    struct Case {
        const char* args;
        const char* message;
    };
    // The second value has twenty digits, more than a 64-bit integer can hold, so that case checks
    // the range text alone and not an echo of the value.
    const Case cases[] = {
        {"--headless --frames -1", "--frames: Value -1 not in range 0 to 1000000000"},
        {"--headless --frames 99999999999999999999", "not in range 0 to 1000000000"},
        {"--headless --level -3", "--level: Value -3 not in range 0 to 9999"},
    };
    for (const Case& c : cases) {
        const Result r = RunApp(c.args);
        EXPECT_NE(r.code, 0) << c.args;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << "\n" << r.output;
        // The bound keeps the answer to a short message; printing the whole help text with it
        // would go past 300 characters.
        EXPECT_LT(r.output.size(), 300u) << r.output;
    }
    const Result help = RunApp("--help");
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.output.find("0 (the default): until the window closes"), std::string::npos) << help.output;
}

TEST(Executable, LevelgenWritesAGeneratedLevelsSceneThatTheGameLoads) {
    const std::string dir = testsupport::TempDir("app-levelgen");
    const std::string file = dir + "/level57.json";
    const Result r = RunApp("levelgen 57 -o '" + file + "'");
    ASSERT_EQ(r.code, 0) << r.output;
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\"BossArena\""), std::string::npos);
    // A level maker's copy of it is an ordinary scene file.
    fs::create_directories(dir + "/assets");
    // The scene list in the assets folder is not among the copied folders, because the test writes
    // its own.
    for (const char* sub : {"prefabs", "materials", "animations", "gradients", "positions", "scenes"})
        fs::copy(testsupport::SourcePath("assets/") + sub, dir + "/assets/" + sub,
                 fs::copy_options::recursive);
    fs::copy_file(file, dir + "/assets/scenes/Mine.json");
    // Levels are counted from 0 in this list, so --level 1 below plays Mine.json, the copy of the
    // generated file, and not First.json.
    std::ofstream(dir + "/assets/scenes.json") << R"({"scenes": ["scenes/First.json", "scenes/Mine.json"]})";
    const Result played = RunApp("--headless --level 1 --frames 30 --assets '" + dir + "/assets'");
    EXPECT_EQ(played.code, 0) << played.output;
    // No --assets here: level 57 comes from the app's default scene list, where its entry is
    // levelgen:57, and is built without the file written above.
    const Result generated = RunApp("--headless --level 57 --frames 30");
    EXPECT_EQ(generated.code, 0) << generated.output;
    EXPECT_NE(generated.output.find("scene 57 loaded: levelgen:57"), std::string::npos) << generated.output;
}

TEST(Executable, LevelgenAndLevelRefuseBadLevelsWithAReason) {
    const std::string dir = testsupport::TempDir("app-levelgen-bad");
    fs::create_directories(dir);
    // The damaged entry stands at place 1, which is the level the last two cases ask for.
    std::ofstream(dir + "/scenes.json") << R"({"scenes": ["scenes/First.json", "levelgen:x7"]})";
    struct Case {
        std::string args;
        int code;
        const char* message;
    };
    // A lone -- ends the options, so that -4 is read as a level and not as a flag. The last two
    // cases meet the same damaged entry: the levelgen command refuses it with 2, while a run that
    // tries to load it ends with 3.
    const Case cases[] = {
        {"levelgen 0", 2, "level 0 is not in the scene list (levels 1 to "},
        {"levelgen -- -4", 2, "level -4 is not in the scene list"},
        {"levelgen 100000", 2, "level 100000 is not in the scene list"},
        {"levelgen seven", 2, "not a level number: seven"},
        {"levelgen 3", 2, "level 3 is the hand-made scene scenes/Level3.json"},
        {"levelgen", 2, "give one of a level number"},
        {"--headless --level 9999", 2, "--level 9999 is not in the scene list"},
        {"levelgen 1 --assets '" + dir + "'", 2,
         "bad scene-list entry 'levelgen:x7': the level number is not a whole number"},
        {"--headless --level 1 --frames 5 --assets '" + dir + "'", 3,
         "cannot load scene 'levelgen:x7': levelgen:x7: /: cannot build the scene"},
    };
    for (const Case& c : cases) {
        const Result r = RunApp(c.args);
        EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << "\n" << r.output;
    }
}

TEST(Executable, ADamagedMaterialFailsAHeadlessRunLikeAnyOtherLoadError) {
    // Damaged once in a material the scene names itself, once in one that only a pre-built object
    // named by a reference field uses (the crowd's units, through their splash): both must stop
    // the run with the loader's exit code, not only be logged.
    for (const std::string material : {"Track", "Splash"}) {
        // Each material gets its own full copy of the assets, so the damage done for Track cannot
        // be what fails the Splash run.
        const std::string dir = testsupport::TempDir("app-material-" + material);
        fs::copy(testsupport::SourcePath("assets"), dir, fs::copy_options::recursive);
        std::ofstream(dir + "/materials/" + material + ".json") << R"({"color": "very red"})";
        const Result r = RunApp("--headless --frames 5 --level 1 --assets '" + dir + "'");
        EXPECT_EQ(r.code, 3) << material << "\n" << r.output;
        EXPECT_NE(r.output.find("materials/" + material + ".json"), std::string::npos) << r.output;
    }
}
