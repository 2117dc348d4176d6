/*
 * Reads the sample list from JSON, formats it for the help text and loads a scene picked by name.
 * ListSampleScenes is the common source: the help and the loader both call it, so the file is read
 * again each time and nothing is cached. Errors are collected in a read context during parsing and
 * logged together at the end, and a bad entry is left out while the good ones are still returned.
 */
#include "game/samples/SampleScenes.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

#include "engine/core/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"

namespace samples {

namespace {

constexpr const char* kListFile = "samples.json";

bool SameName(const std::string& a, const std::string& b) {
    // The four-iterator form makes names of different lengths unequal instead of reading past the
    // shorter one.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // The casts matter because tolower is undefined for negative values, which a plain char
        // can hold.
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// Returns whether the entry is still usable. A missing optional key succeeds and leaves `out` as
// it was, but a key that is present must hold a non-empty text even when it is optional.
bool ReadText(const engine::Json& entry, const char* key, std::string& out, engine::ReadContext& ctx,
              bool required) {
    engine::ReadContext::Scope s(ctx, key);
    if (!entry.contains(key)) {
        if (required)
            ctx.Error("missing");
        return !required;
    }
    if (!entry[key].is_string() || entry[key].get<std::string>().empty()) {
        ctx.Error("expected a non-empty text");
        return false;
    }
    out = entry[key].get<std::string>();
    return true;
}

}  // namespace

std::vector<SampleScene> ListSampleScenes(const std::string& assetRoot) {
    engine::Assets assets(assetRoot);
    engine::ReadContext ctx(kListFile, &assets, nullptr);
    std::vector<SampleScene> list;
    std::string text;
    const std::string path = assets.Resolve(kListFile);
    engine::Json data;
    // An empty path means the list file could not be resolved; it is reported in the same way as a
    // failed read.
    if (path.empty() || !engine::ReadTextFile(path, text)) {
        ctx.Error("cannot read the sample scene list");
    } else if (engine::ParseJson(text, data, ctx)) {
        if (!data.is_object() || !data.contains("samples") || !data["samples"].is_array()) {
            ctx.Error("expected {\"samples\": [...]}");
        } else {
            engine::ReadContext::Scope s(ctx, "samples");
            const engine::Json& entries = data["samples"];
            for (std::size_t i = 0; i < entries.size(); ++i) {
                // Adds the entry's index to the error path while this pass of the loop lasts, so a
                // message points at the faulty entry.
                engine::ReadContext::Scope si(ctx, i);
                SampleScene sample;
                if (!entries[i].is_object()) {
                    ctx.Error("expected an object");
                    continue;
                }
                bool ok = ReadText(entries[i], "name", sample.name, ctx, true);
                // The call stands to the left of `&& ok` so that it runs even after an earlier
                // failure; one pass then reports all the bad texts of an entry.
                ok = ReadText(entries[i], "scene", sample.scene, ctx, true) && ok;
                ok = ReadText(entries[i], "about", sample.about, ctx, false) && ok;
                // Resolved only when the texts were read, so an entry without a scene does not get
                // a second, misleading error.
                if (ok && assets.Resolve(sample.scene).empty()) {
                    ctx.Error("the scene lies outside the asset folder");
                    ok = false;
                }
                if (ok)
                    list.push_back(std::move(sample));
            }
        }
    }
    for (const std::string& e : ctx.Errors())
        engine::Log::Error(e);
    return list;
}

std::string SampleScenesHelp(const std::string& assetRoot) {
    std::string out = "Sample scenes (--scene NAME):\n";
    std::size_t width = 0;
    const std::vector<SampleScene> list = ListSampleScenes(assetRoot);
    for (const SampleScene& s : list)
        width = std::max(width, s.name.size());
    // Pads names into a column: with a longest name of 9 letters, a 3-letter name gets 9 - 3 + 2 =
    // 8 spaces and the longest gets 2. Since `width` is the maximum, the unsigned subtraction
    // cannot wrap.
    for (const SampleScene& s : list)
        out += "  " + s.name + std::string(width - s.name.size() + 2, ' ') + s.about + "\n";
    if (list.empty())
        out += "  (none: " + std::string(kListFile) + " is missing or unreadable)\n";
    return out;
}

bool LoadSampleScene(engine::World& world, const std::string& name) {
    const std::vector<SampleScene> list = ListSampleScenes(world.GetAssets().Root());
    // The exact spelling is tried over the whole list first, so of two names that differ only in
    // case each can still be opened. The second search takes the first match in list order.
    auto it = std::find_if(list.begin(), list.end(), [&](const SampleScene& s) { return s.name == name; });
    if (it == list.end())
        it = std::find_if(list.begin(), list.end(),
                          [&](const SampleScene& s) { return SameName(s.name, name); });
    if (it == list.end()) {
        std::string names;
        for (const SampleScene& s : list)
            names += (names.empty() ? "" : ", ") + s.name;
        engine::Log::Errorf("there is no sample scene '{}' (sample scenes: {})", name,
                            names.empty() ? "none" : names);
        return false;
    }
    // Sample scenes are not in the scene list: they have no index there.
    return world.LoadSceneNow(it->scene, -1);
}

}  // namespace samples
