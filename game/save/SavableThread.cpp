/*
 * Keeps a store's contents and its binary file in step. ReadFile checks the bytes with CountsFit
 * before Parse fills the data, and WriteFile goes the other way, from a snapshot of the container
 * through Serialize to the file interface. After StartAutoSave, WriteIfChanged is polled from a
 * worker thread or from the frame loop, depending on the build, and compares the container's
 * change counter with the counter of the last successful write. Dispose ends the polling first and
 * then writes what is still outstanding. The mutex guards the running flag, while the save counter
 * belongs to the polling loop until Dispose has stopped it.
 */
#include "game/save/SavableThread.h"

#include <algorithm>
#include <bit>
#include <exception>
#include <string>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/save/BinaryReader.h"
#include "game/save/BinaryWriter.h"
#include "game/save/DoubleReader.h"
#include "game/save/FloatReader.h"
#include "game/save/IntReader.h"
#include "game/save/LongReader.h"
#include "game/save/SavableAPIUtils.h"
#include "game/save/StringReader.h"
#include "game/save/UIntReader.h"
#include "game/save/ULongReader.h"
#include "game/save/UShortReader.h"

namespace {

// A section is a 16-bit count, then all values, then all ids, so the reads must stay in this
// order. Both readers advance the same input. On short input the count stays as read and both
// arrays are padded to it with empty values, which is why ReadFile runs CountsFit first.
template <class T, class Reader>
void ReadSection(BinaryReader& input, std::uint16_t& count, std::vector<std::uint16_t>& ids,
                 std::vector<T>& values) {
    UShortReader shorts(input);
    Reader reader(input);
    count = shorts.Read();
    values = SavableAPIUtils::Create<T>(count, reader);
    ids = SavableAPIUtils::Create<std::uint16_t>(count, shorts);
}

// Mirrors ReadSection: values before ids. One int entry with id 7 and value -2 becomes 01 00, FE
// FF FF FF, 07 00.
template <class T, class Put>
void WriteSection(BinaryWriter& out, const std::vector<std::uint16_t>& ids, const std::vector<T>& values,
                  Put put) {
    // The count written is the number of complete entries, so the file always parses back to what
    // it was written from.
    const std::size_t n = std::min({ids.size(), values.size(), SavableAPIUtils::MaxEntries});
    out.WriteUnsigned(n, 2);
    for (std::size_t i = 0; i < n; ++i)
        put(values[i]);
    for (std::size_t i = 0; i < n; ++i)
        out.WriteUnsigned(ids[i], 2);
}

// The bytes Serialize will write, so that its buffer is allocated once.
std::size_t EncodedSize(const ::DataSource& d) {
    // The leading 2 is the section's count, and each entry adds its value and a 2-byte id: three
    // longs take 2 + 3 * (8 + 2) = 32 bytes. Texts pass width 0 because their lengths differ; the
    // loop below adds them.
    auto section = [](std::size_t ids, std::size_t values, std::size_t width) {
        return 2 + std::min({ids, values, SavableAPIUtils::MaxEntries}) * (width + 2);
    };
    std::size_t size =
        section(d.IntIds.size(), d.Ints.size(), 4) + section(d.UIntIds.size(), d.UInts.size(), 4) +
        section(d.LongIds.size(), d.Longs.size(), 8) + section(d.ULongIds.size(), d.ULongs.size(), 8) +
        section(d.FloatIds.size(), d.Floats.size(), 4) + section(d.DoubleIds.size(), d.Doubles.size(), 8) +
        section(d.StringIds.size(), d.Strings.size(), 0);
    // The same limit as in WriteSection, so that exactly the texts that get written are measured.
    const std::size_t texts = std::min({d.StringIds.size(), d.Strings.size(), SavableAPIUtils::MaxEntries});
    for (std::size_t i = 0; i < texts; ++i)
        size += BinaryWriter::TextSize(d.Strings[i]);
    return size;
}

#if SWL_SAVE_FROM_FRAME_LOOP
// The stores whose loop runs from the frame loop, polled by the world's end of frame.
std::vector<SavableThread*>& FrameLoopWriters() {
    static std::vector<SavableThread*> writers;
    return writers;
}

class FrameLoopSaver : public engine::EngineSystem {
  public:
    void OnEndOfFrame() override {
        const auto now = std::chrono::steady_clock::now();
        if (now - last_ < SavableThread::PollPeriod)
            return;
        last_ = now;
        // Loops over a copy, so that a writer added to or removed from the list during a write
        // does not invalidate the iteration.
        for (SavableThread* w : std::vector<SavableThread*>(FrameLoopWriters()))
            w->WriteIfChanged();
    }

  private:
    std::chrono::steady_clock::time_point last_{};
};
#endif

}  // namespace

