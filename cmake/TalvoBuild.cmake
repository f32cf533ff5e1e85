# Shared compile rules and the helpers that every folder uses, so that adding a
# module or a test is dropping a file in the right folder.

add_library(talvo_options INTERFACE)
target_compile_options(talvo_options INTERFACE -Wall -Wextra -Wno-missing-field-initializers)
if(TALVO_WERROR)
  target_compile_options(talvo_options INTERFACE -Werror)
endif()
if(TALVO_SANITIZE)
  target_compile_options(talvo_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                         -fno-sanitize-recover=undefined)
  target_link_options(talvo_options INTERFACE -fsanitize=address,undefined)
endif()
if(TALVO_FUZZ)
  # clang 16 implements what <expected> needs but does not announce it.
  target_compile_options(talvo_options INTERFACE -D__cpp_concepts=202002L -Wno-macro-redefined
                         -fsanitize=fuzzer-no-link,address,undefined)
  target_link_options(talvo_options INTERFACE -fsanitize=address,undefined)
endif()
target_include_directories(talvo_options INTERFACE "${PROJECT_SOURCE_DIR}/src")

# talvo_library(<target> DIR <dir> [RECURSE] [LIBS ...])
# One static library from every .cpp under <dir>; headers are included as "<layer>/<file>.h".
function(talvo_library target)
  cmake_parse_arguments(ARG "RECURSE" "DIR" "LIBS;EXCLUDE" ${ARGN})
  if(ARG_RECURSE)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp")
  else()
    file(GLOB srcs CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp")
  endif()
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  if(srcs)
    add_library(${target} STATIC ${srcs})
    target_link_libraries(${target} PUBLIC talvo_options ${ARG_LIBS})
  else()
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE talvo_options ${ARG_LIBS})
  endif()
endfunction()

# talvo_tests(<dir> LIBS ...): one test program per <dir>/*_test.cpp, each registered with CTest.
function(talvo_tests dir)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*_test.cpp")
  foreach(src IN LISTS tests)
    get_filename_component(name "${src}" NAME_WE)
    # Named by the folder under tests/: tests/platform/qt/x_test.cpp is platform_qt_x_test.
    file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}/tests" "${CMAKE_CURRENT_SOURCE_DIR}/${dir}")
    set(target "${rel}_${name}")
    string(REPLACE "/" "_" target "${target}")
    add_executable(${target} "${src}")
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} talvo_test_support GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "TALVO_TESTDATA_DIR=${TALVO_TESTDATA_DIR};TALVO_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  endforeach()
endfunction()
