# The layering check refuses a planted include of a feature in each shared layer, in each
# spelling, and passes the same folders without it.
#   cmake -DWORK_DIR=<scratch folder> -DCHECK=<CheckLayering.cmake> -P CheckLayeringTest.cmake
include(${CMAKE_CURRENT_LIST_DIR}/CheckScriptTest.cmake)
set(CHECK_ARGS -DSOURCE_DIR=${WORK_DIR}/src)

file(REMOVE_RECURSE ${WORK_DIR})
# A clean tree: the layers include each other, the features include the layers.
file(WRITE ${WORK_DIR}/src/utils/clock.h "#pragma once\n#include \"models/record.h\"\n")
file(WRITE ${WORK_DIR}/src/models/record.h "#pragma once\n#include <QString>\n")
file(WRITE ${WORK_DIR}/src/corvanta_ui/field.cpp "#include \"utils/clock.h\"\n// features/a.h\n")
file(WRITE ${WORK_DIR}/src/features/a/a.h "#include \"utils/clock.h\"\n")
run_check(FALSE "a clean tree")

set(plants
  "utils/auth/client.cpp|#include \"features/auth/cubit/auth_cubit.h\""
  "models/record_test.cpp|#include \"features/a/a.h\""
  "corvanta_ui/field.h|#  include <features/a/a.h>"
  "layout_utils/rows.h|  #include \"../features/a/a.h\""
  "corvanta_branding/theme.h|#include\"features/theme/theme_cubit.h\"")
foreach(plant ${plants})
  string(REPLACE "|" ";" parts "${plant}")
  list(GET parts 0 file)
  list(GET parts 1 line)
  file(WRITE ${WORK_DIR}/src/${file} "#pragma once\n${line}\n")
  run_check(TRUE "${line} in ${file}")
  if(NOT last_errors MATCHES "${file}")
    message(FATAL_ERROR "The check did not name ${file}:\n${last_errors}")
  endif()
  file(REMOVE ${WORK_DIR}/src/${file})
  run_check(FALSE "the tree after ${file} was removed")
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
message(STATUS "The layering check refused every planted include")
