// Offers and the merge of a page's reports into them.

#include <algorithm>
#include <cmath>

#include "core/mediafile/merge.h"

namespace talvo_browser::core::mediafile {
namespace {

double clean_duration(double d) { return std::isfinite(d) && d > 0 ? d : 0; }

// Addresses are compared byte for byte, so two spellings of one address count as two variants.
bool has_variant(const MediaOffer& offer, std::string_view address) {
  return std::any_of(offer.variants.begin(), offer.variants.end(),
                     [&](const MediaVariant& v) { return v.url == address; });
}

// The offer's own url is compared apart from the variants, which covers an offer not made by
// create() whose list lacks it.
bool names_the_offer(const MediaOffer& offer, std::string_view address) {
  return offer.url == address || has_variant(offer, address);
}

}  // namespace

json::Value offer_json(const MediaOffer& offer) {
  json::Value variants = json::Value::array();
  for (const MediaVariant& v : offer.variants)
    variants.push_back({{"url", v.url}, {"label", v.label}, {"height", v.height}});
  // JSON has no number for infinity or NaN, and the public duration field can be set without
  // clean_duration.
  return {{"url", offer.url},
          {"kind", offer.kind},
          {"name", offer.name},
          {"duration", std::isfinite(offer.duration) ? json::Value(offer.duration) : json::Value(nullptr)},
          {"variants", std::move(variants)}};
}

MediaOffer MediaOffer::create(std::string_view address, std::string_view kind, double duration,
                              std::string_view label, std::uint32_t hint) {
  MediaOffer offer{std::string(address), std::string(kind), media_file_name(address, kind), clean_duration(duration),
                   {}, media_name_key(address)};
  // The list is still empty here, so this add succeeds and an offer from create() starts with one
  // variant.
  offer.add_variant(address, label, hint);
  return offer;
}

bool MediaOffer::add_variant(std::string_view address, std::string_view label, std::uint32_t hint) {
  if (variants.size() >= kMaxVariants || has_variant(*this, address)) return false;
  auto [height, text] = media_quality(address, label, hint);
  variants.push_back({std::string(address), std::move(text), height});
  // The new variant was appended last, so the stable sort leaves it behind those of equal height:
  // 720, 480 and a new 720 become 720, new 720, 480.
  std::stable_sort(variants.begin(), variants.end(),
                   [](const MediaVariant& a, const MediaVariant& b) { return a.height > b.height; });
  return true;
}

bool merge_media_report(std::vector<MediaOffer>& offers, const ipc::ContentMsg::MediaFound& report,
                        std::string_view page_address) {
  // Anything but "audio" counts as video, so offers made here hold one of two kinds and the
  // comparison in matches is exact.
  const std::string_view kind = report.kind == "audio" ? "audio" : "video";
  if (!can_save(report.url, page_address)) return false;

  // The pointers lead into the report, which outlives this call. Refused variants and repeats of
  // the main address do not use up the limit of eight.
  std::vector<const ipc::MediaVariantIn*> extras;
  if (report.variants) {
    for (const ipc::MediaVariantIn& v : *report.variants) {
      if (extras.size() == kMaxExtraVariants) break;
      if (v.url != report.url && can_save(v.url, page_address)) extras.push_back(&v);
    }
  }

  const std::string_view label = report.label ? std::string_view(*report.label) : std::string_view();
  const std::uint32_t hint = std::min(report.height.value_or(0), kMaxHeightHint);
  // Made only when an offer needs them: most reports repeat a known address.
  std::optional<std::uint32_t> height;
  // Both values depend on the report alone, so they are worked out once and reused for the offers
  // tested later.
  std::optional<std::string> key;
  // A shared address is enough for a match. A match by name also needs a known height on both
  // sides: clip_1080p.mp4 joins an offer holding clip_720p.mp4, while clip.mp4 with no label or
  // hint joins only by address.
  auto matches = [&](const MediaOffer& offer) {
    if (offer.kind != kind) return false;
    if (names_the_offer(offer, report.url)) return true;
    for (const ipc::MediaVariantIn* e : extras)
      if (names_the_offer(offer, e->url)) return true;
    if (std::none_of(offer.variants.begin(), offer.variants.end(), [](const MediaVariant& v) { return v.height != 0; }))
      return false;
    if (!height) height = media_quality(report.url, label, hint).first;
    if (*height == 0) return false;
    if (!key) key = media_name_key(report.url);
    // An offer that was not made by create() may lack its key.
    if (!offer.name_key.empty()) return offer.name_key == *key;
    return media_name_key(offer.url) == *key;
  };

  auto found = std::find_if(offers.begin(), offers.end(), matches);
  bool made = false;
  if (found == offers.end()) {
    if (offers.size() >= kMaxOffers) return false;
    offers.push_back(MediaOffer::create(report.url, kind, report.duration.value_or(0), label, hint));
    found = std::prev(offers.end());
    made = true;
  }
  // Counted after create(), whose variant already holds report.url, so the next add does nothing
  // for a new offer. Comparing counts is enough because add_variant never removes or replaces one.
  const std::size_t before = found->variants.size();
  found->add_variant(report.url, label, hint);
  // The hint goes with report.url alone; an extra takes its height from its own label or path, or
  // stays at 0.
  for (const ipc::MediaVariantIn* e : extras) found->add_variant(e->url, e->label, 0);
  return made || found->variants.size() != before;
}

}  // namespace talvo_browser::core::mediafile
