# Run first by the install step: refuses an install folder where the launcher,
# which starts the tolvarecmac beside it as root, would have root run what
# someone else placed. The folder is judged where it really lies (the real
# path of its nearest existing folder, so a link is judged by its target):
#   - not inside the build or source folders (TOLVAREC_BUILD_FOLDER and
#     TOLVAREC_SOURCE_FOLDER), which anyone may later build into;
#   - every existing folder on its path from / owned by root or the installing
#     user, and writable by neither its group nor others; a sticky folder of
#     root's above the nearest existing one (as /tmp) is let pass, since no one
#     else may rename or remove what lies in it, but never as that nearest one,
#     where anyone could make the missing folders first.
# One line says why (an error message would be wrapped), and nothing is
# installed.
function(tolvarec_refuse_install prefix why)
  message(NOTICE "The launcher starts the tolvarecmac beside it, here ${prefix}/tolvarecmac, ${why}: install "
                 "into a folder outside the build and source folders that only root may write")
  message(FATAL_ERROR "Nothing was installed.")
endfunction()

# The real path the prefix text leads to: the nearest existing folder resolved,
# the missing names after it.
function(tolvarec_resolved_prefix prefix out nearestOut)
  set(existing "${prefix}")
  set(missing "")
  while(NOT EXISTS "${existing}")
    get_filename_component(name "${existing}" NAME)
    get_filename_component(existing "${existing}" DIRECTORY)
    if(IS_SYMLINK "${existing}/${name}" OR name STREQUAL "." OR name STREQUAL "..")
      tolvarec_refuse_install("${prefix}" "where ${existing}/${name} is no folder that can be made")
    endif()
    set(missing "/${name}${missing}")
  endwhile()
  if(NOT IS_DIRECTORY "${existing}")
    tolvarec_refuse_install("${prefix}" "where ${existing} is no folder")
  endif()
  file(REAL_PATH "${existing}" real)
  set(${nearestOut} "${real}" PARENT_SCOPE)
  set(${out} "${real}${missing}" PARENT_SCOPE)
endfunction()

function(tolvarec_check_install_prefix prefix)
  string(REGEX REPLACE "(.)/+$" "\\1" prefix "${prefix}")
  if(NOT IS_ABSOLUTE "${prefix}")
    tolvarec_refuse_install("${prefix}" "a relative path")
  endif()
  tolvarec_resolved_prefix("${prefix}" resolved nearest)
  foreach(folder IN ITEMS "${TOLVAREC_BUILD_FOLDER}" "${TOLVAREC_SOURCE_FOLDER}")
    file(REAL_PATH "${folder}" real)
    cmake_path(IS_PREFIX real "${resolved}" NORMALIZE inside)
    if(inside)
      tolvarec_refuse_install("${prefix}" "inside ${real}")
    endif()
  endforeach()
  execute_process(COMMAND id -u OUTPUT_VARIABLE installer OUTPUT_STRIP_TRAILING_WHITESPACE)
  # Every folder from / down to the nearest existing one.
  set(folder "${nearest}")
  set(above "${nearest}")
  while(above)
    execute_process(COMMAND stat -c "%u %f" "${folder}" OUTPUT_VARIABLE info RESULT_VARIABLE status
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT status EQUAL 0)
      tolvarec_refuse_install("${prefix}" "where ${folder} cannot be examined")
    endif()
    string(REPLACE " " ";" info "${info}")
    list(GET info 0 owner)
    list(GET info 1 mode)
    # Group- or other-writable (020 | 002), and sticky (01000).
    math(EXPR writable "0x${mode} & 0x12")
    math(EXPR sticky "0x${mode} & 0x200")
    if(NOT owner EQUAL 0 AND NOT owner EQUAL installer)
      tolvarec_refuse_install("${prefix}" "where ${folder} belongs to user ${owner}")
    endif()
    if(writable AND (NOT sticky OR NOT owner EQUAL 0 OR folder STREQUAL nearest))
      tolvarec_refuse_install("${prefix}" "where others than its owner may write ${folder}")
    endif()
    # Up to / itself, whose parent is itself.
    get_filename_component(above "${folder}" DIRECTORY)
    if(above STREQUAL folder)
      set(above "")
    endif()
    set(folder "${above}")
  endwhile()
endfunction()

tolvarec_check_install_prefix("${CMAKE_INSTALL_PREFIX}")
