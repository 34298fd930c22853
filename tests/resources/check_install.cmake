# Installs the build into an empty prefix and checks that the shipped files land where the
# desktop's conventions and the programs look for them. Run as
#   cmake -DBUILD_DIR=<build> -DPREFIX=<empty folder to use> -P check_install.cmake
file(REMOVE_RECURSE "${PREFIX}")
file(MAKE_DIRECTORY "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}): ${errors}")
endif()

set(failures)
macro(expect_file path)
  if(NOT EXISTS "${PREFIX}/${path}" OR IS_DIRECTORY "${PREFIX}/${path}")
    list(APPEND failures "missing: ${path}")
  endif()
endmacro()

# Help opens the data folder's Manual/Index.htm; the preview menu reads "Preview Images".
set(data "share/lumivora")
expect_file("${data}/Manual/Index.htm")
expect_file("${data}/Manual/LvRender.htm")
expect_file("${data}/Manual/manual.css")
expect_file("${data}/Manual/pictures/starter-library.png")
file(GLOB pictures "${PREFIX}/${data}/Preview Images/*.png")
list(LENGTH pictures count)
if(count LESS 3 OR count GREATER 10)
  list(APPEND failures "Preview Images holds ${count} pictures, not 3 to 10")
endif()
expect_file("${data}/Emitter Libraries/Starter.lv3")

# The theme's layout: share/icons/hicolor/<n>x<n>/<context>/<name>.png at the usual sizes.
set(apps lumivora lvrender lvrenderbatch lumiscope)
set(mimetypes application-vnd.sparkwright.lumivora-library application-vnd.sparkwright.lumivora-project)
foreach(size 16 22 24 32 48 64 128 256)
  foreach(name IN LISTS apps)
    expect_file("share/icons/hicolor/${size}x${size}/apps/${name}.png")
  endforeach()
  foreach(name IN LISTS mimetypes)
    expect_file("share/icons/hicolor/${size}x${size}/mimetypes/${name}.png")
  endforeach()
endforeach()

# Four menu entries, each valid, naming an icon that is installed and a program that is.
find_program(VALIDATE desktop-file-validate REQUIRED)
foreach(entry lumivora lvrender lvrenderbatch lumiscope)
  set(path "share/applications/${entry}.desktop")
  expect_file("${path}")
  if(NOT EXISTS "${PREFIX}/${path}")
    continue()
  endif()
  execute_process(COMMAND "${VALIDATE}" "${PREFIX}/${path}" RESULT_VARIABLE valid OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(NOT valid EQUAL 0 OR NOT said STREQUAL "")
    list(APPEND failures "${path} does not validate: ${said}")
  endif()
  file(STRINGS "${PREFIX}/${path}" icon REGEX "^Icon=")
  string(REPLACE "Icon=" "" icon "${icon}")
  if(icon STREQUAL "" OR NOT EXISTS "${PREFIX}/share/icons/hicolor/48x48/apps/${icon}.png")
    list(APPEND failures "${path} names no installed icon (Icon=${icon})")
  endif()
  file(STRINGS "${PREFIX}/${path}" exec REGEX "^Exec=")
  string(REGEX REPLACE "^Exec=([^ ]*).*" "\\1" exec "${exec}")
  if(exec STREQUAL "" OR NOT EXISTS "${PREFIX}/bin/${exec}")
    list(APPEND failures "${path} starts no installed program (Exec=${exec})")
  endif()
endforeach()

# LvRender starts its window program from its own folder.
expect_file("bin/LvRender")
expect_file("bin/LvRenderWindow")

# The mime types name their icons, and the names are the installed ones.
expect_file("share/mime/packages/com.sparkwright.lumivora.xml")
file(READ "${PREFIX}/share/mime/packages/com.sparkwright.lumivora.xml" mime)
foreach(name IN LISTS mimetypes)
  if(NOT mime MATCHES "<icon name=\"${name}\"/>")
    list(APPEND failures "the mime types do not name the icon ${name}")
  endif()
endforeach()

# The steps the README gives after an install into a prefix of one's own, as written there: each
# succeeds on a fresh prefix (which holds no index.theme) and leaves its cache.
foreach(step "update-mime-database;${PREFIX}/share/mime;share/mime/mime.cache"
             "update-desktop-database;${PREFIX}/share/applications;share/applications/mimeinfo.cache"
             "gtk-update-icon-cache;-t;${PREFIX}/share/icons/hicolor;share/icons/hicolor/icon-theme.cache")
  list(POP_BACK step cache)
  list(POP_FRONT step tool)
  find_program(path_${tool} "${tool}" REQUIRED)
  execute_process(COMMAND "${path_${tool}}" ${step} RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(NOT status EQUAL 0 OR NOT EXISTS "${PREFIX}/${cache}")
    list(APPEND failures "${tool} on the fresh prefix failed (${status}): ${said}")
  endif()
endforeach()
if(EXISTS "${PREFIX}/share/mime/packages/com.sparkwright.lumivora.xml"
   AND NOT EXISTS "${PREFIX}/share/mime/application/vnd.sparkwright.lumivora-project.xml")
  list(APPEND failures "update-mime-database did not take up the project type")
endif()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "install into ${PREFIX}:\n  ${text}")
endif()
message(STATUS "install into ${PREFIX} holds the manual, the pictures, the icons and the desktop entries")
