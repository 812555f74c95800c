# Runs every test program of PROGRAMS ("|"-separated) that has one of BESIDE
# ("|"-separated: the telemetry library, its sender) in its folder once from a
# copy of that folder below /tmp, which everyone may write to, so that
# the trust walk from "/" fails there as it does for a clone below /tmp. A
# program declared with BESIDE runs from a trusted copy and passes; one whose
# cases reach those files through the walk without it fails here, wherever
# the build folder lies. Run from the build folder, with the tests' settings.
# cmake -DPROGRAMS=a|b -DBESIDE=xlo.so|Xlo -P RunFromWritableFolder.cmake
string(REPLACE "|" ";" programs "${PROGRAMS}")
string(REPLACE "|" ";" beside "${BESIDE}")

# True in out when a file of beside lies in folder.
function(has_beside folder out)
  foreach(name IN LISTS beside)
    if(EXISTS ${folder}/${name})
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# The folder's files, linked (the same file system) or copied with their
# modes, and its pictures.
function(copy_folder from to)
  file(MAKE_DIRECTORY ${to})
  file(GLOB files LIST_DIRECTORIES false ${from}/*)
  foreach(file IN LISTS files)
    get_filename_component(name ${file} NAME)
    file(CREATE_LINK ${file} ${to}/${name} COPY_ON_ERROR)
  endforeach()
  if(IS_DIRECTORY ${from}/Resources)
    file(COPY ${from}/Resources DESTINATION ${to})
  endif()
endfunction()

# A run of the program; status and output in the caller's run_status and
# run_output.
function(run program)
  execute_process(COMMAND ${program} --gtest_brief=1 ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output
                  ERROR_VARIABLE output TIMEOUT 900)
  set(run_status ${status} PARENT_SCOPE)
  set(run_output "${output}" PARENT_SCOPE)
endfunction()

# Each program runs whole; a case that fails there runs again alone, as ctest
# runs it, and must pass then.
set(failed)
set(ran 0)
foreach(program IN LISTS programs)
  get_filename_component(folder ${program} DIRECTORY)
  get_filename_component(name ${program} NAME)
  has_beside(${folder} needed)
  if(NOT needed)
    continue()
  endif()
  math(EXPR ran "${ran} + 1")
  string(RANDOM LENGTH 10 suffix)
  set(copy /tmp/tolvarec-writable-${suffix})
  copy_folder(${folder} ${copy})
  run(${copy}/${name})
  string(REGEX MATCHALL "\\[  FAILED  \\] [^ \n]+ \\(" cases "${run_output}")
  if(NOT run_status EQUAL 0 AND NOT cases)
    message("${run_output}")
    list(APPEND failed "${name} (${run_status})")
  endif()
  foreach(case IN LISTS cases)
    string(REGEX REPLACE "^\\[  FAILED  \\] ([^ ]+) \\($" "\\1" case "${case}")
    run(${copy}/${name} --gtest_filter=${case})
    if(NOT run_status EQUAL 0)
      message("${run_output}")
      list(APPEND failed "${name} ${case}")
    endif()
  endforeach()
  file(REMOVE_RECURSE ${copy})
  message("${name}: ran from a copy below /tmp")
endforeach()
if(ran EQUAL 0)
  message(FATAL_ERROR "no test program has ${BESIDE} beside it")
endif()
if(failed)
  list(JOIN failed ", " failed)
  message(FATAL_ERROR "failed from a folder the trust walk refuses (declare the programs with BESIDE): ${failed}")
endif()
