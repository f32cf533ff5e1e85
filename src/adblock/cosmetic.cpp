// Cosmetic rules for a page.

#include <algorithm>
#include <unordered_set>

#include "adblock/context.h"
#include "adblock/hash.h"
#include "adblock/syntax/cosmetic.h"

namespace talvo_browser::adblock {
namespace {

using namespace format;
using syntax::CosmeticKind;

// The page's own filters and the selectors its exceptions lift. Bodies are interned in
// the image, so one offset stands for one text.
struct HostRules {
  // Ids in the order found, with repeats possible; cosmetic_rules drops those when it adds them.
  std::vector<uint32_t> filters;
  std::vector<std::pair<uint8_t, uint32_t>> lifted;  // (kind, body offset)
  bool all_scriptlets_lifted = false;

  // An exception lifts only filters of its own kind with the same body, so a Hide exception leaves
  // a Scriptlet with that text alone. The Scriptlet exception without a body works through the
  // flag instead and lifts every scriptlet.
  bool is_lifted(const CosmeticFilter& c) const {
    if (c.kind == static_cast<uint16_t>(CosmeticKind::Scriptlet) && all_scriptlets_lifted) return true;
    return std::find(lifted.begin(), lifted.end(), std::make_pair(c.kind, c.body_begin)) != lifted.end();
  }
};

// A filter whose hosts exclude some applies only where its DomainList lets it.
bool applies(const Image& image, uint32_t id, const CosmeticFilter& c, const PageInfo& page) {
  // The flag is tested first, so a filter without domains costs no list lookup. Offset 0 means
  // there is no list, which lets the filter through.
  if (!(c.flags & kCosmeticHasDomains)) return true;
  uint32_t list = image.cosmetic_domains(id);
  return list == 0 || domain_list_allows(image.domain_words(), list, page.keys);
}

HostRules host_rules(const Image& image, const PageInfo& page) {
  HostRules rules;
  if (!page.has_host) return rules;
  IndexView v = image.index(image.cosmetic_index().hosts);
  if (v.count == 0) return rules;
  auto take = [&](uint64_t key) {
    IndexView::Range r = v.find(bloom_mix(key));
    for (uint32_t e = r.begin; e < r.end; ++e) {
      uint32_t id = v.value(e);
      const CosmeticFilter& c = image.cosmetic(id);
      // Exceptions pass this test too, so one that excludes this host lifts nothing on it.
      if (!applies(image, id, c, page)) continue;
      if (c.flags & kCosmeticException) {
        if (c.kind == static_cast<uint16_t>(CosmeticKind::Scriptlet) && c.body_len == 0) {
          rules.all_scriptlets_lifted = true;
        } else {
          rules.lifted.emplace_back(c.kind, c.body_begin);
        }
      } else {
        rules.filters.push_back(id);
      }
    }
  };
  const HostKeys& k = page.keys;
  for (int i = k.count - 1; i >= 0; --i) take(k.suffix[i]);
  for (int i = k.entity_count - 1; i >= 0; --i) take(k.entity[i]);
  return rules;
}

// The first argument becomes the name and the rest move into args: the arguments a, b, c give name
// a and args b, c. A body without arguments gives an empty Scriptlet.
Scriptlet parse_scriptlet(std::string_view body) {
  std::vector<std::string> parts = syntax::scriptlet_arguments(body);
  Scriptlet s;
  if (!parts.empty()) {
    s.name = std::move(parts.front());
    s.args.assign(std::make_move_iterator(parts.begin() + 1), std::make_move_iterator(parts.end()));
  }
  return s;
}

}  // namespace

CosmeticRules cosmetic_rules(const Image& image, std::string_view page_url) {
  CosmeticRules out;
  // The reference is to this thread's cached page, so don't ask for another page while it is in
  // use.
  const PageInfo& page = page_info(image, page_url);
  if (page.document) {
    out.generichide = true;
    return out;
  }
  bool hide_off = page.elemhide;
  // elemhide implies generichide. It also makes add drop the host's own Hide and Procedural
  // filters, while scriptlets still go out.
  out.generichide = page.generichide || page.elemhide;
  HostRules rules = host_rules(image, page);
  std::unordered_set<uint32_t> seen;
  auto add = [&](uint32_t id) {
    const CosmeticFilter& c = image.cosmetic(id);
    if (rules.is_lifted(c)) return;
    std::string_view body = image.str(c.body_begin, c.body_len);
    switch (static_cast<CosmeticKind>(c.kind)) {
      case CosmeticKind::Hide:
        if (!hide_off && seen.insert(c.body_begin).second) out.hide.push_back(body);
        break;
      case CosmeticKind::Procedural:
        if (!hide_off && seen.insert(c.body_begin).second) out.procedural.push_back(body);
        break;
      case CosmeticKind::Scriptlet:
        if (seen.insert(c.body_begin).second) out.scriptlets.push_back(parse_scriptlet(body));
        break;
    }
  };
  // Host filters go first, so a generic filter that repeats one of their bodies is the one
  // dropped.
  for (uint32_t id : rules.filters) add(id);
  const CosmeticIndex& ci = image.cosmetic_index();
  const uint32_t* generic = image.ids() + ci.generic_begin;
  for (uint32_t i = 0; i < ci.generic_count; ++i) {
    const CosmeticFilter& c = image.cosmetic(generic[i]);
    bool hiding = c.kind != static_cast<uint16_t>(CosmeticKind::Scriptlet);
    if (hiding && out.generichide) continue;
    // Host filters had this check in host_rules; generic ones can exclude hosts as well, so they
    // get it here.
    if (!applies(image, generic[i], c, page)) continue;
    add(generic[i]);
  }
  return out;
}

std::vector<std::string_view> generic_selectors(const Image& image, std::string_view page_url,
                                                std::span<const std::string_view> classes,
                                                std::span<const std::string_view> ids) {
  std::vector<std::string_view> out;
  const PageInfo& page = page_info(image, page_url);
  if (page.document || page.elemhide || page.generichide) return out;
  const CosmeticIndex& ci = image.cosmetic_index();
  // Asked before host_rules, whose lookups would be wasted with nothing to find.
  if (ci.classes.count == 0 && ci.ids.count == 0) return out;
  HostRules rules = host_rules(image, page);
  // Shared by both lookups, so a selector filed under a class and an id comes back once. It lasts
  // for one call: a later call for the same page can return the selector again.
  std::unordered_set<uint32_t> seen;
  auto lookup = [&](const HashIndex& index, std::span<const std::string_view> names) {
    IndexView v = image.index(index);
    if (v.count == 0) return;
    for (std::string_view name : names) {
      IndexView::Range r = v.find(bloom_mix(hash_token(name)));
      for (uint32_t e = r.begin; e < r.end; ++e) {
        uint32_t id = v.value(e);
        const CosmeticFilter& c = image.cosmetic(id);
        if (!applies(image, id, c, page)) continue;
        if (rules.is_lifted(c) || !seen.insert(c.body_begin).second) continue;
        out.push_back(image.str(c.body_begin, c.body_len));
      }
    }
  };
  lookup(ci.classes, classes);
  lookup(ci.ids, ids);
  return out;
}

}  // namespace talvo_browser::adblock
