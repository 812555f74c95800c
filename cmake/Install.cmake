# The install step (cmake --install BUILD --prefix DIR): the folder the
# program expects, as the build lays it out beside the program
# (tolvarec_place_application_files): the launcher, the program, the
# telemetry library and its sender, Resources/ and, when given, the log
# server's settings file; the project's shared libraries lie beside them. The
# program may run as root, so what it loads is searched for beside itself
# ($ORIGIN) and never in a build folder, which anyone may later make.
set(TOLVAREC_QUILLON_INI "" CACHE FILEPATH
    "Settings file of the log server (keys, console host) installed as quillon.ini; none when empty")

# Every shared library of the project that one of the targets links.
function(tolvarec_shared_libraries_of out)
  set(found)
  foreach(target IN LISTS ARGN)
    tolvarec_link_closure(${target} reached)
    foreach(library IN LISTS reached)
      if(TARGET ${library})
        get_target_property(type ${library} TYPE)
        get_target_property(imported ${library} IMPORTED)
        if(type STREQUAL "SHARED_LIBRARY" AND NOT imported)
          list(APPEND found ${library})
        endif()
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES found)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Modes the install gives whatever the umask: programs and libraries 0755,
# other files 0644, folders 0700 while files are written in them (even one
# that was there, whose open descriptor someone may hold), opened (0755) by
# InstallModeCheck.cmake, which fails on any other.
set(TOLVAREC_MODE_0755 OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(TOLVAREC_MODE_0644 OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(TOLVAREC_MODE_0700 OWNER_READ OWNER_WRITE OWNER_EXECUTE)

function(tolvarec_install_application)
  # The installed launcher starts, as root, the tolvarecmac beside it:
  # the folder is checked before anything is installed, once it is known
  # (--prefix), and what was installed is checked after.
  install(CODE "set(TOLVAREC_BUILD_FOLDER [[${CMAKE_BINARY_DIR}]])
                set(TOLVAREC_SOURCE_FOLDER [[${PROJECT_SOURCE_DIR}]])")
  # Ended here rather than inside the check, so that the refusal is the
  # install's last line (a leading blank keeps CMake from wrapping it).
  install(CODE "include([[${PROJECT_SOURCE_DIR}/cmake/InstallPrefixCheck.cmake]])
                if(TOLVAREC_INSTALL_REFUSAL)
                  message(FATAL_ERROR \" \${TOLVAREC_INSTALL_REFUSAL}\")
                endif()")
  set(programs tolvarecmac launcher XloSender)
  tolvarec_shared_libraries_of(libraries ${programs} Xlo)
  # Copied as files, not installed as targets: CMake pads the build RUNPATH
  # of an installed target with empty entries, which the loader reads as the
  # current folder, and the build's own programs run as root as well. The
  # copies are given their RUNPATH by InstallRunpath.cmake.
  set(binaries)
  set(names)
  foreach(target IN LISTS programs libraries ITEMS Xlo)
    list(APPEND binaries $<TARGET_FILE:${target}>)
    list(APPEND names $<TARGET_FILE_NAME:${target}>)
  endforeach()
  install(PROGRAMS ${binaries} DESTINATION . PERMISSIONS ${TOLVAREC_MODE_0755})
  install(CODE "set(TOLVAREC_INSTALLED_BINARIES [[${names}]])")
  install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/InstallRunpath.cmake)
  install(DIRECTORY $<TARGET_FILE_DIR:tolvarecmac>/Resources DESTINATION .
          FILE_PERMISSIONS ${TOLVAREC_MODE_0644} DIRECTORY_PERMISSIONS ${TOLVAREC_MODE_0700})
  if(TOLVAREC_QUILLON_INI)
    install(FILES ${TOLVAREC_QUILLON_INI} DESTINATION . RENAME quillon.ini PERMISSIONS OWNER_READ OWNER_WRITE)
  endif()
  install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/InstallModeCheck.cmake)
endfunction()
