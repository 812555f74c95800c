# Fails unless the install gives what it makes the modes it means whatever
# the umask: the installed launcher has root start the tolvarecmac beside it,
# so a folder or program anyone may write would have root run what someone
# else put there.
#   cmake -DBUILD=build -P CheckInstallModes.cmake
# Installs the build under umask 000 into two missing folders below a link
# of the installer's own (a link root made passes, as /lib on a merged /usr),
# and fails on any folder it made that is not 0755 and any file not 0755 or
# 0644. Then shows that the install's own check, run on a folder holding a
# file and a folder anyone may write, names both and leaves the folder closed.
# Everything is made in a new temporary folder, removed after.
cmake_minimum_required(VERSION 3.20)
execute_process(COMMAND mktemp -d OUTPUT_VARIABLE work OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot make a temporary folder")
endif()
set(faults 0)
macro(fault text)
  message("${text}")
  math(EXPR faults "${faults} + 1")
endmacro()

file(MAKE_DIRECTORY ${work}/real)
file(CREATE_LINK ${work}/real ${work}/link SYMBOLIC)
execute_process(COMMAND sh -c "umask 000 && exec \"$0\" --install \"$1\" --prefix \"$2\"" ${CMAKE_COMMAND} ${BUILD}
                        ${work}/link/opt/tolvarec
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE said)
if(NOT status EQUAL 0)
  fault("cmake --install under umask 000 failed: ${said}")
elseif(NOT EXISTS ${work}/real/opt/tolvarec/tolvarecmac)
  fault("the install left no tolvarecmac in ${work}/real/opt/tolvarec")
else()
  execute_process(COMMAND find ${work}/real/opt -printf "%m %y %p\n" OUTPUT_VARIABLE made)
  string(REGEX REPLACE "\n$" "" made "${made}")
  string(REPLACE "\n" ";" made "${made}")
  foreach(line IN LISTS made)
    if(line MATCHES "^([0-7]+) ([a-z]) (.*)$")
      set(mode ${CMAKE_MATCH_1})
      set(kind ${CMAKE_MATCH_2})
      set(path ${CMAKE_MATCH_3})
      if(kind STREQUAL "d" AND NOT mode STREQUAL "755")
        fault("the install made the folder ${path} with mode ${mode}")
      elseif(kind STREQUAL "f" AND NOT mode STREQUAL "755" AND NOT mode STREQUAL "644")
        fault("the install made the file ${path} with mode ${mode}")
      endif()
    endif()
  endforeach()
endif()

# The install's own check, on what a wide umask would have left.
set(planted ${work}/planted)
file(MAKE_DIRECTORY ${planted}/Resources)
file(WRITE ${planted}/tolvarecmac "")
file(WRITE ${planted}/Resources/stylesheet.qss "")
file(CHMOD ${planted} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
file(CHMOD ${planted}/tolvarecmac PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_WRITE
           GROUP_EXECUTE WORLD_READ WORLD_WRITE WORLD_EXECUTE)
file(CHMOD ${planted}/Resources DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_WRITE
           GROUP_EXECUTE WORLD_READ WORLD_WRITE WORLD_EXECUTE)
file(CHMOD ${planted}/Resources/stylesheet.qss PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(manifest ${planted}/tolvarecmac ${planted}/Resources/stylesheet.qss)
execute_process(COMMAND ${CMAKE_COMMAND} -DCMAKE_INSTALL_PREFIX=${planted} "-DCMAKE_INSTALL_MANIFEST_FILES=${manifest}"
                        -DTOLVAREC_INSTALL_MADE_FOLDERS=${planted}
                        -P ${CMAKE_CURRENT_LIST_DIR}/InstallModeCheck.cmake
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE said)
execute_process(COMMAND stat -c "%a" ${planted} OUTPUT_VARIABLE held OUTPUT_STRIP_TRAILING_WHITESPACE)
if(status EQUAL 0)
  fault("the install's check let a program anyone may write pass")
endif()
foreach(name tolvarecmac Resources)
  if(NOT said MATCHES "made ${planted}/${name} with mode 777")
    fault("the install's check does not name ${name}: ${said}")
  endif()
endforeach()
if(NOT held STREQUAL "700")
  fault("the install's check opened ${planted} (mode ${held}) after a fault")
endif()

file(REMOVE_RECURSE ${work})
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} install mode faults")
endif()
