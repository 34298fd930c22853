cmake_minimum_required(VERSION 3.25)
# Fails when a test source names a folder of the machine it was written on: a test that saves
# into its author's own folder passes where that folder exists (on the author's machine, and in
# CI, which runs on such a checkout) and fails everywhere else.
#   cmake -DTESTS_DIR=<tests folder> [-DSKIP=<folder under it>] -P NoMachinePaths.cmake
# A path counts wherever it starts: at the start of a string or a raw string, after a space, an
# = or a colon inside one, after file://, or as a shell word, quoted or not. Its first folder
# counts when it is one of the fixed list below, the folders where systems and users keep
# files; the machine running the check is never asked, so a folder that happens to exist at its
# top changes nothing, and roots that are on no list (the tests' made-up /p.lp3, /data/libs)
# never count. A quoted name that follows + or << is the end of a path built on a folder the
# test made, not a path of its own.

set(MACHINE_FOLDERS
  bin boot etc home lib lib32 lib64 media mnt nix opt root run sbin snap srv usr var
  Users Volumes work workspace)
# Paths that tests only parse, compare or store as text, never open: made-up users, disks and
# installations. Each stands for itself and what is under it.
set(EXAMPLES
  /home/me /home/u /home/user /Users/x /Volumes/Disk
  /mnt/shared /opt/it /opt/lv /opt/my-install /opt/x /srv/docs /srv/libs /srv/Libs /srv/proj)
# Paths that stand for themselves only: the folder a colon path of its own names; the shell and
# env at the places every POSIX system keeps them, and the system's shared data a desktop reads;
# the system places that an update's links and a project's stored footage names must never
# reach (the tests check they are refused).
set(AS_IS /Volumes /bin/sh /usr/bin/env /usr/share /etc /etc/passwd)

# The characters of a name; the - ends every bracket it is put in.
set(name_char "A-Za-z0-9._-")

# True when text (a path and what follows it on its line) starts with one of the entries and
# goes on with a character no name has; with under, a further folder may follow.
function(lv_starts_with_one text entries under result)
  set(${result} FALSE PARENT_SCOPE)
  set(ends "[^/${name_char}]")
  if(under)
    set(ends "[^${name_char}]")
  endif()
  string(LENGTH "${text}" text_length)
  foreach(entry IN LISTS entries)
    string(LENGTH "${entry}" length)
    if(length GREATER text_length)
      continue()
    endif()
    string(SUBSTRING "${text}" 0 ${length} head)
    string(SUBSTRING "${text}" ${length} 1 next)
    if(head STREQUAL entry AND (next STREQUAL "" OR next MATCHES "${ends}"))
      set(${result} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

list(JOIN MACHINE_FOLDERS "|" folders)
# What may stand before a path's first slash: the end of a built path (an operator, the string
# type that wraps it, the quote), file://, or one character no path goes on with (so neither a
# name, a variable nor a further folder of a longer path).
set(built "(\\+=?|<<)[ \t\n]*((QString|QStringLiteral|QLatin1String|std::string)[ \t]*\\()?\"")
set(candidate "(${built}|file://|[^~$}/${name_char}])/(${folders})[^${name_char}]")

file(GLOB_RECURSE sources LIST_DIRECTORIES false RELATIVE "${TESTS_DIR}"
  "${TESTS_DIR}/*.cpp" "${TESTS_DIR}/*.h" "${TESTS_DIR}/*.sh" "${TESTS_DIR}/*.cmake"
  "${TESTS_DIR}/*CMakeLists.txt")
set(found "")
set(checked 0)
foreach(source IN LISTS sources)
  if(SKIP AND source MATCHES "^${SKIP}/")
    continue()
  endif()
  file(READ "${TESTS_DIR}/${source}" text)
  # List separators and brackets would cut or join the matches below.
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")
  # A path at the very start or end of the file has a character before and after it.
  set(rest "\n${text}\n")
  while(TRUE)
    string(REGEX MATCH "${candidate}" match "${rest}")
    if(match STREQUAL "")
      break()
    endif()
    string(FIND "${rest}" "${match}" at)
    # The path starts at the slash before the folder (the match ends with the folder and the
    # character after it).
    string(LENGTH "${match}" length)
    string(LENGTH "/${CMAKE_MATCH_5}" folder_length)
    math(EXPR start "${at} + ${length} - ${folder_length} - 1")
    string(SUBSTRING "${rest}" ${start} -1 rest)
    string(REGEX MATCH "^[^\n]*" line "${rest}")
    string(SUBSTRING "${rest}" 1 -1 rest)
    if(match MATCHES "^(\\+|<<)")
      continue()
    endif()
    math(EXPR checked "${checked} + 1")
    lv_starts_with_one("${line}" "${AS_IS}" FALSE as_is)
    lv_starts_with_one("${line}" "${EXAMPLES}" TRUE example)
    if(NOT as_is AND NOT example)
      string(REGEX MATCH "^[^\"' \t),\\\\]*" path "${line}")
      string(APPEND found "  ${source}: ${path}\n")
    endif()
  endwhile()
endforeach()

if(found)
  message(FATAL_ERROR "Test sources name folders of a machine (use the build tree, a folder the "
                      "test makes, or $LV_UI_SCREENSHOT_DIR):\n${found}")
endif()
message(STATUS "No test source names a folder of a machine (${checked} paths under their folders read)")
