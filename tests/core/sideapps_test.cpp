#include "core/sideapps.h"

#include <gtest/gtest.h>

namespace talvo_browser::core::sideapps {
namespace {

TEST(SideAppPresets, ExactIds) {
  ASSERT_TRUE(preset("calendar"));
  EXPECT_EQ(preset("calendar")->name, "Lịch Google");
  EXPECT_EQ(preset("telegram")->url, "https://web.telegram.org/a/");
  EXPECT_FALSE(preset("Zalo"));
  EXPECT_FALSE(preset(""));
  for (const SideAppPreset& p : kPresets) EXPECT_TRUE(p.url.starts_with("https://")) << p.id;
}

TEST(HostWithoutWww, Table) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://www.Host.example/path", "host.example"},
      {"https://www.www.host.example/", "www.host.example"},
      {"https://host.example:8443/", "host.example"},
      {"host.example", ""},
      {"mailto:a@b.example", ""},
      {"not a url", ""},
  };
  for (auto [in, out] : cases) EXPECT_EQ(host_without_www(in), out) << in;
}

TEST(UnreadFromTitle, Table) {
  const std::string_view mail = "https://mail.google.com/mail/u/0/";
  const std::string_view chat = "https://chat.example/";
  struct Case {
    std::string_view title, url;
    TitleBadge want;
  };
  const Case cases[] = {
      {"(3) Inbox", chat, {3, false}},
      {"  (99+) Chats ", chat, {100, false}},
      {"(12 tin mới) Zalo", chat, {12, false}},
      {"(0) Inbox", chat, {0, false}},
      {"(123456) x", chat, {0, false}},
      {"(12345) x", chat, {12345, false}},
      {"(3 of 4) x", chat, {0, false}},
      {"(3x) x", chat, {0, false}},
      {"(3 a very long text here) x", chat, {0, false}},
      {"Hộp thư đến (4) - name - Gmail", mail, {4, false}},
      {"Hộp thư đến (+4) — name", mail, {4, false}},
      {"Hộp thư đến (4) - name - Gmail", chat, {0, false}},
      {"Inbox (4) name", mail, {0, false}},
      {"Discord (2)", chat, {2, false}},
      {"(2)", chat, {2, false}},
      {"Discord (0)", chat, {0, false}},
      {"* Tin mới", chat, {0, true}},
      {"\u25CF Slack", chat, {0, true}},
      {"\U0001F534 Live", chat, {0, true}},
      {"*Tin", chat, {0, false}},
      {"Spotify", chat, {0, false}},
      {"", chat, {0, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(unread_from_title(c.title, c.url), c.want) << c.title;
}

// One pass over a list, in order: which entries stay.
TEST(SideAppKeepRule, OnePassInListOrder) {
  const std::vector<settings::SideApp> apps = {
      {"x", "A", "https://a.example/"},
      {"x", "B", "https://b.example/"},       // repeats a kept id
      {" x ", "C", "https://c.example/"},     // ids are compared as written
      {" \u00a0\t", "D", "https://d.example/"},  // white space alone (a no-break space too)
      {"y", "E", "notes"},                    // not a web address, and "y" stays unseen
      {"y", "F", "f.example"},                // so this one stays
      {"", "G", "https://g.example/"},
  };
  std::vector<std::string> seen;
  std::string kept;
  for (const settings::SideApp& app : apps) {
    if (unique_name(seen, app)) kept += app.name;
  }
  EXPECT_EQ(kept, "ACF");
  EXPECT_EQ(seen, (std::vector<std::string>{"x", " x ", "y"}));
}

}  // namespace
}  // namespace talvo_browser::core::sideapps
