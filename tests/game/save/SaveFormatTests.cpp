// The save file's bytes: sections, counts, values, texts and the doubling buffer, read and written.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "game/save/BinaryReader.h"
#include "game/save/DataSource.h"
#include "game/save/IntReader.h"
#include "game/save/SavableThread.h"
#include "game/save/StringReader.h"
#include "game/save/UShortReader.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The resize fills with zeros but would also cut a head longer than the given size, so expected
// bytes must fit in it.
Bytes Padded(Bytes head, std::size_t size = 256) {
    head.resize(size, 0);
    return head;
}

// Starts from an empty DataSource each time, so nothing from an earlier parse can hide a section
// that was not read.
DataSource Parsed(const Bytes& bytes) {
    DataSource d;
    SavableThread::Parse(bytes, d);
    return d;
}

TEST(SaveFormat, OneIntEntryIsTheDocumentedFile) {
    DataSource d;
    d.CountInts = 1;
    d.IntIds = {1};
    d.Ints = {258};
    EXPECT_EQ(SavableThread::Serialize(d), Padded({0x01, 0x00, 0x02, 0x01, 0x00, 0x00, 0x01, 0x00}));
}

// An empty store needs just seven two-byte counts of zero, 14 bytes, and the rest is padding.
// Padding and real zero counts look alike, which is why 256 zeros, or no bytes at all, parse as an
// empty store.
TEST(SaveFormat, EmptyStoreIs256ZeroBytesAndEmptyInputIsEmptyStore) {
    EXPECT_EQ(SavableThread::Serialize(DataSource{}), Bytes(256, 0));
    EXPECT_EQ(Parsed({}), DataSource{});
    EXPECT_EQ(Parsed(Bytes(256, 0)), DataSource{});
}

// Within a section the order is count, then the values, then the ids, and the sections follow one
// another without gaps. A section's start therefore depends on the size of those before it, so
// changing one value's width moves everything after it.
TEST(SaveFormat, EveryKindInFileOrderLittleEndian) {
    DataSource d;
    d.CountInts = 1, d.IntIds = {0x0102}, d.Ints = {-2};
    d.CountUInts = 1, d.UIntIds = {3}, d.UInts = {0xA1B2C3D4};
    d.CountLong = 1, d.LongIds = {4}, d.Longs = {-3};
    d.CountULong = 1, d.ULongIds = {5}, d.ULongs = {0x0102030405060708ull};
    d.CountFloat = 1, d.FloatIds = {6}, d.Floats = {1.0f};
    d.CountDouble = 1, d.DoubleIds = {7}, d.Doubles = {-2.0};
    // The length prefix counts bytes, not characters: the first text is two characters but three
    // bytes, so its prefix is 03. The empty text is a lone 00. Both texts come before the two ids.
    d.CountString = 2, d.StringIds = {8, 9}, d.Strings = {"h\xC3\xA9", ""};
    const Bytes expected = Padded({
        0x01, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0x02, 0x01,                          // int
        0x01, 0x00, 0xD4, 0xC3, 0xB2, 0xA1, 0x03, 0x00,                          // uint
        0x01, 0x00, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x04, 0x00,  // long
        0x01, 0x00, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x05, 0x00,  // ulong
        0x01, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x06, 0x00,                          // float
        0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x07, 0x00,  // double
        0x02, 0x00, 0x03, 'h',  0xC3, 0xA9, 0x00, 0x08, 0x00, 0x09, 0x00,        // text
    });
    const Bytes written = SavableThread::Serialize(d);
    EXPECT_EQ(written, expected);
    EXPECT_EQ(Parsed(written), d);
}

