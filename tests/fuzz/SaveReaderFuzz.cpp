// libFuzzer target for the save file reader: any bytes must parse without a crash or an
// out-of-bounds read, and what they parse to must survive a write and a second read unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "game/save/DataSource.h"
#include "game/save/SavableThread.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DataSource first;
    SavableThread::Parse(std::span<const std::uint8_t>(data, size), first);

    const std::size_t entries = first.Ints.size() + first.UInts.size() + first.Longs.size() +
                                first.ULongs.size() + first.Floats.size() + first.Doubles.size() +
                                first.Strings.size();
    if (first.Ints.size() != first.CountInts || first.IntIds.size() != first.CountInts ||
        first.Strings.size() != first.CountString || first.StringIds.size() != first.CountString) {
        std::abort();
    }
    // Random bytes mostly announce tens of thousands of entries; writing those back costs far more
    // than parsing them, so the round trip is kept to stores of a size real files have.
    if (entries > 4096)
        return 0;

    const auto written = SavableThread::Serialize(first);
    if (written.size() < 256 || (written.size() & (written.size() - 1)) != 0)
        std::abort();

    DataSource second;
    SavableThread::Parse(written, second);
    // Compared through the bytes, since a stored NaN never equals itself.
    if (SavableThread::Serialize(second) != written)
        std::abort();
    if (second.CountInts != first.CountInts || second.CountString != first.CountString ||
        second.Strings != first.Strings || second.StringIds != first.StringIds) {
        std::abort();
    }
    return 0;
}
