// The store on the real file system: replacing the file whole, read-only files, odd paths, and the
// temporary file a write stages its bytes in.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "game/save/PlatformReadFileInterface.h"
#include "game/save/SavableAPI.h"
#include "game/save/SavableThread.h"
#include "support/TestSupport.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// The mask keeps the permission bits and drops the file type, so the result compares directly with
// a value such as 0600. The struct starts zeroed, so a failed stat gives 0 besides the failure.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

// Polls the file until `ok` holds for its parsed contents.
template <class Pred>
bool WaitForFile(const std::string& path, Pred ok, std::chrono::milliseconds timeout = 5s) {
    // Opens its own interface, so it sees what is on disk and not what a store holds in memory.
    PlatformReadFileInterface io;
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
        // A new DataSource each round, so nothing from an earlier poll can satisfy the predicate.
        DataSource d;
        SavableThread::Parse(io.ReadBytes(path), d);
        if (ok(d))
            return true;
        std::this_thread::sleep_for(10ms);
    }
    // The time ran out; callers wrap the call in an assertion, which turns this into a failure.
    return false;
}

TEST(PlatformReadFileInterface, ReadsWritesAndReplacesWholeFiles) {
    const std::string dir = testsupport::TempDir("save-io");
    const std::string path = dir + "/a.bin";
    PlatformReadFileInterface io;
    EXPECT_EQ(io.ReadBytes(path), Bytes{});
    EXPECT_FALSE(fs::exists(path));  // reading creates nothing

    io.WriteBytes(path, Bytes(600, 7));
    EXPECT_EQ(io.ReadBytes(path), Bytes(600, 7));
    // Three bytes over 600: if the old file weren't replaced whole, its tail would still be in the
    // read.
    io.WriteBytes(path, Bytes{1, 2, 3});
    EXPECT_EQ(io.ReadBytes(path), (Bytes{1, 2, 3}));
    io.WriteBytes(path, Bytes{});
    EXPECT_EQ(io.ReadBytes(path), Bytes{});
    // The staging file must be gone once a write has finished.
    EXPECT_FALSE(fs::exists(PlatformReadFileInterface::TemporaryPath(path)));

    ::chmod(path.c_str(), 0600);
    io.WriteBytes(path, Bytes{9});
    EXPECT_EQ(ModeOf(path), 0600u);  // the replacement keeps the old file's permissions
}

TEST(PlatformReadFileInterface, AStaleTemporaryFileIsOverwritten) {
    const std::string dir = testsupport::TempDir("save-io");
    const std::string path = dir + "/a.bin";
    PlatformReadFileInterface io;
    io.WriteBytes(path, Bytes{1});
    // The stream is a temporary, so it is closed and flushed at the end of this statement, before
    // the next write begins. The text is longer than the two new bytes, so a staging file that
    // wasn't cut off would leave its tail in the result.
    std::ofstream(PlatformReadFileInterface::TemporaryPath(path))
        << "left by a killed write, longer than the new";
    io.WriteBytes(path, Bytes{2, 2});
    EXPECT_EQ(io.ReadBytes(path), (Bytes{2, 2}));
    EXPECT_FALSE(fs::exists(PlatformReadFileInterface::TemporaryPath(path)));
}

