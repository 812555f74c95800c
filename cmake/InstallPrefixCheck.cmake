# Run first by the install step: refuses an install folder where the launcher,
# which starts the tolvarecmac beside it as root, would have root run what
# someone else placed or could place later. The path is walked name by name
# from /, each link followed where it is met, so the folder is judged where it
# really lies:
#   - not inside the build or source folders (TOLVAREC_BUILD_FOLDER and
#     TOLVAREC_SOURCE_FOLDER), which anyone may later build into;
#   - no link on the way (in the path as given or in a link's text) that root
#     (or the installing user) did not make: its owner could point it
#     elsewhere later, and whatever starts the program by that path as root
#     would run her files;
#   - every folder looked in on the way, and the nearest existing one, owned
#     by root or the installing user and writable by neither its group nor
#     others; a sticky folder of root's (as /tmp) is let pass above the
#     nearest existing one, since no one else may rename or remove what lies
#     in it, but never as that nearest one, where anyone could make the
#     missing folders first.
# A staged install (DESTDIR, as packagers install) writes below DESTDIR: the
# staged folder is the one walked and written, the folder given (where the
# package puts the program) the one that must lie outside the build and
# source folders.
# The check runs as a cmake of its own, so that a refusal ends it wherever
# the walk is; the install then ends on one line naming the refusal's cause,
# the last it prints, and nothing is installed. Then the missing folders are
# made, mode 0755 whatever the umask, and the install folder, made or
# already there, is held at 0700 until InstallModeCheck.cmake has checked
# what the install made (TOLVAREC_INSTALL_FOLDER; TOLVAREC_INSTALL_KEPT_MODE,
# the mode it gives back to a folder that was there), so no one else can
# reach a file while it is being written.

# Included by the install script, which sets no policies.
cmake_policy(PUSH)
cmake_policy(VERSION 3.20)

# As the kernel bounds links followed in one path.
set(TOLVAREC_MOST_LINKS 40)

# Ends the check; the install's last line is the first line it wrote.
function(tolvarec_refuse_install prefix why)
  message(NOTICE "Nothing was installed into ${prefix}: ${why}.")
  message(FATAL_ERROR "refused")
endfunction()

# The owner and mode (hex, as stat's %f) of a path, never following a link.
function(tolvarec_lstat prefix path ownerOut modeOut)
  execute_process(COMMAND stat -c "%u %f" -- "${path}" OUTPUT_VARIABLE info RESULT_VARIABLE status
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT status EQUAL 0)
    tolvarec_refuse_install("${prefix}" "${path} cannot be examined")
  endif()
  string(REPLACE " " ";" info "${info}")
  list(GET info 0 owner)
  list(GET info 1 mode)
  set(${ownerOut} "${owner}" PARENT_SCOPE)
  set(${modeOut} "${mode}" PARENT_SCOPE)
endfunction()

# folder/name, where folder is a real path.
function(tolvarec_join folder name out)
  if(folder STREQUAL "/")
    set(${out} "/${name}" PARENT_SCOPE)
  else()
    set(${out} "${folder}/${name}" PARENT_SCOPE)
  endif()
endfunction()

