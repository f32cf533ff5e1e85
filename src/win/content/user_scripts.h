#pragma once
// The scripts the program runs in a tab's page when the user asks: the reading view and the
// element zapper. Each brings its own code along, so a page that has just loaded needs nothing
// else; running it twice is harmless.

#include <cstdint>
#include <string>
#include <string_view>

namespace talvo_browser::win::content {

struct ContentView;

struct ReaderLook {
  std::uint32_t size = 20;  // CSS pixels
  std::string_view theme = "auto";
  std::string_view font = "serif";
};

// The reading view over the page, in that look; the page answers with readerState.
std::string reader_open_script(const ReaderLook& look);
// Closes it (and answers readerState false even when none was open).
std::string reader_close_script();
void run_reader_script(ContentView& view, const ReaderLook& look);
void close_reader(ContentView& view);

// The zapper, started.
std::string zapper_script();
void run_zapper_script(ContentView& view);

}  // namespace talvo_browser::win::content
