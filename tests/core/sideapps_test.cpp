/*
 * Covers the side bar's apps: looking up presets, taking a host from an address, reading unread
 * counts out of page titles, and keeping, adding and moving list entries. add_app works on a list
 * it leaves alone and returns either the new entry or the text to show the user, while move_app
 * reorders the list it is given and reports whether anything moved. unique_name builds up state
 * across calls, so the list of seen ids has to be carried from one entry to the next.
 */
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
  // A leading count may have up to five digits: 12345 is read, 123456 gives 0. "99+" becomes 100,
  // one more than shown. Short words may follow the number, but "3 of 4", "3x" and a long text are
  // refused. A count in the middle is read for the mail address alone, and needs a dash after it:
  // "Inbox (4) name" gives 0. A leading mark sets the flag without a count, and needs a space, so
  // "*Tin" is nothing.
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
  // unique_name adds an id here when it keeps the entry, so the outcome depends on the order of
  // the list. A fresh vector is needed for another pass.
  std::vector<std::string> seen;
  std::string kept;
  for (const settings::SideApp& app : apps) {
    if (unique_name(seen, app)) kept += app.name;
  }
  EXPECT_EQ(kept, "ACF");
  EXPECT_EQ(seen, (std::vector<std::string>{"x", " x ", "y"}));
}

// Each row adds to the list it names; the result is the new entry or the refusal text.
TEST(SideAppAdd, RefusalsAndEntries) {
  using settings::SideApp;
  const std::vector<SideApp> presets = {{"zalo", "Zalo", "https://chat.zalo.me/"}};
  const std::vector<SideApp> chat = {{"chat-example-org", "Chat", "https://chat.example.org/"}};
  std::vector<SideApp> full;
  // Twelve entries reach the limit exactly, so a further preset and a further address are both
  // refused.
  for (int i = 0; i < 12; ++i) full.push_back({"a" + std::to_string(i), "A", "https://a" + std::to_string(i) + ".example/"});
  const std::string invalid = "Địa chỉ không hợp lệ — ví dụ: chat.zalo.me";
  struct Case {
    std::optional<std::string> preset, name, url;
    // Points at one of the vectors above, which therefore have to outlive the table.
    const std::vector<SideApp>* list;
    std::expected<SideApp, std::string> want;
  };
  const std::vector<SideApp> none;
  const Case cases[] = {
      {"zalo", {}, {}, &full, std::unexpected("Thanh bên chứa tối đa 12 ứng dụng.")},
      {{}, {}, "web.example.org", &full, std::unexpected("Thanh bên chứa tối đa 12 ứng dụng.")},
      {"zalo", {}, {}, &presets, std::unexpected("Zalo đã có trên thanh bên.")},
      {"telegram", "ignored", "x.example", &presets, SideApp{"telegram", "Telegram", "https://web.telegram.org/a/"}},
      // An unknown preset falls through to the address.
      {"nope", {}, "web.example.org", &none, SideApp{"web-example-org", "web.example.org", "https://web.example.org/"}},
      {{}, {}, "https://www.example.org/", &none, SideApp{"example-org", "example.org", "https://www.example.org/"}},
      {{}, {}, "x", &none, std::unexpected(invalid)},
      {{}, {}, "a b.example", &none, std::unexpected(invalid)},
      {{}, {}, "ftp://example.org", &none, std::unexpected(invalid)},
      {{}, {}, {}, &none, std::unexpected(invalid)},
      {{}, {}, "localhost:3000", &none, SideApp{"localhost", "localhost", "https://localhost:3000/"}},
      {{}, {}, "https://chat.example.org/", &chat, std::unexpected("Địa chỉ này đã có trên thanh bên.")},
      {{}, {}, "https://chat.example.org/b", &chat,
       SideApp{"chat-example-org-2", "chat.example.org", "https://chat.example.org/b"}},
      {{}, std::string(50, 'n'), "n.example", &none, SideApp{"n-example", std::string(40, 'n'), "https://n.example/"}},
      {{}, "  \t ", "n.example", &none, SideApp{"n-example", "n.example", "https://n.example/"}},
      {{}, "  Tin nhắn của tôi ", "n.example", &none, SideApp{"n-example", "Tin nhắn của tôi", "https://n.example/"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(add_app(c.preset, c.name, c.url, *c.list), c.want) << c.preset.value_or("-") << " " << c.url.value_or("-");
  }
  // Capitals become small letters; every other character of the host, a byte sequence or not, one hyphen.
  EXPECT_EQ(add_app({}, {}, "https://Xn--Bcher-Kva.Example/", none)->id, "xn--bcher-kva-example");
  // The "-2" suffix is taken too: the next free one wins.
  std::vector<SideApp> two = {{"n-example", "", "https://n.example/a"}, {"n-example-2", "", "https://n.example/b"}};
  EXPECT_EQ(add_app({}, {}, "n.example/c", two)->id, "n-example-3");
}

TEST(SideAppMove, ClampsAndReportsChange) {
  using settings::SideApp;
  const std::vector<SideApp> start = {{"a", "", ""}, {"b", "", ""}, {"c", "", ""}, {"d", "", ""}};
  struct Case {
    std::string_view id;
    std::int32_t delta;
    bool changed;
    std::string order;
  };
  // The target position is clamped to the list: "a" moved by 99 lands last and the others close
  // up, giving "bcda". Moving the first entry up or the last one down ends where it began and
  // reports no change, as do an unknown id and a delta of 0.
  const Case cases[] = {
      {"a", -1, false, "abcd"}, {"d", 1, false, "abcd"},  {"b", 1, true, "acbd"},
      {"c", -1, true, "acbd"},  {"a", 99, true, "bcda"},  {"d", -99, true, "dabc"},
      {"zz", 1, false, "abcd"}, {"b", 0, false, "abcd"},
  };
  for (const Case& c : cases) {
    // Copied for each row, since move_app changes the list in place.
    std::vector<SideApp> list = start;
    EXPECT_EQ(move_app(list, c.id, c.delta), c.changed) << c.id << c.delta;
    std::string order;
    for (const SideApp& a : list) order += a.id;
    EXPECT_EQ(order, c.order) << c.id << c.delta;
  }
}

}  // namespace
}  // namespace talvo_browser::core::sideapps
