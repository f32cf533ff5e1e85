// The scripts given to web pages, in the real engine through the page harness, on two small
// pages: an article among a site's chrome and advertisements, and a short contact page. The
// page helper judges the pages and reports their colour and scrolling; the reading view and
// the element zapper run as the program runs them.
#include <gtest/gtest.h>

#include "core/json/value.h"
#include "harness_pages_assets.h"
#include "page_harness.h"
#include "win/content/page_config.h"
#include "win/content/user_scripts.h"

namespace talvo_browser::testing::ui {
namespace {

using core::json::Value;

PageOptions fixture(std::string_view page) {
  PageOptions o;
  o.url = "talvo://localhost/ui/" + std::string(page);
  o.environment = "talvo-harness";
  o.assets = &assets::harness_pages();
  o.program_policy = false;
  o.ready_command = "";
  o.width = 900;
  o.height = 640;
  return o;
}

// The page as a tab shows it: the page helper in place, as if given before the page's scripts.
struct Page {
  explicit Page(std::string_view name) : page(fixture(name)) {
    // The views are closed shadow roots: the test keeps a handle on each as it is made.
    page.eval("window.__roots = []; var attach = Element.prototype.attachShadow;"
              "Element.prototype.attachShadow = function (o) { var r = attach.call(this, o);"
              " window.__roots.push(r); return r; }; true");
    page.eval(win::content::page_helper_script({}) + ";true");
  }
  std::vector<Value> take(std::string_view tag) { return page.take_commands(tag); }
  // A script over the reading view's or the zapper's shadow root, the latest one made.
  Value in_view(std::string_view body) {
    return page.value("(function (root) { " + std::string(body) + " })(window.__roots[window.__roots.length - 1])");
  }
  PageHarness page;
};

TEST(PageHelper, JudgesTheArticleAndFollowsTheAddress) {
  Page article("article.html");
  article.page.advance(599);
  EXPECT_TRUE(article.take("reader").empty());
  article.page.advance(1);
  const auto said = article.take("reader");
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].dump(), R"({"available":true,"t":"reader"})");
  article.page.advance(5000);  // the same verdict is not said again
  EXPECT_TRUE(article.take("reader").empty());

  Page contact("short.html");
  contact.page.advance(6000);
  EXPECT_TRUE(contact.take("reader").empty());  // "no" is where every page starts
  // The page turns into an article under a new address, as a single-page site does.
  contact.page.eval("var a = document.createElement('article'); for (var i = 0; i < 6; i++) {"
                    " var p = document.createElement('p'); p.textContent = 'Một đoạn văn đủ dài để đọc. '.repeat(8);"
                    " a.appendChild(p); } document.body.appendChild(a); history.pushState(null, '', '#bai-viet'); true");
  contact.page.advance(1000 + 600);
  const auto now = contact.take("reader");
  ASSERT_EQ(now.size(), 1u);
  EXPECT_EQ(now[0]["available"], true);
}

TEST(PageHelper, ReportsThePageColourAndItsScrolling) {
  struct Case {
    const char* page;
    const char* change;  // run after the first report
    const char* first;
    const char* then;
  };
  const Case cases[] = {
      {"short.html", "document.querySelector('meta[name=theme-color]').content = 'rgba(10, 20, 30, 0.3)'", "#3366cc",
       "#1e2227"},  // a mostly transparent theme colour gives way to the background
      {"short.html", "document.querySelector('meta[name=theme-color]').remove(); document.body.style.background = 'transparent'",
       "#3366cc", ""},
      {"article.html", "document.querySelector('meta[name=theme-color]').setAttribute('content', 'not a colour')",
       "#c0392b", "#fdfdfd"},
  };
  for (const Case& c : cases) {
    Page p(c.page);
    auto first = p.take("theme");
    ASSERT_EQ(first.size(), 1u) << c.page;
    EXPECT_EQ(first[0]["color"], c.first) << c.page;
    p.page.eval(std::string(c.change) + ";true");
    p.page.advance(1000);
    auto then = p.take("theme");
    ASSERT_EQ(then.size(), 1u) << c.change;
    EXPECT_EQ(then[0]["color"], c.then) << c.change;
    p.page.advance(3000);
    EXPECT_TRUE(p.take("theme").empty()) << "no change, no report";
  }

  Page article("article.html");
  article.page.resize(900, 300);
  for (int y : {40, 80, 120}) {
    article.page.eval("window.scrollTo(0, " + std::to_string(y) + "); true");
    article.page.settle(30);
    article.page.advance(100);
  }
  EXPECT_TRUE(article.take("scroll").empty());
  article.page.advance(200);
  EXPECT_EQ(article.take("scroll").size(), 1u);  // 300 ms after the last scroll, once
}

