# Shows that CheckRunpath.cmake, run over a build tree, catches every entry
# the loader would read from the current folder, and lets build folders and
# folders beside the program pass: copies of PROGRAM (a program whose
# RUNPATH names its build folders, long enough to hold each row's) with the
# row's RUNPATH written in, each alone in a new temporary folder, removed
# after.
#   cmake -DPROGRAM=file -P CheckRunpathCatches.cmake
cmake_minimum_required(VERSION 3.20)
file(READ_ELF ${PROGRAM} RUNPATH runpath CAPTURE_ERROR error)
if(error OR runpath STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} has no RUNPATH to write over: ${error}")
endif()
# READ_ELF hands the entries as a list; the file holds them joined by ":".
string(REPLACE ";" ":" runpath "${runpath}")
get_filename_component(name ${PROGRAM} NAME)

# Each row: why|the RUNPATH written|what the check says of it ("" when it passes).
set(rows
  "an empty entry after a build folder|/usr/lib:|searches an empty entry"
  "padding of empty entries alone|:::::::|searches an empty entry"
  "an empty entry between two folders|/usr/lib::/lib|searches an empty entry"
  "a relative entry|lib|searches the relative lib"
  "a relative entry after a folder beside the program|$ORIGIN:../lib|searches the relative ../lib"
  "a build folder|/usr/lib|"
  "a folder beside the program|$ORIGIN/../lib|"
)
set(faults 0)
foreach(row IN LISTS rows)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 why)
  list(GET fields 1 written)
  list(GET fields 2 said)
  execute_process(COMMAND mktemp -d OUTPUT_VARIABLE folder OUTPUT_STRIP_TRAILING_WHITESPACE)
  file(COPY ${PROGRAM} DESTINATION ${folder})
  file(RPATH_CHANGE FILE ${folder}/${name} OLD_RPATH "${runpath}" NEW_RPATH "${written}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DTREE=${folder} -P ${CMAKE_CURRENT_LIST_DIR}/CheckRunpath.cmake
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  file(REMOVE_RECURSE ${folder})
  if(said STREQUAL "" AND NOT status EQUAL 0)
    message("${why} (${written}) does not pass: ${output}")
    math(EXPR faults "${faults} + 1")
  elseif(NOT said STREQUAL "" AND (status EQUAL 0 OR NOT output MATCHES "${name} ${said}"))
    message("${why} (${written}) is not caught as \"${said}\": ${output}")
    math(EXPR faults "${faults} + 1")
  endif()
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} RUNPATH(s) judged wrong")
endif()
