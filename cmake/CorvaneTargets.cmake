# Helpers that give every library and program of ours the same warnings and sanitizers.
# Third-party code is never built here, so -Werror only ever applies to our sources.

set(CORVANE_WARNINGS -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Werror)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND CORVANE_WARNINGS -Wshadow=local)
endif()
set(CORVANE_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
# A fuzz build gives libFuzzer the coverage of all our code; only the fuzz target links its main.
if(CORVANE_FUZZ)
  list(APPEND CORVANE_SANITIZER_FLAGS -fsanitize=fuzzer-no-link)
endif()
# The sanitizer build's programs are large (instrumented, with full debug information) and the tests are
# many of them: lld links them about three times faster than the default linker. Without lld the default
# one links.
set(CORVANE_SANITIZER_LINK_FLAGS ${CORVANE_SANITIZER_FLAGS})
if(CORVANE_SANITIZE)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=lld" CORVANE_HAVE_LLD)
  if(CORVANE_HAVE_LLD)
    list(APPEND CORVANE_SANITIZER_LINK_FLAGS -fuse-ld=lld)
  endif()
endif()

function(corvane_apply_flags target)
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  target_compile_options(${target} PRIVATE ${CORVANE_WARNINGS})
  if(CORVANE_SANITIZE)
    target_compile_options(${target} PRIVATE ${CORVANE_SANITIZER_FLAGS})
    target_link_options(${target} PRIVATE ${CORVANE_SANITIZER_LINK_FLAGS})
    # Its leak check at exit then sees the globals of the drivers it loaded, and the sanitizers start
    # with our settings (src/platform/sanitizer).
    if(kind STREQUAL "EXECUTABLE")
      target_link_libraries(${target} PRIVATE corvane_sanitized_program)
    endif()
  endif()
endfunction()

# corvane_library(<name> [DEPS <targets...>] [PRIVATE_DEPS <targets...>])
# One static library per source folder: every .cpp of the calling folder (not below it).
# A folder without sources yet becomes an interface library so that dependents still link.
function(corvane_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  # Program entries (*_main.cpp) are added by the program, not the library.
  list(FILTER sources EXCLUDE REGEX "_main\\.cpp$")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    target_include_directories(${name} PUBLIC ${CORVANE_INCLUDE_ROOTS})
    corvane_apply_flags(${name})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    target_include_directories(${name} INTERFACE ${CORVANE_INCLUDE_ROOTS})
  endif()
endfunction()

# corvane_program(<name> SOURCES <files...> [DEPS <targets...>])
function(corvane_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_include_directories(${name} PRIVATE ${CORVANE_INCLUDE_ROOTS})
  corvane_apply_flags(${name})
endfunction()

# Include roots: "app/Logger.h", "gfx/gfx.h", "Renderer.h", "vulkan/VulkanContext.h", ...
set(CORVANE_INCLUDE_ROOTS
  "${PROJECT_SOURCE_DIR}/src"
  "${PROJECT_SOURCE_DIR}/tsRenderer/src"
  "${PROJECT_SOURCE_DIR}")

# The back end is chosen when a program links: the gfx functions the engine calls are defined by
# exactly one back-end library, linked whole so that the order of static libraries never matters.
function(corvane_link_backend target backend)
  target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${backend}>")
endfunction()
