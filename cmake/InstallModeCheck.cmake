# Run last by the install step: every folder the install made is 0755 and
# every file it installed 0755 or 0644 (quillon.ini, the log server's keys,
# 0600), whatever the umask: a folder or program anyone may write would have
# root start what someone else put there. An install folder that
# InstallPrefixCheck.cmake made (TOLVAREC_INSTALL_MADE_FOLDERS, the install
# folder last) is held at 0700 meanwhile and opened (0755) only when all is
# right; each fault gets a line, and the folder stays closed.
# Included by the install script, which sets no policies.
cmake_policy(PUSH)
cmake_policy(VERSION 3.20)

set(TOLVAREC_PRIVATE_FILE quillon.ini)

set(prefix "${CMAKE_INSTALL_PREFIX}")
cmake_path(NORMAL_PATH prefix)
string(REGEX REPLACE "(.)/+$" "\\1" prefix "${prefix}")
# The folders the install made above its folder, the folders below it that
# hold what it installed, and what it installed.
set(expected "")
set(above "${TOLVAREC_INSTALL_MADE_FOLDERS}")
list(POP_BACK above held)
foreach(folder IN LISTS above)
  list(APPEND expected "${folder}|755")
endforeach()
foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
  cmake_path(NORMAL_PATH file)
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  get_filename_component(name "${file}" NAME)
  get_filename_component(folder "${file}" DIRECTORY)
  if(folder STREQUAL prefix AND name STREQUAL TOLVAREC_PRIVATE_FILE)
    list(APPEND expected "${file}|600")
  else()
    list(APPEND expected "${file}|755 644")
  endif()
  cmake_path(IS_PREFIX prefix "${folder}" below)
  while(below AND NOT folder STREQUAL prefix)
    list(APPEND expected "${folder}|755")
    get_filename_component(folder "${folder}" DIRECTORY)
    cmake_path(IS_PREFIX prefix "${folder}" below)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES expected)

set(faults 0)
foreach(entry IN LISTS expected)
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 path)
  list(GET entry 1 modes)
  execute_process(COMMAND stat -c "%a" -- "${path}" OUTPUT_VARIABLE mode RESULT_VARIABLE status
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  string(REPLACE " " ";" modes "${modes}")
  if(NOT status EQUAL 0 OR NOT mode IN_LIST modes)
    string(REPLACE ";" " or " modes "${modes}")
    message(NOTICE "The install made ${path} with mode ${mode}, not ${modes}")
    math(EXPR faults "${faults} + 1")
  endif()
endforeach()
if(faults GREATER 0 AND held)
  message(FATAL_ERROR "${held} stays closed (mode 0700).")
elseif(faults GREATER 0)
  message(FATAL_ERROR "The install made what others may change.")
endif()
if(held)
  execute_process(COMMAND chmod 0755 -- "${held}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot open ${held}")
  endif()
endif()
cmake_policy(POP)
