cmake_minimum_required(VERSION 3.25)
# Fails when a core source includes a header of a folder above its own.
#   cmake -DCORE_DIR=<core folder> -DFOLDERS="Object;Keys;..." -P CoreIncludeDirection.cmake
# FOLDERS runs bottom-up; Host (the global state and the host services) sees and is seen by all.

# Upward includes that stay, each with the reason it is not worth an interface.
set(ALLOWED
  # A library folder holds emitter templates, and a template is an emitter.
  "Library/CEmitterGroup.cpp -> Engine/CEmitter.h"
  # Particles are drawn in their layer's frame: its offset and angle.
  "Engine/CEmitter_Draw.cpp -> Scene/CLayer.h"
  # Stage handles of every scene object are drawn in their layer's frame.
  "Keys/LvHandleDrawing.cpp -> Scene/CLayer.h"
)

set(rank 0)
foreach(folder IN LISTS FOLDERS)
  set(rank_${folder} ${rank})
  math(EXPR rank "${rank} + 1")
  file(GLOB names RELATIVE "${CORE_DIR}/${folder}" "${CORE_DIR}/${folder}/*.h")
  foreach(name IN LISTS names)
    set(home_${name} ${folder})
  endforeach()
endforeach()

set(found "")
foreach(folder IN LISTS FOLDERS)
  if(folder STREQUAL "Host")
    continue()
  endif()
  file(GLOB files RELATIVE "${CORE_DIR}/${folder}" "${CORE_DIR}/${folder}/*.h" "${CORE_DIR}/${folder}/*.cpp")
  foreach(file IN LISTS files)
    file(STRINGS "${CORE_DIR}/${folder}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" header "${line}")
      if(NOT DEFINED home_${header})
        continue()
      endif()
      set(to ${home_${header}})
      if(to STREQUAL "Host" OR rank_${to} LESS_EQUAL rank_${folder})
        continue()
      endif()
      set(edge "${folder}/${file} -> ${to}/${header}")
      if(NOT edge IN_LIST ALLOWED)
        string(APPEND found "  ${edge}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(found)
  message(FATAL_ERROR "Core files include headers of a higher folder (order: ${FOLDERS}):\n${found}")
endif()
message(STATUS "Core includes run downwards only")
