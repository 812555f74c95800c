# Fails unless the install gives what it makes the modes it means whatever
# the umask, and leaves nothing it writes within another user's reach while
# it writes: the installed launcher has root start the tolvarecmac beside
# it, so a folder or program anyone may write would have root run what
# someone else put there.
#   cmake -DBUILD=build -P CheckInstallModes.cmake
# Installs the build under umask 000 into two missing folders below a link
# of the installer's own (a link root made passes, as /lib on a merged /usr),
# and fails on any folder it made that is not 0755 and any file not 0755 or
# 0644. Run as root, installs again over that folder (an upgrade) under
# umask 000 and 022 while a process of another user tries to open each file
# for writing, and quillon.ini for reading, the whole time: none may open,
# and the folder ends with its own mode. Installs staged (DESTDIR) and
# refuses a relative DESTDIR before anything is made. Then shows that the
# install's own check, run on a folder holding a file and a folder anyone may
# write and a file of another user's, names them and leaves the folder closed.
# Everything is made in a new temporary folder, removed after.
cmake_minimum_required(VERSION 3.20)
file(REAL_PATH "${BUILD}" BUILD)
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

# An upgrade over the folder, under each umask, while another user tries to
# open what is written there: an id no account has, so nothing is added to
# the machine.
set(other 64999)
execute_process(COMMAND id -u OUTPUT_VARIABLE installer OUTPUT_STRIP_TRAILING_WHITESPACE)
set(installed ${work}/real/opt/tolvarec)
if(installer EQUAL 0 AND EXISTS ${installed}/tolvarecmac)
  set(spy ${work}/spy)
  file(MAKE_DIRECTORY ${spy})
  file(CHMOD ${work} ${work}/real ${spy} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
             GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  file(CHMOD ${spy} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_WRITE
             GROUP_EXECUTE WORLD_READ WORLD_WRITE WORLD_EXECUTE)
  file(GLOB_RECURSE targets LIST_DIRECTORIES false ${installed}/*)
  list(APPEND targets ${installed}/quillon.ini)
  # Tries every file for writing (appending nothing) and quillon.ini for
  # reading, again and again until told to stop; says when a first round
  # is done.
  set(attempt [[while [ ! -e "$0/stop" ]; do
                  for f in "$@"; do
                    if true 2>/dev/null >>"$f"; then echo "opened $f for writing" >>"$0/opened"; fi
                    case "$f" in */quillon.ini)
                      if true 2>/dev/null <"$f"; then echo "read $f" >>"$0/opened"; fi;;
                    esac
                  done
                  true >>"$0/ready"
                done]])
  # Bounded, should this script be ended before it tells the process to stop.
  set(as_other "setpriv --reuid=${other} --regid=${other} --clear-groups timeout 600")
  foreach(umask 000 022)
    file(REMOVE ${spy}/stop ${spy}/ready ${spy}/opened)
    # Older than the build: the install writes each file again, as an
    # upgrade does.
    execute_process(COMMAND touch -c -d @946684800 ${targets})
    execute_process(COMMAND sh -c "${as_other} sh -c \"$0\" \"$@\" >/dev/null 2>&1 & echo $!" "${attempt}" ${spy}
                            ${targets}
                    OUTPUT_VARIABLE attacker OUTPUT_STRIP_TRAILING_WHITESPACE)
    foreach(wait RANGE 100)
      if(EXISTS ${spy}/ready)
        break()
      endif()
      execute_process(COMMAND sleep 0.1)
    endforeach()
    if(NOT EXISTS ${spy}/ready)
      fault("umask ${umask}: the other user's process did not start")
    endif()
    execute_process(COMMAND sh -c "umask ${umask} && exec \"$0\" --install \"$1\" --prefix \"$2\"" ${CMAKE_COMMAND}
                            ${BUILD} ${installed}
                    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE said)
    file(WRITE ${spy}/stop "")
    execute_process(COMMAND sh -c "for i in $(seq 100); do kill -0 $0 2>/dev/null || exit 0; sleep 0.1; done; kill $0"
                            ${attacker})
    if(NOT status EQUAL 0)
      fault("umask ${umask}: cmake --install over ${installed} failed: ${said}")
    endif()
    if(EXISTS ${spy}/opened)
      file(STRINGS ${spy}/opened opened)
      list(REMOVE_DUPLICATES opened)
      string(REPLACE ";" "\n" opened "${opened}")
      fault("umask ${umask}: another user reached what the install wrote:\n${opened}")
    endif()
    execute_process(COMMAND stat -c "%a" ${installed} OUTPUT_VARIABLE mode OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT mode STREQUAL "755")
      fault("umask ${umask}: the install left ${installed} with mode ${mode}, not its own 755")
    endif()
  endforeach()
endif()

# A staged install lays the files below DESTDIR, checked there, and makes
# nothing at the folder given; a relative DESTDIR is refused before anything
# is made.
set(given ${work}/packaged/opt/tolvarec)
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${work}/stage ${CMAKE_COMMAND} --install ${BUILD}
                        --prefix ${given}
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE said)
execute_process(COMMAND stat -c "%a" ${work}/stage${given} ${work}/stage${given}/tolvarecmac
                        ${work}/stage${given}/Resources
                OUTPUT_VARIABLE modes OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
string(REPLACE "\n" " " modes "${modes}")
if(NOT status EQUAL 0)
  fault("a staged install failed: ${said}")
elseif(NOT modes STREQUAL "755 755 755")
  fault("a staged install left the folder, the program and Resources with modes ${modes}")
endif()
if(EXISTS ${work}/packaged)
  fault("a staged install made ${work}/packaged")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=stage ${CMAKE_COMMAND} --install ${BUILD} --prefix ${given}
                WORKING_DIRECTORY ${work} RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE said)
if(status EQUAL 0 OR NOT said MATCHES "Nothing was installed into stage: the staging folder \\(DESTDIR\\) is a relative path")
  fault("a relative DESTDIR was not refused: ${said}")
endif()
if(EXISTS ${work}/stage/stage OR EXISTS ${work}/packaged)
  fault("the refused staged install made a folder")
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
if(installer EQUAL 0)
  file(WRITE ${planted}/xlo.so "")
  file(CHMOD ${planted}/xlo.so PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  execute_process(COMMAND chown 65534 ${planted}/xlo.so)
  list(APPEND manifest ${planted}/xlo.so)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -DCMAKE_INSTALL_PREFIX=${planted} "-DCMAKE_INSTALL_MANIFEST_FILES=${manifest}"
                        -DTOLVAREC_INSTALL_MADE_FOLDERS=${planted} -DTOLVAREC_INSTALL_FOLDER=${planted}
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
if(installer EQUAL 0 AND NOT said MATCHES "left ${planted}/xlo.so owned by user 65534")
  fault("the install's check does not name a file of another user's: ${said}")
endif()
if(NOT held STREQUAL "700")
  fault("the install's check opened ${planted} (mode ${held}) after a fault")
endif()

file(REMOVE_RECURSE ${work})
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} install mode faults")
endif()
