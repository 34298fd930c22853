# Where each program goes on install. A per-user install keeps each program in a folder of
# its own, "<Name>.app", beside a VERSION file that Lumivora's update check and swupdate read
# to compare versions and that swupdate swaps as a whole; a packaged install uses bin/.
option(LV_PROGRAM_FOLDERS "Install each program into <prefix>/<Name>.app/ with a VERSION file" OFF)

file(WRITE "${CMAKE_BINARY_DIR}/VERSION" "${PROJECT_VERSION}\n")

function(lv_install_program target)
  if(LV_PROGRAM_FOLDERS)
    install(TARGETS ${target} RUNTIME DESTINATION "${target}.app")
    install(FILES "${CMAKE_BINARY_DIR}/VERSION" DESTINATION "${target}.app")
  else()
    install(TARGETS ${target} RUNTIME DESTINATION bin)
  endif()
endfunction()
