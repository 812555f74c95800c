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

# tolvarec_add_gtest(NAME SOURCES a.cpp b.cpp LIBRARIES lib1 lib2 [LABELS label...] [OWN_MAIN] [WHOLE]
#                    [ONE_AT_A_TIME])
# One GoogleTest program; its cases are registered with CTest one by one.
# OWN_MAIN: a listed library brings the main instead of GoogleTest's.
# WHOLE: the program also runs whole as whole.NAME (label "whole"), so that
# no case leans on what another case left behind in the process.
# ONE_AT_A_TIME: the cases share files beside the program that they cannot
# tell apart (scan records named by drive and second, read back by later
# steps), so no two of its runs overlap.
function(tolvarec_add_gtest name)
  cmake_parse_arguments(T "OWN_MAIN;WHOLE;ONE_AT_A_TIME" "" "SOURCES;LIBRARIES;LABELS" ${ARGN})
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
  if(NOT T_OWN_MAIN)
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
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
                       PROPERTIES TIMEOUT 300 ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "${T_LABELS}" ${lock})
  if(T_WHOLE)
    set(labels ${T_LABELS})
    list(APPEND labels whole)
    add_test(NAME whole.${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(whole.${name} PROPERTIES TIMEOUT 900 ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                         LABELS "${labels}" ${lock})
  endif()
endfunction()

# Every name target links, directly or through its libraries, target first.
# Names that are no target here (system libraries, imported targets found in
# another folder) are listed but not followed.
function(tolvarec_link_closure target out)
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
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      list(APPEND properties LINK_LIBRARIES)
    endif()
    foreach(property IN LISTS properties)
      get_target_property(libraries ${current} ${property})
      foreach(library IN LISTS libraries)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" library "${library}")
        list(APPEND pending ${library})
      endforeach()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# True in out when target links Qt, directly or through its libraries.
# Imported targets are seen only where they were found: the name tells.
function(tolvarec_links_qt target out)
  tolvarec_link_closure(${target} reached)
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
function(tolvarec_share_test_headers)
  find_package(GTest REQUIRED)
  find_package(Threads REQUIRED)
  find_package(Qt5 REQUIRED COMPONENTS Core)
  foreach(flavour plain qt)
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
    tolvarec_links_qt(${program} qt)
    if(qt)
      target_precompile_headers(${program} REUSE_FROM TestHeaders_qt)
      tolvarec_fail_on_dropped_signals(${program})
    else()
      target_precompile_headers(${program} REUSE_FROM TestHeaders_plain)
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
# For a test program made with OWN_MAIN whose cases reach files beside it
# through the trust walk from "/": when its build folder fails the walk, its
# main runs it again from a copy in a place that passes, with the files of
# the listed targets beside it (tests/support/TrustedCopyMain.cpp).
function(tolvarec_run_from_trusted_place name)
  set(files)
  foreach(target IN LISTS ARGN)
    list(APPEND files $<TARGET_FILE_NAME:${target}>)
  endforeach()
  list(JOIN files ":" beside)
  target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/TrustedCopyMain.cpp)
  target_compile_definitions(${name} PRIVATE TOLVAREC_BESIDE_FILES="${beside}")
  add_dependencies(${name} ${ARGN})
endfunction()
