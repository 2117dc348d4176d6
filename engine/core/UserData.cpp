// Keeping the user's data directory beyond the process (see PersistUserData in Prefs.h).
#include "engine/core/Prefs.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
#endif

namespace engine {

void PersistUserData() {
#if defined(__EMSCRIPTEN__)
    // The page's script mounts the directory on IndexedDB before the game starts and runs one
    // mirror pass at a time: a request during a pass is remembered and run after it, so the last
    // write always reaches the database. Each pass is one IndexedDB transaction of whole files, and
    // the files were replaced by rename, so the database holds the old or the new file, never a mix.
    EM_ASM({
        if (typeof Module.swlPersist == 'function')
            Module.swlPersist();
    });
#endif
}

}  // namespace engine

#if defined(__EMSCRIPTEN__)
// The preference store as the page's own script and its tests see it: the same values, written
// the same way (an atomic replace, then the mirror pass to IndexedDB).
extern "C" {
EMSCRIPTEN_KEEPALIVE int swl_prefs_get_int(const char* key, int fallback) {
    return engine::Prefs::GetInt(key ? key : "", fallback);
}
EMSCRIPTEN_KEEPALIVE void swl_prefs_set_int(const char* key, int value) {
    if (key && *key)
        engine::Prefs::SetInt(key, value);
}
}
#endif