SavableThread::SavableThread(SavableContext context, std::shared_ptr<IFileInterface> file,
                             ISavableContainer& container)
    : _file(std::move(file)), _context(std::move(context)), _container(container) {}

SavableThread::~SavableThread() {
    Dispose();
}

// The section order is the file format and must match Serialize and the width table in CountsFit.
// Empty input sets every count to 0 and empties every array; bytes after the last section, such as
// the buffer's zero padding, are ignored.
void SavableThread::Parse(std::span<const std::uint8_t> bytes, ::DataSource& d) {
    BinaryReader input(bytes);
    ReadSection<std::int32_t, IntReader>(input, d.CountInts, d.IntIds, d.Ints);
    ReadSection<std::uint32_t, UIntReader>(input, d.CountUInts, d.UIntIds, d.UInts);
    ReadSection<std::int64_t, LongReader>(input, d.CountLong, d.LongIds, d.Longs);
    ReadSection<std::uint64_t, ULongReader>(input, d.CountULong, d.ULongIds, d.ULongs);
    ReadSection<float, FloatReader>(input, d.CountFloat, d.FloatIds, d.Floats);
    ReadSection<double, DoubleReader>(input, d.CountDouble, d.DoubleIds, d.Doubles);
    ReadSection<std::string, StringReader>(input, d.CountString, d.StringIds, d.Strings);
}

std::vector<std::uint8_t> SavableThread::Serialize(const ::DataSource& d) {
    BinaryWriter out(EncodedSize(d));
    // For integers only: the cast converts by value, so 1.5 would be stored as 1. Floats and
    // doubles therefore go through bit_cast below, which keeps their bit pattern.
    auto put = [&out](std::size_t width) {
        return [&out, width](auto v) { out.WriteUnsigned(static_cast<std::uint64_t>(v), width); };
    };
    WriteSection(out, d.IntIds, d.Ints, [&out](std::int32_t v) { out.WriteUnsigned(std::uint32_t(v), 4); });
    WriteSection(out, d.UIntIds, d.UInts, put(4));
    WriteSection(out, d.LongIds, d.Longs, put(8));
    WriteSection(out, d.ULongIds, d.ULongs, put(8));
    WriteSection(out, d.FloatIds, d.Floats,
                 [&out](float v) { out.WriteUnsigned(std::bit_cast<std::uint32_t>(v), 4); });
    WriteSection(out, d.DoubleIds, d.Doubles,
                 [&out](double v) { out.WriteUnsigned(std::bit_cast<std::uint64_t>(v), 8); });
    WriteSection(out, d.StringIds, d.Strings, [&out](const std::string& v) { out.WriteText(v); });
    return out.TakeBuffer();
}

// Walks the sections without storing anything and tells whether each declared count is covered by
// the bytes that follow it. On false, `why` holds the reason for the log; otherwise it is left
// alone.
bool SavableThread::CountsFit(std::span<const std::uint8_t> bytes, std::string& why) {
    BinaryReader input(bytes);
    static constexpr std::size_t kWidths[] = {4, 4, 8, 8, 4, 8};
    static constexpr const char* kKinds[] = {"int", "uint", "long", "ulong", "float", "double", "text"};
    for (int section = 0; section < 7; ++section) {
        if (input.Remaining() < 2)
            return true;  // a short file: the missing counts are 0
        const std::size_t count = input.ReadUnsigned(2);
        if (section < 6) {
            // Values and ids together: 3 longs need 3 * (8 + 2) = 30 bytes. A 16-bit count keeps
            // the product below 656,000, so it cannot overflow.
            const std::size_t need = count * (kWidths[section] + 2);
            if (input.Remaining() < need) {
                why = std::to_string(count) + " " + kKinds[section] + " entries in " +
                      std::to_string(input.Remaining()) + " bytes";
                return false;
            }
            input.Skip(need);
            continue;
        }
        StringReader texts(input);
        for (std::size_t i = 0; i < count; ++i) {
            if (!texts.IsAbleToRead()) {
                why = std::to_string(count) + " text entries, of which only " + std::to_string(i) + " fit";
                return false;
            }
            // Texts vary in length, so each one has to be read to move the cursor to the next; the
            // result is dropped.
            texts.Read();
        }
        if (input.Remaining() < count * 2) {
            why = std::to_string(count) + " text ids in " + std::to_string(input.Remaining()) + " bytes";
            return false;
        }
    }
    return true;
}

