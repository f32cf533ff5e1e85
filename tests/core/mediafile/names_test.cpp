/*
 * Checks three things done with a media address: media_file_name turns it into a file name,
 * media_name_key reduces it to a key shared by the qualities of one clip, and can_save decides
 * from the media and page addresses whether it may be saved. Tables hold the ordinary cases, and
 * separate checks cover the length limits.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/mediafile/mediafile.h"

namespace talvo_browser::core::mediafile {
namespace {

TEST(MediaNames, FileName) {
  const struct {
    // The last path segment is percent-decoded and the query dropped; without a usable segment a
    // fixed name for the kind is used. Unfit characters become underscores, leading dots go, and
    // an ending not known as media is kept with another added, so clip.mp4.exe ends in .mp4.
    std::string address;
    const char* kind;
    std::string name;
  } cases[] = {
      {"https://m.example/v/clip.MP4?x=1", "video", "clip.MP4"},
      {"https://m.example/song", "audio", "song.mp3"},
      {"https://m.example/song.flac", "audio", "song.flac"},
      {"https://m.example/videos/", "video", "video.mp4"},
      {"https://m.example/", "audio", "am-thanh.mp3"},
      {"https://m.example/my%20clip.webm", "video", "my clip.webm"},
      {"https://m.example/a%3Ab.ogg", "sound", "a_b.ogg"},
      {"https://m.example/..%2F..%2Fx", "video", "_.._x.mp4"},
      {"https://m.example/con.mp4", "video", "_con.mp4"},
      {"https://m.example/clip.mp4.exe", "video", "clip.mp4.exe.mp4"},
      {"blob:https://m.example/1", "video", "video.mp4"},
      {"nonsense", "video", "video.mp4"},
      {"https://m.example/" + std::string(200, 'c'), "video", std::string(120, 'c') + ".mp4"},
  };
  for (const auto& c : cases) EXPECT_EQ(media_file_name(c.address, c.kind), c.name) << c.address;

  std::string viet;
  // 130 letters of 3 bytes are 390 bytes. A cap of 120 characters alone would leave 360, too long
  // for a 255-byte file name, so bytes must be limited too, with 12 spared for the suffix.
  for (int i = 0; i < 130; ++i) viet += "%E1%BB%87";  // "ệ", 3 bytes
  std::string name = media_file_name("https://m.example/" + viet, "video");
  EXPECT_LE(name.size() + std::string_view(" (9999).part").size(), 255u);
  // The cut must fall between letters; half of an "ệ" would fail here.
  EXPECT_TRUE(name.ends_with("ệ.mp4")) << name;
}

TEST(MediaNames, NameKeyLeavesOutQualityWords) {
  // Letters are lowered, other characters, including non-ASCII letters, become single hyphens, and
  // quality words go. A name made only of a quality word leaves an empty key.
  const std::pair<const char*, const char*> cases[] = {
      {"https://m.example/clip_1080p.mp4", "clip"},
      {"https://m.example/Clip-720.webm", "clip"},
      {"https://m.example/clip.mp4", "clip"},
      {"https://m.example/My.Show.S01E02.4K.HDR.mkv", "my-show-s01e02-hdr"},
      {"https://m.example/phim%20hay%20t%E1%BA%ADp1.mp4", "phim-hay-t-p1"},
      {"https://m.example/720p.mp4", ""},
      {"https://m.example/", "video"},
  };
  for (const auto& [address, key] : cases) EXPECT_EQ(media_name_key(address), key) << address;
}

TEST(MediaNames, WhatMayBeSaved) {
  const struct {
    std::string media;
    // An empty or blank page blocks nothing, but a page on a refused site blocks media from
    // another host too.
    const char* page;
    bool saved;
  } cases[] = {
      {"https://m.example/v.mp4", "https://page.example/", true},
      {"http://m.example/a.mp3?sig=1", "", true},
      {"https://m.example/live/index.m3u8", "https://page.example/", false},
      {"https://m.example/list.M3U", "", false},
      {"https://m.example/dash.mpd?x=1", "", false},
      {"https://m.example/v.mp4?format=.m3u8", "", true},  // the query does not count
      {"blob:https://page.example/1", "https://page.example/", false},
      {"data:video/mp4;base64,AAAA", "", false},
      {"ftp://m.example/v.mp4", "", false},
      {"file:///home/u/v.mp4", "", false},
      {"https://m.example/" + std::string(4096, 'v'), "", false},
      {"https://rr3---sn.googlevideo.com/videoplayback", "https://page.example/", false},
      {"https://cdn.example/v.mp4", "https://www.youtube.com/watch?v=1", false},
      {"https://cdn.example/v.mp4", "about:blank", true},
      {"/relative.mp4", "https://page.example/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(can_save(c.media, c.page), c.saved) << c.media << " on " << c.page;
  std::string exactly = "https://m.example/";
  // The prefix has 18 characters and the ending 4, so 4074 letters make exactly 4096, which is
  // still accepted.
  exactly += std::string(4096 - exactly.size() - 4, 'v') + ".mp4";
  EXPECT_TRUE(can_save(exactly, ""));
}

}  // namespace
}  // namespace talvo_browser::core::mediafile
