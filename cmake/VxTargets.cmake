# One precompiled header for all libraries and one for all test programs, each made once by a
# target of its own: made once per target they cost a tenth of a build. Every target
# that uses one compiles with the same options; what it defines itself is none of the headers'.
function(vx_reuse_precompiled_headers target owner)
  if(NOT TARGET ${owner})
    set(empty ${PROJECT_BINARY_DIR}/${owner}.cpp)
    if(NOT EXISTS ${empty})
      file(WRITE ${empty} "// The owner of a shared precompiled header; nothing else.\n")
    endif()
    add_library(${owner} OBJECT ${empty})
    if(owner STREQUAL "vx_test_pch")
      target_link_libraries(${owner} PRIVATE GTest::gtest)
      target_precompile_headers(${owner} PRIVATE <gtest/gtest.h> <string> <vector> <functional> <atomic> <thread>)
    else()
      target_precompile_headers(${owner} PRIVATE <string> <vector> <atomic> <memory> <functional> <algorithm>
        <cmath> <mutex> <map> <chrono> <thread> <deque>)
    endif()
  endif()
  target_precompile_headers(${target} REUSE_FROM ${owner})
endfunction()

# Libraries glob their folder, so adding a source file needs only a re-configure.
function(vx_add_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;LINK" ${ARGN})
  set(sources "")
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB found CONFIGURE_DEPENDS "${dir}/*.cpp")
    list(APPEND sources ${found})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    vx_reuse_precompiled_headers(${name} vx_library_pch)
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_LINK})
  endif()
endfunction()

# The test framework's header is the heaviest part of every test file: parse it once per build.
function(vx_precompile_test_headers target)
  vx_reuse_precompiled_headers(${target} vx_test_pch)
endfunction()

# "vx_tests" builds every program the tests run, so that they can start before the rest is built.
function(vx_add_to_test_build target)
  if(NOT TARGET vx_tests)
    add_custom_target(vx_tests)
  endif()
  add_dependencies(vx_tests ${target})
endfunction()

# A GoogleTest program's tests for ctest: one ctest test each, or with VX_TEST_SHARDS set that many
# ctest tests, each running its share of the program's tests in one process. Under the sanitizers
# a process costs a tenth of a second to start and end, more than most tests take.
set(VX_TEST_SHARDS 0 CACHE STRING "ctest tests a test program is split into; 0: one per test")
function(vx_register_tests program label)
  vx_add_to_test_build(${program})
  if(VX_TEST_SHARDS GREATER 0)
    foreach(index RANGE 1 ${VX_TEST_SHARDS})
      math(EXPR zero_based "${index} - 1")
      add_test(NAME ${program}.${index}_of_${VX_TEST_SHARDS} COMMAND ${program})
      # A share holds many tests: a longer time-out, and a start before the end-to-end tests (COST
      # 10), so that the longest shares do not end the run alone.
      set_tests_properties(${program}.${index}_of_${VX_TEST_SHARDS} PROPERTIES LABELS "${label}" TIMEOUT 1500
        COST 20 ENVIRONMENT "GTEST_TOTAL_SHARDS=${VX_TEST_SHARDS};GTEST_SHARD_INDEX=${zero_based}")
    endforeach()
  else()
    gtest_discover_tests(${program} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${label}")
  endif()
endfunction()

# One GoogleTest program per test folder; tests in its threads/ subfolder form a second
# program labelled "threads" (also run under ThreadSanitizer).
function(vx_add_test_folder folder)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp")
  if(sources)
    add_executable(${folder}_tests ${sources})
    target_link_libraries(${folder}_tests PRIVATE ${ARG_LINK} GTest::gtest_main)
    vx_precompile_test_headers(${folder}_tests)
    vx_register_tests(${folder}_tests "${folder}")
  endif()
  file(GLOB thread_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/threads/*.cpp")
  if(thread_sources)
    add_executable(${folder}_thread_tests ${thread_sources})
    target_link_libraries(${folder}_thread_tests PRIVATE ${ARG_LINK} GTest::gtest_main)
    vx_precompile_test_headers(${folder}_thread_tests)
    # One label: a list does not survive test discovery. "ctest -L" takes a regular expression,
    # so both "-L threads" and "-L <folder>" select these tests.
    vx_register_tests(${folder}_thread_tests "${folder}_threads")
  endif()
endfunction()
