# Reads the outcomes of the configure-time compile probes of a page's reach
# into the engine and fails naming each probe that did not behave (run by
# CTest as app.engine_room.compiler_holds):
#   cmake -DOUTCOMES=<file> -P CheckReachProbes.cmake
#
# Each line of OUTCOMES is `name|expected|outcome`; the compiler's report of a
# probe is beside it, in <name>.log.

cmake_minimum_required(VERSION 3.20)

if(NOT OUTCOMES OR NOT EXISTS "${OUTCOMES}")
  message(FATAL_ERROR "no probe outcomes at '${OUTCOMES}': configure the build first")
endif()
file(STRINGS "${OUTCOMES}" lines)
if(NOT lines)
  message(FATAL_ERROR "${OUTCOMES} names no probe")
endif()
get_filename_component(folder "${OUTCOMES}" DIRECTORY)
set(misbehaved 0)
foreach(line IN LISTS lines)
  string(REPLACE "|" ";" fields "${line}")
  list(GET fields 0 name)
  list(GET fields 1 expected)
  list(GET fields 2 outcome)
  if(NOT outcome STREQUAL expected)
    message("probe ${name}: ${outcome}, expected: ${expected} (see ${folder}/${name}.log)")
    math(EXPR misbehaved "${misbehaved} + 1")
  endif()
endforeach()
if(misbehaved GREATER 0)
  message(FATAL_ERROR "${misbehaved} probe(s) did not behave")
endif()
list(LENGTH lines count)
message(STATUS "${count} reach probes behaved")
