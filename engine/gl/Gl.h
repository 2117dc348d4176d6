#pragma once
/// The OpenGL entry points: libepoxy's loader on the desktop, emscripten's WebGL 2 bindings (the
/// OpenGL ES 3.0 names) in the browser. The renderer keeps to calls both offer.
#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
