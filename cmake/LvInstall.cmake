# Where each program goes on install. A per-user install keeps each program in a folder of
# its own, "<Name>.app", beside a VERSION file that Lumivora's update check and swupdate read
# to compare versions and that swupdate swaps as a whole; a packaged install uses bin/.
option(LV_PROGRAM_FOLDERS "Install each program into <prefix>/<Name>.app/ with a VERSION file" OFF)

file(WRITE "${CMAKE_BINARY_DIR}/VERSION" "${PROJECT_VERSION}\n")

# BESIDE <program>: a helper program that <program> starts from its own folder goes into that
# program's folder.
function(lv_install_program target)
  cmake_parse_arguments(ARG "" "BESIDE" "" ${ARGN})
  if(LV_PROGRAM_FOLDERS AND ARG_BESIDE)
    install(TARGETS ${target} RUNTIME DESTINATION "${ARG_BESIDE}.app")
  elseif(LV_PROGRAM_FOLDERS)
    install(TARGETS ${target} RUNTIME DESTINATION "${target}.app")
    install(FILES "${CMAKE_BINARY_DIR}/VERSION" DESTINATION "${target}.app")
  else()
    install(TARGETS ${target} RUNTIME DESTINATION bin)
  endif()
endfunction()
