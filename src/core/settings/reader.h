#pragma once
// settings.json read in one pass over its text, without building a document first:
// strict about form (a key given twice, a value of the wrong kind, a number out of range
// and every syntax fault refuse the whole text), lenient about content (missing keys take
// their defaults, unknown keys are passed over). Limits are left to the sanitizer.
//
// Every error ends with " at line L column C". Values nest at most 127 levels deep,
// unknown ones included.

#include <string_view>

#include "core/json/json.h"
#include "core/settings/settings.h"

namespace talvo_browser::core::settings {

// The whole text: one object or one array (the values in key order), only white space
// around it.
json::Result<Settings> parse_settings(std::string_view text);

// The members of the object form; the reader stands just after "{" and is left on "}".
// Keys left out take the values of Settings::defaults().
json::Result<Settings> read_settings_json(json::Reader& reader);

// The elements of the array form; the reader stands just after "[" and is left after the
// last element read (at most 83), the closing of the array is the caller's. Positions
// left out take the defaults, except floatMigrated (false) and lastRunVersion (empty).
json::Result<Settings> read_settings_seq_text(json::Reader& reader);

// The reader options of settings text: the settings words, the nesting budget, and the end
// of the text inside a true, false or null read as "EOF while parsing a value".
json::ReaderOptions settings_reader_options();

}  // namespace talvo_browser::core::settings
