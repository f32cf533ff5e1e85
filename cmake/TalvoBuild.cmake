# Shared compile rules and the helpers that every folder uses, so that adding a
# module or a test is dropping a file in the right folder.

add_library(talvo_options INTERFACE)
target_compile_options(talvo_options INTERFACE -Wall -Wextra -Wno-missing-field-initializers)
# Thin archives: the libraries name their objects instead of copying them, which halves the
# size of a build tree (the sanitizer build's objects are large).
if(CMAKE_AR MATCHES "(^|/)(gcc-)?ar$")
  foreach(lang C CXX)
    set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
    set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
  endforeach()
endif()
# Every test is its own executable with the libraries linked in: compressed debug sections keep
# a build tree several times smaller.
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-gz TALVO_HAVE_GZ)
if(TALVO_HAVE_GZ)
  target_compile_options(talvo_options INTERFACE -gz)
  target_link_options(talvo_options INTERFACE -gz)
endif()
if(TALVO_WERROR)
  target_compile_options(talvo_options INTERFACE -Werror)
endif()
if(TALVO_SANITIZE)
  # The null and alignment checks leave a record for every pointer use in every translation
  # unit, never merged across units: with them each test program of the window layer is over
  # 500 MB and its link takes 5-6 GiB. A null dereference still stops under AddressSanitizer.
  target_compile_options(talvo_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                         -fno-sanitize-recover=undefined -fno-sanitize=null,alignment)
  target_link_options(talvo_options INTERFACE -fsanitize=address,undefined)
endif()
# gold links the test programs in half the time and memory of the default linker (the links,
# not the compiles, are most of a build's end).
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=gold TALVO_HAVE_GOLD)
if(TALVO_HAVE_GOLD AND NOT TALVO_FUZZ)
  target_link_options(talvo_options INTERFACE -fuse-ld=gold)
endif()
if(TALVO_FUZZ)
  # clang 16 implements what <expected> needs but does not announce it.
  target_compile_options(talvo_options INTERFACE -D__cpp_concepts=202002L -Wno-macro-redefined
                         -fsanitize=fuzzer-no-link,address,undefined)
  target_link_options(talvo_options INTERFACE -fsanitize=address,undefined)
endif()
target_include_directories(talvo_options INTERFACE "${PROJECT_SOURCE_DIR}/src")

# A few translation units (the command tables) take several GiB each to compile. Ninja runs
# them in a pool of their own, as many at once as the memory holds; everything else uses
# every core.
set(TALVO_HEAVY_COMPILE_GIB 4 CACHE STRING "Memory one heavy translation unit may take to compile, in GiB")
cmake_host_system_information(RESULT talvo_mem_mib QUERY TOTAL_PHYSICAL_MEMORY)
math(EXPR talvo_heavy_jobs "${talvo_mem_mib} / (${TALVO_HEAVY_COMPILE_GIB} * 1024)")
if(talvo_heavy_jobs LESS 1)
  set(talvo_heavy_jobs 1)
endif()
set_property(GLOBAL APPEND PROPERTY JOB_POOLS talvo_heavy=${talvo_heavy_jobs})
# Links of the sanitizer build take more than a GiB each; without a pool of their own a build
# on every core runs the machine out of memory at the end, when every test links at once.
set(TALVO_LINK_GIB 4 CACHE STRING "Memory one link may take, in GiB")
math(EXPR talvo_link_jobs "${talvo_mem_mib} / (${TALVO_LINK_GIB} * 1024)")
if(talvo_link_jobs LESS 1)
  set(talvo_link_jobs 1)
endif()
set_property(GLOBAL APPEND PROPERTY JOB_POOLS talvo_link=${talvo_link_jobs})
set(CMAKE_JOB_POOL_LINK talvo_link)

