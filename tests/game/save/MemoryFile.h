#pragma once
// A file interface over memory for the save store's tests: records every write, can refuse writes,
// and can hold a write until the test lets it finish.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/save/IFileInterface.h"
#include "support/TestSupport.h"

class MemoryFile final : public IFileInterface {
  public:
    void WriteBytes(const std::string& filePath, const std::vector<std::uint8_t>& bytes) override {
        std::unique_lock<std::mutex> lock(_mutex);
        ++_attempts;
        _changed.notify_all();
        _changed.wait(lock, [this] { return !_hold; });
        if (_refuse)
            throw std::runtime_error("read-only");
        _files[filePath] = bytes;
        _writes.push_back(bytes);
        _changed.notify_all();
    }
    std::vector<std::uint8_t> ReadBytes(const std::string& filePath) override {
        std::lock_guard<std::mutex> lock(_mutex);
        auto it = _files.find(filePath);
        return it == _files.end() ? std::vector<std::uint8_t>{} : it->second;
    }

    void Put(const std::string& path, std::vector<std::uint8_t> bytes) {
        std::lock_guard<std::mutex> lock(_mutex);
        _files[path] = std::move(bytes);
    }
    void SetRefuse(bool refuse) {
        std::lock_guard<std::mutex> lock(_mutex);
        _refuse = refuse;
    }
    /// While held, a write blocks inside WriteBytes (after counting its attempt).
    void SetHold(bool hold) {
        std::lock_guard<std::mutex> lock(_mutex);
        _hold = hold;
        _changed.notify_all();
    }
    int Attempts() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _attempts;
    }
    std::vector<std::vector<std::uint8_t>> Writes() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _writes;
    }
    /// Waits until `n` writes succeeded (or `n` attempts were made); false on timeout.
    bool WaitForWrites(std::size_t n, std::chrono::milliseconds timeout = testsupport::kPatience) {
        std::unique_lock<std::mutex> lock(_mutex);
        return _changed.wait_for(lock, timeout, [&] { return _writes.size() >= n; });
    }
    bool WaitForAttempts(int n, std::chrono::milliseconds timeout = testsupport::kPatience) {
        std::unique_lock<std::mutex> lock(_mutex);
        return _changed.wait_for(lock, timeout, [&] { return _attempts >= n; });
    }

  private:
    mutable std::mutex _mutex;
    std::condition_variable _changed;
    std::map<std::string, std::vector<std::uint8_t>> _files;
    std::vector<std::vector<std::uint8_t>> _writes;
    int _attempts = 0;
    bool _refuse = false;
    bool _hold = false;
};
