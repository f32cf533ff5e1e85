/*
 * Exercises how reports of found media are folded into a list of offers, each holding several
 * addresses of one media in different qualities. The first test builds a single offer with create
 * and add_variant. The others feed merge_media_report one report after another, which opens an
 * offer, adds variants to an existing one or leaves the list alone, and returns whether anything
 * changed. The offers vector is kept across calls, so the order of the reports matters.
 */
#include "core/mediafile/merge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace talvo_browser::core::mediafile {
namespace {

using Report = ipc::ContentMsg::MediaFound;
constexpr std::string_view kPage = "https://page.example/watch";

Report report(std::string url, std::string kind = "video", std::optional<std::uint32_t> height = std::nullopt) {
  Report r;
  r.url = std::move(url);
  r.kind = std::move(kind);
  r.height = height;
  return r;
}

// Keeps the stored order, so comparing the result checks the sorting as well as the content.
std::vector<std::string> urls(const MediaOffer& offer) {
  std::vector<std::string> out;
  for (const MediaVariant& v : offer.variants) out.push_back(v.url);
  return out;
}

TEST(MediaOffers, CreateAndAddVariant) {
  // The label is empty and the height hint 0, so the 480 can only come from the file name.
  MediaOffer offer = MediaOffer::create("https://m.example/a_480.mp4", "video", 12.5, "", 0);
  EXPECT_EQ(offer.name, "a_480.mp4");
  EXPECT_EQ(offer.duration, 12.5);
  ASSERT_EQ(offer.variants.size(), 1u);
  EXPECT_EQ(offer.variants[0], (MediaVariant{"https://m.example/a_480.mp4", "480p", 480}));

  // Nothing in x or y tells a height, so both count as 0 and end up behind 1080, 720 and 480
  // although they arrived before two of those.
  EXPECT_TRUE(offer.add_variant("https://m.example/x", "", 0));
  EXPECT_TRUE(offer.add_variant("https://m.example/y", "", 0));
  EXPECT_TRUE(offer.add_variant("https://m.example/hi", "1080p", 0));
  EXPECT_TRUE(offer.add_variant("https://m.example/z", "720", 0));
  // A known address is refused even with a better label: x keeps height 0 and does not move to the
  // front.
  EXPECT_FALSE(offer.add_variant("https://m.example/x", "4K", 0));  // known address
  EXPECT_EQ(urls(offer), (std::vector<std::string>{"https://m.example/hi", "https://m.example/z",
                                                   "https://m.example/a_480.mp4", "https://m.example/x",
                                                   "https://m.example/y"}));  // ties keep arrival
  // Five variants are held by now, so three more fill the offer to eight. The ninth is refused
  // although its 4K label would sort first; nothing is pushed out for it.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(offer.add_variant("https://m.example/more" + std::to_string(i), "", 0));
  EXPECT_FALSE(offer.add_variant("https://m.example/ninth", "4K", 0));
  EXPECT_EQ(offer.variants.size(), kMaxVariants);

  // Durations that are not finite and positive are stored as 0, so a reader of the offer never
  // meets NaN or infinity.
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -3.0, 0.0})
    EXPECT_EQ(MediaOffer::create("https://m.example/a.mp4", "video", bad, "", 0).duration, 0) << bad;
}

TEST(MediaOffers, QualitiesOfOneMediaMergeByNameKey) {
  std::vector<MediaOffer> offers;
  EXPECT_TRUE(merge_media_report(offers, report("https://m.example/clip.mp4"), kPage));
  // All three names reduce to the key "clip". The 1080p report joins the offer opened by the 720p
  // one and sorts ahead of it, while the url of that offer stays the address it was opened with.
  EXPECT_TRUE(merge_media_report(offers, report("https://m.example/clip_720p.mp4", "video", 720), kPage));
  EXPECT_TRUE(merge_media_report(offers, report("https://m.example/clip_1080p.mp4", "video", 1080), kPage));
  ASSERT_EQ(offers.size(), 2u);  // the first offer had no variant of known height
  EXPECT_EQ(urls(offers[0]), std::vector<std::string>{"https://m.example/clip.mp4"});
  EXPECT_EQ(offers[1].url, "https://m.example/clip_720p.mp4");
  EXPECT_EQ(urls(offers[1]),
            (std::vector<std::string>{"https://m.example/clip_1080p.mp4", "https://m.example/clip_720p.mp4"}));

  // The same report again: nothing changes, nobody is told.
  std::vector<MediaOffer> before = offers;
  EXPECT_FALSE(merge_media_report(offers, report("https://m.example/clip_1080p.mp4", "video", 1080), kPage));
  EXPECT_EQ(offers, before);

  // An audio report never joins a video offer.
  EXPECT_TRUE(merge_media_report(offers, report("https://m.example/clip_720p.mp4", "audio", 720), kPage));
  // The address is already a variant of the video offer, so even an exact match does not join
  // offers of different kinds.
  ASSERT_EQ(offers.size(), 3u);
  EXPECT_EQ(offers[2].kind, "audio");
  EXPECT_EQ(offers[2].name, "clip_720p.mp4");
  EXPECT_EQ(offers[0].kind, "video");
}

