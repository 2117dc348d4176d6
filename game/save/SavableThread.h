#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "game/save/DataSource.h"
#include "game/save/IFileInterface.h"
#include "game/save/ISavableContainer.h"
#include "game/save/SavableContext.h"

/// Keeps a store's file in step with the store: parses the file once, then a background thread polls
/// the store's change counter every 100 ms and rewrites the whole file when it has moved.
///
/// Threads: `ReadFile`, `StartAutoSave` and `Dispose` are called from the owner's thread; the loop
/// reads only the container's counter and snapshot, both of which the container makes thread-safe.
/// The file is touched by the loop only, except for the read at creation and the last write in
/// `Dispose`, which happen while no loop runs.
///
/// Where the program has a single thread (the browser build), the same poll runs from the frame
/// loop instead, at the end of a frame once the period has passed; the guarantees are the same.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define SWL_SAVE_FROM_FRAME_LOOP 1
#endif

class SavableThread {
  public:
    static constexpr std::chrono::milliseconds PollPeriod{100};

    /// `container` must outlive the thread's loop (its owner disposes the thread first).
    SavableThread(SavableContext context, std::shared_ptr<IFileInterface> file, ISavableContainer& container);
    /// Disposes.
    ~SavableThread();
    SavableThread(const SavableThread&) = delete;
    SavableThread& operator=(const SavableThread&) = delete;

    /// Reads the file and fills the seven sections of `dataSource` (replacing what it held). A missing
    /// file reads as an empty store; a short one as far as its bytes go (see `Parse`); one whose
    /// counts do not fit its bytes as an empty store (see `CountsFit`).
    /// Throws when an existing file cannot be read, so that a store never starts empty over a file it
    /// would later overwrite.
    ::DataSource& ReadFile(::DataSource& dataSource);

    /// Starts the background loop; a second start while it runs logs "Thread is already started".
    void StartAutoSave();

    /// Stops the loop and waits for it; then, if the store changed after the last successful write,
    /// writes once more (an error is logged when that write fails). Safe to call more than once.
    void Dispose();

    /// Whether every count of the file fits the bytes after it, as in any file this store writes;
    /// false with the first count that does not. ReadFile treats such a file as damaged: it keeps a
    /// copy beside it ("<file>.damaged") and starts empty.
    static bool CountsFit(std::span<const std::uint8_t> bytes, std::string& why);
    /// Fills `dataSource` from file bytes. Any byte sequence is accepted: values cut off by the end
    /// read as 0 (texts as empty), missing counts as 0, bytes after the last section are ignored.
    static void Parse(std::span<const std::uint8_t> bytes, ::DataSource& dataSource);
    /// The file for `dataSource`: the seven sections in a zero-filled buffer of 256 * 2^k bytes.
    static std::vector<std::uint8_t> Serialize(const ::DataSource& dataSource);

    /// One poll of the loop: writes the file when the store changed since the last successful
    /// write; a failed write is retried at the next poll.
    void WriteIfChanged();

  private:
    void AutoSave();
    void WriteFile();

    std::shared_ptr<IFileInterface> _file;
    SavableContext _context;
    ISavableContainer& _container;
    // Written by the loop while it runs, by Dispose after it has been joined.
    std::uint64_t _currentSaveTime = 0;
    // The loop's own: whether the latest write failed, why, and how often in a row.
    bool _failing = false;
    std::string _failure;
    std::uint64_t _failedWrites = 0;

    std::mutex _mutex;  // guards _isAutoSave and the wake-up
    std::condition_variable _wake;
    bool _isAutoSave = false;
    std::thread _worker;
};
