// libFuzzer target: a preference file of any bytes. Reading never crashes, and what it reads
// writes back to a file that reads to the same values with no problem left.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Prefs.h"

namespace {
bool Same(const engine::PrefValue& a, const engine::PrefValue& b) {
    if (a.index() != b.index())
        return false;
    if (const float* x = std::get_if<float>(&a)) {
        const float y = std::get<float>(b);
        return std::memcmp(x, &y, sizeof y) == 0 || (std::isnan(*x) && std::isnan(y));
    }
    return a == b;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::map<std::string, engine::PrefValue> values;
    std::vector<std::string> problems;
    if (!engine::ParsePrefsText(std::string(reinterpret_cast<const char*>(data), size), values, problems))
        return 0;
    const std::string written = engine::WritePrefsText(values);
    std::map<std::string, engine::PrefValue> again;
    problems.clear();
    if (!engine::ParsePrefsText(written, again, problems) || !problems.empty() ||
        again.size() != values.size())
        std::abort();
    for (const auto& [key, value] : values) {
        auto it = again.find(key);
        if (it == again.end() || !Same(value, it->second))
            std::abort();
    }
    return 0;
}
