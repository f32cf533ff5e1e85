// The floating chrome in the real program, offscreen (where no glass can be applied): no page,
// web or internal, runs under it at any scroll position, in any tab layout; and the program's
// own pages open in the dark look of a dark window.

#include <cmath>
#include <memory>
#include <string>

#include "devtools_client.h"
#include "loopback_server.h"
#include "program_fixture.h"

namespace talvo_browser {
namespace {

// The first row of the page is its heading; the rest makes it scroll.
constexpr std::string_view kPage = R"(<!doctype html><html><head><meta charset="utf-8"><title>Đầu trang</title>)"
                                   R"(<style>body{margin:0} h1{margin:0} p{height:3000px}</style></head>)"
                                   R"(<body><h1>Tiêu đề</h1><p>nội dung</p></body></html>)";

class FloatingChromeProgramTest : public ProgramTest {
 protected:
  FloatingChromeProgramTest() : server_({{"/", {"text/html; charset=utf-8", std::string(kPage)}}}) {}
  ~FloatingChromeProgramTest() override {
    if (program_ > 0) {
      ::kill(program_, SIGTERM);
      end_status(program_);
    }
  }

  void start(const std::string& layout, const std::string& theme) {
    fs::create_directories(data_dir());
    const nlohmann::json settings{
        {"lastRunVersion", "0.1.29"},
        {"smallWindowLinks", false},
        {"floatChrome", true},
        {"newtabNews", false},
        {"httpsOnly", false},
        {"tabLayout", layout},
        {"theme", theme},
        {"window", {{"x", -1}, {"y", -1}, {"width", 780}, {"height", 560}, {"maximized", false}}}};
    testing::write_file(data_dir() / "settings.json", settings.dump());
    port_ = testing::free_loopback_port();
    program_ = launch({server_.url("/")}, {{"QTWEBENGINE_REMOTE_DEBUGGING", "127.0.0.1:" + std::to_string(port_)}});
  }

  std::unique_ptr<testing::DevToolsSession> page(const std::string& url) {
    auto target = testing::DevTools(port_).wait_for_page(url, 60000);
    return target ? testing::DevTools(port_).attach(*target) : nullptr;
  }
  std::unique_ptr<testing::DevToolsSession> shell() {
    if (!eventually([&] { return log_has("giao diện cửa sổ 0 đã sẵn sàng"); })) return nullptr;
    return page("talvo://localhost/shell");
  }
  static void send(testing::DevToolsSession& page, const nlohmann::json& cmd) {
    page.evaluate("window.ipc.postMessage(" + nlohmann::json(cmd.dump()).dump() + "), 1");
  }

  // Window coordinates, logical pixels: the bottom of the shell's toolbar and the top of the
  // page area it reports. In the floating window the shell's view ends at the toolbar, but its
  // document is laid out for the whole window.
  struct Chrome {
    double toolbar_bottom = 0;
    double content_top = 0;
    double bottom_inset = 0;
  };
  static std::optional<Chrome> chrome_box(testing::DevToolsSession& shell) {
    auto v = shell.evaluate(
        "(function(){var t=document.getElementById('toolbar').getBoundingClientRect();"
        "var c=document.getElementById('content').getBoundingClientRect();"
        "return [t.bottom,c.top,document.documentElement.getBoundingClientRect().height-c.bottom];})()");
    if (!v || !v->is_array() || v->size() != 3) return std::nullopt;
    return Chrome{(*v)[0].get<double>(), (*v)[1].get<double>(), (*v)[2].get<double>()};
  }
  // The element's top edge and the view's top edge in window coordinates. The view runs down
  // to the page area's bottom edge, so its top lies its height above that.
  struct Placed {
    double view_top = 0;
    double element_top = 0;
  };
  static std::optional<Placed> placed(testing::DevToolsSession& page, const Chrome& chrome,
                                      const std::string& selector) {
    auto v = page.evaluate("(function(){var e=document.querySelector(" + nlohmann::json(selector).dump() +
                           ");return e?[outerHeight,innerHeight,e.getBoundingClientRect().top]:null;})()");
    if (!v || !v->is_array() || v->size() != 3) return std::nullopt;
    const double view_top = (*v)[0].get<double>() - chrome.bottom_inset - (*v)[1].get<double>();
    return Placed{view_top, view_top + (*v)[2].get<double>()};
  }

