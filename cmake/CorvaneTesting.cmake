# Tests: one GoogleTest program per test folder, each test case a CTest test.
#
# Tests that need an X display carry the label "display" and require the "xvfb" fixture:
# the fixture starts one Xvfb on a free display for the whole run and writes its
# environment to ${CORVANE_XVFB_ENV}; scripts/in-display reads it before running the test.

set(CORVANE_XVFB_ENV "${CMAKE_BINARY_DIR}/xvfb/env")

add_test(NAME xvfb.start COMMAND "${PROJECT_SOURCE_DIR}/scripts/xvfb-fixture" start "${CMAKE_BINARY_DIR}/xvfb")
add_test(NAME xvfb.stop COMMAND "${PROJECT_SOURCE_DIR}/scripts/xvfb-fixture" stop "${CMAKE_BINARY_DIR}/xvfb")
set_tests_properties(xvfb.start PROPERTIES FIXTURES_SETUP xvfb LABELS display)
set_tests_properties(xvfb.stop PROPERTIES FIXTURES_CLEANUP xvfb LABELS display)

# corvane_test(<name> [DEPS <targets...>] [DISPLAY] [SOURCES <files...>] [ALONE <files...>])
# Without SOURCES every .cpp of the calling folder is taken.
# A program's sources are compiled together, up to eight in one unit: most of a test file's compile
# time goes into the same headers (GoogleTest, the standard library, ours), and the test command must
# build on two cores within its time. The files under ALONE are compiled on their own, because they
# define helpers under names that another file of the program defines too.
function(corvane_test name)
  cmake_parse_arguments(ARG "DISPLAY" "TEST_PREFIX" "DEPS;SOURCES;ALONE" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    if(NOT ARG_SOURCES)
      return()
    endif()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${CORVANE_INCLUDE_ROOTS} "${PROJECT_SOURCE_DIR}/tests")
  target_compile_definitions(${name} PRIVATE
    CORVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    CORVANE_BINARY_DIR="${CMAKE_BINARY_DIR}"
    CORVANE_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests"
    UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  if(ARG_ALONE)
    set_source_files_properties(${ARG_ALONE} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  corvane_apply_flags(${name})
  # The C++ library comes first, so that the string code every object instantiates is taken from it and
  # never pulls an unrelated member out of one of our archives (and with it that member's dependencies).
  target_link_options(${name} PRIVATE "LINKER:--push-state,--no-as-needed,-lstdc++,--pop-state")
  set(properties ENVIRONMENT "CORVANE_BIN_DIR=${CMAKE_BINARY_DIR}/bin" TIMEOUT 600)
  if(ARG_DISPLAY)
    # The wrapper runs both the test list query at build time and each test under the display.
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
      "${PROJECT_SOURCE_DIR}/scripts/in-display;${CORVANE_XVFB_ENV}")
    list(APPEND properties FIXTURES_REQUIRED xvfb LABELS display)
  endif()
  # A prefix tells apart the tests of two programs built from the same sources.
  set(prefix)
  if(ARG_TEST_PREFIX)
    set(prefix TEST_PREFIX "${ARG_TEST_PREFIX}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 ${prefix} PROPERTIES ${properties})
endfunction()

# corvane_test_costs(<test program> <test> <seconds> [<test> <seconds>...])
# ctest -j starts the tests of the highest COST first. A fresh machine has no timings of earlier runs, so
# without a cost a test of minutes can start last and run alone at the end. Give one to each test that
# takes more than about 20 s: its seconds in the test command pinned to two cores.
function(corvane_test_costs program)
  set(names)
  set(costs)
  while(ARGN)
    list(POP_FRONT ARGN test seconds)
    string(APPEND names " [==[${test}]==]")
    list(APPEND costs ${seconds})
  endwhile()
  # ctest reads the file after the program's discovered tests, which must exist to take a property.
  set(file "${CMAKE_CURRENT_BINARY_DIR}/${program}_costs.cmake")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/CorvaneTestCosts.cmake.in" "${file}" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${file}")
endfunction()

# corvane_test_shaders(<test> <shader files...>)
# Compiles GLSL files of the calling folder's data/ to SPIR-V for a test, which finds them in
# CORVANE_TEST_SHADER_DIR as <file>.spv.
function(corvane_test_shaders test)
  set(shader_dir "${CMAKE_CURRENT_BINARY_DIR}/shaders")
  set(outputs)
  foreach(shader ${ARGN})
    set(input "${CMAKE_CURRENT_SOURCE_DIR}/data/${shader}")
    set(output "${shader_dir}/${shader}.spv")
    add_custom_command(OUTPUT "${output}"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${shader_dir}"
      COMMAND "${GLSLANG_VALIDATOR}" --quiet -V -o "${output}" "${input}"
      DEPENDS "${input}" VERBATIM)
    list(APPEND outputs "${output}")
  endforeach()
  add_custom_target(${test}_shaders DEPENDS ${outputs})
  add_dependencies(${test} ${test}_shaders)
  target_compile_definitions(${test} PRIVATE CORVANE_TEST_SHADER_DIR="${shader_dir}")
endfunction()
