#include "core/settings/records.h"

#include "core/settings/fields.h"

namespace talvo_browser::core::settings {

namespace fields {

namespace {

template <class T>
Status assign(json::Result<T> result, T& out) {
  SETTINGS_CHECK(result);
  out = std::move(*result);
  return {};
}

template <class T>
Status read_integer(Reader& r, T& out) {
  return assign(r.read_integer<T>(), out);
}

template <class T>
Status read_scalar(Value&& v, T& out) {
  return assign(json::get<T>(v, kWords), out);
}

}  // namespace

Status read(Reader& r, bool& out) { return assign(r.read_bool(), out); }
Status read(Reader& r, std::uint32_t& out) { return read_integer(r, out); }
Status read(Reader& r, std::uint64_t& out) { return read_integer(r, out); }
Status read(Reader& r, std::int32_t& out) { return read_integer(r, out); }

Status read(Reader& r, std::string& out) {
  auto text = r.read_string();
  SETTINGS_CHECK(text);
  out.assign(*text);
  return {};
}

Status read(Reader& r, std::optional<MiniPlayerPos>& out) {
  auto null = r.read_null();
  SETTINGS_CHECK(null);
  if (*null) {
    out.reset();
    return {};
  }
  if (r.peek() != '[') return std::unexpected(r.unexpected(kPair));
  SETTINGS_CHECK(r.begin_array());
  MiniPlayerPos pos;
  std::int32_t* coordinates[] = {&pos.x, &pos.y};
  Reader::Items items;
  for (std::size_t i = 0; i < 2; ++i) {
    auto more = r.next_element(items);
    SETTINGS_CHECK(more);
    if (!*more) return std::unexpected(r.array_error(json::invalid_length(i, kPair)));
    SETTINGS_CHECK(read(r, *coordinates[i]));
  }
  SETTINGS_CHECK(r.end_array());
  out = pos;
  return {};
}

Status read(Reader& r, std::optional<SyncSource>& out) {
  auto null = r.read_null();
  SETTINGS_CHECK(null);
  if (*null) {
    out.reset();
    return {};
  }
  SyncSource source;
  SETTINGS_CHECK(read(r, source));
  out = std::move(source);
  return {};
}

Status read(Value&& v, bool& out) { return read_scalar(std::move(v), out); }
Status read(Value&& v, std::uint32_t& out) { return read_scalar(std::move(v), out); }
Status read(Value&& v, std::uint64_t& out) { return read_scalar(std::move(v), out); }
Status read(Value&& v, std::int32_t& out) { return read_scalar(std::move(v), out); }

Status read(Value&& v, std::string& out) {
  if (!v.is_string()) return std::unexpected(json::invalid_type(json::describe(v, kWords), "a string"));
  out = std::move(v.get_ref<std::string&>());
  return {};
}

Status read(Value&& v, std::optional<MiniPlayerPos>& out) {
  if (v.is_null()) {
    out.reset();
    return {};
  }
  auto pos = mini_player_pos_from_value(std::move(v));
  SETTINGS_CHECK(pos);
  out = *pos;
  return {};
}

Status read(Value&& v, std::optional<SyncSource>& out) {
  if (v.is_null()) {
    out.reset();
    return {};
  }
  auto source = sync_source_from_value(std::move(v));
  SETTINGS_CHECK(source);
  out = std::move(*source);
  return {};
}

void write(json::Writer& w, const std::optional<MiniPlayerPos>& pos) {
  if (!pos) {
    w.null();
    return;
  }
  w.begin_array().put(pos->x).put(pos->y).end_array();
}

Value to_value(const std::optional<MiniPlayerPos>& pos) {
  if (!pos) return nullptr;
  return Value::array({pos->x, pos->y});
}

}  // namespace fields

namespace {

// The value of type T that stands next in the text, or in a value.
template <class T>
json::Result<T> from_text(json::Reader& reader) {
  T out{};
  SETTINGS_CHECK(fields::read(reader, out));
  return out;
}

template <class T>
json::Result<T> from_value(json::Value value) {
  T out{};
  SETTINGS_CHECK(fields::read(std::move(value), out));
  return out;
}

}  // namespace

#define TALVO_SETTINGS_RECORD_DEF_(name, Type)                                                     \
  void serialize_##name(json::Writer& writer, const Type& record) { fields::write(writer, record); } \
  json::Value name##_to_value(const Type& record) { return fields::to_value(record); }            \
  json::Result<Type> name##_from_text(json::Reader& reader) { return from_text<Type>(reader); }  \
  json::Result<Type> name##_from_value(json::Value value) { return from_value<Type>(std::move(value)); }

TALVO_SETTINGS_RECORD_DEF_(time_limit, TimeLimit)
TALVO_SETTINGS_RECORD_DEF_(boost, Boost)
TALVO_SETTINGS_RECORD_DEF_(space, Space)
TALVO_SETTINGS_RECORD_DEF_(side_app, SideApp)
TALVO_SETTINGS_RECORD_DEF_(window_state, WindowState)
TALVO_SETTINGS_RECORD_DEF_(sync_source, SyncSource)
#undef TALVO_SETTINGS_RECORD_DEF_

#define TALVO_SETTINGS_COLLECTION_DEF_(name, Type)                                              \
  json::Result<Type> name##_from_text(json::Reader& reader) { return from_text<Type>(reader); } \
  json::Result<Type> name##_from_value(json::Value value) { return from_value<Type>(std::move(value)); }

TALVO_SETTINGS_COLLECTION_DEF_(time_limits, std::vector<TimeLimit>)
TALVO_SETTINGS_COLLECTION_DEF_(spaces, std::vector<Space>)
TALVO_SETTINGS_COLLECTION_DEF_(side_apps, std::vector<SideApp>)
TALVO_SETTINGS_COLLECTION_DEF_(host_map, HostSelectors)
TALVO_SETTINGS_COLLECTION_DEF_(boost_map, HostBoosts)
#undef TALVO_SETTINGS_COLLECTION_DEF_

#define TALVO_SETTINGS_ENUM_DEF_(name, Type)                                                      \
  json::Result<Type> name##_from_text(json::Reader& reader) { return from_text<Type>(reader); }   \
  json::Result<Type> name##_from_value(json::Value value) { return from_value<Type>(std::move(value)); } \
  json::Result<Type> name##_variant_id(std::string_view variant) { return fields::variant_id<Type>(variant); }

TALVO_SETTINGS_ENUM_DEF_(tab_layout, TabLayout)
TALVO_SETTINGS_ENUM_DEF_(theme, Theme)
TALVO_SETTINGS_ENUM_DEF_(glass_effect, GlassEffect)
TALVO_SETTINGS_ENUM_DEF_(url_display, UrlDisplay)
TALVO_SETTINGS_ENUM_DEF_(startup, Startup)
TALVO_SETTINGS_ENUM_DEF_(preload, Preload)
TALVO_SETTINGS_ENUM_DEF_(tracking_prevention, TrackingPrevention)
#undef TALVO_SETTINGS_ENUM_DEF_

json::Result<std::vector<std::string>> string_list_from_value(json::Value value) {
  return from_value<std::vector<std::string>>(std::move(value));
}

json::Result<MiniPlayerPos> mini_player_pos_from_value(json::Value value) {
  using fields::kPair;
  if (!value.is_array()) return std::unexpected(json::invalid_type(json::describe(value, fields::kWords), kPair));
  MiniPlayerPos pos;
  std::size_t count = value.size();
  if (count > 0) SETTINGS_CHECK(fields::read(std::move(value[0]), pos.x));
  if (count > 1) SETTINGS_CHECK(fields::read(std::move(value[1]), pos.y));
  if (count < 2) return std::unexpected(json::invalid_length(count, kPair));
  if (count > 2) return std::unexpected(json::invalid_length(count, fields::kFewerElements));
  return pos;
}

json::Result<std::optional<SyncSource>> sync_source_option_from_text(json::Reader& reader) {
  return from_text<std::optional<SyncSource>>(reader);
}

std::size_t sync_source_field_id(std::string_view name) { return fields::member_index<SyncSource>(name); }

}  // namespace talvo_browser::core::settings
