// The store's operations: saves, deletes and gets of every kind, the change counter, and the limit
// of 65535 entries per kind.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MemoryFile.h"
#include "engine/core/Log.h"
#include "game/save/SavableAPI.h"
#include "game/save/SavableAPIUtils.h"
#include "game/save/SavableThread.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
const std::string kPath = "/saves/store.bin";

// The file object is held apart from the store, so its bytes outlive a store that is reset or
// replaced. Starting bytes are put into the file before Open, because the tests expect those
// entries to be there from the first call on the store.
struct Store : ::testing::Test {
    std::shared_ptr<MemoryFile> file = std::make_shared<MemoryFile>();
    std::unique_ptr<SavableAPI> store;

    // The new store is built before the assignment destroys the old one, so a store that is still
    // open would briefly share the file with its successor. A test that needs the old store's last
    // write on disk resets it first. References from an earlier Open dangle after this.
    SavableAPI& Open() {
        store = std::make_unique<SavableAPI>(SavableContext{kPath}, file);
        return *store;
    }
    // Parses the file's current bytes into a fresh DataSource, so it shows what the writer has put
    // there and not what the store holds in memory. Wait for the write first, or it reads the
    // previous state.
    DataSource Written() {
        DataSource d;
        SavableThread::Parse(file->ReadBytes(kPath), d);
        return d;
    }
};

// The counter follows changes, not entries: two saves to id 5 leave one entry but raise SavedTimes
// to 2.
TEST_F(Store, OverwriteKeepsOneEntryAndCountsTwoChanges) {
    SavableAPI& s = Open();
    s.SaveInt(5, 10);
    s.SaveInt(5, 20);
    EXPECT_EQ(s.GetInt(5), 20);
    EXPECT_EQ(s.DataSource().CountInts, 1);
    EXPECT_EQ(s.SavedTimes(), 2u);
}

// Id 1 is used in all seven kinds, so an operation that touched another kind's lists would show up
// as a wrong value or a missing entry.
TEST_F(Store, EveryKindSavesGetsAndDeletesOnItsOwn) {
    SavableAPI& s = Open();
    s.SaveInt(1, -7);
    // This value is above the signed 32-bit maximum of 2147483647, and the long below needs more
    // than 32 bits, so a narrowing or a wrong sign on the way would change the result.
    s.SaveUInt(1, 4000000000u);
    s.SaveLong(1, -(std::int64_t{1} << 40));
    s.SaveULong(1, ~std::uint64_t{0});
    s.SaveFloat(1, 0.1f);
    s.SaveDouble(1, 0.1);
    s.SaveString(1, "one");
    EXPECT_EQ(s.SavedTimes(), 7u);
    EXPECT_EQ(s.GetInt(1), -7);
    EXPECT_EQ(s.GetUInt(1), 4000000000u);
    EXPECT_EQ(s.GetLong(1), -(std::int64_t{1} << 40));
    EXPECT_EQ(s.GetULong(1), ~std::uint64_t{0});
    EXPECT_EQ(s.GetFloat(1), static_cast<double>(0.1f));  // the float, widened
    EXPECT_EQ(s.GetDouble(1), 0.1);
    EXPECT_EQ(s.GetString(1), "one");

    s.DeleteString(1);
    EXPECT_EQ(s.GetAllIdsOfString(), std::vector<std::uint16_t>{});
    EXPECT_EQ(s.GetInt(1), -7);
    s.DeleteInt(1);
    s.DeleteUInt(1);
    s.DeleteLong(1);
    s.DeleteULong(1);
    s.DeleteFloat(1);
    s.DeleteDouble(1);
    // Seven saves and seven deletes make 14, so a deletion counts as a change just as a save does.
    EXPECT_EQ(s.SavedTimes(), 14u);
    EXPECT_EQ(s.DataSource(), DataSource{});
}

