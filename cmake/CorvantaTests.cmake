# Test programs. Every program is linked against one of two shared supports, whose test main
# and precompiled header it uses:
#   corvanta_test_support     the core (Qt Core, Gui, Network): a QGuiApplication
#   corvanta_test_support_ui  the core and the UI (Qt Widgets): a QApplication
# A program of its own is run by CTest as one test, named after the program; the application's
# areas share two programs, run by CTest as one test per area.

# The tests' own code (test files, fakes, test main) is compiled without optimisation: the
# compiler's work on the template-heavy test batches is about a third less than at -O1 (and half
# that at the program's level), while the code under test, in the libraries, keeps the program's
# level. Empty for the build type's level.
set(CORVANTA_TEST_OPTIMIZATION "-O0" CACHE STRING "Optimisation of the tests' own code")

# The executable of a test program linked against the core's or (UI) the UI's support.
function(_corvanta_test_executable TARGET UI)
  set(support corvanta_test_support)
  if(UI)
    set(support corvanta_test_support_ui)
  endif()
  add_executable(${TARGET})
  target_link_libraries(${TARGET} PRIVATE ${support})
  target_precompile_headers(${TARGET} REUSE_FROM ${support})
  target_compile_options(${TARGET} PRIVATE -Winvalid-pch)
  set_target_properties(${TARGET} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    UNITY_BUILD ${CORVANTA_UNITY_BUILD} UNITY_BUILD_BATCH_SIZE ${CORVANTA_TEST_UNITY_BATCH}
    # A changed library does not relink the programs that load it.
    LINK_DEPENDS_NO_SHARED ON)
endfunction()

# Runs PROGRAM as the CTest test NAME, with TIMEOUT seconds and the extra environment ENV (a list
# of NAME=VALUE). 600 s when empty: the storage services' tests stream gibibytes and slow down
# on a busy machine.
function(_corvanta_register_test NAME PROGRAM TIMEOUT ENV)
  add_test(NAME ${NAME} COMMAND ${PROGRAM})
  if(NOT TIMEOUT)
    set(TIMEOUT 600)
  endif()
  set_tests_properties(${NAME} PROPERTIES TIMEOUT ${TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;CORVANTA_BUILD_DIR=${CMAKE_BINARY_DIR};CORVANTA_SOURCE_DIR=${CMAKE_SOURCE_DIR};${ENV}")
endfunction()

# corvanta_add_test_program(NAME SOURCES <files...> [UI] [LIBS <libs...>] [TIMEOUT <s>]): a
# program of its own, NAME_tests.
function(corvanta_add_test_program NAME)
  if(NOT CORVANTA_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "UI" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_SOURCES)
    return()
  endif()
  _corvanta_test_executable(${NAME}_tests "${ARG_UI}")
  target_sources(${NAME}_tests PRIVATE ${ARG_SOURCES})
  target_link_libraries(${NAME}_tests PRIVATE ${ARG_LIBS})
  _corvanta_register_test(${NAME} ${NAME}_tests "${ARG_TIMEOUT}" "")
endfunction()

# corvanta_add_test_part(NAME PROGRAM <target> FOLDER <dir> SOURCES <files...> [UI]
# [TIMEOUT <s>]): compiles SOURCES, the tests below FOLDER, into the test program PROGRAM, which
# holds the tests of several folders and is made on first use. CTest runs the tests defined below
# FOLDER as the test NAME (the test main filters by source file), and the target NAME_tests
# builds the program. Every program costs a link, a moc unit and a part-filled batch, so the
# application's many small areas share two programs.
function(corvanta_add_test_part NAME)
  if(NOT CORVANTA_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "UI" "PROGRAM;FOLDER;TIMEOUT" "SOURCES" ${ARGN})
  if(NOT ARG_SOURCES)
    return()
  endif()
  if(NOT TARGET ${ARG_PROGRAM})
    _corvanta_test_executable(${ARG_PROGRAM} "${ARG_UI}")
    set_target_properties(${ARG_PROGRAM} PROPERTIES UNITY_BUILD_MODE GROUP)
  endif()
  target_sources(${ARG_PROGRAM} PRIVATE ${ARG_SOURCES})
  # A batch holds files of one folder alone, as when each folder had a program of its own: names
  # in anonymous namespaces stay unique within a folder's tree only.
  list(LENGTH ARG_SOURCES count)
  set(start 0)
  while(start LESS count)
    list(SUBLIST ARG_SOURCES ${start} ${CORVANTA_TEST_UNITY_BATCH} batch)
    set_source_files_properties(${batch} TARGET_DIRECTORY ${ARG_PROGRAM}
      PROPERTIES UNITY_GROUP ${NAME}_${start})
    math(EXPR start "${start} + ${CORVANTA_TEST_UNITY_BATCH}")
  endwhile()
  add_custom_target(${NAME}_tests)
  add_dependencies(${NAME}_tests ${ARG_PROGRAM})
  file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${ARG_FOLDER})
  _corvanta_register_test(${NAME} ${ARG_PROGRAM} "${ARG_TIMEOUT}"
    "CORVANTA_TEST_FOLDER=${ARG_FOLDER}/;CORVANTA_TEST_FOLDER_IN_SOURCE=${relative}/")
  # build/tests/NAME_tests runs the area's tests by hand, as a program of its own did.
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/tests/${NAME}_tests
    CONTENT "#!/bin/sh
export CORVANTA_TEST_FOLDER='${ARG_FOLDER}/' CORVANTA_TEST_FOLDER_IN_SOURCE='${relative}/'
export CORVANTA_BUILD_DIR=\"\${CORVANTA_BUILD_DIR:-${CMAKE_BINARY_DIR}}\"
export CORVANTA_SOURCE_DIR=\"\${CORVANTA_SOURCE_DIR:-${CMAKE_SOURCE_DIR}}\"
exec '$<TARGET_FILE:${ARG_PROGRAM}>' \"$@\"
"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
      WORLD_EXECUTE)
endfunction()

# One test program of every *_test.cpp below DIR: corvanta_add_test_area(NAME DIR [UI] [LIBS ...]
# [TIMEOUT <s>]). Outside the application module the programs use the UI support.
function(corvanta_add_test_area NAME DIR)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${DIR}/*_test.cpp)
  # Tests under win32/ run in the Windows build only.
  list(FILTER sources EXCLUDE REGEX "/win32/")
  corvanta_add_test_program(${NAME} SOURCES ${sources} ${ARGN})
endfunction()
