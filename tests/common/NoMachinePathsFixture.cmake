cmake_minimum_required(VERSION 3.25)
# The machine-folder check run on a fixture: it must fail, naming each form of path the fixture
# holds, and name none of the paths the fixture holds as allowed.
#   cmake -DCHECK=<NoMachinePaths.cmake> -DFIXTURE=<fixture folder> -P NoMachinePathsFixture.cmake
# The names are given without their first slash, so that this file is not itself a finding.

execute_process(COMMAND "${CMAKE_COMMAND}" "-DTESTS_DIR=${FIXTURE}" -P "${CHECK}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(said "${out}${err}")
if(status EQUAL 0)
  message(FATAL_ERROR "The check passed the fixture:\n${said}")
endif()
set(failures "")
foreach(form raw-string file-url after-a-space after-equals whole-string after-a-colon
             unquoted-word single-quoted-word double-quoted-word)
  string(REGEX MATCH "forms\\.(cpp|sh): /(home|srv|opt)/dev/${form}\n" named "${said}")
  if(named STREQUAL "")
    string(APPEND failures "  not named: ${form}\n")
  endif()
endforeach()
foreach(allowed made-up-root example-user built-on-a-folder scratch-folder under-a-variable)
  string(FIND "${said}" "${allowed}" at)
  if(NOT at EQUAL -1)
    string(APPEND failures "  named though allowed: ${allowed}\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "The check's findings on the fixture are wrong:\n${failures}It said:\n${said}")
endif()
message(STATUS "The check named each form of the fixture and nothing else")
