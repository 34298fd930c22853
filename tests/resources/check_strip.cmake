# Installs the build with --strip, as a package is made, into an empty prefix and checks that
# the programs lost their symbols and debug information, that they still start and work, and
# that the build tree's programs kept theirs. Run as
#   cmake -DBUILD_DIR=<build> -DPREFIX=<empty folder to use> -DBUILD_TYPE=<type> -P check_strip.cmake
file(REMOVE_RECURSE "${PREFIX}")
file(MAKE_DIRECTORY "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" --strip
  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install --strip failed (${status}): ${errors}")
endif()

find_program(READELF readelf REQUIRED)
set(failures)
# The section names a program carries: .symtab holds the symbols, .debug_info the debug data.
function(sections_of file out)
  execute_process(COMMAND "${READELF}" -S --wide "${file}" OUTPUT_VARIABLE text ERROR_QUIET)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

file(GLOB programs "${PREFIX}/bin/*")
list(LENGTH programs count)
if(count LESS 7)
  list(APPEND failures "bin/ holds ${count} programs, not the 7 installed ones")
endif()
foreach(program IN LISTS programs)
  get_filename_component(name "${program}" NAME)
  sections_of("${program}" sections)
  if(NOT sections MATCHES "ELF|Section Headers")
    list(APPEND failures "${name} is no program readelf can read")
  elseif(sections MATCHES "\\.symtab|\\.debug_info")
    list(APPEND failures "${name} was installed with its symbols or debug information")
  endif()
  # Every library it needs is found and loaded, without running it (the windowed ones want a
  # display).
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env LD_TRACE_LOADED_OBJECTS=1 "${program}"
    RESULT_VARIABLE status OUTPUT_VARIABLE libraries ERROR_VARIABLE libraries TIMEOUT 20)
  if(NOT status EQUAL 0 OR libraries MATCHES "not found")
    list(APPEND failures "${name} does not load (${status}): ${libraries}")
  endif()
endforeach()

# The programs that need no display start and do their work: the thumbnailer draws the shipped
# library, the renderer renders a frame of the demo project, the updater refuses a wrong
# argument with its status 1. Whatever they write for the user goes into the scratch folder.
set(scratch "${PREFIX}/scratch")
file(MAKE_DIRECTORY "${scratch}")
set(env "${CMAKE_COMMAND}" -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY "HOME=${scratch}"
  "XDG_CONFIG_HOME=${scratch}/config" "XDG_DATA_HOME=${scratch}/data" "XDG_STATE_HOME=${scratch}/state"
  "XDG_CACHE_HOME=${scratch}/cache")
set(content "${PREFIX}/share/lumivora/Emitter Libraries")
execute_process(COMMAND ${env} "${PREFIX}/bin/LumivoraQuickLook" -s 128 "${content}/Starter.lv3"
  "${scratch}/starter.png" RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said TIMEOUT 60)
if(NOT status EQUAL 0 OR NOT EXISTS "${scratch}/starter.png")
  list(APPEND failures "the stripped LumivoraQuickLook drew no thumbnail (${status}): ${said}")
endif()
execute_process(COMMAND ${env} "${PREFIX}/bin/LvRender" -in "${content}/Demo.lp3" -out "${scratch}/demo.png"
  -start 1 -end 1 RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said TIMEOUT 120)
file(GLOB frames "${scratch}/demo*.png")
if(NOT status EQUAL 0 OR NOT frames)
  list(APPEND failures "the stripped LvRender rendered no frame (${status}): ${said}")
endif()
execute_process(COMMAND ${env} "${PREFIX}/bin/swupdate" -Xwhatever
  RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET TIMEOUT 60)
if(NOT status EQUAL 1)
  list(APPEND failures "the stripped swupdate answered a wrong argument with ${status}, not 1")
endif()

# The build tree is not touched: where the build type has debug information, its programs keep it.
if(BUILD_TYPE MATCHES "^(Debug|RelWithDebInfo)$")
  foreach(program "${BUILD_DIR}/Source/Lumivora" "${BUILD_DIR}/renderer/LvRender")
    sections_of("${program}" sections)
    if(NOT EXISTS "${program}")
      list(APPEND failures "no ${program} in the build tree")
    elseif(NOT sections MATCHES "\\.debug_info")
      list(APPEND failures "${program} in the build tree lost its debug information")
    endif()
  endforeach()
endif()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "stripped install into ${PREFIX}:\n  ${text}")
endif()
message(STATUS "stripped install into ${PREFIX}: ${count} programs without symbols, and they start")
