/*
 * Keeps seven parallel sets of ids and values in memory and routes the typed calls to three shared
 * templates, which lock, let SavableAPIUtils do the work on the chosen set and, for a save or
 * delete, raise the change counter. The writer in _savable polls that counter from outside and
 * asks for a copy of the contents when it has moved. Loading must be finished before the writer
 * starts, and the writer must be stopped before the contents go away.
 */
#include "game/save/SavableAPI.h"

#include <utility>

#include "engine/core/Log.h"
#include "game/save/SavableAPIUtils.h"

namespace {

void LogFull(const char* kind, std::uint16_t id) {
    engine::Log::Errorf("Save store: the {} entries are full ({} of them); id {} was not added", kind,
                        SavableAPIUtils::MaxEntries, id);
}

}  // namespace

// Handing out *this here is fine as long as _savable only keeps the reference: its constructor
// calls nothing on it, and the other members are already built because _savable is declared last.
SavableAPI::SavableAPI(SavableContext context, std::shared_ptr<IFileInterface> file)
    : _savable(std::move(context), std::move(file), *this) {
    {
        // If the load throws, the constructor ends here with no writer started.
        std::lock_guard<std::mutex> lock(_mutex);
        _data = {};
        _savable.ReadFile(_data);
    }
    // Started after the lock is released and the contents are loaded, so the first poll finds a
    // complete store.
    _savable.StartAutoSave();
}

SavableAPI::~SavableAPI() {
    // The final write calls back for the counter and the contents, so it has to run while the
    // members are still alive.
    Dispose();
}

void SavableAPI::Dispose() {
    _savable.Dispose();
}

// The caller passes the count, ids and values of one kind, and they must belong together: the
// compiler checks only that the element type fits.
template <class T>
void SavableAPI::Save(const char* kind, std::uint16_t& count, std::vector<std::uint16_t>& ids,
                      std::vector<T>& values, std::uint16_t id, const T& value) {
    std::lock_guard<std::mutex> lock(_mutex);
    // A refused entry leaves the counter alone, since there is nothing new to write.
    if (!SavableAPIUtils::Update(count, ids, values, id, value)) {
        LogFull(kind, id);
        return;
    }
    // Raised after the change and still under the lock. Whoever reads the new number and then
    // takes a snapshot is therefore sure to find the change in it.
    _savedTimes.fetch_add(1, std::memory_order_acq_rel);
}

// Unlike a save, this raises the counter without asking whether anything changed, so deleting an
// absent id costs one rewrite of the file.
template <class T>
void SavableAPI::Delete(std::uint16_t& count, std::vector<std::uint16_t>& ids, std::vector<T>& values,
                        std::uint16_t id) {
    std::lock_guard<std::mutex> lock(_mutex);
    SavableAPIUtils::Delete(ids, values, count, id);
    _savedTimes.fetch_add(1, std::memory_order_acq_rel);
}

// Needs the lock like a change does, because a miss appends an entry. After GetInt(7, 50) on an
// absent id, GetInt(7, 0) returns 50 as well.
template <class T>
T SavableAPI::Get(const char* kind, std::uint16_t& count, std::vector<std::uint16_t>& ids,
                  std::vector<T>& values, std::uint16_t id, const T& defaultValue) {
    std::lock_guard<std::mutex> lock(_mutex);
    bool refused = false;
    T value = SavableAPIUtils::GetValue(count, ids, values, id, defaultValue, &refused);
    // The kind was full: the caller still gets the default, but the next get misses again and logs
    // again.
    if (refused)
        LogFull(kind, id);
    return value;
}