# The names of a path, for the walk.
function(tolvarec_path_names prefix path out)
  if(path MATCHES "[;\n]")
    tolvarec_refuse_install("${prefix}" "a name on the way holds a \";\" or a line break")
  endif()
  string(REPLACE "/" ";" names "${path}")
  list(FILTER names EXCLUDE REGEX "^(\\.?)$")
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# Walks the prefix from /: sets the real path of its nearest existing folder,
# the names missing after it, and every folder a name was looked up in.
function(tolvarec_walk_prefix prefix installer nearestOut missingOut lookedOut)
  tolvarec_path_names("${prefix}" "${prefix}" pending)
  set(folder "/")
  set(looked "")
  set(links 0)
  # Counted: a list of one name such as "off" reads as false.
  list(LENGTH pending left)
  while(left GREATER 0)
    list(POP_FRONT pending name)
    list(LENGTH pending left)
    if(name STREQUAL "..")
      get_filename_component(folder "${folder}" DIRECTORY)
      continue()
    endif()
    list(APPEND looked "${folder}")
    tolvarec_join("${folder}" "${name}" path)
    if(IS_SYMLINK "${path}")
      tolvarec_lstat("${prefix}" "${path}" owner mode)
      if(NOT owner EQUAL 0 AND NOT owner EQUAL installer)
        tolvarec_refuse_install("${prefix}" "${path} is a link that root did not make (user ${owner}), which its owner could point elsewhere later")
      endif()
      math(EXPR links "${links} + 1")
      if(links GREATER TOLVAREC_MOST_LINKS)
        tolvarec_refuse_install("${prefix}" "the links on the way do not end")
      endif()
      file(READ_SYMLINK "${path}" target)
      tolvarec_path_names("${prefix}" "${target}" names)
      list(PREPEND pending ${names})
      list(LENGTH pending left)
      if(IS_ABSOLUTE "${target}")
        set(folder "/")
      endif()
      continue()
    endif()
    if(NOT EXISTS "${path}")
      list(PREPEND pending "${name}")
      break()
    endif()
    if(NOT IS_DIRECTORY "${path}")
      tolvarec_refuse_install("${prefix}" "${path} is no folder")
    endif()
    set(folder "${path}")
  endwhile()
  if(".." IN_LIST pending)
    tolvarec_refuse_install("${prefix}" "a link leads to \"..\" after the missing ${folder}/${name}")
  endif()
  list(APPEND looked "${folder}")
  list(REMOVE_DUPLICATES looked)
  set(${nearestOut} "${folder}" PARENT_SCOPE)
  set(${missingOut} "${pending}" PARENT_SCOPE)
  set(${lookedOut} "${looked}" PARENT_SCOPE)
endfunction()

# Owned by root or the installer, and writable by no one else.
function(tolvarec_check_folder prefix folder nearest installer)
  tolvarec_lstat("${prefix}" "${folder}" owner mode)
  # Group- or other-writable (020 | 002), and sticky (01000).
  math(EXPR writable "0x${mode} & 0x12")
  math(EXPR sticky "0x${mode} & 0x200")
  if(NOT owner EQUAL 0 AND NOT owner EQUAL installer)
    tolvarec_refuse_install("${prefix}" "${folder} belongs to user ${owner}, who could place files there")
  endif()
  if(writable AND (NOT sticky OR NOT owner EQUAL 0 OR folder STREQUAL nearest))
    tolvarec_refuse_install("${prefix}" "others than its owner may write ${folder}")
  endif()
endfunction()

# A path the install would take by its text: absolute, no "..". `what` names
# it in the refusal: "it" for the folder given, its staging folder else.
function(tolvarec_check_path_text prefix path what)
  if(NOT IS_ABSOLUTE "${path}")
    tolvarec_refuse_install("${prefix}" "${what} is a relative path; give a path from /")
  endif()
  # The install may take ".." by its text, where the walk follows links.
  if(path MATCHES "(^|/)\\.\\.(/|$)")
    tolvarec_refuse_install("${prefix}" "${what} goes back up (\"..\"); give a path without \"..\"")
  endif()
endfunction()

# The real path of the folder the install writes, found by the walk. A
# refusal names the folder it is about: the staged folder (below DESTDIR)
# for what the install would write there, the folder given for where the
# package puts it.
function(tolvarec_check_install_prefix prefix destdir)
  string(REGEX REPLACE "(.)/+$" "\\1" prefix "${prefix}")
  tolvarec_check_path_text("${prefix}" "${prefix}" "it")
  set(written "${prefix}")
  if(NOT destdir STREQUAL "")
    tolvarec_check_path_text("${destdir}" "${destdir}" "the staging folder (DESTDIR)")
    string(REGEX REPLACE "/+$" "" written "${destdir}${prefix}")
  endif()
  execute_process(COMMAND id -u OUTPUT_VARIABLE installer OUTPUT_STRIP_TRAILING_WHITESPACE)
  tolvarec_walk_prefix("${written}" "${installer}" nearest missing looked)
  set(resolved "${nearest}")
  foreach(name IN LISTS missing)
    tolvarec_join("${resolved}" "${name}" resolved)
  endforeach()
  # Staged, the package puts the program at the folder given.
  set(used "${resolved}")
  if(NOT destdir STREQUAL "")
    file(REAL_PATH "${prefix}" used)
  endif()
  foreach(folder IN ITEMS "${TOLVAREC_BUILD_FOLDER}" "${TOLVAREC_SOURCE_FOLDER}")
    file(REAL_PATH "${folder}" real)
    cmake_path(IS_PREFIX real "${used}" NORMALIZE inside)
    if(inside)
      tolvarec_refuse_install("${prefix}" "it lies inside ${real}, where whatever is built later would be run as root")
    endif()
  endforeach()
  foreach(folder IN LISTS looked)
    tolvarec_check_folder("${written}" "${folder}" "${nearest}" "${installer}")
  endforeach()
  set(TOLVAREC_INSTALL_NEAREST "${nearest}" PARENT_SCOPE)
  set(TOLVAREC_INSTALL_MISSING "${missing}" PARENT_SCOPE)
  set(TOLVAREC_INSTALL_FOLDER "${resolved}" PARENT_SCOPE)
