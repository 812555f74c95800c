# Checks that the interface reaches the engine only through its room (run by
# CTest as app.engine_room):
#   cmake -DAPP_DIR=<app folder> -DENGINE_DIR=<engine folder> -P CheckEngineRoom.cmake
#
# Only app/enginelink and the models the engine fills may include a header of
# the engine's folders or call the facade (GetScanDrive(), NORV::).

cmake_minimum_required(VERSION 3.20)

# The models the engine fills through its list and tree interfaces.
set(kModels
  results/CGetFileIcon.cpp results/CGetFileIcon.h
  results/CReadDataThread.cpp results/CReadDataThread.h
  results/EngineText.cpp results/EngineText.h
  results/FilePictures.cpp results/FilePictures.h
  results/ListItem.cpp results/ListItem.h
  results/ListRowOrder.cpp results/ListRowOrder.h
  results/ListRowRecord.h
  results/PreviewDecode.cpp results/PreviewDecode.h
  results/QListModelCommon.cpp results/QListModelCommon.h
  results/QTreeItemModelEx.cpp results/QTreeItemModelEx.h
  results/ResultColumns.cpp
  results/ScanResultsRelease.cpp results/ScanResultsRelease.h
  results/ShownCheck.h
  results/TreeData.h
)

foreach(dir APP_DIR ENGINE_DIR)
  if(NOT ${dir} OR NOT IS_DIRECTORY "${${dir}}")
    message(FATAL_ERROR "${dir} must name a folder")
  endif()
endforeach()

file(GLOB engineEntries RELATIVE "${ENGINE_DIR}" "${ENGINE_DIR}/*")
set(engineFolders "")
foreach(entry IN LISTS engineEntries)
  if(IS_DIRECTORY "${ENGINE_DIR}/${entry}")
    list(APPEND engineFolders ${entry})
  endif()
endforeach()

# Whether a file reaches the engine; the first way it does in `how`.
function(reaches_engine source how)
  set(${how} "" PARENT_SCOPE)
  file(STRINGS "${APP_DIR}/${source}" lines)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*//")
      continue()
    endif()
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]+\"([^\"/]+)/[^\"]+\"")
      if(CMAKE_MATCH_1 IN_LIST engineFolders)
        string(STRIP "${line}" line)
        set(${how} "${line}" PARENT_SCOPE)
        return()
      endif()
    elseif(line MATCHES "GetScanDrive[ \t]*\\(|NORV::")
      set(${how} "a facade call" PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

set(violations 0)
file(GLOB_RECURSE sources RELATIVE "${APP_DIR}" "${APP_DIR}/*.h" "${APP_DIR}/*.cpp")
list(SORT sources)
foreach(source IN LISTS sources)
  if(source MATCHES "^enginelink/" OR source IN_LIST kModels)
    continue()
  endif()
  reaches_engine(${source} how)
  if(how)
    message("app/${source} reaches the engine (${how}): go through app/enginelink")
    math(EXPR violations "${violations} + 1")
  endif()
endforeach()

if(violations GREATER 0)
  message(FATAL_ERROR "${violations} engine room fault(s)")
endif()
message(STATUS "engine room: only app/enginelink and the models reach the engine")
