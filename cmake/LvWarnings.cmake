# Warnings for our own targets only; third-party headers come in as SYSTEM includes.
function(lv_target_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-unused-parameter)
  if(LV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# A GoogleTest executable registered with CTest. Usage:
#   lv_add_test(name SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS gl])
function(lv_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  lv_target_warnings(${name})
  include(GoogleTest)
  set(extra)
  if(LV_SANITIZE)
    # The leak checker's bookkeeping of dynamic TLS misreads the blocks of the dlopened GL
    # driver on this C library and crashes the check now and then; it is not needed here.
    set(extra ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::intercept_tls_get_addr=0")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${T_LABELS}" ${extra})
  lv_rasterizer_threads(${name} ${extra})
endfunction()

# Mesa's software rasterizer starts a thread per core in every GL test, and CTest runs a test per
# core: on a busy machine each small draw then waits for all of them to be scheduled, and a GL
# test that takes 1 s alone took over 6 minutes under a plain ctest -j4. Two threads draw the
# same pixels, so the tests of a program that draws get LP_NUM_THREADS=2 in their environment,
# however CTest is started, unless the caller has a value of their own. Whether the caller has
# one is known only when CTest runs, so the property is set in a file CTest reads as it loads
# the tests, after the discovered tests' own file (which lists them in <target>_TESTS).
#   lv_rasterizer_threads(target [ENVIRONMENT_MODIFICATION "VAR=op:value" ...])
# The modifications are those the program's tests were registered with, which this replaces.
function(lv_rasterizer_threads target)
  cmake_parse_arguments(R "" "" "ENVIRONMENT_MODIFICATION" ${ARGN})
  set(modifications ${R_ENVIRONMENT_MODIFICATION} "LP_NUM_THREADS=set:2")
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}_rasterizer_threads.cmake")
  file(CONFIGURE OUTPUT "${script}" @ONLY CONTENT [=[
if(NOT DEFINED ENV{LP_NUM_THREADS} AND DEFINED @target@_TESTS)
  set_tests_properties(${@target@_TESTS} PROPERTIES ENVIRONMENT_MODIFICATION "@modifications@")
endif()
]=])
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()

# A Google Benchmark executable; built, never run by the test command.
function(lv_add_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT LV_BENCHMARKS)
    return()
  endif()
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  lv_target_warnings(${name})
endfunction()

# A fuzz target. With LV_FUZZ=ON (clang) it links libFuzzer, for fuzzing runs (scripts/fuzz).
# In every other build it links our replay main instead and runs as the test FuzzReplay.<name>
# on the inputs lv_fuzz_replay_inputs gives it and a sweep of small inputs, so a harness that
# no longer builds, or an input that once showed a fault and shows it again, fails CI.
function(lv_add_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  if(LV_FUZZ)
    add_executable(${name} ${F_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    return()
  endif()
  if(NOT TARGET lv_fuzz_replay_main)
    # Compiled once for every target.
    add_library(lv_fuzz_replay_main OBJECT EXCLUDE_FROM_ALL "${PROJECT_SOURCE_DIR}/tests/common/FuzzReplayMain.cpp")
    lv_target_warnings(lv_fuzz_replay_main)
  endif()
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE lv_fuzz_replay_main ${F_LIBS})
  lv_target_warnings(${name})
  add_test(NAME FuzzReplay.${name}
    COMMAND ${name} "$<TARGET_PROPERTY:${name},LV_REPLAY_INPUTS>" COMMAND_EXPAND_LISTS)
  # No display: a harness must not need one, as a fuzzing run has none.
  set_tests_properties(FuzzReplay.${name} PROPERTIES LABELS fuzz TIMEOUT 120
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    ENVIRONMENT_MODIFICATION "DISPLAY=unset:;WAYLAND_DISPLAY=unset:")
endfunction()

# Files or folders (every file in them) that the replay of fuzz target <name> runs, each with
# the hex bytes PREFIX in front (for a harness whose first byte chooses how it reads the rest).
# DEPENDS names targets that write them at build time. Nothing happens in a libFuzzer build,
# where scripts/fuzz picks the seeds.
#   lv_fuzz_replay_inputs(name [PREFIX hex] PATHS path... [DEPENDS target...])
function(lv_fuzz_replay_inputs name)
  cmake_parse_arguments(R "" "PREFIX" "PATHS;DEPENDS" ${ARGN})
  if(LV_FUZZ OR NOT TARGET ${name})
    return()
  endif()
  set_property(TARGET ${name} APPEND PROPERTY LV_REPLAY_INPUTS "--prefix=${R_PREFIX}" ${R_PATHS})
  foreach(dep IN LISTS R_DEPENDS)
    if(TARGET ${dep})
      add_dependencies(${name} ${dep})
    endif()
  endforeach()
endfunction()

# Seeds for fuzz targets, written at build time by MAKER, a program of ours that makes them with
# the program's own writers, so they are always in the forms the program makes. Each target's
# seeds go to seeds/<target> in the build folder, where its replay reads them and scripts/fuzz
# finds them. MAKER is run with the one folder it writes: seeds/<target> when it serves one
# target, seeds/ when it serves several (it then writes seeds/<target> for each).
#   lv_fuzz_seeds(MAKER maker TARGETS target...)
function(lv_fuzz_seeds)
  cmake_parse_arguments(S "" "MAKER" "TARGETS" ${ARGN})
  set(root "${PROJECT_BINARY_DIR}/seeds")
  set(folders ${S_TARGETS})
  list(TRANSFORM folders PREPEND "${root}/")
  list(LENGTH S_TARGETS count)
  set(into "${root}")
  if(count EQUAL 1)
    set(into "${folders}")
  endif()
  set(stamp "${root}/${S_MAKER}.stamp")
  list(JOIN S_TARGETS ", " names)
  add_custom_command(OUTPUT "${stamp}"
    COMMAND "${CMAKE_COMMAND}" -E rm -rf ${folders}
    COMMAND "${CMAKE_COMMAND}" -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:${S_MAKER}> "${into}"
    COMMAND "${CMAKE_COMMAND}" -E touch "${stamp}"
    DEPENDS ${S_MAKER}
    COMMENT "Writing the seeds of ${names}")
  add_custom_target(${S_MAKER}_output DEPENDS "${stamp}")
  foreach(target IN LISTS S_TARGETS)
    if(TARGET ${target})
      # In a libFuzzer build too, for scripts/fuzz.
      add_dependencies(${target} ${S_MAKER}_output)
    endif()
    lv_fuzz_replay_inputs(${target} PATHS "${root}/${target}")
  endforeach()
endfunction()

# A folder's test helpers (support_*.cpp), compiled once for every program that uses them
# instead of again inside each. NAME is an object library: a program linking it gets every
# object, so helpers that register themselves from static initialisers (a GoogleTest
# environment, serial classes) stay in. NAME_archive holds the same objects as a static library
# for programs that take only the helpers they call. Neither is built unless a program needs it.
#   lv_test_support(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [INCLUDES dir] [DEFINES A=1])
function(lv_test_support name)
  cmake_parse_arguments(S "" "" "SOURCES;LIBS;INCLUDES;DEFINES" ${ARGN})
  add_library(${name} OBJECT EXCLUDE_FROM_ALL ${S_SOURCES})
  target_link_libraries(${name} PUBLIC ${S_LIBS})
  target_include_directories(${name} PUBLIC ${S_INCLUDES})
  target_compile_definitions(${name} PUBLIC ${S_DEFINES})
  lv_target_warnings(${name})
  add_library(${name}_archive STATIC EXCLUDE_FROM_ALL $<TARGET_OBJECTS:${name}>)
  target_link_libraries(${name}_archive PUBLIC ${S_LIBS})
  target_include_directories(${name}_archive PUBLIC ${S_INCLUDES})
  target_compile_definitions(${name}_archive PUBLIC ${S_DEFINES})
endfunction()

# One test folder: every test_*.cpp goes into one GoogleTest program named NAME, every
# bench_*.cpp becomes a benchmark program and every fuzz_*.cpp a fuzz target (lv_add_fuzzer); the support_*.cpp
# helpers, compiled once into NAME_support, are linked into all of them (keep them free of
# GoogleTest).
# Files are found by glob so that independent pieces of work never edit the same list; with
# RECURSE, the tests, benchmarks and fuzz targets of sub-folders belong to the same program and
# the support helpers stay at the top.
#   lv_test_folder(NAME LIBS lib1 lib2 [LABELS gl] [RECURSE])
function(lv_test_folder name)
  cmake_parse_arguments(T "RECURSE" "" "LIBS;LABELS" ${ARGN})
  set(glob GLOB)
  if(T_RECURSE)
    set(glob GLOB_RECURSE)
  endif()
  file(${glob} tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp")
  file(GLOB helpers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/support_*.cpp")
  set(support)
  if(helpers)
    set(support ${name}_support)
    lv_test_support(${support} SOURCES ${helpers} LIBS ${T_LIBS} INCLUDES "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  if(tests)
    lv_add_test(${name} SOURCES ${tests} LIBS ${support} ${T_LIBS} LABELS "${T_LABELS}")
    target_include_directories(${name} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  file(${glob} benches CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/bench_*.cpp")
  foreach(src IN LISTS benches)
    get_filename_component(stem "${src}" NAME_WE)
    lv_add_benchmark(${stem} SOURCES "${src}" LIBS ${support} ${T_LIBS})
    if(TARGET ${stem})
      target_include_directories(${stem} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
    endif()
  endforeach()
  file(${glob} fuzzers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/fuzz_*.cpp")
  foreach(src IN LISTS fuzzers)
    get_filename_component(stem "${src}" NAME_WE)
    lv_add_fuzzer(${stem} SOURCES "${src}" LIBS ${support} ${T_LIBS})
    if(TARGET ${stem})
      # A fuzz target in a sub-folder finds the support headers at the top, as the tests do.
      target_include_directories(${stem} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
    endif()
  endforeach()
endfunction()
