// context-menu: the page context menu built from a right-click's target, the engine's items
// and what the clicked view allows.

#include "args.h"
#include "win/menu/context.h"

namespace talvo_browser::probe {
namespace {

using core::json::Value;
namespace menu = win::menu;

// A missing key and a value of another type both give empty text, so a wrong field never refuses
// the input.
std::string text_of(const Value& v, const char* key) {
  auto it = v.find(key);
  return it != v.end() && it->is_string() ? it->get<std::string>() : std::string();
}
// Keeps "absent" apart from "empty", which text_of cannot: "link": "" gives an empty text that is
// present, while "link": null or no "link" gives no value.
std::optional<std::string> optional_text(const Value& v, const char* key) {
  auto it = v.find(key);
  if (it == v.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}
// Only a JSON true or false counts. A 1 or "true" gives the fallback, just as a missing key does.
bool flag(const Value& v, const char* key, bool otherwise = false) {
  auto it = v.find(key);
  return it != v.end() && it->is_boolean() ? it->get<bool>() : otherwise;
}

// Calls itself for each child, so submenus keep their depth and order as given.
menu::EngineMenuItem item_of(const Value& v) {
  menu::EngineMenuItem item;
  item.name = text_of(v, "name");
  item.label = text_of(v, "label");
  // Anything but an integer leaves the command at the struct's own default.
  if (auto it = v.find("command"); it != v.end() && it->is_number_integer()) item.command = it->get<std::int32_t>();
  // An item is enabled unless the input says false, while checked and separator need an explicit
  // true.
  item.enabled = flag(v, "enabled", true);
  item.checked = flag(v, "checked");
  item.separator = flag(v, "separator");
  if (auto it = v.find("children"); it != v.end() && it->is_array()) {
    for (const Value& child : *it) item.children.push_back(item_of(child));
  }
  return item;
}

// "kind" is the position of the held alternative in the variant, so reordering or inserting
// alternatives there changes the numbers printed here.
Value action_json(const menu::ContextAction& action) {
  Value out{{"kind", action.index()}};
  std::visit(
      [&]<class A>(const A& a) {
        if constexpr (std::is_same_v<A, menu::act::Engine>) out["command"] = a.command;
        if constexpr (std::is_same_v<A, menu::act::OpenTab>) {
          out["url"] = a.url;
          out["incognito"] = a.incognito;
          out["foreground"] = a.foreground;
        }
        // The requires tests look at members, not type names: a new alternative with a url or text
        // member is printed without a change here. OpenTab is left out because its url is already
        // written above. An alternative with none of these members prints only its kind.
        if constexpr (requires { a.url; } && !std::is_same_v<A, menu::act::OpenTab>) out["url"] = a.url;
        if constexpr (requires { a.text; }) out["text"] = a.text;
      },
      action);
  return out;
}

Outcome context_menu(const std::string& input, const std::vector<std::string>&) {
  auto in = json_input(input);
  if (!in) return refused(in.error().text());
  if (!in->is_object()) return refused("không phải một đối tượng");
  // Without "target" or "context" an empty object stands in, so the helpers give empty texts,
  // absent values and false, and the menu is still built.
  const Value target = in->contains("target") ? (*in)["target"] : Value::object();
  const Value context = in->contains("context") ? (*in)["context"] : Value::object();
  // The four optional texts go through optional_text, so the builder can tell a link with an empty
  // address from no link at all.
  menu::ContextTarget t{.page_url = text_of(target, "pageUrl"),
                        .link = optional_text(target, "link"),
                        .image = optional_text(target, "image"),
                        .media = optional_text(target, "media"),
                        .selection = optional_text(target, "selection"),
                        .video = flag(target, "video"),
                        .audio = flag(target, "audio"),
                        .editable = flag(target, "editable")};
  std::vector<menu::EngineMenuItem> items;
  // Missing "items", or a value that is not an array, means the engine offered nothing; it is not
  // an error.
  if (auto it = in->find("items"); it != in->end() && it->is_array()) {
    for (const Value& v : *it) items.push_back(item_of(v));
  }
  const menu::MenuContext c{.search_engine = text_of(context, "searchEngine"),
                            .can_go_back = flag(context, "canGoBack"),
                            .can_go_forward = flag(context, "canGoForward"),
                            .incognito = flag(context, "incognito"),
                            .internal_page = flag(context, "internalPage"),
                            .side_app = flag(context, "sideApp"),
                            .split_offered = flag(context, "splitOffered")};
  Value out = Value::array();
  for (const menu::ContextMenuEntry& e : menu::build_context_menu(t, items, c)) {
    if (e.separator) {
      // A separator prints as {"sep": true} alone, since its label, icon and action are not looked
      // at.
      out.push_back(Value{{"sep", true}});
      continue;
    }
    // Entries go out in the builder's order, so a change of order there shows in the output as
    // well as a change of content.
    out.push_back(Value{{"label", e.label},
                        {"icon", e.icon},
                        {"hint", e.hint},
                        {"enabled", e.enabled},
                        {"checked", e.checked},
                        {"action", action_json(e.action)}});
  }
  return compact(out);
}

}  // namespace

TALVO_PROBE_DOMAIN("context-menu", context_menu);

}  // namespace talvo_browser::probe
