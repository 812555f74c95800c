# Fails when a program or library searches for libraries where someone else
# could place one. Installed, every RUNPATH or RPATH entry (readelf -d) must
# start with $ORIGIN: an absolute entry names a folder of the machine that
# built it, which anyone may make later elsewhere. In the build tree, whose
# programs run as root too (scripts/run), an entry may also name a build
# folder, but none may be empty or relative: the loader reads those from the
# current folder, wherever root was when it started the program.
#   cmake -DBUILD=build -P CheckRunpath.cmake
#       installs the build into a new temporary folder (the install refuses
#       one inside a build or source folder), checks that the program's
#       files are there and every ELF file below it, and that each finds
#       every library it needs (ldd); the folder is removed after
#   cmake -DTREE=build -P CheckRunpath.cmake
#       checks every ELF program and library below the build folder
#   cmake -DFILES=a|b -P CheckRunpath.cmake
#       checks the files as installed ones
cmake_minimum_required(VERSION 3.20)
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
elseif(TREE)
  file(GLOB_RECURSE files LIST_DIRECTORIES false ${TREE}/*)
else()
  string(REPLACE "|" ";" files "${FILES}")
endif()

# ELF magic, then e_type at byte 16: 2 a program, 3 a library or a
# position-independent program (object files, 1, are never loaded).
string(REPEAT "." 24 identification)
set(loaded "^7f454c46${identification}(02|03)00$")
set(checked 0)
foreach(file IN LISTS files)
  # Tests running meanwhile may remove what they made in the build tree.
  if(IS_SYMLINK ${file} OR NOT EXISTS ${file})
    continue()
  endif()
  file(READ ${file} magic LIMIT 18 HEX)
  if(NOT magic MATCHES "${loaded}")
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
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
    if(entries MATCHES "^$|^:|::|:$")
      fault("${file} searches an empty entry (the current folder)")
    endif()
    string(REPLACE ":" ";" entries "${entries}")
    list(REMOVE_ITEM entries "")
    list(REMOVE_DUPLICATES entries)
    foreach(entry IN LISTS entries)
      if(TREE AND NOT entry MATCHES "^(/|\\$(ORIGIN|{ORIGIN})(/|$))")
        fault("${file} searches the relative ${entry}")
      elseif(NOT TREE AND NOT entry MATCHES "^\\$(ORIGIN|{ORIGIN})(/|$)")
        fault("${file} searches ${entry}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(BUILD)
  file(REMOVE_RECURSE ${PREFIX})
endif()
if(TREE AND checked EQUAL 0)
  fault("no ELF program or library below ${TREE}")
endif()
if(faults GREATER 0 AND TREE)
  message(FATAL_ERROR "${faults} fault(s) in the build tree")
elseif(faults GREATER 0)
  message(FATAL_ERROR "${faults} fault(s) in the installed files")
endif()
