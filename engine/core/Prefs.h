#pragma once
/// The preference store: integer, float and text values by key, with a default when absent.
///
/// Every write is persisted at once by writing a temporary file beside the store (named after the
/// writing process), flushing it and renaming it over the old one, so a crash leaves either the
/// old or the new file. The file lives in the user's data directory ($XDG_DATA_HOME/swarmline,
/// or ~/.local/share/swarmline); SWL_DATA_DIR overrides it (tests, portable runs).
///
/// Damage never costs more than the damaged part: each entry is read on its own, and a bad entry
/// is dropped with a warning while the others are kept; a file that is no JSON object at all
/// reads as empty. Either way the file as it was is kept beside it, every time under a new name
/// (prefs.json.damaged, prefs.json.damaged.2, ...). Floats that JSON numbers cannot hold (NaN,
/// infinities) are stored as the texts "nan", "inf" and "-inf" and read back as such.
///
/// Two running copies of the game: the first to read the store holds its directory (a lock on
/// prefs.lock that the system releases when the process ends, even when killed). A second copy
/// reads the store as it finds it, warns once, and keeps its own changes in memory only, so it
/// can never overwrite what the first copy writes with its older picture. It stays so until it
/// ends.
#include <map>
#include <string>
#include <variant>
#include <vector>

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
    /// True when this process keeps its changes in memory only: another running copy holds the
    /// store, or the file exists but cannot be read.
    static bool ReadOnly();
};

/// A value of the preference file.
using PrefValue = std::variant<int, float, std::string>;
/// Reads the text of a preference file into `out`, entry by entry; each entry that cannot be read
/// adds a line to `problems` and is left out. False (with the reason in `problems`) when the
/// text is not a JSON object at all.
bool ParsePrefsText(const std::string& text, std::map<std::string, PrefValue>& out,
                    std::vector<std::string>& problems);
/// The text of a preference file holding `values`; ParsePrefsText reads it back to the same.
std::string WritePrefsText(const std::map<std::string, PrefValue>& values);

/// The user's data directory for the game (created on demand): SWL_DATA_DIR, else
/// $XDG_DATA_HOME/swarmline, else ~/.local/share/swarmline, else ./.swarmline-data.
std::string UserDataDirectory();

/// Writes a file by a temporary file in the same directory (a name no other writer uses), flush
/// and rename, so that readers see the old or the new content and never a half-written one.
/// False on failure (the old file stays; errno tells why).
bool WriteFileAtomically(const std::string& path, const std::string& content);

/// Makes the files written to the user's data directory outlast the process. On the desktop they
/// already do once written (and this does nothing); in the browser the directory lives in memory
/// and is mirrored to the page's IndexedDB, so every completed write asks for a mirror pass.
void PersistUserData();

}  // namespace engine
