# Build settings shared by every target: unity builds, precompiled headers, the linker, and the
# check that the core stays free of Qt Widgets.

# Unity builds compile several sources of a target as one file, so the headers they share are
# read, and the templates they use instantiated, once per batch instead of once per file. Names
# in anonymous namespaces must therefore be unique within a target's folder tree. The libraries'
# batches of 16 cost about a quarter less compiler time than two of 8; the tests keep 8 per batch
# (their names repeat more often, and most areas fill less than one batch).
option(CORVANTA_UNITY_BUILD "Compile sources in batches" ON)
set(CORVANTA_UNITY_BATCH 16 CACHE STRING "Sources per unity batch of the libraries")
set(CORVANTA_TEST_UNITY_BATCH 8 CACHE STRING "Sources per unity batch of the test programs")
if(CORVANTA_UNITY_BUILD)
  # GCC takes every source after the first of a batch for a header, and then warns about each
  # coroutine frame that holds a type of an anonymous namespace; in a real header that warning
  # points at a type defined once per file, which a batch does not do.
  add_compile_options(-Wno-subobject-linkage)
endif()

# Linking for ELF systems (Linux and the like): the faster linker when the machine has it;
# shared objects that record only the libraries they use; the hash table the dynamic linker
# reads fastest; and the optimised string and hash tables of -O1.
set(CORVANTA_ELF FALSE)
if(UNIX AND NOT APPLE)
  set(CORVANTA_ELF TRUE)
endif()
option(CORVANTA_USE_LLD "Link with lld when it is installed" ON)
if(CORVANTA_ELF)
  if(CORVANTA_USE_LLD AND NOT CMAKE_CROSSCOMPILING)
    find_program(CORVANTA_LLD ld.lld)
    if(CORVANTA_LLD)
      add_link_options(-fuse-ld=lld)
    endif()
  endif()
  add_link_options(-Wl,--as-needed -Wl,--hash-style=gnu -Wl,-O1)
endif()

# The headers nearly every file of a library includes. The core's hold no Widgets; the UI's
# and the UI tests' add the widgets most screens use.
set(CORVANTA_CORE_PCH
  <QByteArray> <QDateTime> <QDebug> <QList> <QMap> <QHash> <QObject> <QPointer> <QString>
  <QStringList> <QUrl> <QVariant> <chrono> <functional> <map> <memory> <optional> <string>
  <variant> <vector> <nlohmann/json.hpp> <qcoro/qcorotask.h>)
set(CORVANTA_UI_PCH
  <QWidget> <QLabel> <QPushButton> <QBoxLayout> <QPainter> <QPaintEvent> <QMouseEvent>)
set(CORVANTA_TEST_PCH <gtest/gtest.h> <gmock/gmock.h> <QSignalSpy> <QTemporaryDir>)

function(corvanta_precompile TARGET)
  target_precompile_headers(${TARGET} PRIVATE ${ARGN})
  # A precompiled header that does not fit is otherwise dropped silently, and every file
  # parses the headers again.
  target_compile_options(${TARGET} PRIVATE -Winvalid-pch)
endfunction()

# Fails the configuration when TARGET links Qt Widgets, directly or through its dependencies.
# The check runs once every folder is configured, so that links added later are seen too.
function(corvanta_check_without_widgets TARGET)
  # A deferred call reads variables when it runs: the name goes in as text.
  cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY \"${CMAKE_SOURCE_DIR}\"
    CALL _corvanta_check_without_widgets ${TARGET})")
endfunction()

function(_corvanta_check_without_widgets TARGET)
  set(pending ${TARGET})
  set(seen)
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    if(current MATCHES "Qt6?::?Widgets")
      # The chain of links from the target to Widgets.
      set(chain ${current})
      set(step ${current})
      while(DEFINED _via_${step})
        set(step ${_via_${step}})
        list(PREPEND chain ${step})
      endwhile()
      list(JOIN chain " -> " chain)
      message(FATAL_ERROR "${TARGET} must not link Qt Widgets: ${chain}")
    endif()
    if(NOT TARGET ${current})
      continue()
    endif()
    set(links)
    get_target_property(aliased ${current} ALIASED_TARGET)
    if(aliased)
      list(APPEND links ${aliased})
    endif()
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(more ${current} ${property})
      if(more)
        list(APPEND links ${more})
      endif()
    endforeach()
    foreach(link ${links})
      # Generator expressions such as $<LINK_ONLY:X> name their target inside.
      string(REGEX REPLACE "^\\$<[A-Z_]+:(.*)>$" "\\1" link "${link}")
      if(NOT DEFINED _via_${link})
        set(_via_${link} ${current})
      endif()
      list(APPEND pending ${link})
    endforeach()
  endwhile()
endfunction()

# corvanta_add_program_module(NAME SOURCE <libs...>): data/NAME.so, a module that the program
# loads when it first needs it (src/utils/program_module.h), built from SOURCE against the
# libraries named. It shares only a header of interfaces with the program and shows it one entry
# point.
function(corvanta_add_program_module NAME SOURCE)
  add_library(${NAME} MODULE ${SOURCE})
  target_include_directories(${NAME} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${NAME} PRIVATE ${ARGN})
  target_compile_options(${NAME} PRIVATE -fvisibility=hidden -fvisibility-inlines-hidden)
  if(CORVANTA_ELF)
    target_link_options(${NAME} PRIVATE -Wl,--no-undefined)
  endif()
  set_target_properties(${NAME} PROPERTIES
    PREFIX "" OUTPUT_NAME ${NAME} SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${CORVANTA_DATA_DIR})
endfunction()
