# One library per folder: sources under src/ (any depth), tests under tests/.
# A library's tests form one executable, discovered case by case by CTest.
function(kinu_library name)
  cmake_parse_arguments(ARG "" "" "PUBLIC_DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  else()
    # Nothing built yet: the target exists so that the dependency graph is whole.
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC_DEPS})
  endif()

  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  # A test program's entry (`*_main.cpp`) belongs to its own executable, not to the tests.
  list(FILTER tests EXCLUDE REGEX "_main\\.cpp$")
  if(tests)
    add_executable(${name}_tests ${tests})
    target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_PRIVATE_DEPS} ${ARG_TEST_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
    target_include_directories(${name}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    if(KINU_FUZZ_COVERAGE)
      # The instrumented libraries call the fuzzer's coverage hook at every block.
      target_link_libraries(${name}_tests PRIVATE kinu_fuzz_hook)
    endif()
    set(test_properties TIMEOUT 300)
    if(KINU_TEST_ENVIRONMENT)
      list(APPEND test_properties ENVIRONMENT "${KINU_TEST_ENVIRONMENT}")
    endif()
    gtest_discover_tests(${name}_tests
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      DISCOVERY_TIMEOUT 60
      PROPERTIES ${test_properties})
  endif()
endfunction()
