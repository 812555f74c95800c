# Fails unless installing the build into each folder below is refused with
# a last line saying why and nothing installed: the installed launcher has root
# start the tolvarecmac beside it, so a folder inside the build (where
# anything may be built later), one reached through a link into it, one
# that anyone but root may write (the folder or one on its path, a link's
# folder among them) or one reached through a link another user made (she
# may point it elsewhere later) would have root run what someone else placed.
# A staged install (DESTDIR) is refused for a staged folder others may write
# and for a folder given inside the build, where the package would put it,
# each refusal naming the folder it is about.
#   cmake -DBUILD=build -DPREFIX=folder -P CheckInstallRefusal.cmake
# PREFIX is a folder inside the build; the other folders are made in a new
# temporary folder, removed after.
cmake_minimum_required(VERSION 3.20)
execute_process(COMMAND mktemp -d OUTPUT_VARIABLE work OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot make a temporary folder")
endif()
execute_process(COMMAND id -u OUTPUT_VARIABLE installer OUTPUT_STRIP_TRAILING_WHITESPACE)

set(faults 0)
# Each row: why|the folder to install into|where the install would land|what
# the refusal names|commands that make the folders, joined with ";" as
# CMake lists ("+" separates a command's arguments)|the DESTDIR of a staged
# install, if any.
set(rows
  "a folder inside the build|${PREFIX}|${PREFIX}|inside|"
  "a link to a folder inside the build|${work}/link|${PREFIX}|inside|mkdir+-p+${PREFIX},ln+-s+${PREFIX}+${work}/link"
  "a folder others may write|${work}/open|${work}/open|others than its owner may write ${work}/open|mkdir+${work}/open,chmod+0777+${work}/open"
  "a missing folder below one others may write|${work}/shared/app/new|${work}/shared/app/new|may write ${work}/shared|mkdir+-p+${work}/shared/app,chmod+0777+${work}/shared"
  "a missing folder in a sticky folder anyone may write|${work}/sticky/new|${work}/sticky/new|may write ${work}/sticky|mkdir+${work}/sticky,chmod+1777+${work}/sticky"
)
list(APPEND rows
  "a staged install of a folder inside the build|${PREFIX}|${work}/stage${PREFIX}|into ${PREFIX}: it lies inside||${work}/stage"
  "a staged install into a folder others may write|${work}/given|${work}/open-stage${work}/given|into ${work}/open-stage${work}/given: others than its owner may write ${work}/open-stage|mkdir+${work}/open-stage,chmod+0777+${work}/open-stage|${work}/open-stage"
  "a link in a folder others may write|${work}/shared2/link/app|${work}/target/app|may write ${work}/shared2|mkdir+${work}/shared2+${work}/target,chmod+0777+${work}/shared2,ln+-s+${work}/target+${work}/shared2/link"
)
# Only root can give a folder or a link to another user.
if(installer EQUAL 0)
  list(APPEND rows
    "a folder of another user|${work}/theirs|${work}/theirs|belongs to user 65534|mkdir+${work}/theirs,chown+65534+${work}/theirs"
    "a link another user made to a folder of root's|${work}/alice-opt/app|${work}/root-opt/app|${work}/alice-opt is a link that root did not make|mkdir+${work}/root-opt,ln+-s+${work}/root-opt+${work}/alice-opt,chown+-h+65534:65534+${work}/alice-opt"
    "a link of root's whose text goes through another user's link|${work}/root-link/app|${work}/root-opt2/app|${work}/hers is a link that root did not make|mkdir+${work}/root-opt2,ln+-s+${work}/root-opt2+${work}/hers,chown+-h+65534:65534+${work}/hers,ln+-s+hers+${work}/root-link"
  )
endif()

foreach(row IN LISTS rows)
  string(REPLACE "|" ";" fields "${row}")
  list(LENGTH fields count)
  list(GET fields 0 why)
  list(GET fields 1 prefix)
  list(GET fields 2 landing)
  list(GET fields 3 reason)
  set(steps "")
  set(destdir "")
  if(count GREATER 4)
    list(GET fields 4 steps)
  endif()
  if(count GREATER 5)
    list(GET fields 5 destdir)
  endif()
  file(REMOVE_RECURSE ${PREFIX})
  string(REPLACE "," ";" steps "${steps}")
  foreach(step IN LISTS steps)
    string(REPLACE "+" ";" step "${step}")
    execute_process(COMMAND ${step} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${why}: cannot prepare the folder (${step})")
    endif()
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${destdir} ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix}
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE said)
  if(status EQUAL 0)
    message("${why}: cmake --install ${BUILD} --prefix ${prefix} installed")
    math(EXPR faults "${faults} + 1")
  else()
    # The refusal is the last line the install writes, where it is seen.
    string(STRIP "${said}" said)
    string(REGEX REPLACE ".*\n" "" last "${said}")
    if(NOT last MATCHES "Nothing was installed into " OR NOT last MATCHES "${reason}")
      message("${why}: the install's last line is not the refusal \"${reason}\": ${said}")
      math(EXPR faults "${faults} + 1")
    endif()
  endif()
  if(EXISTS ${landing}/tolvarecmac OR EXISTS ${landing}/launcher)
    message("${why}: the refused install left files in ${landing}")
    math(EXPR faults "${faults} + 1")
  endif()
endforeach()
file(REMOVE_RECURSE ${work} ${PREFIX})
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} install folder faults")
endif()
