# Programs and tests with windows: the shell's pictures beside each program,
# and widget tests, offscreen or under a virtual X server.

# Copies Resources/ (pictures and style sheet) beside the target's program,
# where the shell looks for them. Programs that share a folder copy in turn:
# two copies into one folder at once can fail on the folders they both make.
find_program(TOLVAREC_FLOCK flock REQUIRED)
function(tolvarec_copy_resources target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${TOLVAREC_FLOCK} $<TARGET_FILE_DIR:${target}>/.resources.lock
            ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/Resources $<TARGET_FILE_DIR:${target}>/Resources
    VERBATIM)
endfunction()


# Qt's test library puts the build folder's path into every compile that
# links it (QT_TESTCASE_BUILDDIR, read only by QFINDTESTDATA and QTEST_MAIN,
# neither used here), so no such compile of one clone served another from
# the compiler cache. Imported targets belong to the folder that found them:
# each folder's copy is mended as it is found.
function(tolvarec_drop_testcase_builddir)
  get_target_property(definitions Qt5::Test INTERFACE_COMPILE_DEFINITIONS)
  if(definitions)
    list(FILTER definitions EXCLUDE REGEX "^QT_TESTCASE_BUILDDIR=")
    set_target_properties(Qt5::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${definitions}")
  endif()
endfunction()

# Qt's test library (and the other modules named) for a folder's programs
# that are no widget tests, mended as above.
macro(tolvarec_find_qt_test)
  find_package(Qt5 REQUIRED COMPONENTS ${ARGN} Test)
  tolvarec_drop_testcase_builddir()
endmacro()

# tolvarec_add_widget_test(NAME SOURCES a.cpp LIBRARIES lib1 [XVFB] [OWN_APPLICATION] [BESIDE target...])
# A GoogleTest program with a QApplication main, the style sheet loaded and
# the pictures beside it. Without XVFB its cases run one by one on the
# offscreen platform, and the program once whole. With XVFB the program needs
# a window system (dragging, screen positions, screenshots): it runs whole
# under `xvfb-run -a`, labelled "xvfb" (ctest -L xvfb, ctest -LE xvfb); the
# server never resets, as it would when its last client leaves, dropping a
# case's next connection made meanwhile. OWN_APPLICATION: the cases make
# their own application object, so the program gets GoogleTest's main.
# BESIDE: as for tolvarec_add_gtest; the widget main is compiled into the
# program, so that it runs the program from a trusted copy when needed.
function(tolvarec_add_widget_test name)
  cmake_parse_arguments(W "XVFB;OWN_APPLICATION" "" "SOURCES;LIBRARIES;BESIDE" ${ARGN})
  find_package(Qt5 REQUIRED COMPONENTS Widgets Test)
  tolvarec_drop_testcase_builddir()
  find_package(GTest REQUIRED)
  if(NOT TARGET WidgetTestMain)
    add_library(WidgetTestMain STATIC ${PROJECT_SOURCE_DIR}/tests/support/WidgetTestMain.cpp)
    target_link_libraries(WidgetTestMain PUBLIC BaseCore Qt5::Widgets Qt5::Test GTest::gtest)
    target_compile_definitions(WidgetTestMain PRIVATE
      TOLVAREC_LSAN_SUPPRESSIONS="${PROJECT_SOURCE_DIR}/tests/support/WidgetTests.supp")
  endif()
  if(W_OWN_APPLICATION AND W_BESIDE)
    message(FATAL_ERROR "${name}: BESIDE needs the widget main, not OWN_APPLICATION")
  endif()
  set(sources ${W_SOURCES})
  if(W_OWN_APPLICATION)
    set(main GTest::gtest_main)
  elseif(W_BESIDE)
    set(main)
    list(APPEND sources ${PROJECT_SOURCE_DIR}/tests/support/WidgetTestMain.cpp)
  else()
    set(main WidgetTestMain)
  endif()
  if(NOT W_XVFB)
    tolvarec_add_gtest(${name} SOURCES ${sources} LIBRARIES ${W_LIBRARIES} ${main} Qt5::Widgets Qt5::Test
                       OWN_MAIN BESIDE ${W_BESIDE})
  else()
    find_program(TOLVAREC_XVFB_RUN xvfb-run REQUIRED)
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${W_LIBRARIES} ${main} Qt5::Widgets Qt5::Test GTest::gtest
                          GTest::gmock Threads::Threads)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
    if(W_BESIDE)
      tolvarec_run_from_trusted_place(${name} ${W_BESIDE})
    endif()
    tolvarec_fail_on_dropped_signals(${name})
    add_test(NAME ${name}
             COMMAND ${TOLVAREC_XVFB_RUN} -a -s "-screen 0 1280x1024x24 -noreset" $<TARGET_FILE:${name}>
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES TIMEOUT 300 LABELS xvfb
                         ENVIRONMENT QT_QPA_PLATFORM=xcb)
  endif()
  if(W_OWN_APPLICATION OR W_BESIDE)
    target_compile_definitions(${name} PRIVATE
      TOLVAREC_LSAN_SUPPRESSIONS="${PROJECT_SOURCE_DIR}/tests/support/WidgetTests.supp")
  endif()
  tolvarec_copy_resources(${name})
endfunction()

# Puts beside the target's program the translations main() installs:
# Resources/widgets.qm, ours, compiled from app/entry/translations, and
# Debian's Chinese Qt catalog qt_zh_CN.qm with the catalogs it loads from its
# own folder (a missing one makes the whole catalog fail to load).
function(tolvarec_place_translations target)
  find_program(TOLVAREC_LRELEASE NAMES lrelease lrelease-qt5 REQUIRED)
  find_path(TOLVAREC_QT_TRANSLATIONS qt_zh_CN.qm PATHS /usr/share/qt5/translations REQUIRED)
  set(catalogs qt_zh_CN qtbase_zh_CN qtscript_zh_CN qtmultimedia_zh_CN qtxmlpatterns_zh_CN)
  set(commands)
  foreach(catalog IN LISTS catalogs)
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy_if_different ${TOLVAREC_QT_TRANSLATIONS}/${catalog}.qm
         $<TARGET_FILE_DIR:${target}>/Resources/${catalog}.qm)
  endforeach()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory $<TARGET_FILE_DIR:${target}>/Resources
    ${commands}
    COMMAND ${TOLVAREC_LRELEASE} -silent ${PROJECT_SOURCE_DIR}/app/entry/translations/widgets.ts
            -qm $<TARGET_FILE_DIR:${target}>/Resources/widgets.qm
    VERBATIM)
endfunction()

# Everything the main program finds beside itself: pictures, style sheet and
# translations, the telemetry library "xlo.so" and its sender "Xlo".
function(tolvarec_place_application_files target)
  tolvarec_copy_resources(${target})
  tolvarec_place_translations(${target})
  add_dependencies(${target} Xlo XloSender)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Xlo> $<TARGET_FILE:XloSender>
            $<TARGET_FILE_DIR:${target}>
    VERBATIM)
endfunction()
