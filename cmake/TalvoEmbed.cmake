# talvo_embed_assets(<target> NAME <name> BASE_DIR <dir> FILES <file>...)
#
# Embeds the files into <target> as a table of (path, MIME type, bytes), sorted by path, the
# path being the file's place under <dir> with '/' separators. The table is read with
#   #include "<name>_assets.h"
#   const talvo_browser::platform::AssetTable& t = talvo_browser::assets::<name>();
# The table is made again at build time whenever one of the files changes.
set(TALVO_EMBED_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/embed_assets.cmake")

function(talvo_embed_assets target)
  cmake_parse_arguments(ARG "" "NAME;BASE_DIR" "FILES" ${ARGN})
  if(NOT ARG_NAME OR NOT ARG_BASE_DIR)
    message(FATAL_ERROR "talvo_embed_assets: NAME and BASE_DIR are required")
  endif()
  if(NOT ARG_NAME MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    message(FATAL_ERROR "talvo_embed_assets: NAME must be a C++ identifier: ${ARG_NAME}")
  endif()
  get_filename_component(base "${ARG_BASE_DIR}" ABSOLUTE)
  set(rel_files "")
  set(abs_files "")
  foreach(f IN LISTS ARG_FILES)
    get_filename_component(abs "${f}" ABSOLUTE BASE_DIR "${base}")
    file(RELATIVE_PATH rel "${base}" "${abs}")
    if(rel MATCHES "^\\.\\./" OR IS_ABSOLUTE "${rel}")
      message(FATAL_ERROR "talvo_embed_assets: ${f} is not under ${base}")
    endif()
    list(APPEND rel_files "${rel}")
    list(APPEND abs_files "${abs}")
  endforeach()
  set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}_assets")
  set(out_cpp "${out_dir}/${ARG_NAME}_assets.cpp")
  set(out_h "${out_dir}/${ARG_NAME}_assets.h")
  string(REPLACE ";" "|" packed "${rel_files}")
  add_custom_command(
    OUTPUT "${out_cpp}" "${out_h}"
    COMMAND "${CMAKE_COMMAND}" "-DNAME=${ARG_NAME}" "-DBASE_DIR=${base}" "-DFILES=${packed}"
            "-DOUT_CPP=${out_cpp}" "-DOUT_H=${out_h}" -P "${TALVO_EMBED_SCRIPT}"
    DEPENDS ${abs_files} "${TALVO_EMBED_SCRIPT}"
    COMMENT "Embedding ${ARG_NAME} assets"
    VERBATIM)
  target_sources(${target} PRIVATE "${out_cpp}" "${out_h}")
  target_include_directories(${target} PUBLIC "${out_dir}")
endfunction()