TEST(ReadingView, ShowsTheArticleCleanAndReportsItsLook) {
  Page p("article.html");
  p.page.eval(win::content::reader_open_script({24, "sepia", "sans"}) + ";true");
  auto state = p.take("readerState");
  ASSERT_EQ(state.size(), 1u);
  EXPECT_EQ(state[0]["open"], true);
  const Value shown = p.in_view(
      "var a = root.querySelector('article');"
      "var attrs = []; a.querySelectorAll('*').forEach(function (e) { for (var i = 0; i < e.attributes.length; i++)"
      " attrs.push(e.attributes[i].name); });"
      "return { title: a.querySelector('h1').textContent, paragraphs: a.querySelectorAll('p').length,"
      " h2: Array.from(a.querySelectorAll('h2')).map(function (h) { return h.textContent; }),"
      " items: a.querySelectorAll('li').length, quote: !!a.querySelector('blockquote p'),"
      " images: Array.from(a.querySelectorAll('img')).map(function (i) { return i.alt; }),"
      " caption: a.querySelector('figcaption').textContent,"
      " links: Array.from(a.querySelectorAll('a')).map(function (l) { return l.href; }),"
      " scripts: a.querySelectorAll('script, style').length, attrs: Array.from(new Set(attrs)).sort(),"
      " text: a.textContent, size: a.style.fontSize, theme: root.querySelector('.r').dataset.theme,"
      " font: root.querySelector('.r').dataset.font }");
  EXPECT_EQ(shown["title"], "Phở Hà Nội: hành trình một bát nước dùng");
  EXPECT_EQ(shown["paragraphs"], 5);  // three, the quote's and the last
  EXPECT_EQ(shown["h2"].dump(), R"(["Nguyên liệu"])");
  EXPECT_EQ(shown["items"], 3);
  EXPECT_EQ(shown["quote"], true);
  EXPECT_EQ(shown["images"].dump(), R"(["Bát phở bò tái"])");
  EXPECT_EQ(shown["caption"], "Một bát phở bò tái buổi sáng");
  EXPECT_EQ(shown["links"].dump(), R"(["https://example.com/hanh"])");  // a script link stays text
  EXPECT_EQ(shown["scripts"], 0);
  // Nothing of the page's own: no handlers, no styles, no classes, only what the copy sets.
  EXPECT_EQ(shown["attrs"].dump(), R"(["alt","class","href","rel","src"])");
  const std::string text = shown["text"].get<std::string>();
  for (const char* left_out : {"Quảng cáo", "Trang chủ", "Đọc nhiều", "mọi quyền", "__inlineRan"}) {
    EXPECT_EQ(text.find(left_out), std::string::npos) << left_out;
  }
  EXPECT_EQ(shown["size"], "24px");
  EXPECT_EQ(shown["theme"], "sepia");
  EXPECT_EQ(shown["font"], "sans");
  EXPECT_EQ(p.page.value("window.__inlineRan"), 1);  // the page's script ran once, with the page

  struct Step {
    const char* act;
    const char* value;
    const char* prefs;  // the report, or none
  };
  const Step steps[] = {
      {"larger", nullptr, R"({"font":"sans","size":26,"t":"readerPrefs","theme":"sepia"})"},
      {"smaller", nullptr, R"({"font":"sans","size":24,"t":"readerPrefs","theme":"sepia"})"},
      {"theme", "dark", R"({"font":"sans","size":24,"t":"readerPrefs","theme":"dark"})"},
      {"theme", "dark", nullptr},
      {"font", "serif", R"({"font":"serif","size":24,"t":"readerPrefs","theme":"dark"})"},
  };
  for (const Step& s : steps) {
    std::string sel = std::string("[data-act=") + s.act + "]";
    if (s.value) sel += std::string("[data-value=") + s.value + "]";
    p.in_view("root.querySelector('" + sel + "').click(); return true;");
    auto prefs = p.take("readerPrefs");
    if (!s.prefs) {
      EXPECT_TRUE(prefs.empty()) << s.act;
      continue;
    }
    ASSERT_EQ(prefs.size(), 1u) << s.act;
    EXPECT_EQ(prefs[0].dump(), s.prefs);
  }
  for (int i = 0; i < 6; ++i) p.in_view("root.querySelector('[data-act=larger]').click(); return true;");
  const auto top = p.take("readerPrefs");
  ASSERT_EQ(top.size(), 4u);  // 26, 28, 30, 32, then the button is spent
  EXPECT_EQ(top.back()["size"], 32);
  EXPECT_EQ(p.in_view("return root.querySelector('[data-act=larger]').disabled;"), true);

  // The page under the view gets no keys; Escape leaves the view.
  p.page.eval("window.__keys = 0; document.addEventListener('keydown', function () { window.__keys++; }); true");
  p.page.key("j");
  p.page.key("Escape");
  EXPECT_EQ(p.page.value("window.__keys"), 0);
  state = p.take("readerState");
  ASSERT_EQ(state.size(), 1u);
  EXPECT_EQ(state[0]["open"], false);
  EXPECT_EQ(p.page.value("document.documentElement.style.overflow"), "");
  p.page.key("j");
  EXPECT_EQ(p.page.value("window.__keys"), 1);
}

TEST(ReadingView, SaysClosedWhenThereIsNoArticle) {
  Page p("short.html");
  p.page.eval(win::content::reader_open_script({}) + ";true");
  const auto state = p.take("readerState");
  ASSERT_EQ(state.size(), 1u);
  EXPECT_EQ(state[0]["open"], false);
  EXPECT_EQ(p.page.value("window.__roots.length"), 0);
  p.page.eval(win::content::reader_close_script() + ";true");
  EXPECT_EQ(p.take("readerState").size(), 1u);  // closing what is not open still answers
}

TEST(ReadingView, Look) {
  for (const char* theme : {"light", "sepia", "dark"}) {
    Page p("article.html");
    p.page.eval(win::content::reader_open_script({20, theme, theme == std::string("dark") ? "sans" : "serif"}) +
                ";true");
    p.page.screenshot(std::string("reader-") + theme);
    p.in_view("root.querySelector('.r').scrollTop = 620; return true;");
    p.page.screenshot(std::string("reader-") + theme + "-further");
  }
}

TEST(Zapper, HidesWhatIsClickedAndUndoes) {
  Page p("article.html");
  p.take("theme");
  p.page.eval("window.__pageClicks = 0; document.addEventListener('click', function () { window.__pageClicks++; });"
              "true");
  p.page.eval(win::content::zapper_script() + ";true");
  p.page.pointer("pointermove", "#ad-8817263");
  EXPECT_EQ(p.in_view("return root.querySelector('.box').style.display;"), "block");

  struct Zap {
    const char* element;  // what the test clicks
    const char* selector;  // what the page reports
  };
  const Zap zaps[] = {
      {"#ad-8817263", "div.ad.banner:nth-of-type(1)"},  // the id looks made up: not kept
      {"#top", "#top"},
      {"article .ad", "article > div.ad"},
      {"article p:nth-of-type(2)", "p:nth-of-type(2)"},  // short: no other second paragraph
  };
  for (const Zap& z : zaps) {
    p.page.eval(std::string("window.__zapped = document.querySelector('") + z.element + "'); true");
    p.page.click(z.element);
    const auto said = p.take("zap");
    ASSERT_EQ(said.size(), 1u) << z.element;
    EXPECT_EQ(said[0]["selector"], z.selector);
    EXPECT_EQ(p.page.value("getComputedStyle(window.__zapped).display"), "none") << z.element;
    EXPECT_EQ(p.page.value(std::string("document.querySelectorAll('") + z.selector + "').length === 1 && "
                           "document.querySelector('" + z.selector + "') === window.__zapped"),
              true)
        << z.selector;
  }
  EXPECT_EQ(p.page.value("window.__pageClicks"), 0);
  EXPECT_EQ(p.page.value("window.__pageClicked === undefined"), true);

  p.page.key("z", "ctrl");
  auto undone = p.take("zapUndo");
  ASSERT_EQ(undone.size(), 1u);
  EXPECT_EQ(undone[0]["selector"], "p:nth-of-type(2)");
  EXPECT_NE(p.page.value("getComputedStyle(document.querySelector('article p:nth-of-type(2)')).display"), "none");
  p.in_view("root.querySelectorAll('button')[0].click(); return true;");  // the undo button
  undone = p.take("zapUndo");
  ASSERT_EQ(undone.size(), 1u);
  EXPECT_EQ(undone[0]["selector"], "article > div.ad");

  p.page.key("Escape");
  EXPECT_EQ(p.take("zapDone").size(), 1u);
  p.page.click("article p");
  EXPECT_TRUE(p.take("zap").empty());
  EXPECT_EQ(p.page.value("window.__pageClicks"), 1);  // the page has its clicks back
}

TEST(Zapper, Look) {
  for (const char* page : {"article.html", "short.html"}) {
    Page p(page);
    p.page.eval(win::content::zapper_script() + ";true");
    p.page.pointer("pointermove", "h1");
    p.page.screenshot(std::string("zapper-") + (page == std::string("short.html") ? "dark-page" : "light-page"));
  }
}

}  // namespace
}  // namespace talvo_browser::testing::ui
