# The browser build (emscripten): the same libraries as the desktop build, found the web way.
#
# - Header-only libraries (glm, nlohmann-json, fmt in header-only mode, CLI11, stb) come from
#   Debian's -dev packages. The toolchain keeps the host's /usr/include out of the search path (it
#   holds glibc's headers), so each library's own folder is linked into a folder of the build tree
#   and only that folder is added.
# - Bullet is built for WebAssembly by scripts/bullet-wasm.sh into SWL_WEB_DEPS/bullet.
# - SDL2, libepoxy and EGL have no part here: the window, input and GL context are emscripten's
#   HTML5 interface and WebGL 2 (see engine/gl/WindowWeb.cpp). Their targets stay empty so that
#   the libraries' CMake files need no special case.
set(SWL_WEB_DEPS "${PROJECT_SOURCE_DIR}/build/web-deps" CACHE PATH "Libraries built for WebAssembly")

set(_inc "${CMAKE_BINARY_DIR}/host-headers")
file(MAKE_DIRECTORY "${_inc}")
foreach(_dir glm nlohmann fmt CLI stb)
  if(NOT EXISTS "/usr/include/${_dir}")
    message(FATAL_ERROR "/usr/include/${_dir} is missing: run scripts/deps.sh")
  endif()
  file(CREATE_LINK "/usr/include/${_dir}" "${_inc}/${_dir}" SYMBOLIC)
endforeach()

function(swl_web_interface name)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${name} SYSTEM INTERFACE ${_inc} ${ARGN})
endfunction()
swl_web_interface(glm::glm)
swl_web_interface(nlohmann_json::nlohmann_json)
swl_web_interface(fmt::fmt)
target_compile_definitions(fmt::fmt INTERFACE FMT_HEADER_ONLY=1)
swl_web_interface(CLI11::CLI11)
add_library(SDL2::SDL2 INTERFACE IMPORTED GLOBAL)
add_library(PkgConfig::EPOXY INTERFACE IMPORTED GLOBAL)
add_library(PkgConfig::EGL INTERFACE IMPORTED GLOBAL)
set(STB_INCLUDE_DIR "${_inc}/stb")

set(_bullet "${SWL_WEB_DEPS}/bullet")
if(NOT EXISTS "${_bullet}/lib/libBulletDynamics.a")
  message(FATAL_ERROR "Bullet for WebAssembly is missing in ${_bullet}: run scripts/bullet-wasm.sh")
endif()
set(BULLET_INCLUDE_DIRS "${_bullet}/include/bullet")
set(BULLET_LIBRARIES "${_bullet}/lib/libBulletDynamics.a" "${_bullet}/lib/libBulletCollision.a"
    "${_bullet}/lib/libLinearMath.a")

# The host reports bad data and failed writes with exceptions; emscripten turns catching off
# unless asked (its prebuilt libc++ has the JavaScript-based variant).
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# Routines hand over from one coroutine to the next by a guaranteed tail call (symmetric
# transfer), which WebAssembly has as its tail-call feature (Chrome 112, Firefox 121, Safari 18.2).
add_compile_options(-mtail-call)
add_link_options(-mtail-call)
# The toolchain's libc++ gaps (std::bit_cast) and its coroutines under std::experimental, which
# engine/core/Coroutine.h maps to the standard names; clang 14 warns about the latter's future.
add_compile_options("SHELL:-include ${PROJECT_SOURCE_DIR}/engine/core/WebCompat.h"
                    -Wno-deprecated-experimental-coroutine)
