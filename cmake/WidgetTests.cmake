# Programs and tests with windows: the shell's pictures beside each program,
# and widget tests, offscreen or under a virtual X server.

# Copies Resources/ (pictures and style sheet) beside the target's program,
# where the shell looks for them.
function(tolvarec_copy_resources target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/Resources $<TARGET_FILE_DIR:${target}>/Resources
    VERBATIM)
endfunction()


# tolvarec_add_widget_test(NAME SOURCES a.cpp LIBRARIES lib1 [XVFB])
# A GoogleTest program with a QApplication main, the style sheet loaded and
# the pictures beside it. Without XVFB its cases run one by one on the
# offscreen platform. With XVFB the program needs a window system (dragging,
# screen positions, screenshots): it runs whole under `xvfb-run -a`, labelled
# "xvfb" (ctest -L xvfb, ctest -LE xvfb).
function(tolvarec_add_widget_test name)
  cmake_parse_arguments(W "XVFB" "" "SOURCES;LIBRARIES" ${ARGN})
  find_package(Qt5 REQUIRED COMPONENTS Widgets Test)
  if(NOT TARGET WidgetTestMain)
    find_package(GTest REQUIRED)
    add_library(WidgetTestMain STATIC ${PROJECT_SOURCE_DIR}/tests/support/WidgetTestMain.cpp)
    target_link_libraries(WidgetTestMain PUBLIC Qt5::Widgets Qt5::Test GTest::gtest)
    target_compile_definitions(WidgetTestMain PRIVATE
      TOLVAREC_LSAN_SUPPRESSIONS="${PROJECT_SOURCE_DIR}/tests/support/WidgetTests.supp")
  endif()
  if(NOT W_XVFB)
    tolvarec_add_gtest(${name} SOURCES ${W_SOURCES} LIBRARIES ${W_LIBRARIES} WidgetTestMain Qt5::Widgets Qt5::Test
                       OWN_MAIN)
  else()
    find_program(TOLVAREC_XVFB_RUN xvfb-run REQUIRED)
    add_executable(${name} ${W_SOURCES})
    target_link_libraries(${name} PRIVATE ${W_LIBRARIES} WidgetTestMain Qt5::Widgets Qt5::Test GTest::gtest
                          GTest::gmock Threads::Threads)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
    add_test(NAME ${name}
             COMMAND ${TOLVAREC_XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:${name}>
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES TIMEOUT 300 LABELS xvfb
                         ENVIRONMENT QT_QPA_PLATFORM=xcb)
  endif()
  tolvarec_copy_resources(${name})
endfunction()
