# Fails unless installing the build into PREFIX, a folder inside the build,
# is refused with nothing installed: the installed launcher would have root
# start whatever is built there later.
#   cmake -DBUILD=build -DPREFIX=folder -P CheckInstallRefusal.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE said)
if(status EQUAL 0)
  message(FATAL_ERROR "cmake --install ${BUILD} --prefix ${PREFIX} installed into the build folder")
endif()
if(NOT said MATCHES "The launcher starts the tolvarecmac beside it")
  message(FATAL_ERROR "the install failed for another reason: ${said}")
endif()
if(EXISTS ${PREFIX})
  message(FATAL_ERROR "the refused install left ${PREFIX}")
endif()