endfunction()

# Makes the missing folders one by one, 0755 and the install folder 0700
# (mkdir -m sets the mode as chmod does, never widened by the umask).
function(tolvarec_make_install_folders nearest missing)
  set(folder "${nearest}")
  set(made "")
  list(LENGTH missing left)
  foreach(name IN LISTS missing)
    tolvarec_join("${folder}" "${name}" folder)
    math(EXPR left "${left} - 1")
    if(left EQUAL 0)
      set(mode 0700)
    else()
      set(mode 0755)
    endif()
    execute_process(COMMAND mkdir -m ${mode} -- "${folder}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "cannot make ${folder}")
    endif()
    list(APPEND made "${folder}")
  endforeach()
  set(TOLVAREC_INSTALL_MADE_FOLDERS "${made}" PARENT_SCOPE)
endfunction()

# An install folder that was there is held too; its mode comes back after
# the last check.
function(tolvarec_hold_install_folder folder)
  execute_process(COMMAND stat -c "%a" -- "${folder}" OUTPUT_VARIABLE mode RESULT_VARIABLE status
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot examine ${folder}")
  endif()
  execute_process(COMMAND chmod 0700 -- "${folder}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot hold ${folder}")
  endif()
  set(TOLVAREC_INSTALL_KEPT_MODE "${mode}" PARENT_SCOPE)
endfunction()

# What the check run alone found, from the line that names it.
function(tolvarec_found_line found name out)
  string(REGEX MATCH "-- ${name} ([^\n]*)" line "${found}")
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

if(TOLVAREC_PREFIX_CHECK_ALONE)
  # Run by the install below (DESTDIR comes along in the environment): what
  # the walk found, for the folders to make and hold.
  tolvarec_check_install_prefix("${CMAKE_INSTALL_PREFIX}" "$ENV{DESTDIR}")
  message(STATUS "nearest ${TOLVAREC_INSTALL_NEAREST}")
  message(STATUS "missing ${TOLVAREC_INSTALL_MISSING}")
  message(STATUS "folder ${TOLVAREC_INSTALL_FOLDER}")
else()
  execute_process(COMMAND "${CMAKE_COMMAND}" -DTOLVAREC_PREFIX_CHECK_ALONE=ON
                          "-DCMAKE_INSTALL_PREFIX=${CMAKE_INSTALL_PREFIX}"
                          "-DTOLVAREC_BUILD_FOLDER=${TOLVAREC_BUILD_FOLDER}"
                          "-DTOLVAREC_SOURCE_FOLDER=${TOLVAREC_SOURCE_FOLDER}" -P "${CMAKE_CURRENT_LIST_FILE}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE found ERROR_VARIABLE said)
  if(status EQUAL 0)
    tolvarec_found_line("${found}" nearest TOLVAREC_INSTALL_NEAREST)
    tolvarec_found_line("${found}" missing TOLVAREC_INSTALL_MISSING)
    tolvarec_found_line("${found}" folder TOLVAREC_INSTALL_FOLDER)
    set(TOLVAREC_INSTALL_KEPT_MODE "")
    if(TOLVAREC_INSTALL_MISSING STREQUAL "")
      tolvarec_hold_install_folder("${TOLVAREC_INSTALL_FOLDER}")
    endif()
    tolvarec_make_install_folders("${TOLVAREC_INSTALL_NEAREST}" "${TOLVAREC_INSTALL_MISSING}")
  else()
    string(REGEX REPLACE "\n.*" "" said "${said}")
    set(TOLVAREC_INSTALL_REFUSAL "${said}")
  endif()
endif()
cmake_policy(POP)
