# How the test tree's programs are compiled. Test code is over half of a clean build, and most of
# a test file's time goes to parsing the same Qt, GoogleTest and application headers as its
# neighbours and to writing full debug information nobody steps through. So, for every target
# under tests/ only (the product keeps the build type's flags):
# - LV_TEST_UNITY compiles a program's files in batches of LV_TEST_UNITY_BATCH, each batch as one
#   source, so the headers are parsed once per batch. A file's helpers in its anonymous namespace
#   share that namespace with the other files of its batch, so give them names of their own
#   (a same-named helper is refused as a redefinition, or overloads another file's one);
# - LV_TEST_DEBUG_LEVEL lowers debug information to line tables (-g1) where the build type asks
#   for debug information: a failing test's backtrace still names files and lines.
option(LV_TEST_UNITY "Compile each test program's sources in batches (unity build)" ON)
set(LV_TEST_UNITY_BATCH 8 CACHE STRING "Test source files per unity batch")
set(LV_TEST_DEBUG_LEVEL 1 CACHE STRING
    "GCC/Clang -g level for test code where the build type has debug information (empty: keep)")

function(lv_test_build_settings dir)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|OBJECT_LIBRARY|STATIC_LIBRARY|SHARED_LIBRARY)$")
      continue()
    endif()
    if(LV_TEST_DEBUG_LEVEL)
      # Comes after the build type's -g on the command line, so it wins.
      target_compile_options(${target} PRIVATE
        "$<$<CONFIG:RelWithDebInfo,Debug>:-g${LV_TEST_DEBUG_LEVEL}>")
    endif()
    if(LV_TEST_UNITY AND type STREQUAL "EXECUTABLE")
      set_target_properties(${target} PROPERTIES UNITY_BUILD ON
        UNITY_BUILD_BATCH_SIZE ${LV_TEST_UNITY_BATCH})
      # The warning guards a class defined in a header from using a type local to one
      # translation unit; a batch includes whole test files, whose fixtures in anonymous
      # namespaces are local to that batch as they were to their file.
      if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
      endif()
    endif()
  endforeach()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    lv_test_build_settings("${sub}")
  endforeach()
endfunction()

# Linking is a tenth of a clean build, most of it the GNU linker reading debug information; lld
# does the same work in a fraction of the time. Where it is missing, the default linker is used.
option(LV_FAST_LINKER "Link with lld when the compiler accepts -fuse-ld=lld" ON)
if(LV_FAST_LINKER AND NOT LV_FUZZ)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=lld" LV_HAVE_LLD)
  if(LV_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()
