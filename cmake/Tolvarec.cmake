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
  # Every test file parses these; once per program is enough.
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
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