void SavableAPI::SaveInt(std::uint16_t id, std::int32_t value) {
    Save("int", _data.CountInts, _data.IntIds, _data.Ints, id, value);
}
void SavableAPI::SaveUInt(std::uint16_t id, std::uint32_t value) {
    Save("uint", _data.CountUInts, _data.UIntIds, _data.UInts, id, value);
}
void SavableAPI::SaveLong(std::uint16_t id, std::int64_t value) {
    Save("long", _data.CountLong, _data.LongIds, _data.Longs, id, value);
}
void SavableAPI::SaveULong(std::uint16_t id, std::uint64_t value) {
    Save("ulong", _data.CountULong, _data.ULongIds, _data.ULongs, id, value);
}
void SavableAPI::SaveFloat(std::uint16_t id, float value) {
    Save("float", _data.CountFloat, _data.FloatIds, _data.Floats, id, value);
}
void SavableAPI::SaveDouble(std::uint16_t id, double value) {
    Save("double", _data.CountDouble, _data.DoubleIds, _data.Doubles, id, value);
}
void SavableAPI::SaveString(std::uint16_t id, std::string_view value) {
    // Converted to std::string first, because the template deduces one type from both the array
    // and the value.
    Save("text", _data.CountString, _data.StringIds, _data.Strings, id, std::string(value));
}

void SavableAPI::DeleteInt(std::uint16_t id) {
    Delete(_data.CountInts, _data.IntIds, _data.Ints, id);
}
void SavableAPI::DeleteUInt(std::uint16_t id) {
    Delete(_data.CountUInts, _data.UIntIds, _data.UInts, id);
}
void SavableAPI::DeleteLong(std::uint16_t id) {
    Delete(_data.CountLong, _data.LongIds, _data.Longs, id);
}
void SavableAPI::DeleteULong(std::uint16_t id) {
    Delete(_data.CountULong, _data.ULongIds, _data.ULongs, id);
}
void SavableAPI::DeleteFloat(std::uint16_t id) {
    Delete(_data.CountFloat, _data.FloatIds, _data.Floats, id);
}
void SavableAPI::DeleteDouble(std::uint16_t id) {
    Delete(_data.CountDouble, _data.DoubleIds, _data.Doubles, id);
}
void SavableAPI::DeleteString(std::uint16_t id) {
    Delete(_data.CountString, _data.StringIds, _data.Strings, id);
}

std::int32_t SavableAPI::GetInt(std::uint16_t id, std::int32_t defaultValue) {
    return Get("int", _data.CountInts, _data.IntIds, _data.Ints, id, defaultValue);
}
std::uint32_t SavableAPI::GetUInt(std::uint16_t id, std::uint32_t defaultValue) {
    return Get("uint", _data.CountUInts, _data.UIntIds, _data.UInts, id, defaultValue);
}
std::int64_t SavableAPI::GetLong(std::uint16_t id, std::int64_t defaultValue) {
    return Get("long", _data.CountLong, _data.LongIds, _data.Longs, id, defaultValue);
}
std::uint64_t SavableAPI::GetULong(std::uint16_t id, std::uint64_t defaultValue) {
    return Get("ulong", _data.CountULong, _data.ULongIds, _data.ULongs, id, defaultValue);
}
double SavableAPI::GetFloat(std::uint16_t id, float defaultValue) {
    // Looked up as a float and widened on return, so a stored 0.1f comes back as about
    // 0.10000000149, not 0.1.
    return Get("float", _data.CountFloat, _data.FloatIds, _data.Floats, id, defaultValue);
}
double SavableAPI::GetDouble(std::uint16_t id, double defaultValue) {
    return Get("double", _data.CountDouble, _data.DoubleIds, _data.Doubles, id, defaultValue);
}
std::string SavableAPI::GetString(std::uint16_t id, std::string_view defaultValue) {
    return Get("text", _data.CountString, _data.StringIds, _data.Strings, id, std::string(defaultValue));
}

std::vector<std::uint16_t> SavableAPI::GetAllIdsOfString() const {
    std::lock_guard<std::mutex> lock(_mutex);
    // Copied while the lock is held; later saves do not show up in the returned array.
    return _data.StringIds;
}

::DataSource SavableAPI::DataSource() const {
    // The lock covers the whole copy, so saves wait for it. The writer calls this once per write
    // and then works on the copy without the lock.
    std::lock_guard<std::mutex> lock(_mutex);
    return _data;
}
