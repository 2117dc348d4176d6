# The browser build of the executable (included from app/CMakeLists.txt when EMSCRIPTEN): the
# WebAssembly module, its JavaScript loader, the data package with the game's assets and fonts, and
# the page around them, all gathered in <build>/site, ready to be served as static files.
#
# The page is the project's own (web/): emscripten writes only swarmline.js and swarmline.wasm.
set(_site "${CMAKE_BINARY_DIR}/site")
set(_dejavu "/usr/share/fonts/truetype/dejavu")
foreach(_font DejaVuSans.ttf DejaVuSans-Bold.ttf)
  if(NOT EXISTS "${_dejavu}/${_font}")
    message(FATAL_ERROR "${_dejavu}/${_font} is missing: run scripts/deps.sh (fonts-dejavu-core)")
  endif()
endforeach()

target_compile_definitions(swarmline PRIVATE SWL_ASSET_DIR="/assets")
set_target_properties(swarmline PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${_site}" SUFFIX ".js")
target_link_options(swarmline PRIVATE
  -sENVIRONMENT=web
  -sUSE_WEBGL2=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
  # The frame loop's figures and the page's hooks are read from JavaScript.
  -sEXPORTED_RUNTIME_METHODS=ccall,FS
  -lidbfs.js
  "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/web/pre.js"
  # Same paths inside the module as on a Debian desktop, so the code looks in one place.
  "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/assets@/assets"
  "SHELL:--preload-file ${_dejavu}/DejaVuSans.ttf@${_dejavu}/DejaVuSans.ttf"
  "SHELL:--preload-file ${_dejavu}/DejaVuSans-Bold.ttf@${_dejavu}/DejaVuSans-Bold.ttf")
set_property(TARGET swarmline APPEND PROPERTY LINK_DEPENDS "${PROJECT_SOURCE_DIR}/web/pre.js")

file(GLOB_RECURSE _assets CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/assets/*")
set_property(TARGET swarmline APPEND PROPERTY LINK_DEPENDS ${_assets})

# The page's own files next to the module, and the service worker with the list of files to keep
# offline and a version that changes with every build of the module or the page.
file(GLOB _page CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/web/*.html" "${PROJECT_SOURCE_DIR}/web/*.css"
     "${PROJECT_SOURCE_DIR}/web/page.js" "${PROJECT_SOURCE_DIR}/web/*.webmanifest"
     "${PROJECT_SOURCE_DIR}/web/*.png" "${PROJECT_SOURCE_DIR}/web/sw.js.in")
add_custom_target(swarmline_site ALL
  COMMAND ${CMAKE_COMMAND} -DSITE=${_site} -DPAGE=${PROJECT_SOURCE_DIR}/web -P
          ${PROJECT_SOURCE_DIR}/cmake/WebSite.cmake
  DEPENDS swarmline ${_page} ${PROJECT_SOURCE_DIR}/cmake/WebSite.cmake
  COMMENT "Page, manifest and service worker in ${_site}"
  VERBATIM)
