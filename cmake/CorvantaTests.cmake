# One test program per area: every *_test.cpp below DIR is compiled into <NAME>_tests,
# linked against the shared test main and LIBS, and run by CTest as one test.
function(corvanta_add_test_area NAME DIR)
  if(NOT CORVANTA_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "TIMEOUT" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${DIR}/*_test.cpp)
  # Tests under win32/ run in the Windows build only.
  list(FILTER sources EXCLUDE REGEX "/win32/")
  if(NOT sources)
    return()
  endif()
  add_executable(${NAME}_tests ${sources})
  target_link_libraries(${NAME}_tests PRIVATE corvanta_test_support ${ARG_LIBS})
  target_precompile_headers(${NAME}_tests REUSE_FROM corvanta_test_support)
  set_target_properties(${NAME}_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${NAME} COMMAND ${NAME}_tests)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${NAME} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;CORVANTA_BUILD_DIR=${CMAKE_BINARY_DIR};CORVANTA_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()