  testing::LoopbackServer server_;
  std::uint16_t port_ = 0;
  pid_t program_ = 0;
};

class EveryLayout : public FloatingChromeProgramTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(EveryLayout, NoPageLiesUnderTheChromeAtAnyScrollPosition) {
  start(GetParam(), "light");
  auto chrome = shell();
  ASSERT_TRUE(chrome) << log();
  struct Case {
    std::string url;       // as the engine lists it
    std::string open;      // the address the shell opens, none for the first page
    std::string selector;  // the page's first row of content
  };
  const Case cases[] = {
      {server_.url("/"), "", "h1"},
      {"talvo://localhost/settings", "talvo://settings", "#s-general h1"},
      {"talvo://localhost/history", "talvo://history", ".head h1"},
      {"talvo://localhost/history", "", "#q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url + " " + c.selector);
    if (!c.open.empty()) send(*chrome, {{"cmd", "openUrl"}, {"url", c.open}, {"newTab", true}});
    auto shown = page(c.url);
    ASSERT_TRUE(shown) << log();
    // The shell lays out its first state and the view follows: wait for the place they settle in.
    std::optional<Chrome> box;
    std::optional<Placed> at;
    const bool settled = eventually([&] {
      box = chrome_box(*chrome);
      at = box ? placed(*shown, *box, c.selector) : std::nullopt;
      return at && std::abs(at->view_top - box->content_top) < 1 && box->content_top >= box->toolbar_bottom;
    });
    ASSERT_TRUE(settled) << (box ? box->content_top : -1) << " " << (at ? at->view_top : -1) << "\n" << log();
    EXPECT_GE(at->element_top, box->toolbar_bottom);
    // To the end and back: the first row comes back where it was, below the chrome. A page
    // still filling in its first state grows after a scroll that found it too short: scroll
    // on each try.
    ASSERT_TRUE(eventually([&] {
      return shown->evaluate("scrollTo(0, document.scrollingElement.scrollHeight), "
                             "scrollY > 0 || document.scrollingElement.scrollHeight <= innerHeight") ==
             nlohmann::json(true);
    }));
    shown->evaluate("scrollTo(0, 0), 1");
    ASSERT_TRUE(eventually([&] { return shown->evaluate("scrollY") == nlohmann::json(0); }));
    at = placed(*shown, *box, c.selector);
    ASSERT_TRUE(at);
    EXPECT_GE(at->element_top, box->toolbar_bottom);
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, EveryLayout, ::testing::Values("horizontal", "vertical", "unified"));

TEST_F(FloatingChromeProgramTest, InternalPagesOfADarkWindowAreDarkFromTheStartAndWebPagesUntouched) {
  start("horizontal", "dark");
  auto chrome = shell();
  ASSERT_TRUE(chrome) << log();
  auto web = page(server_.url("/"));
  ASSERT_TRUE(web) << log();
  send(*chrome, {{"cmd", "openUrl"}, {"url", "talvo://history"}, {"newTab", true}});
  auto history = page("talvo://localhost/history");
  ASSERT_TRUE(history) << log();
  // Nothing but the mark made when the document was created tells this page its look; its
  // style sheets apply it once they have loaded.
  EXPECT_TRUE(eventually([&] {
    return history->evaluate("document.readyState + ' ' + document.documentElement.dataset.scheme") ==
           nlohmann::json("complete dark");
  }));
  EXPECT_EQ(history->evaluate("getComputedStyle(document.body).colorScheme"), nlohmann::json("dark"));
  EXPECT_EQ(web->evaluate("document.documentElement.hasAttribute('data-scheme')"), nlohmann::json(false));
}

}  // namespace
}  // namespace talvo_browser
