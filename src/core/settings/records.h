#pragma once
// The JSON forms of the nested settings records, their lists, the two maps keyed by host
// and the enumerations, in both directions.
//
// Text readers take the settings text reader positioned where the value is due and leave
// it just after the value; their errors end with " at line L column C". Value readers
// consume a parsed value; their errors have no position. Writers put the record, in
// member order, into the text being written, or make a new value (whose object holds the
// members in byte order of their names).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.h"
#include "core/json/record.h"
#include "core/settings/settings.h"

namespace talvo_browser::core::spaces {
// The field table of a stored space (its members, and the defaults of a missing one).
const json::Record<Space>& json_record(const Space*);
}  // namespace talvo_browser::core::spaces

namespace talvo_browser::core::settings {

// The field tables of the nested records: the JSON engine reads and writes a record, a
// list of records and a map of records by them.
const json::Record<TimeLimit>& json_record(const TimeLimit*);
const json::Record<Boost>& json_record(const Boost*);
const json::Record<SideApp>& json_record(const SideApp*);
const json::Record<WindowState>& json_record(const WindowState*);
const json::Record<SyncSource>& json_record(const SyncSource*);

#define TALVO_SETTINGS_RECORD_API_(name, Type)                   \
  void serialize_##name(json::Writer& writer, const Type& record); \
  json::Value name##_to_value(const Type& record);               \
  json::Result<Type> name##_from_text(json::Reader& reader);     \
  json::Result<Type> name##_from_value(json::Value value);

TALVO_SETTINGS_RECORD_API_(time_limit, TimeLimit)
TALVO_SETTINGS_RECORD_API_(boost, Boost)
TALVO_SETTINGS_RECORD_API_(space, Space)
TALVO_SETTINGS_RECORD_API_(side_app, SideApp)
TALVO_SETTINGS_RECORD_API_(window_state, WindowState)
TALVO_SETTINGS_RECORD_API_(sync_source, SyncSource)
#undef TALVO_SETTINGS_RECORD_API_

#define TALVO_SETTINGS_COLLECTION_API_(name, Type)           \
  json::Result<Type> name##_from_text(json::Reader& reader); \
  json::Result<Type> name##_from_value(json::Value value);

TALVO_SETTINGS_COLLECTION_API_(time_limits, std::vector<TimeLimit>)
TALVO_SETTINGS_COLLECTION_API_(spaces, std::vector<Space>)
TALVO_SETTINGS_COLLECTION_API_(side_apps, std::vector<SideApp>)
TALVO_SETTINGS_COLLECTION_API_(host_map, HostSelectors)
TALVO_SETTINGS_COLLECTION_API_(boost_map, HostBoosts)
#undef TALVO_SETTINGS_COLLECTION_API_

#define TALVO_SETTINGS_ENUM_API_(name, Type)                 \
  json::Result<Type> name##_from_text(json::Reader& reader); \
  json::Result<Type> name##_from_value(json::Value value);   \
  json::Result<Type> name##_variant_id(std::string_view variant);

TALVO_SETTINGS_ENUM_API_(tab_layout, TabLayout)
TALVO_SETTINGS_ENUM_API_(theme, Theme)
TALVO_SETTINGS_ENUM_API_(glass_effect, GlassEffect)
TALVO_SETTINGS_ENUM_API_(url_display, UrlDisplay)
TALVO_SETTINGS_ENUM_API_(startup, Startup)
TALVO_SETTINGS_ENUM_API_(preload, Preload)
TALVO_SETTINGS_ENUM_API_(tracking_prevention, TrackingPrevention)
#undef TALVO_SETTINGS_ENUM_API_

// An array of strings, in order.
json::Result<std::vector<std::string>> string_list_from_value(json::Value value);

// The miniPlayerPos pair [x, y] from a value that is not null.
json::Result<MiniPlayerPos> mini_player_pos_from_value(json::Value value);

// syncSource in text: `null` is no source; anything else is a SyncSource record.
json::Result<std::optional<SyncSource>> sync_source_option_from_text(json::Reader& reader);

// The SyncSource member of that name: 0 browser, 1 profilePath, 2 targetProfile,
// 3 bookmarks, 4 history, 5 any other name.
std::size_t sync_source_field_id(std::string_view name);

}  // namespace talvo_browser::core::settings
