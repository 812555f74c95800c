# Fails when one of FILES ("|"-separated) names LIBRARY among the libraries
# the dynamic linker maps before main (readelf -d, NEEDED): such a library is
# found through RUNPATH whatever its owner or mode, before any trust check.
# cmake -DFILES=a|b -DLIBRARY=xlo.so -P CheckNoNeededLibrary.cmake
find_program(READELF readelf REQUIRED)
string(REPLACE "|" ";" files "${FILES}")
set(faults 0)
foreach(file IN LISTS files)
  execute_process(COMMAND ${READELF} -d ${file} OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(SEND_ERROR "readelf cannot read ${file}")
    math(EXPR faults "${faults} + 1")
  elseif(dynamic MATCHES "\\(NEEDED\\)[^\n]*\\[${LIBRARY}\\]")
    message("${file} needs ${LIBRARY} at load time")
    math(EXPR faults "${faults} + 1")
  endif()
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} file(s) load ${LIBRARY} before main")
endif()
