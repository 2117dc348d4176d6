# Shared helpers for the project's targets.
#
# Every folder of sources is one static library built from the files it holds (globbed with
# CONFIGURE_DEPENDS, so a new file needs no edit here). Type registrations are static objects, so
# executables link the libraries whole: otherwise the linker would drop a behaviour that no code
# names directly and the scene loader would not know it.

# Precompiled headers (cmake/Precompiled.h): the standard library, glm, JSON and fmt are parsed
# once per target instead of once per source. On by default for clang only: with GCC 12 they saved
# a tenth of a clean debug build (7m06s against 7m54s on two cores), but each target's header image
# is 150-185 MB (clang's: 33 MB), about 4.6 GB over the debug build's targets. Off where a compiler
# launcher (ccache) is set, as ccache then compiles every source itself rather than cache it, and
# off in the browser build.
set(_swl_pch_default OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND NOT CMAKE_CXX_COMPILER_LAUNCHER AND NOT EMSCRIPTEN)
  set(_swl_pch_default ON)
endif()
option(SWL_PCH "Precompile the common headers (cmake/Precompiled.h)" ${_swl_pch_default})

# Gives a target the precompiled headers when SWL_PCH is on; `header` is the set to use. A source
# that includes the SSE intrinsics or an stb implementation compiles without them: GCC 12 at -O0
# then takes the intrinsics' optimised forms, which need constant arguments, and fails.
function(swl_pch target header)
  if(NOT SWL_PCH)
    return()
  endif()
  target_precompile_headers(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${PROJECT_SOURCE_DIR}/cmake/${header}>")
  get_target_property(_sources ${target} SOURCES)
  foreach(_src ${_sources})
    if(IS_ABSOLUTE "${_src}" AND EXISTS "${_src}")
      file(STRINGS "${_src}" _hits REGEX "#include <[a-z]*mmintrin\\.h>|_IMPLEMENTATION")
      if(_hits)
        set_source_files_properties("${_src}" TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
      endif()
    endif()
  endforeach()
endfunction()

# Links libraries whole into an executable (see above).
function(swl_link_whole target)
  foreach(lib ${ARGN})
    # The archive once whole (so its registrations stay), and once as a target for its usage
    # requirements; the second adds no objects because the first already defined them all.
    target_link_libraries(${target} PRIVATE -Wl,--whole-archive $<TARGET_FILE:${lib}>
                          -Wl,--no-whole-archive ${lib})
  endforeach()
endfunction()

# One test executable per test folder, from the files it holds.
function(swl_test name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _src)
    return()
  endif()
  # Compiled into each test program (not taken from a library) so its start-up step always runs.
  add_executable(${name} ${_src} ${PROJECT_SOURCE_DIR}/tests/support/IsolatedData.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  swl_link_whole(${name} ${ARG_LIBS})
  target_link_libraries(${name} PRIVATE swl_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE SWL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  swl_pch(${name} PrecompiledTests.h)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "SWL_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# A library built from every .cpp under the given folders (relative to the calling folder).
function(swl_library_dirs name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
  set(_src "")
  foreach(d ${ARG_DIRS})
    file(GLOB_RECURSE _s CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND _src ${_s})
  endforeach()
  if(NOT _src)
    # A layer without sources yet still links as a library, so its users need no special case.
    set(_stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${_stub} "// placeholder for a layer without sources\n")
    set(_src ${_stub})
  endif()
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  swl_pch(${name} Precompiled.h)
endfunction()

# One benchmark executable per bench folder.
function(swl_bench name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _src)
    return()
  endif()
  add_executable(${name} ${_src})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  swl_link_whole(${name} ${ARG_LIBS})
  target_link_libraries(${name} PRIVATE benchmark::benchmark)
  target_compile_definitions(${name} PRIVATE SWL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  swl_pch(${name} Precompiled.h)
endfunction()
