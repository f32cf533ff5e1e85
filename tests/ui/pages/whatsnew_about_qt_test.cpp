// The what's-new and about pages in the real engine.
#include <gtest/gtest.h>

#include <string>

#include "core/json/json.h"
#include "page_harness.h"

namespace talvo_browser::testing::ui {
namespace {

using core::json::Value;

// The name does double duty: it is the path of the page's address here, and Page expects the page
// to send the same word back in its ready command. An address that opened another page would
// therefore fail at once.
PageOptions page_at(const char* page) {
  PageOptions o;
  o.url = std::string("talvo://localhost/") + page;
  o.environment = "talvo-content";
  o.ready_command = "pageReady";
  o.width = 1100;
  o.height = 800;
  return o;
}

// Takes the whole command queue at start and expects exactly one pageReady in it, so a page that
// posts anything more while loading fails here. The queue is then empty, and later take_commands
// calls see just what the test itself caused.
struct Page {
  explicit Page(const char* name) : page(page_at(name)) {
    auto ready = page.take_commands();
    EXPECT_EQ(ready, std::vector<Value>{Value({{"cmd", "pageReady"}, {"page", name}})});
  }
  // Reads the text of each match in document order; no match gives an empty array, not a failure.
  // The selector is pasted between single quotes in the script, so it must not contain one itself.
  Value texts(const char* selector) {
    return page.value(std::string("[].map.call(document.querySelectorAll('") + selector +
                      "'), function (e) { return e.textContent; })");
  }
  void scheme(const char* s) {
    page.eval(std::string("document.documentElement.setAttribute('data-scheme','") + s + "');true");
  }
  PageHarness page;
};

TEST(WhatsNewPage, FreshReleasesByMessage) {
  struct Case {
    const char* message;
    // Versions expected in the fresh block, newest first. The range leaves out "from" and takes in
    // "version": from 0.1.26 to 0.1.29 gives 0.1.29, 0.1.28 and 0.1.27.
    Value fresh;
    bool older_shown;
    const char* kicker;
    const char* lead;
  } cases[] = {
      {R"({"type":"whatsnew","version":"0.1.29","from":"0.1.26","justUpdated":true})",
       Value({"0.1.29", "0.1.28", "0.1.27"}), true, "Talvo vừa được cập nhật",
       "Bạn đã lên phiên bản 0.1.29 (từ 0.1.26). Đây là những thay đổi bạn sẽ thấy khi duyệt web."},
      {R"({"type":"whatsnew","version":"0.1.29","from":"","justUpdated":true})", Value({"0.1.29", "0.1.28", "0.1.27"}),
       true, "Talvo vừa được cập nhật",
       "Bạn đang dùng phiên bản 0.1.29. Đây là những thay đổi gần đây bạn sẽ thấy khi duyệt web."},
      {R"({"type":"whatsnew","version":"0.1.29","from":null,"justUpdated":false})", Value({"0.1.29"}), true,
       "Nhật ký thay đổi", "Bạn đang dùng phiên bản 0.1.29."},
      // Nothing newer than the running version; from at the newest still shows one.
      {R"({"type":"whatsnew","version":"0.1.27","from":"0.1.27","justUpdated":true})", Value({"0.1.27"}), true,
       "Talvo vừa được cập nhật",
       "Bạn đã lên phiên bản 0.1.27 (từ 0.1.27). Đây là những thay đổi bạn sẽ thấy khi duyệt web."},
      {R"({"type":"whatsnew","version":"","justUpdated":false})", Value({"0.1.29"}), true, "Nhật ký thay đổi",
       "Bạn đang dùng phiên bản 0.1.29."},
  };
  // One page serves all the cases, so each message has to replace what the one before it drew. The
  // last row follows one that ran 0.1.27, which means its 0.1.29 cannot be a leftover.
  Page p("whatsnew");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    p.page.deliver(c.message);
    EXPECT_EQ(p.texts("#fresh .rel > .rel-head .pill"), c.fresh);
    EXPECT_EQ(p.page.value("!document.getElementById('older').hidden"), Value(c.older_shown));
    EXPECT_EQ(p.page.text("#kicker"), c.kicker);
    EXPECT_EQ(p.page.text("#lead"), c.lead);
  }
  // Index 3 is the row running 0.1.27, so rows added above it shift this. The pills are counted
  // over the whole page: one fresh entry and two older ones, with the two newer releases not drawn
  // at all.
  p.page.deliver(cases[3].message);
  const Value shown = p.texts(".pill");
  EXPECT_EQ(shown.size(), 3u) << "0.1.28 and 0.1.29 are newer than 0.1.27";
  // Every section has its date as day/month/year and fixes alone still get their card.
  EXPECT_EQ(p.page.text("#fresh .rel-date"), "08/11/2026");
  p.page.deliver(R"({"type":"whatsnew","version":"0.1.26","justUpdated":false})");
  EXPECT_EQ(p.page.text("#fresh .fixes h4"), "Cải thiện & sửa lỗi");
  EXPECT_EQ(p.texts("#fresh .fixes li"), Value({"Tên hồ sơ có dấu hiển thị đúng."}));

