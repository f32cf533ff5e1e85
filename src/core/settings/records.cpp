/*
 * Binds the nested settings records to their JSON keys and defines the functions that read and
 * write them. Each record has a table pairing keys with member pointers, and the readers near the
 * end are thin names over two templates that hand a fresh object to fields::read. The to_value
 * functions do not use the tables but spell the keys again, so a renamed or added member must be
 * changed in both places. The mini player position has no table; its codec takes an array of
 * exactly two integers.
 */
#include "core/settings/records.h"

#include "core/settings/fields.h"

namespace talvo_browser::core::spaces {

// The parameter is never read: its type alone picks the overload, so a null pointer will do. This
// overload sits in the spaces namespace, where argument-dependent lookup on a Space pointer looks.
const json::Record<Space>& json_record(const Space*) {
  // A function-local static is built on the first call, once even if several threads arrive
  // together, and the returned reference stays good for later calls.
  static const json::Record<Space> record("struct Space",
                                          {
                                              json::with_default<&Space::id>("id"),
                                              json::with_default<&Space::profile>("profile"),
                                              json::with_default<&Space::name>("name"),
                                              json::with_default<&Space::color>("color"),
                                          },
                                          {.surplus = json::Surplus::FewerElements});
  return record;
}

}  // namespace talvo_browser::core::spaces

namespace talvo_browser::core::settings {

const json::Record<TimeLimit>& json_record(const TimeLimit*) {
  static const json::Record<TimeLimit> record("struct TimeLimit",
                                              {
                                                  json::required<&TimeLimit::host>("host"),
                                                  json::required<&TimeLimit::minutes>("minutes"),
                                              },
                                              {.surplus = json::Surplus::FewerElements});
  return record;
}

const json::Record<Boost>& json_record(const Boost*) {
  static const json::Record<Boost> record("struct Boost",
                                          {
                                              json::with_default<&Boost::on>("on"),
                                              json::with_default<&Boost::font>("font"),
                                              json::with_default<&Boost::look>("look"),
                                              json::with_default<&Boost::css>("css"),
                                          },
                                          {.surplus = json::Surplus::FewerElements});
  return record;
}

const json::Record<SideApp>& json_record(const SideApp*) {
  static const json::Record<SideApp> record("struct SideApp",
                                            {
                                                json::required<&SideApp::id>("id"),
                                                json::required<&SideApp::name>("name"),
                                                json::required<&SideApp::url>("url"),
                                            },
                                            {.surplus = json::Surplus::FewerElements});
  return record;
}

const json::Record<WindowState>& json_record(const WindowState*) {
  static const json::Record<WindowState> record("struct WindowState",
                                                {
                                                    json::with_default<&WindowState::x>("x"),
                                                    json::with_default<&WindowState::y>("y"),
                                                    json::with_default<&WindowState::width>("width"),
                                                    json::with_default<&WindowState::height>("height"),
                                                    json::with_default<&WindowState::maximized>("maximized"),
                                                },
                                                {.surplus = json::Surplus::FewerElements});
  return record;
}

// The order of the entries matters: sync_source_field_id returns a position in this table, so
// moving or inserting an entry renumbers the members. The keys are camel case while the C++
// members use underscores, as with profilePath and profile_path.
const json::Record<SyncSource>& json_record(const SyncSource*) {
  static const json::Record<SyncSource> record(
      "struct SyncSource",
      {
          json::with_default<&SyncSource::browser>("browser"),
          json::with_default<&SyncSource::profile_path>("profilePath"),
          json::with_default<&SyncSource::target_profile>("targetProfile"),
          json::with_default<&SyncSource::bookmarks>("bookmarks"),
          json::with_default<&SyncSource::history>("history"),
      },
      {.surplus = json::Surplus::FewerElements});
  return record;
}

// The keys in these braces must repeat those of the tables above letter for letter, or a value
// made here could not be read back by name.
json::Value time_limit_to_value(const TimeLimit& r) { return {{"host", r.host}, {"minutes", r.minutes}}; }
json::Value boost_to_value(const Boost& r) { return {{"on", r.on}, {"font", r.font}, {"look", r.look}, {"css", r.css}}; }
json::Value space_to_value(const Space& r) {
  return {{"id", r.id}, {"profile", r.profile}, {"name", r.name}, {"color", r.color}};
}
json::Value side_app_to_value(const SideApp& r) { return {{"id", r.id}, {"name", r.name}, {"url", r.url}}; }
json::Value window_state_to_value(const WindowState& r) {
  return {{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}, {"maximized", r.maximized}};
}
json::Value sync_source_to_value(const SyncSource& r) {
  return {{"browser", r.browser},
          {"profilePath", r.profile_path},
          {"targetProfile", r.target_profile},
          {"bookmarks", r.bookmarks},
          {"history", r.history}};
}

}  // namespace talvo_browser::core::settings

