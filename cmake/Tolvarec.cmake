# Adds every listed subfolder that has a CMakeLists.txt.
function(tolvarec_add_subdirectories)
  foreach(dir IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# Adds every direct subfolder that has a CMakeLists.txt, in sorted order.
function(tolvarec_add_all_subdirectories)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(dir IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${dir} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# tolvarec_add_gtest(NAME SOURCES a.cpp b.cpp LIBRARIES lib1 lib2 [LABELS label...] [OWN_MAIN]
#                    [ONE_AT_A_TIME] [BESIDE target...] [TIMEOUT seconds])
# One GoogleTest program. It runs whole as whole.NAME (label "whole"), so that
# its fixtures are made once and no case leans on what another case left
# behind in the process; with TOLVAREC_TEST_CASES its cases are also
# registered one by one, to run or pick one alone.
# OWN_MAIN: a listed library brings the main instead of GoogleTest's.
# BESIDE: the cases reach the files of these targets beside the program
# through the trust walk from "/" (see tolvarec_run_from_trusted_place);
# without OWN_MAIN the program gets the main that runs it from a trusted copy.
# ONE_AT_A_TIME: the cases share files beside the program that they cannot
# tell apart (scan records named by drive and second, read back by later
# steps), so no two of its runs overlap.
# TIMEOUT: the program holds disks or freezes volumes in its cases; a case
# that hangs on one fails the run at this bound (what the whole program needs
# on a machine kept busy), not at CTest's 900 s. Each case run alone gets the
# same bound.
function(tolvarec_add_gtest name)
  cmake_parse_arguments(T "OWN_MAIN;ONE_AT_A_TIME" "TIMEOUT" "SOURCES;LIBRARIES;LABELS;BESIDE" ${ARGN})
  set(whole_timeout 900)
  set(case_timeout 300)
  if(T_TIMEOUT)
    set(whole_timeout ${T_TIMEOUT})
    set(case_timeout ${T_TIMEOUT})
  endif()
  # A missing source fails the configuration: a test program is never dropped silently.
  foreach(src IN LISTS T_SOURCES)
    if(NOT IS_ABSOLUTE ${src})
      set(src ${CMAKE_CURRENT_SOURCE_DIR}/${src})
    endif()
    if(NOT EXISTS ${src})
      message(FATAL_ERROR "${name}: ${src} does not exist")
    endif()
  endforeach()
  find_package(GTest REQUIRED)
  include(GoogleTest)
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBRARIES} GTest::gtest GTest::gmock Threads::Threads)
  if(T_BESIDE)
    tolvarec_run_from_trusted_place(${name} ${T_BESIDE})
    if(NOT T_OWN_MAIN)
      target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/TrustedCopyMain.cpp)
    endif()
  elseif(NOT T_OWN_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  set_property(GLOBAL APPEND PROPERTY TOLVAREC_GTEST_PROGRAMS ${name})
  # From the build root, where the sources' relative paths (__FILE__) resolve
  # when the compiler cache rewrites absolute ones.
  set(lock)
  if(T_ONE_AT_A_TIME)
    set(lock RESOURCE_LOCK ${name})
  endif()
  if(TOLVAREC_TEST_CASES)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
                         PROPERTIES TIMEOUT ${case_timeout} ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "${T_LABELS}"
                                    ${lock})
  endif()
  add_test(NAME whole.${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(whole.${name} PROPERTIES TIMEOUT ${whole_timeout} ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                       LABELS "${T_LABELS};whole" ${lock})
endfunction()

# tolvarec_tell_program_path(NAME DEFINE TARGET)
# Compiles into NAME where the built TARGET lies, relative to NAME's own
# folder (BuiltProgram in tests/support/TestFolder.h): a path of the build
# folder compiled in would keep each such compile of one clone from serving
# another through the compiler cache.
function(tolvarec_tell_program_path name define target)
  target_compile_definitions(${name} PRIVATE
    ${define}="$<PATH:RELATIVE_PATH,$<TARGET_FILE:${target}>,$<TARGET_FILE_DIR:${name}>>")
  add_dependencies(${name} ${target})
endfunction()

# Every name target links, directly or through its libraries, target first.
# Names that are no target here (system libraries, imported targets found in
# another folder) are listed but not followed. With COMPILE, only the names
# whose compile options and include paths reach target: its own libraries and
# what they pass on, not what a static library links privately.
function(tolvarec_link_closure target out)
  cmake_parse_arguments(C "COMPILE" "" "" ${ARGN})
  set(pending ${target})
  set(seen)
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    if(NOT TARGET ${current})
      continue()
    endif()
    get_target_property(type ${current} TYPE)
    set(properties INTERFACE_LINK_LIBRARIES)
    if(NOT type STREQUAL "INTERFACE_LIBRARY" AND (NOT C_COMPILE OR current STREQUAL target))
      list(APPEND properties LINK_LIBRARIES)
    endif()
    foreach(property IN LISTS properties)
      get_target_property(libraries ${current} ${property})
      # An unset property reads "libraries-NOTFOUND": pending must not end
      # with it, or the loop's test takes the whole list for false.
      if(NOT libraries)
        continue()
      endif()
      foreach(library IN LISTS libraries)
        if(C_COMPILE AND library MATCHES "^\\$<LINK_ONLY:")
          continue()
        endif()
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" library "${library}")
        list(APPEND pending ${library})
      endforeach()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# True in out when target is compiled with Qt's options (position-independent
# code), through its own libraries or what they pass on. Imported targets are
# seen only where they were found: the name tells.
function(tolvarec_compiles_with_qt target out)
  tolvarec_link_closure(${target} reached COMPILE)
  list(FILTER reached INCLUDE REGEX "^Qt5::")
  if(reached)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Stops the configuration when a target of the folder lower (relative to the
# calling folder) reaches a target of the folder upper or has upper's folder
# on its include path: lower may not use upper's headers or code.
function(tolvarec_check_no_link_upward lower upper)
  set(upper_dir ${CMAKE_CURRENT_SOURCE_DIR}/${upper})
  get_property(lower_targets DIRECTORY ${lower} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(start IN LISTS lower_targets)
    tolvarec_link_closure(${start} reached)
    foreach(current IN LISTS reached)
      if(NOT TARGET ${current})
        continue()
      endif()
      get_target_property(source_dir ${current} SOURCE_DIR)
      get_target_property(includes ${current} INCLUDE_DIRECTORIES)
      if(source_dir STREQUAL upper_dir OR upper_dir IN_LIST includes)
        message(FATAL_ERROR "${start} (${lower}) reaches ${current} of ${upper}")
      endif()
    endforeach()
  endforeach()
endfunction()

# Every test file parses GoogleTest's headers: they are precompiled once for
# all test programs, not once for each (that cost more than most programs'
# own sources). Qt makes its users position-independent code, and a
# precompiled header serves only code compiled alike, so programs with Qt
# share a second one; those also get the dropped-signal check. Call once
# every test program is declared.
# With the compiler cache on, nothing is precompiled: the header is made anew
# in each clone with other bytes, so every test file that used it would miss
# the cache, and a warm build is worth more than a cold one.
function(tolvarec_share_test_headers)
  find_package(GTest REQUIRED)
  find_package(Threads REQUIRED)
  find_package(Qt5 REQUIRED COMPONENTS Core)
  set(precompile TRUE)
  if(CMAKE_CXX_COMPILER_LAUNCHER)
    set(precompile FALSE)
  endif()
  foreach(flavour plain qt)
    if(NOT precompile)
      break()
    endif()
    set(owner TestHeaders_${flavour})
    add_executable(${owner} ${PROJECT_SOURCE_DIR}/tests/support/TestHeaders.cpp)
    target_link_libraries(${owner} PRIVATE GTest::gtest_main GTest::gmock Threads::Threads)
    if(flavour STREQUAL "qt")
      target_link_libraries(${owner} PRIVATE Qt5::Core)
    endif()
    target_precompile_headers(${owner} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  endforeach()
  get_property(programs GLOBAL PROPERTY TOLVAREC_GTEST_PROGRAMS)
  foreach(program IN LISTS programs)
    tolvarec_compiles_with_qt(${program} qt)
    set(flavour plain)
    if(qt)
      set(flavour qt)
      tolvarec_fail_on_dropped_signals(${program})
    endif()
    if(precompile)
      target_precompile_headers(${program} REUSE_FROM TestHeaders_${flavour})
    endif()
  endforeach()
endfunction()

# A case of the test program fails when Qt drops a signal it cannot queue
# (tests/support/DroppedSignalCheck.cpp). Every test program with Qt gets it:
# the GoogleTest programs in tolvarec_share_test_headers, the others where
# they are made.
function(tolvarec_fail_on_dropped_signals name)
  target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/DroppedSignalCheck.cpp)
endfunction()

# tolvarec_run_from_trusted_place(NAME TARGET...)
# For a test program whose cases reach the files of the listed targets beside
# it through the trust walk from "/" (the telemetry library, its sender): the
# files are copied beside the program, and its main (TrustedCopyMain.cpp, or
# WidgetTestMain.cpp compiled into it) runs it again from a copy in a place
# that passes when its build folder fails the walk (tests/support/TrustedCopy.h).
# Declare such programs with BESIDE: the test trust.tests_from_a_writable_folder
# runs every test program with the telemetry library or its sender beside it
# from a copy below the temporary folder, where one that does not use this
# fails.
function(tolvarec_run_from_trusted_place name)
  set(files)
  set(copies)
  foreach(target IN LISTS ARGN)
    list(APPEND files $<TARGET_FILE_NAME:${target}>)
    list(APPEND copies $<TARGET_FILE:${target}>)
  endforeach()
  list(JOIN files ":" beside)
  target_compile_definitions(${name} PRIVATE TOLVAREC_BESIDE_FILES="${beside}")
  # The trust walk of the copy's place is the library's own check.
  target_link_libraries(${name} PRIVATE XloCore)
  add_dependencies(${name} ${ARGN})
  add_custom_command(TARGET ${name} POST_BUILD
                     COMMAND ${CMAKE_COMMAND} -E copy_if_different ${copies} $<TARGET_FILE_DIR:${name}>
                     VERBATIM)
endfunction()