# talvo_library(<target> DIR <dir> [RECURSE] [LIBS ...] [HEAVY regex...])
# One static library from every .cpp under <dir>; headers are included as "<layer>/<file>.h".
# Sources matching a HEAVY regex compile in the memory-sized pool.
function(talvo_library target)
  cmake_parse_arguments(ARG "RECURSE" "DIR" "LIBS;EXCLUDE;HEAVY" ${ARGN})
  if(ARG_RECURSE)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp")
  else()
    file(GLOB srcs CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp")
  endif()
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  set(heavy "")
  foreach(h IN LISTS ARG_HEAVY)
    set(matched ${srcs})
    list(FILTER matched INCLUDE REGEX "${h}")
    list(APPEND heavy ${matched})
  endforeach()
  if(heavy)
    list(REMOVE_ITEM srcs ${heavy})
    add_library(${target}_heavy OBJECT ${heavy})
    target_link_libraries(${target}_heavy PUBLIC talvo_options ${ARG_LIBS})
    set_property(TARGET ${target}_heavy PROPERTY JOB_POOL_COMPILE talvo_heavy)
  endif()
  if(srcs OR heavy)
    add_library(${target} STATIC ${srcs})
    if(heavy)
      target_sources(${target} PRIVATE $<TARGET_OBJECTS:${target}_heavy>)
    endif()
    target_link_libraries(${target} PUBLIC talvo_options ${ARG_LIBS})
  else()
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE talvo_options ${ARG_LIBS})
  endif()
endfunction()

# The test and bench programs link every library in and are counted in hundreds: their debug
# information alone filled a CI machine's disk. They keep their symbols; under the sanitizers,
# whose unoptimised symbol tables are half of each program, not even those (a report then gives
# addresses: configure with -DTALVO_TEST_DEBUG_INFO=ON to have it name files and lines). The
# browser and the tools keep everything.
option(TALVO_TEST_DEBUG_INFO "Keep debug information in test and bench programs" OFF)
function(talvo_lean_program target)
  if(TALVO_TEST_DEBUG_INFO)
    return()
  elseif(TALVO_SANITIZE)
    target_link_options(${target} PRIVATE -Wl,--strip-all)
  else()
    target_link_options(${target} PRIVATE -Wl,--strip-debug)
  endif()
endfunction()

# talvo_tests(<dir> [QT] LIBS ...): one test program per *_test.cpp anywhere under <dir>, each
# registered with CTest. A folder with a CMakeLists.txt of its own builds its tests itself.
# Files named *_qt_test.cpp need the Qt backend: only a call with QT takes them.
function(talvo_tests dir)
  cmake_parse_arguments(ARG "QT" "" "LIBS" ${ARGN})
  set(root "${CMAKE_CURRENT_SOURCE_DIR}/${dir}")
  cmake_path(NORMAL_PATH root)
  string(REGEX REPLACE "/$" "" root "${root}")
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS "${root}/*_test.cpp")
  if(ARG_QT)
    list(FILTER tests INCLUDE REGEX "_qt_test\\.cpp$")
  else()
    list(FILTER tests EXCLUDE REGEX "_qt_test\\.cpp$")
  endif()
  foreach(src IN LISTS tests)
    get_filename_component(name "${src}" NAME_WE)
    get_filename_component(src_dir "${src}" DIRECTORY)
    if(NOT src_dir STREQUAL root AND EXISTS "${src_dir}/CMakeLists.txt")
      continue()
    endif()
    # Named by the folder under tests/: tests/core/ipc/cmd_test.cpp is core_ipc_cmd_test.
    file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}/tests" "${src_dir}")
    set(target "${rel}_${name}")
    string(REPLACE "/" "_" target "${target}")
    add_executable(${target} "${src}")
    talvo_lean_program(${target})
    # Fixtures shared by the tests of several folders sit at the top of <dir>.
    target_include_directories(${target} PRIVATE "${root}")
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} talvo_test_support GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "TALVO_TESTDATA_DIR=${TALVO_TESTDATA_DIR};TALVO_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  endforeach()
endfunction()
