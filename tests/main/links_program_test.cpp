// Links and windows of a real page in the real program, with real input through the debugging
// port: Shift + click opens a link in a quick look that Escape closes, a script's pop-up without
// a click is refused in the page and counted in the shell, and a link of another site the
// pointer rests on is resolved ahead.

#include "attached_program.h"
#include "devtools_client.h"
#include "loopback_server.h"

namespace talvo_browser {
namespace {

constexpr std::string_view kPage = R"(<!doctype html><html><head><title>Liên kết thử</title>
<style>a { display: block; padding: 12px; font-size: 20px; }</style></head><body>
<a id="look" href="/khac">Xem nhanh trang khác</a>
<a id="far" href="http://warm-one.localhost/">Trang của nơi khác</a>
<a id="far-too" href="http://warm-two.localhost/">Một nơi khác nữa</a>
</body></html>)";

constexpr std::string_view kPopUpPage = R"(<!doctype html><html><head><title>Quảng cáo thử</title></head><body>
<button id="share" type="button" onclick="window.open('http://share.localhost/'); return false">Chia sẻ</button>
<script>setTimeout(function () { window.__opened = window.open('//popup.localhost/quang-cao'); }, 200);</script>
</body></html>)";

class LinksProgramTest : public AttachedProgramTest {
 protected:
  LinksProgramTest()
      : server_({{"/", {"text/html; charset=utf-8", std::string(kPage)}},
                 {"/khac", {"text/html; charset=utf-8", "<!doctype html><title>Trang khác</title><p>Xem nhanh</p>"}},
                 {"/bat-len", {"text/html; charset=utf-8", std::string(kPopUpPage)}}}) {
    fs::create_directories(data_dir());
    testing::write_file(data_dir() / "settings.json",
                        R"({"lastRunVersion":"0.1.29","smallWindowLinks":false,"floatChrome":false,)"
                        R"("window":{"x":-1,"y":-1,"width":900,"height":640,"maximized":false}})");
  }

  // The middle of the element, in the page's CSS pixels.
  std::pair<double, double> centre(const std::string& id) {
    const auto at = b_.page->evaluate(
        "(function (r) { return [r.left + r.width / 2, r.top + r.height / 2]; })"
        "(document.getElementById('" +
        id + "').getBoundingClientRect())");
    EXPECT_TRUE(at && at->is_array()) << id;
    return at && at->is_array() ? std::pair{(*at)[0].get<double>(), (*at)[1].get<double>()} : std::pair{0.0, 0.0};
  }
  void mouse(const std::string& type, std::pair<double, double> at, int modifiers = 0) {
    nlohmann::json params{{"type", type}, {"x", at.first}, {"y", at.second}, {"modifiers", modifiers}};
    if (type != "mouseMoved") {
      EXPECT_TRUE(drawn(*b_.page));
      params["button"] = "left";
      params["clickCount"] = 1;
    }
    EXPECT_TRUE(b_.page->command("Input.dispatchMouseEvent", params)) << type;
  }
  bool shown(const std::string& url) const {
    for (const auto& t : b_.tools->targets()) {
      if (t.url == url) return true;
    }
    return false;
  }
  testing::LoopbackServer server_;
  Attached b_;
};

constexpr int kShift = 8;

TEST_F(LinksProgramTest, ShiftClickOpensAQuickLookThatEscapeCloses) {
  launch_attached(server_.url("/"), b_);
  ASSERT_FALSE(HasFatalFailure());
  const std::size_t tabs = log_count("mở tab ");
  const auto link = centre("look");
  mouse("mouseMoved", link, kShift);
  mouse("mousePressed", link, kShift);
  mouse("mouseReleased", link, kShift);
  auto look_target = b_.tools->wait_for_page(server_.url("/khac"), 20000);
  ASSERT_TRUE(look_target) << log();
  EXPECT_TRUE(log_has("xem nhanh liên kết từ tab"));
  EXPECT_EQ(b_.page->evaluate("location.pathname"), nlohmann::json("/"));  // the tab stays where it was
  auto look = b_.tools->attach(*look_target);
  ASSERT_TRUE(look);
  ASSERT_TRUE(eventually([&] { return look->evaluate("document.title") == nlohmann::json("Trang khác"); }));
  EXPECT_EQ(log_count("mở tab "), tabs + 1);  // the quick look's own, no tab of the window

  ASSERT_TRUE(drawn(*look));
  // The key going down is what counts; the window may be gone before the key comes up, and
  // even before the engine answers the key itself, so only the window's end is checked.
  (void)look->command("Input.dispatchKeyEvent", {{"type", "rawKeyDown"}, {"key", "Escape"}, {"code", "Escape"},
                                                 {"windowsVirtualKeyCode", 27}, {"nativeVirtualKeyCode", 27}});
  EXPECT_TRUE(eventually([&] { return !shown(server_.url("/khac")); })) << log();
  EXPECT_TRUE(shown(server_.url("/")));
  expect_clean_end(b_.pid);
}

