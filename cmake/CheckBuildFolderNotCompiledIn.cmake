# cmake -DCOMMANDS=compile_commands.json -DFOLDER=build-folder -P CheckBuildFolderNotCompiledIn.cmake
# Fails naming each compile that defines a macro holding the build folder's
# path: such a compile in one clone never serves another clone's build from
# the compiler cache, whose key leaves out only the clone's folder.
if(NOT EXISTS "${COMMANDS}")
  message(FATAL_ERROR "no ${COMMANDS}: configure with CMAKE_EXPORT_COMPILE_COMMANDS")
endif()
file(STRINGS "${COMMANDS}" commands REGEX "\"command\":")
string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" folder "${FOLDER}")
set(found 0)
foreach(command IN LISTS commands)
  if(NOT command MATCHES " -D([A-Za-z_0-9]+)=[^ ]*${folder}")
    continue()
  endif()
  set(define ${CMAKE_MATCH_1})
  string(REGEX MATCH " -o [^ ]+" object "${command}")
  string(STRIP "${object}" object)
  message("${define} names the build folder in ${object}")
  math(EXPR found "${found} + 1")
endforeach()
if(found GREATER 0)
  message(FATAL_ERROR "${found} compiles name the build folder")
endif()
message("no compile names the build folder")