TEST(MediaOffers, ExtraVariantsJoinAndMatch) {
  std::vector<MediaOffer> offers;
  // The label is read before the height hint: SD gives 480 although the report says 360. The kind
  // "movie" is not a known one and is stored as video.
  Report first = report("https://m.example/base.mp4", "movie", 360);
  first.label = "SD";
  first.duration = 61.0;
  first.variants = std::vector<ipc::MediaVariantIn>{
      {"https://m.example/base.mp4", "dup"},         // the report's own address
      {"https://m.example/hls.m3u8", "1080p"},       // refused
      {"https://m.example/high.mp4", "1080p"},
      {"https://m.example/mid.mp4", ""},
  };
  EXPECT_TRUE(merge_media_report(offers, first, kPage));
  ASSERT_EQ(offers.size(), 1u);
  EXPECT_EQ(offers[0].kind, "video");
  EXPECT_EQ(offers[0].duration, 61.0);
  // Of the four extra variants only two are added. The report's own address keeps what its SD
  // label gave, so the "dup" entry does not replace it.
  EXPECT_EQ(offers[0].variants, (std::vector<MediaVariant>{{"https://m.example/high.mp4", "1080p", 1080},
                                                           {"https://m.example/base.mp4", "480p", 480},
                                                           {"https://m.example/mid.mp4", "", 0}}));

  // A new address whose extra variant is a known one joins that offer.
  Report other = report("https://cdn2.example/other.webm");
  // Host and file name match nothing in the offer; the one shared address is enough. It adds no
  // second entry for itself, so the count goes from 3 to 4 through other.webm alone.
  other.variants = std::vector<ipc::MediaVariantIn>{{"https://m.example/mid.mp4", ""}};
  EXPECT_TRUE(merge_media_report(offers, other, kPage));
  ASSERT_EQ(offers.size(), 1u);
  EXPECT_EQ(offers[0].variants.size(), 4u);

  // At most 8 extra variants are taken from one report.
  Report many = report("https://n.example/n.mp4");
  many.variants.emplace();
  for (int i = 0; i < 12; ++i) many.variants->push_back({"https://n.example/" + std::to_string(i) + ".mp4", ""});
  merge_media_report(offers, many, kPage);
  ASSERT_EQ(offers.size(), 2u);
  EXPECT_EQ(offers[1].variants.size(), 8u);
  // The report's own address takes the first of eight places, leaving seven for the extras 0 to 6.
  // None of them has a height, so they stay in arrival order and 6.mp4 is last.
  EXPECT_EQ(offers[1].variants.back().url, "https://n.example/6.mp4");
}

TEST(MediaOffers, RefusedReportsAndTheOfferLimit) {
  std::vector<MediaOffer> offers;
  EXPECT_FALSE(merge_media_report(offers, report("https://m.example/live.m3u8"), kPage));
  EXPECT_FALSE(merge_media_report(offers, report("blob:https://page.example/1"), kPage));
  // The media address could be saved by itself; the page it was found on makes the report fail.
  EXPECT_FALSE(merge_media_report(offers, report("https://m.example/a.mp4"), "https://www.twitch.tv/x"));
  EXPECT_TRUE(offers.empty());

  // The names m0 to m7 give eight different keys, so each report opens an offer of its own.
  for (int i = 0; i < 8; ++i)
    EXPECT_TRUE(merge_media_report(offers, report("https://m.example/m" + std::to_string(i) + ".mp4"), kPage));
  // A full list refuses the new report and keeps the offers it has.
  EXPECT_FALSE(merge_media_report(offers, report("https://m.example/ninth.mp4"), kPage));
  EXPECT_EQ(offers.size(), kMaxOffers);

  // The hint is capped.
  std::vector<MediaOffer> tall;
  // Too large a hint is lowered to kMaxHeightHint, not discarded, and the label is built from the
  // lowered value.
  merge_media_report(tall, report("https://m.example/t.mp4", "video", 100000), kPage);
  EXPECT_EQ(tall[0].variants[0].height, kMaxHeightHint);
  EXPECT_EQ(tall[0].variants[0].label, "8640p");
}

}  // namespace
}  // namespace talvo_browser::core::mediafile
