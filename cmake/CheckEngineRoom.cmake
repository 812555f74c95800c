# Checks that the interface reaches the engine only through its room (run by
# CTest as app.engine_room):
#   cmake -DAPP_DIR=<app folder> -DENGINE_DIR=<engine folder> -P CheckEngineRoom.cmake
#
# Only app/enginelink and the models the engine fills may include a header of
# the engine's folders, call the facade (GetScanDrive(), NORV::) or name an
# engine record (a `tag...` type the engine's headers declare). A page names
# only the records its fixed signatures carry, as the room's one header of
# them offers them; no other header of the room includes an engine header.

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
  results/ResultTrees.h
  results/ScanResultsRelease.cpp results/ScanResultsRelease.h
  results/ShownCheck.h
  results/TreeData.h
)

# The engine records whose names the pages' fixed signatures carry (the drive
# pages' disk and partition records, the file details the recovery dialog and
# its worker copy whole, the search criteria); they come from kFixedHeader.
set(kPageRecords
  tagDiskPartitionInfo
  tagFINDFILES_PARA_EX
  tagFINDFILES_PARA_NEW
  tagSCAN_DISK_INFORMATION
  tagSTD_FILEINFO
)
set(kFixedHeader enginelink/PageRecords.h)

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

# The record types the engine's headers declare.
file(GLOB_RECURSE engineHeaders "${ENGINE_DIR}/*.h")
set(engineRecords "")
foreach(header IN LISTS engineHeaders)
  file(STRINGS "${header}" declarations REGEX "(struct|using)[ \t]+tag[A-Za-z0-9_]+")
  foreach(declaration IN LISTS declarations)
    string(REGEX MATCHALL "(struct|using)[ \t]+tag[A-Za-z0-9_]+" found "${declaration}")
    foreach(one IN LISTS found)
      string(REGEX REPLACE "^(struct|using)[ \t]+" "" one "${one}")
      list(APPEND engineRecords ${one})
    endforeach()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES engineRecords)

# The constants and enumerators of the engine's tree and list interfaces.
set(engineWords "")
foreach(header ProductAdapter/ITreeCtrl.h ProductAdapter/IListCtrl.h)
  file(STRINGS "${ENGINE_DIR}/${header}" declarations REGEX "k[A-Z][A-Za-z0-9_]*[ \t]*=")
  foreach(declaration IN LISTS declarations)
    if(declaration MATCHES "(^[ \t]+|[ \t]const[ \t]+|constexpr[ \t]+[A-Za-z0-9_]+[ \t]+)(k[A-Z][A-Za-z0-9_]*)[ \t]*=")
      list(APPEND engineWords ${CMAKE_MATCH_2})
    endif()
  endforeach()
endforeach()

# The engine record (outside kPageRecords) or the engine word a line names,
# or nothing.
function(engine_name line found)
  set(${found} "" PARENT_SCOPE)
  string(REGEX MATCHALL "(^|[^A-Za-z0-9_])(tag|k)[A-Za-z0-9_]+" names "${line}")
  foreach(name IN LISTS names)
    string(REGEX REPLACE "^[^A-Za-z0-9_]" "" name "${name}")
    if((name IN_LIST engineRecords AND NOT name IN_LIST kPageRecords) OR name IN_LIST engineWords)
      set(${found} ${name} PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# Whether a file reaches the engine; the first way it does in `how`. With
# includesOnly, only an included engine header counts.
function(reaches_engine source includesOnly how)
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
    elseif(includesOnly)
      continue()
    elseif(line MATCHES "GetScanDrive[ \t]*\\(|NORV::")
      set(${how} "a facade call" PARENT_SCOPE)
      return()
    else()
      engine_name("${line}" name)
      if(name)
        set(${how} "names ${name}" PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
endfunction()

set(violations 0)
macro(fault text)
  message("${text}")
  math(EXPR violations "${violations} + 1")
endmacro()

file(GLOB_RECURSE sources RELATIVE "${APP_DIR}" "${APP_DIR}/*.h" "${APP_DIR}/*.cpp")
list(SORT sources)
foreach(source IN LISTS sources)
  if(source IN_LIST kModels OR source STREQUAL kFixedHeader)
    continue()
  endif()
  if(source MATCHES "^enginelink/")
    if(source MATCHES "\\.h$")
      reaches_engine(${source} TRUE how)
      if(how)
        fault("app/${source} offers the engine's header (${how}): only ${kFixedHeader} may")
      endif()
    endif()
    continue()
  endif()
  reaches_engine(${source} FALSE how)
  if(how)
    fault("app/${source} reaches the engine (${how}): go through app/enginelink")
  endif()
endforeach()

if(violations GREATER 0)
  message(FATAL_ERROR "${violations} engine room fault(s)")
endif()
message(STATUS "engine room: only app/enginelink and the models reach the engine")
