# Dependencies point down: the shared layers (helpers, records, the control kit, layout helpers
# and branding) include nothing of the features above them, their tests included.
#   cmake -DSOURCE_DIR=<src folder> [-DSTAMP=<file written when clean>] -P CheckLayering.cmake
# Fails listing every such include.
set(lower_layers utils models corvanta_ui layout_utils corvanta_branding)
if(NOT IS_DIRECTORY "${SOURCE_DIR}")
  message(FATAL_ERROR "No source folder ${SOURCE_DIR}")
endif()
set(offences)
foreach(layer ${lower_layers})
  file(GLOB_RECURSE files "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.hpp"
    "${SOURCE_DIR}/${layer}/*.cpp" "${SOURCE_DIR}/${layer}/*.mm")
  foreach(file ${files})
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](\\.\\./)*features/")
    foreach(line ${lines})
      file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
      string(STRIP "${line}" line)
      list(APPEND offences "  ${shown}: ${line}")
    endforeach()
  endforeach()
endforeach()
if(offences)
  list(JOIN offences "\n" offences)
  string(REPLACE ";" " " layers "${lower_layers}")
  message(FATAL_ERROR "The shared layers (${layers}) must not include the features; move the "
    "shared record down to models/ or take an interface the feature implements:\n${offences}")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
