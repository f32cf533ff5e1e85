/*
 * Builds and runs the scripts of the reading view and the zapper: each text is the whole embedded
 * source followed by a call into it. The run functions do nothing while the view has no web
 * object.
 */
#include "win/content/user_scripts.h"

#include "core/json/value.h"
#include "win/content/content_view.h"
#include "win/content/page_config.h"

namespace talvo_browser::win::content {

std::string reader_open_script(const ReaderLook& look) {
  // Going through a JSON value quotes and escapes theme and font, so they reach the script as
  // string literals.
  const core::json::Value prefs{{"size", look.size}, {"theme", std::string(look.theme)}, {"font", std::string(look.font)}};
  return embedded_page_script("scripts/reader.js") + "\nwindow.__talvoReader(" + prefs.dump() + ");";
}

std::string reader_close_script() { return embedded_page_script("scripts/reader.js") + "\nwindow.__talvoReader.close();"; }

void run_reader_script(ContentView& view, const ReaderLook& look) {
  if (view.web) view.web->execute_script(reader_open_script(look));
}

void close_reader(ContentView& view) {
  if (view.web) view.web->execute_script(reader_close_script());
}

std::string zapper_script() { return embedded_page_script("scripts/zapper.js") + "\nwindow.__talvoZapper.start();"; }

void run_zapper_script(ContentView& view) {
  if (view.web) view.web->execute_script(zapper_script());
}

}  // namespace talvo_browser::win::content
