#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "game/save/DataSource.h"
#include "game/save/IFileInterface.h"
#include "game/save/ISavableContainer.h"
#include "game/save/SavableContext.h"
#include "game/save/SavableThread.h"

/// A typed key-value store kept in one binary file: ints, uints, longs, ulongs, floats, doubles and
/// texts, each under a 16-bit id of its own kind. The file is read once at creation; afterwards memory
/// is the master copy and a background writer rewrites the whole file within about 100 ms of a change.
///
/// Threads: the operations are meant for one owner thread. Each takes the store's lock, which the
/// writer also takes for its snapshot, so a write never sees a change half done.
///
/// Limits: a kind holds at most 65535 entries (its count is 16 bits in the file). Saving a new id
/// into a full kind logs an error and leaves the store as it was; overwriting still works.
class SavableAPI final : public ISavableContainer {
  public:
    /// Reads the file (a missing one is an empty store) and starts the writer. Throws when the file
    /// exists but cannot be read.
    SavableAPI(SavableContext context, std::shared_ptr<IFileInterface> file);
    /// Disposes.
    ~SavableAPI() override;
    SavableAPI(const SavableAPI&) = delete;
    SavableAPI& operator=(const SavableAPI&) = delete;

    void SaveInt(std::uint16_t id, std::int32_t value);
    void SaveUInt(std::uint16_t id, std::uint32_t value);
    void SaveLong(std::uint16_t id, std::int64_t value);
    void SaveULong(std::uint16_t id, std::uint64_t value);
    void SaveFloat(std::uint16_t id, float value);
    void SaveDouble(std::uint16_t id, double value);
    void SaveString(std::uint16_t id, std::string_view value);

    /// Each delete counts as a change, also when the id was not there.
    void DeleteInt(std::uint16_t id);
    void DeleteUInt(std::uint16_t id);
    void DeleteLong(std::uint16_t id);
    void DeleteULong(std::uint16_t id);
    void DeleteFloat(std::uint16_t id);
    void DeleteDouble(std::uint16_t id);
    void DeleteString(std::uint16_t id);

    /// A get of an absent id registers the default under it (in memory: the file gains it with the
    /// next change) and returns it. Gets never count as changes.
    std::int32_t GetInt(std::uint16_t id, std::int32_t defaultValue = 0);
    std::uint32_t GetUInt(std::uint16_t id, std::uint32_t defaultValue = 0);
    std::int64_t GetLong(std::uint16_t id, std::int64_t defaultValue = 0);
    std::uint64_t GetULong(std::uint16_t id, std::uint64_t defaultValue = 0);
    /// The stored float, widened.
    double GetFloat(std::uint16_t id, float defaultValue = 0.0f);
    double GetDouble(std::uint16_t id, double defaultValue = 0.0);
    std::string GetString(std::uint16_t id, std::string_view defaultValue = {});

    /// The text ids, in entry order.
    std::vector<std::uint16_t> GetAllIdsOfString() const;

    /// The change counter: 0 at creation, one more per save or delete.
    std::uint64_t SavedTimes() const override { return _savedTimes.load(std::memory_order_acquire); }
    /// A copy of the contents.
    ::DataSource DataSource() const override;

    /// Stops the writer, after writing once more if the last change has not reached the file yet.
    /// Later changes stay in memory. Safe to call more than once.
    void Dispose();

  private:
    template <class T>
    void Save(const char* kind, std::uint16_t& count, std::vector<std::uint16_t>& ids, std::vector<T>& values,
              std::uint16_t id, const T& value);
    template <class T>
    void Delete(std::uint16_t& count, std::vector<std::uint16_t>& ids, std::vector<T>& values,
                std::uint16_t id);
    template <class T>
    T Get(const char* kind, std::uint16_t& count, std::vector<std::uint16_t>& ids, std::vector<T>& values,
          std::uint16_t id, const T& defaultValue);

    mutable std::mutex _mutex;  // guards _data; the writer's snapshot takes it too
    ::DataSource _data;
    std::atomic<std::uint64_t> _savedTimes{0};
    // Last, so that it is destroyed (and its loop stopped) before the contents it reads.
    SavableThread _savable;
};
