# Test programs. Every program is linked against one of two shared supports, whose test main
# and precompiled header it uses:
#   corvanta_test_support     the core (Qt Core, Gui, Network): a QGuiApplication
#   corvanta_test_support_ui  the core and the UI (Qt Widgets): a QApplication
# A program is run by CTest as one test, named after the program.

# corvanta_add_test_program(NAME SOURCES <files...> [UI] [LIBS <libs...>] [TIMEOUT <s>])
function(corvanta_add_test_program NAME)
  if(NOT CORVANTA_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "UI" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_SOURCES)
    return()
  endif()
  set(support corvanta_test_support)
  if(ARG_UI)
    set(support corvanta_test_support_ui)
  endif()
  add_executable(${NAME}_tests ${ARG_SOURCES})
  target_link_libraries(${NAME}_tests PRIVATE ${support} ${ARG_LIBS})
  target_precompile_headers(${NAME}_tests REUSE_FROM ${support})
  target_compile_options(${NAME}_tests PRIVATE -Winvalid-pch)
  set_target_properties(${NAME}_tests PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    UNITY_BUILD ${CORVANTA_UNITY_BUILD} UNITY_BUILD_BATCH_SIZE ${CORVANTA_UNITY_BATCH}
    # A changed library does not relink the programs that load it.
    LINK_DEPENDS_NO_SHARED ON)
  add_test(NAME ${NAME} COMMAND ${NAME}_tests)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${NAME} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;CORVANTA_BUILD_DIR=${CMAKE_BINARY_DIR};CORVANTA_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()

# One test program of every *_test.cpp below DIR: corvanta_add_test_area(NAME DIR [UI] [LIBS ...]
# [TIMEOUT <s>]). Outside the application module the programs use the UI support.
function(corvanta_add_test_area NAME DIR)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${DIR}/*_test.cpp)
  # Tests under win32/ run in the Windows build only.
  list(FILTER sources EXCLUDE REGEX "/win32/")
  corvanta_add_test_program(${NAME} SOURCES ${sources} ${ARGN})
endfunction()
