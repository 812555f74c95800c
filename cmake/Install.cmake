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

function(tolvarec_install_application)
  # The installed launcher starts, as root, the tolvarecmac beside itself:
  # the folder is checked before anything is installed, once it is known
  # (--prefix).
  install(CODE "set(TOLVAREC_BUILD_FOLDER [[${CMAKE_BINARY_DIR}]])
                set(TOLVAREC_SOURCE_FOLDER [[${PROJECT_SOURCE_DIR}]])")
  install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/InstallPrefixCheck.cmake)
  set(programs tolvarecmac launcher XloSender)
  tolvarec_shared_libraries_of(libraries ${programs} Xlo)
  install(TARGETS ${programs} Xlo ${libraries}
          RUNTIME DESTINATION . LIBRARY DESTINATION .)
  install(DIRECTORY $<TARGET_FILE_DIR:tolvarecmac>/Resources DESTINATION .)
  if(TOLVAREC_QUILLON_INI)
    install(FILES ${TOLVAREC_QUILLON_INI} DESTINATION . RENAME quillon.ini PERMISSIONS OWNER_READ OWNER_WRITE)
  endif()
endfunction()
