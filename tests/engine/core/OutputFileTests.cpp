// A tool's output path may be a device, a pipe, a link or standard output: each keeps what it is.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/core/OutputFile.h"
#include "support/TestSupport.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

using testsupport::ReadAll;

}  // namespace

TEST(OutputFile, RegularFilesAreReplacedAndNewOnesMade) {
    const std::string dir = testsupport::TempDir("out-regular");
    std::string why;
    ASSERT_TRUE(WriteOutputFile(dir + "/new.csv", "a\n", why)) << why;
    // The old text is longer than the new one, 12 bytes against 2, so a write that left the tail
    // of the old file in place would show in the comparison below.
    std::ofstream(dir + "/old.csv") << "old old old\n";
    ASSERT_TRUE(WriteOutputFile(dir + "/old.csv", "b\n", why)) << why;
    EXPECT_EQ(ReadAll(dir + "/new.csv"), "a\n");
    EXPECT_EQ(ReadAll(dir + "/old.csv"), "b\n");
    // A path that names a folder and an empty path both have to come back as false.
    EXPECT_FALSE(WriteOutputFile(dir, "c\n", why)) << "a folder is not an output file";
    EXPECT_FALSE(WriteOutputFile("", "c\n", why));
}

TEST(OutputFile, ALinkStaysALinkAndItsTargetGetsTheText) {
    const std::string dir = testsupport::TempDir("out-link");
    std::ofstream(dir + "/target.md") << "before\n";
    // The link text is relative, so it is resolved from the folder that holds the link and not
    // from the working directory of the test.
    fs::create_symlink("target.md", dir + "/link.md");
    // The target later.md does not exist yet, so writing through this link has to create it while
    // the link itself stays.
    fs::create_symlink("later.md", dir + "/dangling.md");
    std::string why;
    ASSERT_TRUE(WriteOutputFile(dir + "/link.md", "after\n", why)) << why;
    ASSERT_TRUE(WriteOutputFile(dir + "/dangling.md", "made\n", why)) << why;
    EXPECT_TRUE(fs::is_symlink(dir + "/link.md"));
    EXPECT_TRUE(fs::is_symlink(dir + "/dangling.md"));
    EXPECT_EQ(ReadAll(dir + "/target.md"), "after\n");
    EXPECT_EQ(ReadAll(dir + "/later.md"), "made\n");
}

TEST(OutputFile, AFifoIsWrittenThroughAndStaysAFifo) {
    const std::string dir = testsupport::TempDir("out-fifo");
    const std::string fifo = dir + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string got;
    // A plain open of a FIFO for writing waits until someone opens it for reading, so the reader
    // needs a thread of its own. The join below must come before got is looked at, as the thread
    // writes to it.
    std::thread reader([&] { got = ReadAll(fifo); });
    std::string why;
    const bool ok = WriteOutputFile(fifo, "through the pipe\n", why);
    reader.join();
    EXPECT_TRUE(ok) << why;
    EXPECT_EQ(got, "through the pipe\n");
    EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST(OutputFile, ACharacterDeviceStaysADevice) {
    // A private node of the null device, so that a fault replaces nothing of the machine's.
    const std::string dir = testsupport::TempDir("out-device");
    const std::string node = dir + "/null";
    // Making a device node usually takes special rights, so the test is skipped where the call is
    // refused.
    if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "no right to make a device node here";
    std::string why;
    ASSERT_TRUE(WriteOutputFile(node, "nothing\n", why)) << why;
    EXPECT_TRUE(fs::is_character_file(node));
}

TEST(OutputFile, DashIsStandardOutput) {
    testing::internal::CaptureStdout();
    std::string why;
    const bool ok = WriteOutputFile("-", "to the terminal\n", why);
    // Fetching the text also ends the capture, so it is done before the expectations and their
    // messages reach the real output.
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ok) << why;
    EXPECT_EQ(out, "to the terminal\n");
    // A dash taken as a plain file name would have left a file called - in the working directory.
    EXPECT_FALSE(fs::exists("-"));
}
