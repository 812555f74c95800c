# Fails when a program or library searches for libraries anywhere but beside
# itself: every RUNPATH or RPATH entry (readelf -d) must start with $ORIGIN.
# An absolute entry names a folder of the machine that built it, a relative
# one the current folder; whoever may make such a folder runs code in the
# program, as root when it runs as root.
#   cmake -DBUILD=build -P CheckRunpath.cmake
#       installs the build into a new temporary folder (the install refuses
#       one inside a build or source folder), checks that the program's
#       files are there and every ELF file below it, and that each finds
#       every library it needs (ldd); the folder is removed after
#   cmake -DFILES=a|b -P CheckRunpath.cmake
#       checks the files
find_program(READELF readelf REQUIRED)
find_program(LDD ldd REQUIRED)

set(faults 0)
macro(fault text)
  message("${text}")
  math(EXPR faults "${faults} + 1")
endmacro()

if(BUILD)
  execute_process(COMMAND mktemp -d OUTPUT_VARIABLE PREFIX OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot make a temporary folder to install into")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} OUTPUT_QUIET
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    file(REMOVE_RECURSE ${PREFIX})
    message(FATAL_ERROR "cmake --install ${BUILD} --prefix ${PREFIX} failed")
  endif()
  foreach(name launcher tolvarecmac xlo.so Xlo Resources/stylesheet.qss Resources/widgets.qm)
    if(NOT EXISTS ${PREFIX}/${name})
      fault("${name} is missing from the installed folder")
    endif()
  endforeach()
  file(GLOB_RECURSE files LIST_DIRECTORIES false ${PREFIX}/*)
  set(installed TRUE)
else()
  string(REPLACE "|" ";" files "${FILES}")
endif()

foreach(file IN LISTS files)
  file(READ ${file} magic LIMIT 4 HEX)
  if(NOT magic STREQUAL "7f454c46")
    continue()
  endif()
  execute_process(COMMAND ${READELF} -d ${file} OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    fault("readelf cannot read ${file}")
    continue()
  endif()
  if(installed)
    execute_process(COMMAND ${LDD} ${file} OUTPUT_VARIABLE needed ERROR_QUIET)
    string(REGEX MATCHALL "[^\t\n ]+ => not found" missing "${needed}")
    foreach(library IN LISTS missing)
      string(REPLACE " => not found" "" library "${library}")
      fault("${file} finds no ${library}")
    endforeach()
  endif()
  string(REGEX MATCHALL "\\((RUNPATH|RPATH)\\)[^\n]*\\[[^]\n]*\\]" paths "${dynamic}")
  foreach(line IN LISTS paths)
    string(REGEX REPLACE ".*\\[([^]]*)\\].*" "\\1" entries "${line}")
    string(REPLACE ":" ";" entries "${entries}")
    foreach(entry IN LISTS entries)
      if(NOT entry MATCHES "^\\$(ORIGIN|{ORIGIN})(/|$)")
        fault("${file} searches ${entry}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(BUILD)
  file(REMOVE_RECURSE ${PREFIX})
endif()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} fault(s) in the installed files")
endif()