  p.page.click("#start");
  p.page.click("#about");
  // The commands must come in the order of the clicks, and both buttons use the same command with
  // a different address.
  EXPECT_EQ(p.page.take_commands("openUrl"),
            (std::vector<Value>{Value({{"cmd", "openUrl"}, {"url", "talvo://newtab"}}),
                                Value({{"cmd", "openUrl"}, {"url", "talvo://about"}})}));
}

TEST(WhatsNewPage, VersionOrder) {
  Page p("whatsnew");
  EXPECT_EQ(p.page.value("TalvoWhatsNew.choose([{version:'0.1.9'},{version:'0.1.10'},{version:'0.x.30'}],'0.1.10','',false)"
                         ".fresh.map(function(r){return r.version;})"),
            Value({"0.1.10"}));
  EXPECT_EQ(p.page.value("TalvoWhatsNew.choose([{version:'0.1.9'},{version:'0.1.10'},{version:'0.x.30'}],'','0.1.8',false)"
                         ".fresh.map(function(r){return r.version;})"),
            Value({"0.1.10", "0.1.9"}));
  EXPECT_EQ(p.page.value("TalvoWhatsNew.releases.length >= 5"), Value(true));
}

// The last two parameters are of type Value rather than string and bool so that a test can pass
// null, as the one for a missing engine version does.
Value about(const Value& update, Value webview2 = "120.0.6099.0", Value auto_update = true) {
  return Value{{"type", "about"}, {"version", "0.1.29"}, {"webview2", std::move(webview2)},
               {"stats", Value{{"totalBlocked", 1234567}}}, {"update", update}, {"autoUpdate", std::move(auto_update)}};
}

// Only the idle phase has an empty version. The phase is turned into a std::string first because
// comparing two char pointers would compare addresses, not letters.
Value status(const char* phase, std::uint64_t received = 0, std::uint64_t total = 0, const char* message = "") {
  return Value{{"phase", phase}, {"current", "0.1.29"}, {"version", std::string(phase) == "idle" ? "" : "0.1.30"},
               {"notes", "<img src=x onerror=alert(1)>"}, {"received", received}, {"total", total},
               {"message", message}, {"checkedAt", 0}, {"manual", false}};
}

TEST(AboutPage, VersionLineCardAndFeatures) {
  Page p("about");
  EXPECT_EQ(p.page.text("#version"), "Trình duyệt kính mờ, tối giản, riêng tư.");
  EXPECT_EQ(p.page.count(".feature"), 10);
  EXPECT_EQ(p.page.text(".feature h3"), "Chặn quảng cáo & trình theo dõi");
  const std::string tagline = p.page.text("#tagline");
  // Just the quotation marks and the final full stop are checked, so the sentence between them is
  // free to differ.
  EXPECT_TRUE(tagline.starts_with("“") && tagline.ends_with(".”")) << tagline;

  p.page.deliver(about(status("idle")));
  EXPECT_EQ(p.page.text("#version"),
            "Phiên bản 0.1.29 · Chromium 120.0.6099.0 · đã chặn 1.234.567 quảng cáo & trình theo dõi");
  // A null engine version must leave a dash in the line, and the false switch must reach the
  // checkbox.
  p.page.deliver(about(status("idle"), nullptr, false));
  EXPECT_EQ(p.page.text("#version"), "Phiên bản 0.1.29 · Chromium — · đã chặn 1.234.567 quảng cáo & trình theo dõi");
  EXPECT_EQ(p.page.value("document.querySelector('.update-auto').checked"), Value(false));

  // "update" redraws the card; "settings" keeps the status and takes the new switch.
  p.page.deliver(Value{{"type", "update"}, {"update", status("error", 0, 0, "cập nhật: <b>lỗi</b>")}, {"autoUpdate", true}});
  // The tags have to be found as plain text while no b element exists; the two checks together
  // show that the message is escaped, neither parsed nor stripped.
  EXPECT_NE(p.page.text(".update-sub").find("<b>lỗi</b>"), std::string::npos);
  EXPECT_FALSE(p.page.exists(".update-sub b"));
  // This message carries no update status, so the error text still on the card proves that the
  // page kept the old one while the switch went from on to off.
  p.page.deliver(Value{{"type", "settings"}, {"settings", Value{{"autoUpdate", false}}}});
  EXPECT_NE(p.page.text(".update-sub").find("<b>lỗi</b>"), std::string::npos);
  EXPECT_EQ(p.page.value("document.querySelector('.update-auto').checked"), Value(false));

  p.page.click("#whatsnew");
  p.page.click("#recovery");
  EXPECT_EQ(p.page.take_commands("openUrl"),
            (std::vector<Value>{Value({{"cmd", "openUrl"}, {"url", "talvo://whatsnew"}}),
                                Value({{"cmd", "openUrl"}, {"url", "talvo://recovery"}})}));
}

TEST(WhatsNewAndAboutPages, Look) {
  for (const char* scheme : {"light", "dark"}) {
    {
      // The inner block ends this page's life before the about page is created.
      Page p("whatsnew");
      p.scheme(scheme);
      p.page.deliver(R"({"type":"whatsnew","version":"0.1.29","from":"0.1.26","justUpdated":true})");
      p.page.screenshot(std::string("whatsnew-updated-") + scheme);
      p.page.deliver(R"({"type":"whatsnew","version":"0.1.29","from":null,"justUpdated":false})");
      p.page.screenshot(std::string("whatsnew-plain-") + scheme);
    }
    Page p("about");
    p.scheme(scheme);
    // Sizes are in bytes: 3 << 20 of 8 << 20 is 3 MB of 8 MB, which puts the download at 37.5%.
    const std::pair<const char*, Value> states[] = {
        {"idle", status("idle")},
        {"downloading", status("downloading", 3 << 20, 8 << 20)},
        {"ready", status("ready", 8 << 20, 8 << 20)},
        {"error", status("error", 0, 0, "không tải được thông tin bản mới: Could not resolve host")},
    };
    for (const auto& [name, s] : states) {
      p.page.deliver(about(s));
      p.page.screenshot(std::string("about-") + name + "-" + scheme);
    }
  }
}

}  // namespace
}  // namespace talvo_browser::testing::ui
