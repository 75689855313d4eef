# The await check refuses a planted co_await in a conditional expression or a range-for's range,
# in each spelling, names its file and line, and passes the same tree without it.
#   cmake -DWORK_DIR=<scratch folder> -DCHECK=<CheckAwaitInConditional.cmake>
#         -P CheckAwaitInConditionalTest.cmake
include(${CMAKE_CURRENT_LIST_DIR}/CheckScriptTest.cmake)
set(CHECK_ARGS "-DSOURCE_DIRS=${WORK_DIR}/src|${WORK_DIR}/tests")

file(REMOVE_RECURSE ${WORK_DIR})
# A clean tree: awaits in statements, after case labels, and the pattern only in comments and
# literals.
file(WRITE ${WORK_DIR}/src/a/clean.cpp [=[
// Not `c ? co_await a : co_await b`: GCC frees the value.
/* neither x ? co_await y
   : co_await z */
QCoro::Task<int> f(Kind k, bool c) {
    const char* text = "c ? co_await a : b";
    const char quote = '"';
    int v = 0;
    if (c)
        v = co_await a();
    else
        v = co_await b(c ? 1 : 2);
    switch (k) {
    case Kind::first:
        co_await a();
        break;
    case Kind::second: {
        co_await b(1);
        break;
    }
    default:
        co_await a();
    }
    const auto all = co_await list();
    for (const auto& x : all) v += x;
    co_return ::value(v) + quote + text[0];
}
]=])
file(WRITE ${WORK_DIR}/tests/b_test.h "#pragma once\n// ? co_await\n")
run_check(FALSE "a clean tree")

# Each plant: file, text, and the line the check names.
set(plants
  "src/a/one_line.cpp|auto x = c ? co_await a() : co_await b()|1"
  "src/a/broken.cpp|int y\nconst auto x = c\n    ? co_await a(1)\n    : 2|3"
  "src/a/second_arm.h|auto x = c ? a() :co_await b()|1"
  "src/a/after_literal.cpp|auto s = \"?\" auto x = c ? \"a\"\n    : co_await b()|2"
  "tests/range_test.cpp|// A list\nfor (const auto& n : co_await list()) use(n)|2")
foreach(plant ${plants})
  string(REPLACE "|" ";" parts "${plant}")
  list(GET parts 0 file)
  list(GET parts 1 text)
  list(GET parts 2 line)
  string(REPLACE "\\n" "\n" text "${text}")
  file(WRITE ${WORK_DIR}/${file} "${text}\n")
  run_check(TRUE "${text} in ${file}")
  if(NOT last_errors MATCHES "${file}:${line}")
    message(FATAL_ERROR "The check did not name ${file}:${line}:\n${last_errors}")
  endif()
  file(REMOVE ${WORK_DIR}/${file})
  run_check(FALSE "the tree after ${file} was removed")
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
message(STATUS "The await check refused every planted conditional await")