::DataSource& SavableThread::ReadFile(::DataSource& dataSource) {
    // An exception from the read passes to the caller, with dataSource still unchanged.
    const std::vector<std::uint8_t> bytes = _file->ReadBytes(_context.SourceFilePath);
    std::string why;
    if (!CountsFit(bytes, why)) {
        // Counts no file this store writes could hold: read as far as the bytes go, they would fill
        // a kind with empty entries so that no new id could be saved. Kept aside, started empty.
        const std::string keep = _context.SourceFilePath + ".damaged";
        bool kept = false;
        // A failed copy must not stop the store from starting, so it only changes the log message.
        // A successful one replaces an earlier file of that name.
        try {
            _file->WriteBytes(keep, bytes);
            kept = true;
        } catch (const std::exception&) {
        }
        engine::Log::Errorf("Save store: {} is damaged ({}); starting empty, the file as it was is {}",
                            _context.SourceFilePath, why, kept ? keep : "lost: it could not be copied");
        // Parsing no bytes resets all counts and arrays, whatever dataSource held before.
        Parse({}, dataSource);
        return dataSource;
    }
    Parse(bytes, dataSource);
    return dataSource;
}

void SavableThread::StartAutoSave() {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_isAutoSave) {
        engine::Log::Warning("Thread is already started");
        return;
    }
    _isAutoSave = true;
#if SWL_SAVE_FROM_FRAME_LOOP
    FrameLoopWriters().push_back(this);
    if (engine::World* world = engine::World::Current())
        world->GetSystem<FrameLoopSaver>();
#else
    // The new thread's loop first takes the mutex held here, so it starts polling after this
    // method has released it and sees the flag set.
    _worker = std::thread([this] { AutoSave(); });
#endif
}

// A repeated call, or one on a writer that was not started, returns before the final write. The
// container must still be alive here, since its counter and contents are read.
void SavableThread::Dispose() {
    {
        // The flag changes under the mutex so that the worker cannot miss the wake-up between
        // testing the flag and going to sleep.
        std::lock_guard<std::mutex> lock(_mutex);
        _isAutoSave = false;
    }
    _wake.notify_all();
#if SWL_SAVE_FROM_FRAME_LOOP
    auto& writers = FrameLoopWriters();
    const auto it = std::find(writers.begin(), writers.end(), this);
    if (it == writers.end())
        return;
    writers.erase(it);
#else
    if (!_worker.joinable())
        return;
    // After the join no other thread writes the file or touches _currentSaveTime, so the rest
    // needs no lock.
    _worker.join();
#endif
    // A change made within the last polling period would otherwise never reach the file.
    if (_currentSaveTime >= _container.SavedTimes())
        return;
    const std::uint64_t t = _container.SavedTimes();
    try {
        WriteFile();
        _currentSaveTime = t;
    } catch (const std::exception& e) {
        engine::Log::Errorf("Save store: the last changes could not be written to {}: {}",
                            _context.SourceFilePath, e.what());
    }
}

// The lock is released during the write, so slow file access does not hold up Dispose at the
// mutex. The wait ends early once the flag is cleared; a change still pending then is left to
// Dispose.
void SavableThread::AutoSave() {
    std::unique_lock<std::mutex> lock(_mutex);
    while (_isAutoSave) {
        lock.unlock();
        WriteIfChanged();
        lock.lock();
        _wake.wait_for(lock, PollPeriod, [this] { return !_isAutoSave; });
    }
}

void SavableThread::WriteIfChanged() {
    // Read before the snapshot, so a change landing in between is at worst written twice, not
    // lost: with t = 5 and a change raising the counter to 6 during the write, 5 is recorded and
    // the next poll writes again.
    std::uint64_t t = _container.SavedTimes();
    if (_currentSaveTime < t) {
        std::string failure;
        try {
            WriteFile();
        } catch (const std::exception& e) {
            failure = e.what();
        } catch (...) {
            failure = "unknown error";
        }
        if (!failure.empty()) {
            // Retried at the next poll: a write that failed leaves the counter behind. Said
            // once, and again only when the reason changes, not every 100 ms.
            t = 0;
            ++_failedWrites;
            if (!_failing || failure != _failure)
                engine::Log::Errorf(
                    "Save store: cannot write {}: {}; the store keeps its changes in memory "
                    "and retries every {} ms",
                    _context.SourceFilePath, failure, PollPeriod.count());
            _failing = true;
            _failure = std::move(failure);
        } else if (_failing) {
            engine::Log::Infof("Save store: writing {} again after {} failed attempts",
                               _context.SourceFilePath, _failedWrites);
            _failing = false;
            _failure.clear();
            _failedWrites = 0;
        }
        _currentSaveTime = t;
    }
}

void SavableThread::WriteFile() {
    // The snapshot is a copy, so encoding and the file write work on fixed contents while the
    // store goes on changing.
    const ::DataSource snapshot = _container.DataSource();
    _file->WriteBytes(_context.SourceFilePath, Serialize(snapshot));
}