TEST(SaveFormat, BufferDoublesToTheSmallestSizeThatHoldsTheData) {
    // 14 bytes of counts, then one text of n bytes behind a 1- or 2-byte prefix and its 2-byte id.
    struct Case {
        std::size_t textLength;
        std::size_t fileSize;
    };
    // The sizes sit on both sides of each doubling. 238 characters need 14 + 2 + 238 + 2 = 256
    // bytes and just fit, while 239 need 257 and move to 512. In the same way 494 fill 512 exactly
    // and 495 need 1024.
    for (const Case c : {Case{0, 256}, Case{238, 256}, Case{239, 512}, Case{300, 512}, Case{494, 512},
                         Case{495, 1024}, Case{5000, 8192}}) {
        DataSource d;
        d.CountString = 1, d.StringIds = {1}, d.Strings = {std::string(c.textLength, 'x')};
        const Bytes bytes = SavableThread::Serialize(d);
        EXPECT_EQ(bytes.size(), c.fileSize) << "text of " << c.textLength;
        EXPECT_EQ(Parsed(bytes), d) << "text of " << c.textLength;
    }
}

TEST(SaveFormat, TextLengthIsSevenBitGroupsLowFirst) {
    struct Case {
        std::size_t length;
        Bytes prefix;
    };
    // Each byte carries seven bits, and its high bit says that another follows. For 300 the low
    // seven bits are 44, or 0x2C, which becomes 0xAC with the high bit set, and 300 >> 7 = 2 gives
    // the last byte 0x02.
    for (const Case& c : {Case{127, {0x7F}}, Case{128, {0x80, 0x01}}, Case{300, {0xAC, 0x02}},
                          Case{16384, {0x80, 0x80, 0x01}}}) {
        DataSource d;
        d.CountString = 1, d.StringIds = {1}, d.Strings = {std::string(c.length, 'a')};
        const Bytes bytes = SavableThread::Serialize(d);
        // The prefix starts at byte 14: six empty sections take 12 bytes and the text count takes
        // two more.
        const Bytes prefix(bytes.begin() + 14, bytes.begin() + 14 + static_cast<long>(c.prefix.size()));
        EXPECT_EQ(prefix, c.prefix) << c.length;
        EXPECT_EQ(Parsed(bytes).Strings, d.Strings) << c.length;
    }
}

// A bounds check that is off by one would refuse a value whose last byte is the last byte of the
// input. Here the id ends the eight bytes, and the next section's count finds nothing and reads as
// 0.
TEST(SaveFormat, ValueEndingExactlyAtTheEndIsReadInFull) {
    const DataSource d = Parsed({0x01, 0x00, 0x02, 0x01, 0x00, 0x00, 0x01, 0x00});
    EXPECT_EQ(d.Ints, std::vector<std::int32_t>{258});
    EXPECT_EQ(d.IntIds, std::vector<std::uint16_t>{1});
    EXPECT_EQ(d.CountUInts, 0);

    DataSource last;
    last.CountDouble = 1, last.DoubleIds = {2}, last.Doubles = {0.5};
    Bytes bytes = SavableThread::Serialize(last);
    bytes.resize(14 + 8 + 2);  // cut the zero padding: the id's second byte is the last byte
    EXPECT_EQ(Parsed(bytes), last);
}

TEST(SaveFormat, ShortValuesReadAsZeroAndConsumeNothing) {
    // Count 2, one full int (7), then three bytes of a second: that one reads as 0 and its bytes are
    // then read as the first id (0x0201); the second id finds one byte and reads as 0.
    const DataSource d = Parsed({0x02, 0x00, 0x07, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03});
    // The declared count is kept even though the bytes ran out, so count, values and ids still
    // agree in length.
    EXPECT_EQ(d.CountInts, 2);
    EXPECT_EQ(d.Ints, (std::vector<std::int32_t>{7, 0}));
    EXPECT_EQ(d.IntIds, (std::vector<std::uint16_t>{0x0201, 0}));
    EXPECT_EQ(d.CountUInts, 0);  // one byte left (0x03) is not a count
    EXPECT_TRUE(d.UInts.empty());

    // A single byte is too short for a two-byte value, so the read gives 0 and leaves that byte in
    // place for whoever reads next.
    const Bytes one{0x05};
    BinaryReader input(one);
    UShortReader shorts(input);
    EXPECT_FALSE(shorts.IsAbleToRead());
    EXPECT_EQ(shorts.Read(), 0);
    EXPECT_EQ(input.Remaining(), 1u);
}