// A get of an absent id adds an entry holding the default but leaves the counter alone. The writer
// therefore has no reason to run until some real change comes along, and that write then carries
// the registered defaults too.
TEST_F(Store, GetRegistersTheDefaultInMemoryUntilTheNextChange) {
    SavableAPI& s = Open();
    EXPECT_EQ(s.GetInt(7, 3), 3);
    EXPECT_EQ(s.GetString(2, "x"), "x");
    EXPECT_EQ(s.SavedTimes(), 0u);
    EXPECT_EQ(s.DataSource().IntIds, std::vector<std::uint16_t>{7});
    EXPECT_EQ(s.GetInt(7, 99), 3);  // now present: the stored value wins over a new default
    EXPECT_EQ(s.GetAllIdsOfString(), std::vector<std::uint16_t>{2});

    // Three poll periods give the writer several chances to react, so zero attempts afterwards
    // means it saw no change and not that the test looked too early.
    std::this_thread::sleep_for(3 * SavableThread::PollPeriod);
    EXPECT_EQ(file->Attempts(), 0);  // a get is not a change

    s.DeleteLong(40);  // not present, but still a change: the registered defaults get written
    ASSERT_TRUE(file->WaitForWrites(1));
    EXPECT_EQ(Written().Ints, std::vector<std::int32_t>{3});
    EXPECT_EQ(Written().Strings, std::vector<std::string>{"x"});
}

// Ids and values are parallel lists matched by index, so a deletion has to close the gap in both.
// Removing index 1 from ids 3 1 2 and texts a b c leaves 3 2 and a c.
TEST_F(Store, DeletingTheMiddleEntryKeepsTheOthersInOrder) {
    SavableAPI& s = Open();
    s.SaveString(3, "a");
    s.SaveString(1, "b");
    s.SaveString(2, "c");
    s.DeleteString(1);
    EXPECT_EQ(s.GetAllIdsOfString(), (std::vector<std::uint16_t>{3, 2}));
    EXPECT_EQ(s.DataSource().Strings, (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(s.DataSource().CountString, 2);
}

TEST_F(Store, DoubledIdInTheFileReadsAndOverwritesTheFirstAndDeletesTheLast) {
    // Never written by the store: count 3, values 10 20 30, ids 5 6 5.
    file->Put(kPath, {0x03, 0x00, 10, 0, 0, 0, 20, 0, 0, 0, 30, 0, 0, 0, 5, 0, 6, 0, 5, 0});
    SavableAPI& s = Open();
    EXPECT_EQ(s.GetInt(5), 10);
    // The save stops at the first match, index 0, so the second entry for id 5 at index 2 keeps
    // its 30.
    s.SaveInt(5, 11);
    EXPECT_EQ(s.DataSource().Ints, (std::vector<std::int32_t>{11, 20, 30}));
    // The deletion takes index 2, the last match. Id 5 is still present afterwards and reads as 11
    // from index 0.
    s.DeleteInt(5);
    EXPECT_EQ(s.DataSource().Ints, (std::vector<std::int32_t>{11, 20}));
    EXPECT_EQ(s.DataSource().IntIds, (std::vector<std::uint16_t>{5, 6}));
    EXPECT_EQ(s.GetInt(5), 11);
}

TEST_F(Store, OneIntEntryReachesTheFileAsTheDocumentedBytes) {
    SavableAPI& s = Open();
    s.SaveInt(1, 258);
    ASSERT_TRUE(file->WaitForWrites(1));
    // The count 1 comes first, then the value 258, which is 0x0102 and so is stored as 02 01 00
    // 00, then the id 1. Zeros fill the rest up to 256 bytes.
    Bytes expected{0x01, 0x00, 0x02, 0x01, 0x00, 0x00, 0x01, 0x00};
    expected.resize(256, 0);
    EXPECT_EQ(file->ReadBytes(kPath), expected);

    s.DeleteInt(1);
    ASSERT_TRUE(file->WaitForWrites(2));
    // The emptied store still writes a full 256 bytes, so no trace of the old entry stays behind.
    EXPECT_EQ(file->ReadBytes(kPath), Bytes(256, 0));
}

TEST_F(Store, ReopeningReadsBackEveryKindByteForByte) {
    {
        SavableAPI& s = Open();
        for (std::uint16_t i = 0; i < 50; ++i) {
            s.SaveInt(i, -i);
            s.SaveUInt(i, i * 3u);
            s.SaveLong(i, std::int64_t{i} << 33);
            s.SaveULong(i, ~std::uint64_t{i});
            s.SaveFloat(i, i / 7.0f);
            s.SaveDouble(i, i / 7.0);
            s.SaveString(i, std::string(i * 3u, static_cast<char>('a' + i % 26)));
        }
        store.reset();  // Dispose writes what the last poll has not
    }
    const Bytes first = file->ReadBytes(kPath);
    SavableAPI& again = Open();
    // For i = 49 the text has 49 * 3 = 147 characters, and 49 % 26 = 23 picks the letter x.
    EXPECT_EQ(again.GetString(49), std::string(147, 'x'));
    EXPECT_EQ(again.GetFloat(3), static_cast<double>(3 / 7.0f));
    EXPECT_EQ(SavableThread::Serialize(again.DataSource()), first);
}

TEST_F(Store, AFullKindRefusesANewIdAndStaysAsItWas) {
    // Fill the int kind through a file, which is quicker than 65535 saves.
    DataSource full;
    // Ids 0 to 65534 fill all 65535 places, which leaves 65535 as the one id that is not present.
    full.CountInts = 65535;
    for (std::uint32_t i = 0; i < 65535; ++i) {
        full.IntIds.push_back(static_cast<std::uint16_t>(i));
        full.Ints.push_back(static_cast<std::int32_t>(i));
    }
    file->Put(kPath, SavableThread::Serialize(full));
    SavableAPI& s = Open();

    engine::LogCapture log;
    // A refused save logs an error and does not raise the counter, so it causes no write.
    s.SaveInt(65535, 1);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 1);
    EXPECT_EQ(s.SavedTimes(), 0u);
    EXPECT_EQ(s.GetInt(65535, 4), 4);  // returned, but there is no room to register it
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 2);
    EXPECT_EQ(s.DataSource(), full);

    s.SaveInt(65534, -1);  // overwriting needs no room
    s.SaveUInt(65535, 1);  // and other kinds are unaffected
    EXPECT_EQ(s.SavedTimes(), 2u);
    EXPECT_EQ(s.GetInt(65534), -1);

    // Deleting id 0 brings the count down to 65534, and the save that follows takes it back to the
    // limit.
    s.DeleteInt(0);  // a deletion makes room again
    s.SaveInt(65535, 1);
    EXPECT_EQ(s.GetInt(65535), 1);
    EXPECT_EQ(s.DataSource().CountInts, 65535);
}

