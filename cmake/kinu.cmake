# One library per folder: sources under src/ (any depth), tests under tests/.
# A library's tests form one executable, discovered case by case by CTest, or run in
# KINU_TEST_SHARDS shards of it: a process per case costs more than many cases (under the
# sanitizers, and wherever it loads the GL driver for a window).
set(KINU_TEST_SHARDS 0 CACHE STRING "Shards per test program (0: one CTest test per case)")
set(KINU_TESTS all CACHE STRING "The libraries whose test programs are built: all, or a list such as kinu_io")
# A tree that runs some tests alone (the thread checker's) compiles only their sources.
set(KINU_TEST_SOURCES "" CACHE STRING "Test sources each test program holds, as a pattern of their names without .cpp (empty: all)")
# Test sources compiled a few to a unit: each one parses the same test framework and library
# headers, which is most of its cost. Clean builds (CI) turn this on; day-to-day builds leave it
# off, so that a change to one test recompiles that test alone.
set(KINU_UNITY_TESTS 0 CACHE STRING "Test sources per compiled unit (0: each on its own)")
# The libraries' own sources likewise: most of a source's cost is the headers it parses (the GUI
# toolkit's, the document model's), so clean builds compile a few to a unit. Each source keeps
# the names of its file-local helpers apart from its neighbours'.
set(KINU_UNITY 0 CACHE STRING "Library sources per compiled unit (0: each on its own)")

# The standard headers most sources include: parsing them is about half of a clean build's
# time, so under KINU_PCH each target parses them once. Day-to-day builds leave this off, where
# every unit then has to name what it uses and the compiler cache does the rest.
set(KINU_PCH_HEADERS
  <algorithm> <array> <atomic> <charconv> <chrono> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib>
  <cstring> <expected> <filesystem> <fstream> <functional> <iterator> <limits> <map> <memory>
  <mutex> <numbers> <optional> <set> <span> <string> <string_view> <system_error> <thread>
  <tuple> <type_traits> <unordered_map> <utility> <variant> <vector>)

# Precompiles the standard headers (and `extra`) for a target compiled in more than one unit. A
# target of one unit would parse them once all the same, and writing and loading the header
# first only adds to its time. Deferred to the end of the folder, which may still take sources
# out of the units.
function(kinu_precompile_std name)
  if(KINU_PCH)
    cmake_language(EVAL CODE "cmake_language(DEFER CALL kinu_precompile_std_now [[${name}]] ${ARGN})")
  endif()
endfunction()

function(kinu_precompile_std_now name)
  get_target_property(sources ${name} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.(c|cc|cpp|cxx)$")
  get_target_property(unity ${name} UNITY_BUILD)
  get_target_property(batch ${name} UNITY_BUILD_BATCH_SIZE)
  if(unity AND batch GREATER 0)
    set(joined 0)
    set(units 0)
    foreach(source IN LISTS sources)
      get_source_file_property(alone ${source} SKIP_UNITY_BUILD_INCLUSION)
      if(alone)
        math(EXPR units "${units} + 1")
      else()
        math(EXPR joined "${joined} + 1")
      endif()
    endforeach()
    math(EXPR units "${units} + (${joined} + ${batch} - 1) / ${batch}")
  else()
    list(LENGTH sources units)
  endif()
  if(units GREATER 1)
    target_precompile_headers(${name} PRIVATE ${ARGN} ${KINU_PCH_HEADERS})
  endif()
endfunction()

function(kinu_library name)
  cmake_parse_arguments(ARG "" "" "PUBLIC_DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    kinu_precompile_std(${name})
    if(KINU_UNITY GREATER 0)
      set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KINU_UNITY})
      # A source's own record holding a file-local type is no header's: in a unit of several
      # sources g++ takes every source but the first for a header and warns of it.
      target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    endif()
  else()
    # Nothing built yet: the target exists so that the dependency graph is whole.
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC_DEPS})
  endif()

  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  # A test program's entry (`*_main.cpp`) belongs to its own executable, not to the tests.
  list(FILTER tests EXCLUDE REGEX "_main\\.cpp$")
  if(KINU_TEST_SOURCES)
    # The named sources, and those that hold no case (the helpers they share).
    set(named)
    foreach(test ${tests})
      file(STRINGS ${test} cases REGEX "^[ \t]*TEST(_F|_P)?\\(" LIMIT_COUNT 1)
      if(NOT cases OR test MATCHES "/(${KINU_TEST_SOURCES})\\.cpp$")
        list(APPEND named ${test})
      endif()
    endforeach()
    set(tests ${named})
  endif()
  if(tests AND (KINU_TESTS STREQUAL "all" OR name IN_LIST KINU_TESTS))
    add_executable(${name}_tests ${tests})
    add_dependencies(kinu_tested ${name}_tests)
    target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_PRIVATE_DEPS} ${ARG_TEST_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
    target_include_directories(${name}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    if(KINU_UNITY_TESTS GREATER 0)
      set_target_properties(${name}_tests PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KINU_UNITY_TESTS})
    endif()
    kinu_precompile_std(${name}_tests <gtest/gtest.h>)
    if(KINU_FUZZ_COVERAGE)
      # The instrumented libraries call the fuzzer's coverage hook at every block.
      target_link_libraries(${name}_tests PRIVATE kinu_fuzz_hook)
    endif()
    # Test code is glue around the libraries' calls: optimising it costs compile time and buys
    # little (at -O0 the tests compile in about a third less time than at -O1, and the release
    # tree's tests run as long), while the libraries keep their own level.
    target_compile_options(${name}_tests PRIVATE
      $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-O0>)
    if(KINU_TEST_SHARDS GREATER 0)
      math(EXPR last "${KINU_TEST_SHARDS} - 1")
      foreach(index RANGE ${last})
        set(environment GTEST_TOTAL_SHARDS=${KINU_TEST_SHARDS} GTEST_SHARD_INDEX=${index} ${KINU_TEST_ENVIRONMENT})
        add_test(NAME ${name}.shard${index} COMMAND ${name}_tests WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
        set_tests_properties(${name}.shard${index} PROPERTIES TIMEOUT 1800 ENVIRONMENT "${environment}")
      endforeach()
    else()
      # Labelled with its program, so that a run can take one program's cases.
      set(test_properties TIMEOUT 300 LABELS ${name}_tests)
      if(KINU_TEST_ENVIRONMENT)
        list(APPEND test_properties ENVIRONMENT "${KINU_TEST_ENVIRONMENT}")
      endif()
      gtest_discover_tests(${name}_tests
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        DISCOVERY_TIMEOUT 60
        PROPERTIES ${test_properties})
    endif()
  endif()
endfunction()
