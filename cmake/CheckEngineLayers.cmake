# Checks the engine's layering (run by CTest as engine.layers):
#   cmake -DENGINE_DIR=<folder> -P CheckEngineLayers.cmake
#
# Each folder of the engine is a layer. A file may include anything from its
# own folder and from the folders below it; from a folder above its own it may
# include only what that folder offers to every layer: interfaces (I*.h),
# records (tag*.h, *Records.h) and views over on-disk bytes (*View.h). A part
# that must reach a concrete part above it does so through a slot that
# InstallEngine (productadaptermac/DREngineWiring.cpp) fills.
#
# The layers, lowest first; a folder lies above every folder listed before it.
set(kLayers
  DataRecoveryCommon       # ids, names and records every part shares
  Common                   # reference counting, tasks, information stores
  Device                   # a device and its partition lists
  APFS                     # APFS container, object map and B-trees, read through a device
  FileInfo                 # the file record
  FileSystemCommon         # on-disk views and readers the file systems share
  DataManager              # the store of file records
  FileSystem               # FAT32, exFAT, NTFS and APFS file systems over a device
  FileParser               # carving parsers, which read through a file system
  installsystemextension2  # the system-extension stand-in
  devicemac                # opening devices and the lost-partition search
  DeviceManager            # the list of devices, handing out scanners
  Scaner                   # fast scans, the deep scan and its filter thread
  ProductAdapter           # the engine facade the interface drives
  productadaptermac        # the scan driver, which wires the engine
)

cmake_minimum_required(VERSION 3.20)

if(NOT ENGINE_DIR OR NOT IS_DIRECTORY "${ENGINE_DIR}")
  message(FATAL_ERROR "ENGINE_DIR must name the engine's folder")
endif()

set(violations 0)
file(GLOB folders RELATIVE "${ENGINE_DIR}" "${ENGINE_DIR}/*")
set(engineFolders "")
foreach(folder IN LISTS folders)
  if(IS_DIRECTORY "${ENGINE_DIR}/${folder}" AND NOT folder STREQUAL "dependency")
    list(APPEND engineFolders ${folder})
    if(NOT folder IN_LIST kLayers)
      message("engine/${folder} has no layer: add it to kLayers in CheckEngineLayers.cmake")
      math(EXPR violations "${violations} + 1")
    endif()
  endif()
endforeach()

# What every layer may include from above.
set(kOfferedToAll "^(I[A-Z][A-Za-z0-9_]*|tag[A-Za-z0-9_]*|[A-Za-z0-9_]*Records|[A-Za-z0-9_]*View)\\.h$")

foreach(folder IN LISTS engineFolders)
  list(FIND kLayers ${folder} ownRank)
  file(GLOB_RECURSE sources RELATIVE "${ENGINE_DIR}" "${ENGINE_DIR}/${folder}/*.h" "${ENGINE_DIR}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${ENGINE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[^\"]+\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*$" "\\1" included "${line}")
      string(REGEX MATCH "^[^/]+" includedFolder "${included}")
      if(NOT includedFolder IN_LIST engineFolders OR includedFolder STREQUAL folder)
        continue()
      endif()
      list(FIND kLayers ${includedFolder} includedRank)
      get_filename_component(includedName "${included}" NAME)
      if(includedRank GREATER ownRank AND NOT includedName MATCHES "${kOfferedToAll}")
        message("${source} includes ${included}, a concrete header of a layer above its own")
        math(EXPR violations "${violations} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations GREATER 0)
  message(FATAL_ERROR "${violations} layering fault(s)")
endif()
message(STATUS "engine layers: every upward include names an interface, record or view")