// Count, ids and values are separate arguments that must stay in step, and Delete takes them in a
// different order from Update and GetValue.
TEST(SavableAPIUtils, OperationsOnOneKind) {
    std::uint16_t count = 0;
    std::vector<std::uint16_t> ids;
    std::vector<double> values;
    EXPECT_TRUE(SavableAPIUtils::Update(count, ids, values, std::uint16_t{4}, 1.5));
    EXPECT_TRUE(SavableAPIUtils::Update(count, ids, values, std::uint16_t{9}, 2.5));
    EXPECT_EQ(SavableAPIUtils::GetValue(count, ids, values, std::uint16_t{9}, 0.0), 2.5);
    // Id 1 is absent, so the default 7.0 is returned and also appended, which is why the count
    // goes from 2 to 3.
    EXPECT_EQ(SavableAPIUtils::GetValue(count, ids, values, std::uint16_t{1}, 7.0), 7.0);
    EXPECT_EQ(count, 3);
    SavableAPIUtils::Delete(ids, values, count, std::uint16_t{2});  // absent: no change
    EXPECT_EQ(count, 3);
    SavableAPIUtils::Delete(ids, values, count, std::uint16_t{4});
    EXPECT_EQ(ids, (std::vector<std::uint16_t>{9, 1}));
    EXPECT_EQ(values, (std::vector<double>{2.5, 7.0}));
    EXPECT_EQ(count, 2);
}

}  // namespace
