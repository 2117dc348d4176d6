// The store on the real file system: replacing the file whole, read-only files, odd paths, and the
// temporary file a write stages its bytes in.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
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

#include "engine/core/Log.h"
#include "game/save/PlatformReadFileInterface.h"
#include "game/save/SavableAPI.h"
#include "game/save/SavableThread.h"
#include "support/TestSupport.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// The mask drops the file type bits that stat returns along with the permissions, so a regular
// file with mode 0600 gives 0600 here and not 0100600. If stat fails, the failed expectation is
// recorded and the zeroed struct makes the result 0.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

// Polls the file until `ok` holds for its parsed contents.
template <class Pred>
bool WaitForFile(const std::string& path, Pred ok,
                 std::chrono::milliseconds timeout = testsupport::kPatience) {
    PlatformReadFileInterface io;
    const auto until = std::chrono::steady_clock::now() + timeout;
    // The steady clock keeps the time limit right even if the system clock is set during the wait.
    // A file that does not exist yet reads as no bytes, so waiting may begin before the first
    // write.
    while (std::chrono::steady_clock::now() < until) {
        // Parsed into a new object each round, so nothing from an earlier read can satisfy the
        // predicate.
        DataSource d;
        SavableThread::Parse(io.ReadBytes(path), d);
        if (ok(d))
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST(PlatformReadFileInterface, ReadsWritesAndReplacesWholeFiles) {
    const std::string dir = testsupport::TempDir("save-io");
    const std::string path = dir + "/a.bin";
    PlatformReadFileInterface io;
    EXPECT_EQ(io.ReadBytes(path), Bytes{});
    EXPECT_FALSE(fs::exists(path));  // reading creates nothing

    // The sizes go from 600 bytes to 3 to 0, so a write that left the tail of the longer old
    // contents would show in the next read.
    io.WriteBytes(path, Bytes(600, 7));
    EXPECT_EQ(io.ReadBytes(path), Bytes(600, 7));
    io.WriteBytes(path, Bytes{1, 2, 3});
    EXPECT_EQ(io.ReadBytes(path), (Bytes{1, 2, 3}));
    // An empty file reads the same as a missing one, so the result of ReadBytes alone cannot tell
    // the two apart.
    io.WriteBytes(path, Bytes{});
    EXPECT_EQ(io.ReadBytes(path), Bytes{});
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
    // The unnamed stream closes at the end of this statement, so the text is in the file before
    // the write below. It is longer than the two new bytes, so staging over it without truncating
    // would leave a visible tail.
    std::ofstream(PlatformReadFileInterface::TemporaryPath(path))
        << "left by a killed write, longer than the new";
    io.WriteBytes(path, Bytes{2, 2});
    EXPECT_EQ(io.ReadBytes(path), (Bytes{2, 2}));
    EXPECT_FALSE(fs::exists(PlatformReadFileInterface::TemporaryPath(path)));
}

TEST(PlatformReadFileInterface, BadPathsFailWithoutTouchingAnything) {
    const std::string dir = testsupport::TempDir("save-io");
    PlatformReadFileInterface io;
    // Three ways to fail: a parent folder that does not exist, a folder where the file should be,
    // and an empty path. The first two are system errors; the empty path is reported as a bad
    // argument.
    EXPECT_THROW(io.WriteBytes(dir + "/missing/a.bin", Bytes{1}), std::system_error);
    EXPECT_THROW(io.WriteBytes(dir, Bytes{1}), std::system_error);
    EXPECT_THROW(io.ReadBytes(dir), std::system_error);
    EXPECT_THROW(io.WriteBytes("", Bytes{1}), std::invalid_argument);
    // This also covers staging files: a failed write may not leave one behind in the folder.
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST(PlatformReadFileInterface, ALinkStaysALinkAndItsTargetIsWritten) {
    const std::string dir = testsupport::TempDir("save-io");
    PlatformReadFileInterface io;
    io.WriteBytes(dir + "/target.bin", Bytes{1});
    // The link's text is relative, so it resolves against the folder that holds the link, not the
    // working directory of the test.
    fs::create_symlink("target.bin", dir + "/link.bin");
    io.WriteBytes(dir + "/link.bin", Bytes{5, 5});
    // Moving a new file onto the link's own path would turn it into a regular file and leave the
    // target at its old contents. Both checks are needed to rule that out.
    EXPECT_TRUE(fs::is_symlink(dir + "/link.bin"));
    EXPECT_EQ(io.ReadBytes(dir + "/target.bin"), (Bytes{5, 5}));
}

TEST(PlatformReadFileInterface, AReadOnlyFileIsLeftAloneUntilItIsWritableAgain) {
    const std::string dir = testsupport::TempDir("save-io");
    const std::string path = dir + "/store.bin";
    auto io = std::make_shared<PlatformReadFileInterface>();
    SavableAPI store(SavableContext{path}, io);
    store.SaveInt(1, 1);
    // The value 1 must reach the disk before the file becomes read-only; otherwise that first save
    // would be refused too and there would be no old state to compare with.
    ASSERT_TRUE(
        WaitForFile(path, [](const DataSource& d) { return d.Ints == std::vector<std::int32_t>{1}; }));

    ::chmod(path.c_str(), 0444);
    EXPECT_THROW(io->WriteBytes(path, Bytes{}), std::system_error);
    store.SaveInt(1, 2);
    // Four poll periods give the background writer several chances to try the refused save.
    std::this_thread::sleep_for(4 * SavableThread::PollPeriod);
    DataSource onDisk;
    SavableThread::Parse(io->ReadBytes(path), onDisk);
    EXPECT_EQ(onDisk.Ints, std::vector<std::int32_t>{1});
    // The refusal affects only the disk: memory holds 2 while the file still holds 1.
    EXPECT_EQ(store.GetInt(1), 2);

    ::chmod(path.c_str(), 0644);
    // No further save is made after the file becomes writable, so the 2 can only arrive because
    // the writer still holds the change as pending and tries again.
    EXPECT_TRUE(
        WaitForFile(path, [](const DataSource& d) { return d.Ints == std::vector<std::int32_t>{2}; }));
}

TEST(PlatformReadFileInterface, DisposeRightAfterASaveKeepsItOnDisk) {
    const std::string dir = testsupport::TempDir("save-io");
    const std::string path = dir + "/store.bin";
    {
        SavableAPI store(SavableContext{path}, std::make_shared<PlatformReadFileInterface>());
        store.SaveString(4, "last words");
        // Called straight after the save, without waiting for a poll, so Dispose itself must see
        // to it that the pending change is written.
        store.Dispose();
    }
    SavableAPI again(SavableContext{path}, std::make_shared<PlatformReadFileInterface>());
    EXPECT_EQ(again.GetString(4), "last words");
}

TEST(PlatformReadFileInterface, AnUnreadableStoreFileIsNotTakenForAnEmptyOne) {
    const std::string dir = testsupport::TempDir("save-io");
    // A folder in the file's place makes the read fail with an error instead of returning no
    // bytes. The constructor must pass that error on: a store that started empty could later save
    // over data it never managed to read.
    fs::create_directory(dir + "/store.bin");
    EXPECT_THROW(
        SavableAPI(SavableContext{dir + "/store.bin"}, std::make_shared<PlatformReadFileInterface>()),
        std::system_error);
}

TEST(PlatformReadFileInterface, APipeOrAHugeFileInTheStoresPlaceIsRefusedUnread) {
    const std::string dir = testsupport::TempDir("save-io-odd");
    const std::string fifo = dir + "/fifo.bin";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    PlatformReadFileInterface io;
    // Without a writer on the pipe, a blocking open would wait for ever.
    EXPECT_THROW(io.ReadBytes(fifo), std::system_error);
    const std::string huge = dir + "/huge.bin";
    { std::ofstream out(huge); }
    // One byte past the cap, the smallest size that must be refused.
    fs::resize_file(huge, PlatformReadFileInterface::MaxFileBytes + 1);  // sparse: no disk used
    // Caught by hand because the message matters: a system error for some other reason would not
    // prove that the size check refused the file.
    try {
        io.ReadBytes(huge);
        ADD_FAILURE() << "a file past the cap was read";
    } catch (const std::system_error& e) {
        EXPECT_NE(std::string(e.what()).find("larger than 16 MiB"), std::string::npos) << e.what();
    }
}

TEST(PlatformReadFileInterface, OnlyTheTemporaryFilesOfDeadWritersAreRemoved) {
    const std::string dir = testsupport::TempDir("save-io-stale");
    const std::string path = dir + "/store.bin";
    PlatformReadFileInterface io;
    io.WriteBytes(path, Bytes{1, 2});
    // The leftovers differ in one respect each: dead is old and unlocked, live is old but locked,
    // and other is old and unlocked but belongs to another file. The young file and the folder
    // below complete the cases that must survive.
    const std::string dead = path + ".tmp.999999.3";
    const std::string live = path + ".tmp.999998.0";
    const std::string other = dir + "/other.bin.tmp.999997.0";
    for (const std::string& f : {dead, live, other}) {
        std::ofstream(f) << "half a write";
        // Left by a write a minute ago: a file just made may be a writer's that has not locked it yet.
        fs::last_write_time(f, fs::file_time_type::clock::now() - 60s);
    }
    const std::string young = path + ".tmp.999996.0";
    std::ofstream(young) << "a writer's, not locked yet";
    fs::create_directory(path + ".tmp.folder");
    // A writer that still runs holds its file's lock.
    const int held = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // A flock lock belongs to the open file description, so a second open of the same file
    // conflicts with it even within one process. That lets the test stand in for another writer.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // The leftovers were made after the only write, so this read is the call that has to clear
    // them away.
    EXPECT_EQ(io.ReadBytes(path), (Bytes{1, 2}));
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(live));
    EXPECT_TRUE(fs::exists(young));
    EXPECT_TRUE(fs::exists(other));
    EXPECT_TRUE(fs::is_directory(path + ".tmp.folder"));
    ::close(held);
}

TEST(PlatformReadFileInterface, CountsNoWrittenFileCouldHoldAreDamageNotAFullStore) {
    const std::string dir = testsupport::TempDir("save-io-counts");
    const std::string path = dir + "/store.bin";
    // 14 bytes claiming 65,535 entries of every fixed-width kind.
    const Bytes hostile{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(hostile.data()),
                  static_cast<std::streamsize>(hostile.size()));
    }
    // Capturing starts before the store opens, so a message logged while it loads the file is not
    // missed.
    engine::LogCapture log;
    {
        // There is no Dispose call: the test relies on the save being on disk once the store has
        // gone out of scope.
        SavableAPI store(SavableContext{path}, std::make_shared<PlatformReadFileInterface>());
        store.SaveInt(7, 42);
        EXPECT_EQ(store.GetInt(7, 0), 42);
    }
    // The first count, 0xFFFF, is 65535 and takes 2 of the 14 bytes, which leaves 12. Even at one
    // byte an entry, 65535 entries could not fit.
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "is damaged (65535 int entries in 12 bytes)"));
    PlatformReadFileInterface io;
    // The damaged bytes are kept unchanged under another name, so starting afresh does not destroy
    // them.
    EXPECT_EQ(io.ReadBytes(path + ".damaged"), hostile);
    DataSource d;
    SavableThread::Parse(io.ReadBytes(path), d);
    // Exactly one entry: nothing from the claimed counts may leak into the new file.
    EXPECT_EQ(d.IntIds, (std::vector<std::uint16_t>{7}));
    EXPECT_EQ(d.Ints, (std::vector<std::int32_t>{42}));

    // A file the store wrote always fits its counts, short files as far as they go too.
    std::string why;
    EXPECT_TRUE(SavableThread::CountsFit(SavableThread::Serialize(d), why)) << why;
    EXPECT_TRUE(SavableThread::CountsFit(Bytes{}, why));
    EXPECT_TRUE(SavableThread::CountsFit(Bytes{0x00}, why));
}

}  // namespace