namespace talvo_browser::core::json {

// Fills a local pair, so a failure partway returns only the error. A missing element is caught
// inside the loop; whatever follows the second element is left to end_array.
Result<settings::MiniPlayerPos> Codec<settings::MiniPlayerPos>::from_text(Reader& r, std::string_view) {
  // Looking at the next character first gives every other kind of value, null included, an error
  // that names what was expected.
  if (r.peek() != '[') return std::unexpected(r.unexpected(kExpected));
  TRY(r.begin_array());
  settings::MiniPlayerPos pos;
  std::int32_t* coordinates[] = {&pos.x, &pos.y};
  Reader::Items items;
  for (std::size_t i = 0; i < 2; ++i) {
    bool more = TRY(r.next_element(items));
    // The array closed too soon. Here i is the number of elements already read: 0 for [], 1 for
    // [7].
    if (!more) return std::unexpected(r.array_error(invalid_length(i, kExpected)));
    *coordinates[i] = TRY(r.read_integer<std::int32_t>());
  }
  TRY(r.end_array());
  return pos;
}

// The length is known beforehand, yet the elements are read first, so errors come in the same
// order as in the text reader: ["a"] fails on its element, not on its length.
Result<settings::MiniPlayerPos> Codec<settings::MiniPlayerPos>::from_value(const Value& v, Words words,
                                                                          std::string_view) {
  if (!v.is_array()) return std::unexpected(invalid_type(describe(v, words), kExpected));
  settings::MiniPlayerPos pos;
  std::int32_t* coordinates[] = {&pos.x, &pos.y};
  for (std::size_t i = 0; i < 2 && i < v.size(); ++i) *coordinates[i] = TRY(get<std::int32_t>(v[i], words));
  // [4] fails here with length 1; [1, 2, 3] passes this line and fails on the next with length 3
  // and kFewerElements as the expectation.
  if (v.size() < 2) return std::unexpected(invalid_length(v.size(), kExpected));
  if (v.size() > 2) return std::unexpected(invalid_length(v.size(), settings::kFewerElements));
  return pos;
}

}  // namespace talvo_browser::core::json

namespace talvo_browser::core::settings {

namespace {

// The value of type T that stands next in the text, or in a value.
template <class T>
json::Result<T> from_text(json::Reader& reader) {
  // Value-initialised, so members with initialisers start from them (a WindowState is 1280 by 820)
  // and an optional starts empty. If the read fails, TRY returns the error and out is dropped.
  T out{};
  TRY(fields::read(reader, out));
  return out;
}

template <class T>
json::Result<T> from_value(const json::Value& value) {
  T out{};
  TRY(fields::read(value, out));
  return out;
}

}  // namespace

#define TALVO_SETTINGS_RECORD_DEF_(name, Type)                                                      \
  void serialize_##name(json::Writer& writer, const Type& record) { fields::write(writer, record); } \
  json::Result<Type> name##_from_text(json::Reader& reader) { return from_text<Type>(reader); }   \
  json::Result<Type> name##_from_value(json::Value value) { return from_value<Type>(value); }

// Lists, maps and enumerations follow the same pattern below, without a writer; the enumerations
// add a lookup by variant name.
TALVO_SETTINGS_RECORD_DEF_(time_limit, TimeLimit)
TALVO_SETTINGS_RECORD_DEF_(boost, Boost)
TALVO_SETTINGS_RECORD_DEF_(space, Space)
TALVO_SETTINGS_RECORD_DEF_(side_app, SideApp)
TALVO_SETTINGS_RECORD_DEF_(window_state, WindowState)
TALVO_SETTINGS_RECORD_DEF_(sync_source, SyncSource)
#undef TALVO_SETTINGS_RECORD_DEF_

#define TALVO_SETTINGS_COLLECTION_DEF_(name, Type)                                              \
  json::Result<Type> name##_from_text(json::Reader& reader) { return from_text<Type>(reader); } \
  json::Result<Type> name##_from_value(json::Value value) { return from_value<Type>(value); }

TALVO_SETTINGS_COLLECTION_DEF_(time_limits, std::vector<TimeLimit>)
TALVO_SETTINGS_COLLECTION_DEF_(spaces, std::vector<Space>)
TALVO_SETTINGS_COLLECTION_DEF_(side_apps, std::vector<SideApp>)
TALVO_SETTINGS_COLLECTION_DEF_(host_map, HostSelectors)
TALVO_SETTINGS_COLLECTION_DEF_(boost_map, HostBoosts)
#undef TALVO_SETTINGS_COLLECTION_DEF_

#define TALVO_SETTINGS_ENUM_DEF_(name, Type)                                                    \
  json::Result<Type> name##_from_text(json::Reader& reader) { return from_text<Type>(reader); } \
  json::Result<Type> name##_from_value(json::Value value) { return from_value<Type>(value); }   \
  json::Result<Type> name##_variant_id(std::string_view variant) { return variant_id<Type>(variant); }

TALVO_SETTINGS_ENUM_DEF_(tab_layout, TabLayout)
TALVO_SETTINGS_ENUM_DEF_(theme, Theme)
TALVO_SETTINGS_ENUM_DEF_(glass_effect, GlassEffect)
TALVO_SETTINGS_ENUM_DEF_(url_display, UrlDisplay)
TALVO_SETTINGS_ENUM_DEF_(startup, Startup)
TALVO_SETTINGS_ENUM_DEF_(preload, Preload)
TALVO_SETTINGS_ENUM_DEF_(tracking_prevention, TrackingPrevention)
#undef TALVO_SETTINGS_ENUM_DEF_

json::Result<std::vector<std::string>> string_list_from_value(json::Value value) {
  return from_value<std::vector<std::string>>(value);
}

// The type asked for is the bare pair, while Settings holds an optional one, so null does not
// stand for "no position" here.
json::Result<MiniPlayerPos> mini_player_pos_from_value(json::Value value) {
  return from_value<MiniPlayerPos>(value);
}

json::Result<std::optional<SyncSource>> sync_source_option_from_text(json::Reader& reader) {
  return from_text<std::optional<SyncSource>>(reader);
}

// Walks the field table in order and returns the first position whose name matches, so the
// numbering follows the table: "targetProfile" is found at 2.
std::size_t sync_source_field_id(std::string_view name) {
  const auto& fields = json_record(static_cast<const SyncSource*>(nullptr)).fields();
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i].named(name)) return i;
  // One past the last index stands for an unknown name, which is 5 while the table has five
  // entries.
  return fields.size();
}

}  // namespace talvo_browser::core::settings
