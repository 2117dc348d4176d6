#pragma once
/// The preference store: integer, float and text values by key, with a default when absent.
///
/// Every write is persisted at once by writing a temporary file beside the store, flushing it and
/// renaming it over the old one, so a crash leaves either the old or the new file. A damaged file
/// reads as empty with a warning; the damaged copy is kept beside it (prefs.json.damaged) rather
/// than lost. The file lives in the user's data directory ($XDG_DATA_HOME/swarmline, or
/// ~/.local/share/swarmline); SWL_DATA_DIR overrides it (tests, portable runs).
#include <map>
#include <string>
#include <variant>

namespace engine {

class Prefs {
  public:
    static int GetInt(const std::string& key, int defaultValue = 0);
    static float GetFloat(const std::string& key, float defaultValue = 0);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static void SetInt(const std::string& key, int value);
    static void SetFloat(const std::string& key, float value);
    static void SetString(const std::string& key, const std::string& value);
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();

    /// Points the store at another directory and (re)reads its file. Tests use it to simulate a
    /// restart: the values come back from disk.
    static void SetDirectory(const std::string& dir);
    static std::string Directory();
    static std::string FilePath();
    /// Drops the values held in memory; the next access reads the file again.
    static void Reload();
};

/// The user's data directory for the game (created on demand): SWL_DATA_DIR, else
/// $XDG_DATA_HOME/swarmline, else ~/.local/share/swarmline, else ./.swarmline-data.
std::string UserDataDirectory();

/// Writes a file by a temporary file in the same directory, flush and rename, so that readers see
/// the old or the new content and never a half-written one. False on failure (the old file stays).
bool WriteFileAtomically(const std::string& path, const std::string& content);

}  // namespace engine