TEST_F(LinksProgramTest, AScriptsPopUpWithoutAClickIsRefusedAndCounted) {
  launch_attached(server_.url("/bat-len"), b_);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_TRUE(eventually([&] { return b_.page->evaluate("'__opened' in window") == nlohmann::json(true); }));
  EXPECT_EQ(b_.page->evaluate("window.__opened"), nlohmann::json(nullptr));
  EXPECT_TRUE(eventually([&] {
    return b_.shell->evaluate("(function (b) { return !b.hidden && b.title; })(document.getElementById('o-popups'))") ==
           nlohmann::json("Đã chặn 1 cửa sổ bật lên");
  })) << log();
  EXPECT_TRUE(log_has("chặn cửa sổ bật lên (bấm nhầm quảng cáo)"));  // refused in the page itself
  EXPECT_EQ(b_.shell->evaluate("Shell.activeTab().popups"), nlohmann::json::array({"http://popup.localhost/quang-cao"}));
  EXPECT_FALSE(shown("http://popup.localhost/quang-cao"));

  // The user's own click on a button may open another site.
  const std::size_t tabs = log_count("mở tab ");
  const auto button = centre("share");
  mouse("mousePressed", button);
  mouse("mouseReleased", button);
  EXPECT_TRUE(eventually([&] { return log_count("mở tab ") == tabs + 1; })) << log();
  EXPECT_EQ(log_count("chặn cửa sổ bật lên"), 1u);

  // The new-tab page beside it, once shown, is the program's own: it sends none of a web
  // page's reports, which its commands would refuse.
  const std::string all = log();
  const std::size_t opened = all.find(" (tab mới) kích hoạt=true");
  ASSERT_NE(opened, std::string::npos) << all;
  const std::size_t id = all.rfind("mở tab ", opened) + std::string("mở tab ").size();
  b_.shell->evaluate("window.ipc.postMessage(JSON.stringify({cmd: 'activateTab', id: " + all.substr(id, opened - id) +
                     "})), 1");
  auto newtab = b_.tools->wait_for_page("talvo://localhost/newtab", 10000);
  ASSERT_TRUE(newtab) << log();
  auto internal = b_.tools->attach(*newtab);
  ASSERT_TRUE(internal);
  EXPECT_TRUE(eventually([&] { return internal->evaluate("document.readyState") == nlohmann::json("complete"); }));
  EXPECT_FALSE(log_has("IPC không hợp lệ")) << log();
  expect_clean_end(b_.pid);
}

// The links' hosts are names of this machine, which the program does not look up: the test
// sees the page's report reach it, once for each host.
TEST_F(LinksProgramTest, ALinkToAnotherSiteThePointerRestsOnIsResolvedAhead) {
  launch_attached(server_.url("/"), b_);
  ASSERT_FALSE(HasFatalFailure());
  constexpr std::string_view kResolved = "trang báo một liên kết đáng phân giải trước";
  EXPECT_EQ(log_count(std::string(kResolved)), 0u);
  mouse("mouseMoved", centre("far"));
  EXPECT_TRUE(eventually([&] { return log_count(std::string(kResolved)) == 1; })) << log();
  // The same host again, resting there as long, then another: only the other is new.
  const auto rest = [&] { b_.page->evaluate("new Promise(function (done) { setTimeout(done, 200); })"); };
  mouse("mouseMoved", centre("look"));
  mouse("mouseMoved", centre("far"));
  rest();
  mouse("mouseMoved", centre("far-too"));
  EXPECT_TRUE(eventually([&] { return log_count(std::string(kResolved)) >= 2; })) << log();
  rest();
  EXPECT_EQ(log_count(std::string(kResolved)), 2u);
  expect_clean_end(b_.pid);
}

}  // namespace
}  // namespace talvo_browser
