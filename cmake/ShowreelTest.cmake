# showreel_add_test(NAME name SOURCES ... [LIBS ...] [ENV "A=1;B=2"])
# A GoogleTest program registered with CTest, run from the build folder.
#
# The test programs share one precompiled GoogleTest header, and their own code is built with
# light optimisation: what they run fast is the engine's code, built as the player builds it.

# The flags every test source is built with (the precompiled header is only taken by sources
# built with the same ones).
function(showreel_test_flags target)
  target_compile_definitions(${target} PRIVATE
    SHOWREEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    SHOWREEL_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(CMAKE_BUILD_TYPE STREQUAL "Release")
    target_compile_options(${target} PRIVATE -O1)
    # GCC 12 at -O1 sees std::string's move into a concatenation as an out-of-bounds copy.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow)
    endif()
  endif()
endfunction()

function(showreel_test_header)
  if(TARGET showreel_test_header)
    return()
  endif()
  file(WRITE ${CMAKE_BINARY_DIR}/showreel_test_header.cpp "// The source the tests' precompiled header is built with.\n")
  add_library(showreel_test_header OBJECT ${CMAKE_BINARY_DIR}/showreel_test_header.cpp)
  target_link_libraries(showreel_test_header PRIVATE showreel_engine showreel_test_support GTest::gtest)
  showreel_test_flags(showreel_test_header)
  target_precompile_headers(showreel_test_header PRIVATE <gtest/gtest.h> <string> <vector> <memory> <cstdint>)
endfunction()

function(showreel_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;ENV" ${ARGN})
  showreel_test_header()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE showreel_engine showreel_test_support ${T_LIBS} GTest::gtest GTest::gtest_main)
  showreel_test_flags(${T_NAME})
  target_precompile_headers(${T_NAME} REUSE_FROM showreel_test_header)
  if(T_ENV)
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${T_ENV}")
  else()
    gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

