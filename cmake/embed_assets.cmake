# Script half of talvo_embed_assets: cmake -DNAME= -DBASE_DIR= -DFILES=a|b -DOUT_CPP= -DOUT_H= -P
cmake_minimum_required(VERSION 3.25)

# MIME types by extension (lower case); anything else is served as bytes.
set(mime_css "text/css; charset=utf-8")
set(mime_gif "image/gif")
set(mime_htm "text/html; charset=utf-8")
set(mime_html "text/html; charset=utf-8")
set(mime_ico "image/x-icon")
set(mime_jpeg "image/jpeg")
set(mime_jpg "image/jpeg")
set(mime_js "text/javascript; charset=utf-8")
set(mime_json "application/json")
set(mime_mjs "text/javascript; charset=utf-8")
set(mime_mp3 "audio/mpeg")
set(mime_mp4 "video/mp4")
set(mime_png "image/png")
set(mime_svg "image/svg+xml")
set(mime_ttf "font/ttf")
set(mime_txt "text/plain; charset=utf-8")
set(mime_webm "video/webm")
set(mime_webp "image/webp")
set(mime_woff "font/woff")
set(mime_woff2 "font/woff2")

string(REPLACE "|" ";" files "${FILES}")
list(SORT files COMPARE STRING CASE SENSITIVE)
set(previous "")
set(index 0)
set(arrays "")
set(rows "")
foreach(rel IN LISTS files)
  if(rel STREQUAL previous)
    message(FATAL_ERROR "embed_assets: ${rel} is listed twice")
  endif()
  set(previous "${rel}")
  file(READ "${BASE_DIR}/${rel}" hex HEX)
  string(LENGTH "${hex}" hex_len)
  math(EXPR size "${hex_len} / 2")
  # 24 bytes a line, then each byte as 0xNN.
  string(REGEX REPLACE "([0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f])" "\\1\n" hex "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "// ${rel}\nconst unsigned char kData${index}[] = {\n${bytes}0x00};\n")
  get_filename_component(ext "${rel}" LAST_EXT)
  string(TOLOWER "${ext}" ext)
  string(REGEX REPLACE "^\\." "" ext "${ext}")
  if(ext AND DEFINED mime_${ext})
    set(mime "${mime_${ext}}")
  else()
    set(mime "application/octet-stream")
  endif()
  string(REPLACE "\\" "\\\\" c_path "${rel}")
  string(REPLACE "\"" "\\\"" c_path "${c_path}")
  string(APPEND rows "    {\"${c_path}\", \"${mime}\", {reinterpret_cast<const char*>(kData${index}), ${size}}},\n")
  math(EXPR index "${index} + 1")
endforeach()

if(index EQUAL 0)
  set(table "  static const platform::AssetTable table;\n")
else()
  set(table "  static const platform::UiAsset assets[] = {\n${rows}  };\n  static const platform::AssetTable table(assets);\n")
endif()

set(cpp "// Made by talvo_embed_assets from ${BASE_DIR}; do not edit.
#include \"${NAME}_assets.h\"

namespace {
${arrays}}  // namespace

namespace talvo_browser::assets {

const platform::AssetTable& ${NAME}() {
${table}  return table;
}

}  // namespace talvo_browser::assets
")
set(h "// Made by talvo_embed_assets; do not edit.
#pragma once
#include \"platform/assets.h\"

namespace talvo_browser::assets {
const platform::AssetTable& ${NAME}();
}  // namespace talvo_browser::assets
")
# Rewrite only what changed, so dependants rebuild only when they must.
foreach(pair "cpp;${OUT_CPP}" "h;${OUT_H}")
  list(GET pair 0 var)
  list(GET pair 1 path)
  set(old "")
  if(EXISTS "${path}")
    file(READ "${path}" old)
  endif()
  if(NOT old STREQUAL "${${var}}")
    file(WRITE "${path}" "${${var}}")
  endif()
endforeach()
