# Run by the install step once the programs and libraries are copied
# (TOLVAREC_INSTALLED_BINARIES, their names in the install folder): each that
# searches for libraries at all searches only beside itself ($ORIGIN). The
# build's own searches its build folders; one that needs no library of the
# project searches nowhere, installed or not.
# Included by the install script, which sets no policies.
cmake_policy(PUSH)
cmake_policy(VERSION 3.20)

set(folder "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
foreach(name IN LISTS TOLVAREC_INSTALLED_BINARIES)
  set(file "${folder}/${name}")
  # READ_ELF leaves a variable as it was when the file has no such entry.
  set(runpath "")
  set(rpath "")
  file(READ_ELF "${file}" RUNPATH runpath RPATH rpath CAPTURE_ERROR error)
  if(error)
    message(FATAL_ERROR "cannot read the dynamic section of ${file}: ${error}")
  endif()
  # READ_ELF hands the entries as a list; the file holds them joined by ":".
  string(REPLACE ";" ":" runpath "${runpath}")
  string(REPLACE ";" ":" rpath "${rpath}")
  foreach(searched IN ITEMS "${runpath}" "${rpath}")
    if(NOT searched STREQUAL "")
      file(RPATH_CHANGE FILE "${file}" OLD_RPATH "${searched}" NEW_RPATH [[$ORIGIN]])
    endif()
  endforeach()
endforeach()
cmake_policy(POP)
