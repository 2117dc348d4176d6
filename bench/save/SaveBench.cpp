// The save store's file traffic: how long a save takes to reach the disk, and what one full write of
// a store with 1,000 entries of each kind costs against one plain write() of the same bytes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "game/save/PlatformReadFileInterface.h"
#include "game/save/SavableAPI.h"
#include "game/save/SavableThread.h"

namespace {

// Where the files go: the temporary folder on disk, and memory (/dev/shm, where a flush costs
// nothing) so that the store's own overhead shows apart from the disk's. Removed at exit.
struct BenchDirs {
    std::string disk, memory;
    BenchDirs() {
        const std::string name = "swl-save-bench-" + std::to_string(::getpid());
        disk = (std::filesystem::temp_directory_path() / name).string();
        std::filesystem::create_directories(disk);
        memory = std::filesystem::is_directory("/dev/shm") ? "/dev/shm/" + name : disk;
        std::filesystem::create_directories(memory);
    }
    ~BenchDirs() {
        std::error_code ignored;
        std::filesystem::remove_all(disk, ignored);
        std::filesystem::remove_all(memory, ignored);
    }
} const kDirs;

// 0: disk, 1: memory.
const std::string& BenchDir(int where = 0) {
    return where == 1 ? kDirs.memory : kDirs.disk;
}

// The platform file access, telling a waiting thread which int 0 the file holds after each write.
class SignallingFile final : public IFileInterface {
  public:
    void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) override {
        _io.WriteBytes(path, bytes);
        DataSource d;
        SavableThread::Parse(bytes, d);
        std::lock_guard<std::mutex> lock(_mutex);
        _onDisk = d.Ints.empty() ? -1 : d.Ints[0];
        _written.notify_all();
    }
    std::vector<std::uint8_t> ReadBytes(const std::string& path) override { return _io.ReadBytes(path); }
    void WaitFor(std::int32_t value) {
        std::unique_lock<std::mutex> lock(_mutex);
        _written.wait(lock, [&] { return _onDisk == value; });
    }

  private:
    PlatformReadFileInterface _io;
    std::mutex _mutex;
    std::condition_variable _written;
    std::int32_t _onDisk = -1;
};

// From SaveInt to the moment the renamed file on disk holds the value: the wait for the next poll
// (0 to 100 ms, so about 50 ms on average) plus one full write. Each save comes at a random moment
// of the polling period, as a game's saves would.
void BM_SaveUntilOnDisk(benchmark::State& state) {
    auto file = std::make_shared<SignallingFile>();
    SavableAPI store(SavableContext{BenchDir() + "/latency.bin"}, file);
    std::mt19937 random(42);
    std::uniform_int_distribution<int> offset(0, 99);
    std::int32_t value = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(offset(random)));
        state.ResumeTiming();
        store.SaveInt(0, ++value);
        file->WaitFor(value);
    }
}
BENCHMARK(BM_SaveUntilOnDisk)->Iterations(40)->Unit(benchmark::kMillisecond)->UseRealTime();

DataSource ThousandOfEach() {
    DataSource d;
    for (std::uint16_t i = 0; i < 1000; ++i) {
        d.IntIds.push_back(i), d.Ints.push_back(-i * 1000);
        d.UIntIds.push_back(i), d.UInts.push_back(i * 7u);
        d.LongIds.push_back(i), d.Longs.push_back(std::int64_t{i} << 40);
        d.ULongIds.push_back(i), d.ULongs.push_back(~std::uint64_t{i});
        d.FloatIds.push_back(i), d.Floats.push_back(i * 0.5f);
        d.DoubleIds.push_back(i), d.Doubles.push_back(i / 3.0);
        d.StringIds.push_back(i), d.Strings.push_back("entry number " + std::to_string(i));
    }
    d.CountInts = d.CountUInts = d.CountLong = d.CountULong = d.CountFloat = d.CountDouble = d.CountString =
        1000;
    return d;
}

// One write as the store's writer does it: snapshot copy, serialisation, temporary file, flush to
// the disk, rename.
void BM_FullWrite1000Each(benchmark::State& state) {
    const std::string path = BenchDir(static_cast<int>(state.range(0))) + "/full.bin";
    auto io = std::make_shared<PlatformReadFileInterface>();
    io->WriteBytes(path, SavableThread::Serialize(ThousandOfEach()));
    SavableAPI store(SavableContext{path}, io);
    store.Dispose();  // the loop would write on its own; here the benchmark does
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto buffer = SavableThread::Serialize(store.DataSource());
        io->WriteBytes(path, buffer);
        bytes = buffer.size();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FullWrite1000Each)->ArgName("memory")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Its parts: snapshot and serialisation alone, in memory.
void BM_SnapshotAndSerialize1000Each(benchmark::State& state) {
    auto io = std::make_shared<PlatformReadFileInterface>();
    const std::string path = BenchDir() + "/full.bin";
    io->WriteBytes(path, SavableThread::Serialize(ThousandOfEach()));
    SavableAPI store(SavableContext{path}, io);
    store.Dispose();
    for (auto _ : state)
        benchmark::DoNotOptimize(SavableThread::Serialize(store.DataSource()));
}
BENCHMARK(BM_SnapshotAndSerialize1000Each)->Unit(benchmark::kMicrosecond);

// Baselines: the same bytes with one plain write() over the old file (open, truncate, write,
// close), and the same followed by fsync, which the store adds so that a crash cannot lose the file.
void PlainWrite(benchmark::State& state, bool flush) {
    const std::string path = BenchDir(static_cast<int>(state.range(0))) + "/plain.bin";
    const auto buffer = SavableThread::Serialize(ThousandOfEach());
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, buffer.data(), buffer.size()) != static_cast<ssize_t>(buffer.size())) {
            state.SkipWithError("plain write failed");
        }
        if (flush)
            ::fsync(fd);
        ::close(fd);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buffer.size()));
}
void BM_PlainWriteSameBytes(benchmark::State& state) {
    PlainWrite(state, false);
}
void BM_PlainWriteFsyncSameBytes(benchmark::State& state) {
    PlainWrite(state, true);
}
BENCHMARK(BM_PlainWriteSameBytes)->ArgName("memory")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainWriteFsyncSameBytes)->ArgName("memory")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
