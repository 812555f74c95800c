# Checks that every C++ file below ROOT has the layout .clang-format gives (run
# by CTest as house.layout):
#   cmake -DROOT=<folder> [-DFOLDERS=<a,b>] -DSTYLE=<.clang-format> -DCLANG_FORMAT=<program>
#         -P CheckLayout.cmake
#
# FOLDERS, below ROOT, limits the check to the source folders (a build folder
# inside the tree holds generated files). A file out of layout is named with
# the first place clang-format would change; `clang-format -i FILE` mends it.

cmake_minimum_required(VERSION 3.20)

foreach(var ROOT STYLE CLANG_FORMAT)
  if(NOT ${var})
    message(FATAL_ERROR "${var} must be given")
  endif()
endforeach()

if(NOT FOLDERS)
  set(FOLDERS .)
endif()
string(REPLACE "," ";" FOLDERS "${FOLDERS}")
set(patterns "")
foreach(folder IN LISTS FOLDERS)
  list(APPEND patterns "${ROOT}/${folder}/*.cpp" "${ROOT}/${folder}/*.h")
endforeach()
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${ROOT}" ${patterns})
list(SORT files)
list(LENGTH files count)
if(count EQUAL 0)
  message(FATAL_ERROR "no C++ file below ${ROOT}")
endif()

execute_process(COMMAND "${CLANG_FORMAT}" "--style=file:${STYLE}" --dry-run -Werror ${files}
                WORKING_DIRECTORY "${ROOT}"
                RESULT_VARIABLE status
                ERROR_VARIABLE report)

# clang-format names each place it would change; one line a file is enough.
string(REGEX MATCHALL "[^\n]+: error: code should be clang-formatted[^\n]*" places "${report}")
set(named "")
foreach(place IN LISTS places)
  string(REGEX REPLACE ":([0-9]+):([0-9]+): error:.*" "" file "${place}")
  if(NOT file IN_LIST named)
    list(APPEND named "${file}")
    string(REGEX REPLACE "^([^\n]*:[0-9]+:[0-9]+): error:.*" "\\1" where "${place}")
    message("${where}: out of layout")
  endif()
endforeach()
list(LENGTH named outside)
if(outside GREATER 0)
  message(FATAL_ERROR "${outside} files out of layout (of ${count})")
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "clang-format failed:\n${report}")
endif()
message("${count} files in layout")
