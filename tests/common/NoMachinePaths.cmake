cmake_minimum_required(VERSION 3.25)
# Fails when a test source names a folder of the machine it was written on: a test that saves
# into its author's own folder passes where that folder exists (on the author's machine, and in
# CI, which runs on such a checkout) and fails everywhere else.
#   cmake -DTESTS_DIR=<tests folder> -P NoMachinePaths.cmake
# A quoted absolute path counts when its first folder is one where machines keep files, or one
# that exists at the top of the machine running the check (a folder of its own); the shared
# scratch and system folders every machine has do not count, nor does a quoted name that
# follows + or << (the end of a path built on a folder the test made).

set(EVERY_MACHINE tmp dev proc sys)
set(MACHINE_FOLDERS
  bin boot etc home lib lib32 lib64 media mnt nix opt root run sbin snap srv usr var
  Users Volumes work workspace)
# Paths that tests only parse, compare or store as text, never open: made-up users, disks and
# installations. Each stands for itself and what is under it.
set(EXAMPLES
  /home/me /home/u /home/user /Users/x /Volumes/Disk
  /mnt/shared /opt/lv /opt/my-install "/opt/it's here" /srv/docs /srv/libs /srv/Libs /srv/proj)
# Paths that stand for themselves only: the folder a colon path of its own names; the shell at
# the place every POSIX system keeps it; the system places that an update's links and a
# project's stored footage names must never reach (the tests check they are refused).
set(AS_IS /Volumes /bin/sh /etc /etc/passwd)

function(lv_counts path result)
  string(REGEX MATCH "^/([^/]*)" first "${path}")
  set(first "${CMAKE_MATCH_1}")
  set(${result} FALSE PARENT_SCOPE)
  if(first IN_LIST EVERY_MACHINE OR path IN_LIST AS_IS)
    return()
  endif()
  if(NOT first IN_LIST MACHINE_FOLDERS AND NOT IS_DIRECTORY "/${first}")
    return()
  endif()
  foreach(example IN LISTS EXAMPLES)
    string(FIND "${path}/" "${example}/" at)
    if(at EQUAL 0)
      return()
    endif()
  endforeach()
  set(${result} TRUE PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources LIST_DIRECTORIES false RELATIVE "${TESTS_DIR}"
  "${TESTS_DIR}/*.cpp" "${TESTS_DIR}/*.h" "${TESTS_DIR}/*.sh" "${TESTS_DIR}/*.cmake"
  "${TESTS_DIR}/*CMakeLists.txt")
set(found "")
set(checked 0)
foreach(source IN LISTS sources)
  file(READ "${TESTS_DIR}/${source}" text)
  # List separators and brackets would cut or join the matches below.
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")
  # A quoted absolute path with what stands before it on its line (or ends the line before).
  string(REGEX MATCHALL "[^\n\"]*\n?[ \t]*\"/[A-Za-z][^\"\n]*\"" quoted "${text}")
  foreach(match IN LISTS quoted)
    string(REGEX MATCH "^(.*)\"(/[^\"]*)\"$" parts "${match}")
    set(before "${CMAKE_MATCH_1}")
    set(path "${CMAKE_MATCH_2}")
    # The end of a built path, wrapped or not in a string type.
    string(REGEX REPLACE "(QString|QStringLiteral|QLatin1String|std::string)[ \t]*\\($" "" before "${before}")
    if(before MATCHES "(\\+=?|<<)[ \t\n]*$")
      continue()
    endif()
    math(EXPR checked "${checked} + 1")
    lv_counts("${path}" counts)
    if(counts)
      string(APPEND found "  ${source}: \"${path}\"\n")
    endif()
  endforeach()
endforeach()

if(found)
  message(FATAL_ERROR "Test sources name folders of a machine (use the build tree, a folder the "
                      "test makes, or $LV_UI_SCREENSHOT_DIR):\n${found}")
endif()
message(STATUS "No test source names a folder of a machine (${checked} absolute paths read)")
