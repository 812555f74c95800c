# Checks that the interface reaches the engine only through its room (run by
# CTest as app.engine_room):
#   cmake -DAPP_DIR=<app folder> -DENGINE_DIR=<engine folder> -P CheckEngineRoom.cmake
#
# Only app/enginelink and the models the engine fills (every file of
# app/results/models) may include a header of the engine's folders, call the
# facade (GetScanDrive(), NORV::) or name an engine record (a `tag...` type the
# engine's headers declare). A page names only the records its fixed
# signatures carry, those the engine headers the room's one header of them
# (enginelink/include/PageRecords.h) includes declare; no other header of the
# room includes an engine header. The room's own headers (enginelink/private)
# are the room's alone: a page neither includes one nor calls what they
# declare, so it cannot make the facade's values itself, not even through
# `auto`. The compiler holds the same line for includes: a page's include
# path has neither private/ nor an engine header beyond the page records and
# the list and tree interfaces (app.engine_room.compiler_holds). No file of
# the app tree includes by a path that climbs out of a folder (`..`): such a
# path reaches any folder of the tree, the engine's among them, past both.

cmake_minimum_required(VERSION 3.20)

# The models the engine fills through its list and tree interfaces: every file
# of this folder.
set(kModelsFolder results/models)
set(kFixedHeader enginelink/include/PageRecords.h)
set(kPrivateFolder enginelink/private)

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

# The record types a header declares, into `records`.
function(declared_records header records)
  set(found "")
  file(STRINGS "${header}" declarations REGEX "(struct|using)[ \t]+tag[A-Za-z0-9_]+")
  foreach(declaration IN LISTS declarations)
    string(REGEX MATCHALL "(struct|using)[ \t]+tag[A-Za-z0-9_]+" names "${declaration}")
    foreach(one IN LISTS names)
      string(REGEX REPLACE "^(struct|using)[ \t]+" "" one "${one}")
      list(APPEND found ${one})
    endforeach()
  endforeach()
  set(${records} ${found} PARENT_SCOPE)
endfunction()

# The record types the engine's headers declare.
file(GLOB_RECURSE engineHeaders "${ENGINE_DIR}/*.h")
set(engineRecords "")
foreach(header IN LISTS engineHeaders)
  declared_records("${header}" found)
  list(APPEND engineRecords ${found})
endforeach()
list(REMOVE_DUPLICATES engineRecords)

# The engine records whose names the pages' fixed signatures carry: those the
# engine headers kFixedHeader includes declare themselves.
set(kPageRecords "")
if(EXISTS "${APP_DIR}/${kFixedHeader}")
  file(STRINGS "${APP_DIR}/${kFixedHeader}" includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[^\"]+\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" header "${line}")
    if(EXISTS "${ENGINE_DIR}/${header}")
      declared_records("${ENGINE_DIR}/${header}" found)
      list(APPEND kPageRecords ${found})
    endif()
  endforeach()
endif()

# The room's own headers by file name, and the functions they declare (a name
# before an opening parenthesis on a line that starts with its return type).
file(GLOB privateHeaders RELATIVE "${APP_DIR}/${kPrivateFolder}" "${APP_DIR}/${kPrivateFolder}/*.h")
set(privateNames "")
foreach(header IN LISTS privateHeaders)
  file(STRINGS "${APP_DIR}/${kPrivateFolder}/${header}" declarations
       REGEX "^[ \t]*[A-Za-z_][A-Za-z0-9_:<>]*[ \t*&]+[A-Za-z_][A-Za-z0-9_]*[ \t]*\\(")
  foreach(declaration IN LISTS declarations)
    if(declaration MATCHES "([A-Za-z_][A-Za-z0-9_]*)[ \t]*\\(")
      list(APPEND privateNames ${CMAKE_MATCH_1})
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES privateNames)

# The constants and enumerators of the engine's tree and list interfaces.
set(engineWords "")
foreach(header ProductAdapter/DRTreeListRecords.h)
  file(STRINGS "${ENGINE_DIR}/${header}" declarations REGEX "k[A-Z][A-Za-z0-9_]*[ \t]*=")
  foreach(declaration IN LISTS declarations)
    if(declaration MATCHES "(^[ \t]+|[ \t]const[ \t]+|constexpr[ \t]+[A-Za-z0-9_]+[ \t]+)(k[A-Z][A-Za-z0-9_]*)[ \t]*=")
      list(APPEND engineWords ${CMAKE_MATCH_2})
    endif()
  endforeach()
endforeach()

# The engine record (outside kPageRecords), the engine word or the room's own
# function a line names, or nothing.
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
  foreach(name IN LISTS privateNames)
    if(line MATCHES "(^|[^A-Za-z0-9_])${name}[ \t]*\\(")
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
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\"")
      get_filename_component(name "${CMAKE_MATCH_1}" NAME)
      if(name IN_LIST privateHeaders)
        string(STRIP "${line}" line)
        set(${how} "${line}, the room's own" PARENT_SCOPE)
        return()
      endif()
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

# The first include of a file whose path climbs out of a folder, or nothing.
function(climbing_include source found)
  file(STRINGS "${APP_DIR}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*/)?\\.\\./")
  list(LENGTH lines count)
  set(line "")
  if(count GREATER 0)
    list(GET lines 0 line)
    string(STRIP "${line}" line)
  endif()
  set(${found} "${line}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE "${APP_DIR}" "${APP_DIR}/*.h" "${APP_DIR}/*.cpp")
list(SORT sources)
foreach(source IN LISTS sources)
  climbing_include(${source} climb)
  if(climb)
    fault("app/${source} includes by a path out of its folder (${climb}): name the header by its own folder")
    continue()
  endif()
  if(source STREQUAL kFixedHeader)
    continue()
  endif()
  if(source MATCHES "^(${kModelsFolder}|${kPrivateFolder})/")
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
