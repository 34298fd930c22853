# Precompiled headers, one small set per library level. A set holds only headers that most
# files of its level include anyway and that none of our edits change (the standard library,
# Qt, GoogleTest), so a precompiled header is made once per target and never remade after an
# edit of ours. The core's set stays free of Qt: the core must not see the toolkit.
#
# Measured on a quiet machine in one session, clean builds of the same tree: the toolkit's
# level took 523 s of compile time with its set precompiled and 254 s without, and the whole
# build 8:45 against 8:24 (the precompiled Qt headers with debug information take longer to
# load than to parse). So every level stays off unless asked for; LV_PCH with LV_PCH_LEVELS
# turns them on to measure again. Behind a compiler launcher (ccache) a precompiled header
# also keeps ccache from caching the files that use it.
option(LV_PCH "Precompile each library level's common headers (see LV_PCH_LEVELS)" OFF)
set(LV_PCH_LEVELS "ui" CACHE STRING
    "The levels whose headers LV_PCH precompiles: core ui app tests qttests")

set(LV_PCH_core <algorithm> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <functional> <memory>
    <new> <string> <vector>)
set(LV_PCH_ui ${LV_PCH_core} <optional> <QApplication> <QMouseEvent> <QPainter> <QWidget>)
set(LV_PCH_app ${LV_PCH_ui} <filesystem> <QImage>)
set(LV_PCH_tests ${LV_PCH_core} <filesystem> <fstream> <gtest/gtest.h>)
set(LV_PCH_qttests ${LV_PCH_tests} <QApplication> <QImage> <QTest> <QWidget>)

# Gives TARGET the precompiled headers of LEVEL when that level is on; a third argument names
# another level's set, for a target of the level that must not see its toolkit headers.
function(lv_target_pch target level)
  if(NOT LV_PCH OR NOT level IN_LIST LV_PCH_LEVELS OR NOT TARGET ${target})
    return()
  endif()
  set(set ${level})
  if(ARGC GREATER 2)
    set(set ${ARGV2})
  endif()
  target_precompile_headers(${target} PRIVATE ${LV_PCH_${set}})
endfunction()
