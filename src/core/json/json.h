#pragma once
// core::json: the one strict JSON engine of the program. Every reader (settings.json,
// the state files, page messages and commands) and every writer goes through it, so
// that they accept the same text, refuse it with the same words at the same positions,
// and write the same bytes.
//
//   json/error.h    the error type (message and position) and the error vocabulary
//   json/number.h   numbers with their kind (u64, i64, f64)
//   json/kinds.h    field kinds: a found value turned into bool/string/integer/f64
//   json/reader.h   the pull reader over text
//   json/value.h    Value (= nlohmann::json, objects in byte order) and parse()
//   json/content.h  buffered content (text order, repeated keys kept)
//   json/writer.h   compact and pretty writers, the streaming record writer
//   json/record.h   field tables: a record read from text, content or a value

#include "core/json/content.h"
#include "core/json/error.h"
#include "core/json/kinds.h"
#include "core/json/number.h"
#include "core/json/reader.h"
#include "core/json/record.h"
#include "core/json/value.h"
#include "core/json/writer.h"