TEST(PlatformReadFileInterface, BadPathsFailWithoutTouchingAnything) {
    const std::string dir = testsupport::TempDir("save-io");
    PlatformReadFileInterface io;
    // The parent folder is missing; the write must fail rather than create it.
    EXPECT_THROW(io.WriteBytes(dir + "/missing/a.bin", Bytes{1}), std::system_error);
    EXPECT_THROW(io.WriteBytes(dir, Bytes{1}), std::system_error);
    // Reading a directory throws, unlike reading a missing file, which gives no bytes.
    EXPECT_THROW(io.ReadBytes(dir), std::system_error);
    EXPECT_THROW(io.WriteBytes("", Bytes{1}), std::invalid_argument);
    // Checked last, so it covers all the failed calls above: none may leave a staging file behind.
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST(PlatformReadFileInterface, ALinkStaysALinkAndItsTargetIsWritten) {
    const std::string dir = testsupport::TempDir("save-io");
    PlatformReadFileInterface io;
    io.WriteBytes(dir + "/target.bin", Bytes{1});
    // The target is relative, so it has to be resolved against the folder of the link and not the
    // working directory.
    fs::create_symlink("target.bin", dir + "/link.bin");
    io.WriteBytes(dir + "/link.bin", Bytes{5, 5});
    // Renaming the staged file onto the link's own path would replace the link with a plain file
    // and leave target.bin at its old content.
    EXPECT_TRUE(fs::is_symlink(dir + "/link.bin"));
    EXPECT_EQ(io.ReadBytes(dir + "/target.bin"), (Bytes{5, 5}));
}

TEST(PlatformReadFileInterface, AReadOnlyFileIsLeftAloneUntilItIsWritableAgain) {
    const std::string dir = testsupport::TempDir("save-io");
    const std::string path = dir + "/store.bin";
    auto io = std::make_shared<PlatformReadFileInterface>();
    SavableAPI store(SavableContext{path}, io);
    store.SaveInt(1, 1);
    // The save reaches the disk from another thread, so the test waits for it before it takes the
    // write permission away.
    ASSERT_TRUE(
        WaitForFile(path, [](const DataSource& d) { return d.Ints == std::vector<std::int32_t>{1}; }));

    ::chmod(path.c_str(), 0444);
    // The direct write is refused too. Had it gone through, the empty bytes would have wiped the
    // store.
    EXPECT_THROW(io->WriteBytes(path, Bytes{}), std::system_error);
    store.SaveInt(1, 2);
    // Several poll periods pass, so the background writer has had time to try and fail before the
    // disk is checked.
    std::this_thread::sleep_for(4 * SavableThread::PollPeriod);
    DataSource onDisk;
    SavableThread::Parse(io->ReadBytes(path), onDisk);
    EXPECT_EQ(onDisk.Ints, std::vector<std::int32_t>{1});
    // The disk keeps 1 while the store already answers 2: a failed write must not lose the value
    // held in memory.
    EXPECT_EQ(store.GetInt(1), 2);

    ::chmod(path.c_str(), 0644);
    // Nothing is saved again after the permission comes back, so the 2 can only arrive if the
    // store tries its pending write again on its own.
    EXPECT_TRUE(
        WaitForFile(path, [](const DataSource& d) { return d.Ints == std::vector<std::int32_t>{2}; }));
}

TEST(PlatformReadFileInterface, DisposeRightAfterASaveKeepsItOnDisk) {
    const std::string dir = testsupport::TempDir("save-io");
    const std::string path = dir + "/store.bin";
    {
        SavableAPI store(SavableContext{path}, std::make_shared<PlatformReadFileInterface>());
        store.SaveString(4, "last words");
        // Dispose follows the save with no wait, so it must itself see that the pending write gets
        // to disk.
        store.Dispose();
    }
    // A second store on the same path starts from the file alone; the first one is already gone
    // with its scope.
    SavableAPI again(SavableContext{path}, std::make_shared<PlatformReadFileInterface>());
    EXPECT_EQ(again.GetString(4), "last words");
}

TEST(PlatformReadFileInterface, AnUnreadableStoreFileIsNotTakenForAnEmptyOne) {
    const std::string dir = testsupport::TempDir("save-io");
    // A directory in place of the file makes the read fail. The constructor has to pass that error
    // on, because a store that started empty instead could later write over data it had merely
    // failed to read.
    fs::create_directory(dir + "/store.bin");
    EXPECT_THROW(
        SavableAPI(SavableContext{dir + "/store.bin"}, std::make_shared<PlatformReadFileInterface>()),
        std::system_error);
}

}  // namespace
