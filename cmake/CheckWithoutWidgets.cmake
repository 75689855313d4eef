# Run as a test: cmake -DLIBRARY=<shared library> -DDIRECTORIES=<dirs> -P CheckWithoutWidgets.cmake
# Fails when the library, or any library the loader maps for it, is Qt Widgets.
file(GET_RUNTIME_DEPENDENCIES
  LIBRARIES ${LIBRARY}
  DIRECTORIES ${DIRECTORIES}
  RESOLVED_DEPENDENCIES_VAR resolved
  UNRESOLVED_DEPENDENCIES_VAR unresolved)
if(NOT resolved)
  message(FATAL_ERROR "No dependencies found for ${LIBRARY}; is it built?")
endif()
foreach(dependency ${resolved} ${unresolved})
  if(dependency MATCHES "Qt6?Widgets")
    message(FATAL_ERROR "${LIBRARY} loads ${dependency}")
  endif()
endforeach()
list(LENGTH resolved count)
message(STATUS "${LIBRARY}: ${count} libraries, none of them Qt Widgets")
