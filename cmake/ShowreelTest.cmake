# showreel_add_test(NAME name SOURCES ... [LIBS ...] [ENV "A=1;B=2"])
# A GoogleTest program registered with CTest, run from the build folder.
function(showreel_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE showreel_engine showreel_test_support ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${T_NAME} PRIVATE
    SHOWREEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    SHOWREEL_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(T_ENV)
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${T_ENV}")
  else()
    gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