TEST(SaveFormat, DamagedTextPrefixReadsAsEmptyWithoutConsuming) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::string text;
        std::size_t left;
    };
    // Five prefix bytes are the limit. The first case has length 1 spread over five bytes and
    // still reads its z, while the second goes on into a sixth byte and is refused. A refused read
    // puts the prefix back too, so the length 5 with two bytes behind it leaves all 3.
    const std::vector<Case> cases = {
        {"five-byte prefix", {0x81, 0x80, 0x80, 0x80, 0x00, 'z'}, "z", 0},
        {"six-byte prefix", {0x80, 0x80, 0x80, 0x80, 0x80, 0x01, 'z'}, "", 7},
        {"prefix cut by the end", {0x80, 0x80}, "", 2},
        {"length past the end", {0x05, 'a', 'b'}, "", 3},
        {"five-byte length far past the end", {0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}, "", 6},
        {"no byte at all", {}, "", 0},
    };
    for (const Case& c : cases) {
        BinaryReader input(c.bytes);
        StringReader reader(input);
        EXPECT_EQ(reader.Read(), c.text) << c.what;
        EXPECT_EQ(input.Remaining(), c.left) << c.what;
    }
}

TEST(SaveFormat, TextsKeepTheirBytes) {
    DataSource d;
    d.CountString = 3, d.StringIds = {1, 2, 3};
    // The explicit length of 10 keeps the zero byte and what follows it, since the constructor
    // would otherwise stop at the nul. The second text shows that bytes are not checked or
    // converted as UTF-8.
    d.Strings = {std::string("nul\0inside", 10), "\xFF\xFE not UTF-8", "\xE2\x82\xAC"};
    EXPECT_EQ(Parsed(SavableThread::Serialize(d)), d);
}

TEST(SaveFormat, ExtremeNumbersRoundTripBitForBit) {
    DataSource d;
    d.CountInts = 2, d.IntIds = {0, 65535}, d.Ints = {std::numeric_limits<std::int32_t>::min(), -1};
    d.CountLong = 1, d.LongIds = {9}, d.Longs = {std::numeric_limits<std::int64_t>::min()};
    d.CountULong = 1, d.ULongIds = {9}, d.ULongs = {std::numeric_limits<std::uint64_t>::max()};
    d.CountFloat = 2, d.FloatIds = {1, 2}, d.Floats = {-0.0f, std::numeric_limits<float>::denorm_min()};
    d.CountDouble = 1, d.DoubleIds = {1}, d.Doubles = {std::numeric_limits<double>::infinity()};
    const Bytes bytes = SavableThread::Serialize(d);
    const DataSource back = Parsed(bytes);
    EXPECT_EQ(back, d);
    // Negative zero compares equal to zero, so the comparison above would not notice a lost sign.
    // The sign bit and the second serialization do.
    EXPECT_TRUE(std::signbit(back.Floats[0]));
    EXPECT_EQ(SavableThread::Serialize(back), bytes);
}

TEST(SaveFormat, TrailingBytesAfterTheLastSectionAreIgnored) {
    Bytes bytes = SavableThread::Serialize(DataSource{});
    // Cuts the file to its seven counts, so the four bytes added next lie just past the last
    // section and not in the padding.
    bytes.resize(14);
    bytes.insert(bytes.end(), {0xDE, 0xAD, 0xBE, 0xEF});
    EXPECT_EQ(Parsed(bytes), DataSource{});
}

TEST(SaveFormat, HugeCountsInAShortFileStayBounded) {
    // Every count 65535 but no values: each section reads as 65535 zero entries, nothing past the end.
    const DataSource d = Parsed({0xFF, 0xFF});
    // The two bytes are used up by the int count, so all the values and ids read as zero and the
    // uint count falls back to 0.
    EXPECT_EQ(d.CountInts, 65535);
    EXPECT_EQ(d.Ints.size(), 65535u);
    EXPECT_EQ(d.IntIds.size(), 65535u);
    EXPECT_EQ(d.CountUInts, 0);
    // This state needs 14 + 65535 * 6 = 393224 bytes, so the buffer doubles from 256 up to 524288
    // before the data fits.
    const Bytes again = SavableThread::Serialize(d);
    EXPECT_EQ(Parsed(again), d);
}

}  // namespace
