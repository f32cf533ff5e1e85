// The scripts given to web pages, in the real engine through the page harness, on small pages
// of a loopback site: an article among a site's chrome and advertisements, a short contact
// page, a page of links and one that plays a video. The page helper judges the pages and
// reports their colour, scrolling, links, pop-ups and media on its timetable; the reading view
// and the element zapper run as the program runs them.
#include <gtest/gtest.h>

#include <map>

#include "core/json/value.h"
#include "harness_pages_assets.h"
#include "loopback_server.h"
#include "media_files.h"
#include "page_harness.h"
#include "win/content/page_config.h"
#include "win/content/user_scripts.h"

namespace talvo_browser::testing::ui {
namespace {

using core::json::Value;

// The harness's pages under /ui/, and the media they play.
std::map<std::string, LoopbackServer::Reply> site() {
  std::map<std::string, LoopbackServer::Reply> replies;
  for (const platform::UiAsset& a : assets::harness_pages().assets()) {
    replies["/" + std::string(a.path)] = {std::string(a.mime_type), std::string(a.body)};
  }
  replies["/clip.webm"] = {"video/webm", webm_clip(30)};
  replies["/clip-hd.webm"] = {"video/webm", webm_clip(30)};
  replies["/short.webm"] = {"video/webm", webm_clip(3)};
  return replies;
}

PageOptions fixture(const LoopbackServer& server, std::string_view page) {
  PageOptions o;
  o.url = server.url("/ui/" + std::string(page));
  o.environment = "talvo-harness";
  o.ready_command = "";
  o.width = 900;
  o.height = 640;
  return o;
}

// The page as a tab shows it: the page helper in place, as if given before the page's scripts.
struct Page {
  explicit Page(std::string_view name, const win::content::ContentViewOptions& options = {})
      : server(site()), page(fixture(server, name)) {
    // The views are closed shadow roots: the test keeps a handle on each as it is made.
    page.eval("window.__roots = []; var attach = Element.prototype.attachShadow;"
              "Element.prototype.attachShadow = function (o) { var r = attach.call(this, o);"
              " window.__roots.push(r); return r; }; true");
    page.eval(win::content::page_helper_script(options) + ";true");
  }
  std::vector<Value> take(std::string_view tag) { return page.take_commands(tag); }
  // A script over the reading view's or the zapper's shadow root, the latest one made.
  Value in_view(std::string_view body) {
    return page.value("(function (root) { " + std::string(body) + " })(window.__roots[window.__roots.length - 1])");
  }
  LoopbackServer server;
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

TEST(PageHelper, StaysSilentOnTheProgramsOwnPages) {
  PageOptions o;
  o.url = "talvo://localhost/ui/short.html";
  o.environment = "talvo-harness";
  o.assets = &assets::harness_pages();
  o.ready_command = "";
  PageHarness page(o);
  page.eval(win::content::page_helper_script({}) + ";true");
  page.eval("window.scrollTo(0, 40); true");
  page.advance(6000);
  EXPECT_TRUE(page.take_commands().empty());  // no theme, no reader verdict, no scroll
  EXPECT_EQ(page.value("typeof window.__talvoMedia"), "undefined");
}

// Waits, on real time, for what the engine does by itself (loading, playing).
bool run_until_value(PageHarness& page, const std::string& condition) {
  for (int i = 0; i < 500; ++i) {
    if (page.value(condition) == true) return true;
    page.settle(20);
  }
  return false;
}

// The page's messages of that tag, their other fields only.
std::vector<std::string> bodies(Page& p, std::string_view tag) {
  std::vector<std::string> out;
  for (Value m : p.take(tag)) {
    m.erase("t");
    out.push_back(m.dump());
  }
  return out;
}

TEST(PageHelper, ReportsWhatPlaysOnItsTimetable) {
  Page p("media.html");
  const std::string clip = p.server.url("/clip.webm");
  // The videos load only now, the helper being in place (a tab has it before the page).
  p.page.eval("document.querySelectorAll('video').forEach(function (v) { v.preload = 'auto'; v.load(); }); true");
  ASSERT_TRUE(run_until_value(p.page, "document.getElementById('v').readyState >= 1 &&"
                                      " document.getElementById('short').readyState >= 1"));
  p.page.advance(3000);
  EXPECT_TRUE(p.take("media").empty()) << "nothing until something has played";
  // The video's metadata was enough to offer it; the short one is left out.
  EXPECT_EQ(bodies(p, "mediaFound"),
            std::vector<std::string>{R"({"duration":30,"height":16,"kind":"video","label":"Bản nhỏ","url":")" + clip +
                                     R"(","variants":[{"label":"720p","url":")" + p.server.url("/clip-hd.webm") + R"("}]})"});

  p.page.eval("window.__events = []; var v = document.getElementById('v');"
              "['play', 'pause'].forEach(function (t) { v.addEventListener(t, function () { window.__events.push(t); }); });"
              "v.play(); true");
  ASSERT_TRUE(run_until_value(p.page, "window.__events.join() === 'play'"));
  p.page.advance(299);
  EXPECT_TRUE(p.take("media").empty());
  p.page.advance(1);  // 300 ms after the event
  auto said = p.take("media");
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0]["playing"], true);
  EXPECT_EQ(said[0]["title"], "Phim ngắn");  // no metadata: the document's title
  EXPECT_EQ(said[0]["duration"], 30.0);
  EXPECT_EQ(said[0]["video"], true);
  for (const char* key : {"artist", "album", "artwork"}) EXPECT_EQ(said[0][key], "") << key;
  for (const char* key : {"canPrev", "canNext", "pip"}) EXPECT_EQ(said[0][key], false) << key;
  EXPECT_FALSE(said[0].contains("none"));

  // While it plays and nothing changes: every fifth second, and no oftener.
  p.page.advance(4700);
  EXPECT_EQ(p.take("media").size(), 1u);
  p.page.advance(4000);
  EXPECT_TRUE(p.take("media").empty());
  // A change is told at the next check.
  p.page.eval("navigator.mediaSession.metadata = new MediaMetadata({title: 'Tập 1', artist: 'Đoàn phim',"
              " artwork: [{src: '/a.png', sizes: '96x96'}, {src: 'http://cdn.example/b.png', sizes: '512x512'}]});"
              "navigator.mediaSession.setActionHandler('nexttrack', function () { window.__next = 1; }); true");
  p.page.advance(1000);
  said = p.take("media");
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0]["title"], "Tập 1");
  EXPECT_EQ(said[0]["artist"], "Đoàn phim");
  EXPECT_EQ(said[0]["artwork"], "http://cdn.example/b.png");
  EXPECT_EQ(said[0]["canNext"], true);
  EXPECT_EQ(said[0]["canPrev"], false);

  // The program's command acts on that element: 150 ms after it, then 300 ms after its event.
  p.page.eval("window.__talvoMedia('pause', 0); true");
  EXPECT_EQ(p.page.value("document.getElementById('v').paused"), true);
  ASSERT_TRUE(run_until_value(p.page, "window.__events.join() === 'play,pause'"));
  p.page.advance(149);
  EXPECT_TRUE(p.take("media").empty());
  p.page.advance(1);
  said = p.take("media");
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0]["playing"], false);
  p.page.advance(150);
  EXPECT_EQ(p.take("media").size(), 1u);
  p.page.advance(6000);
  EXPECT_TRUE(p.take("media").empty()) << "paused: nothing more";
  p.page.eval("window.__talvoMedia('next', 0); true");
  EXPECT_EQ(p.page.value("window.__next"), 1);  // the page's own next track

  // Nothing left: said once.
  p.page.eval("document.querySelectorAll('video').forEach(function (v) { v.remove(); });"
              "navigator.mediaSession.metadata = null; true");
  p.page.advance(1000);
  EXPECT_EQ(bodies(p, "media"), std::vector<std::string>{R"({"none":true})"});
  p.page.advance(3000);
  EXPECT_TRUE(p.take("media").empty());
}

TEST(PageHelper, WarmsAnotherSitesLinkOnceAfterItsPause) {
  Page p("links.html");
  p.page.pointer("pointerover", "#far");
  p.page.advance(89);
  EXPECT_TRUE(p.take("warm").empty());
  p.page.advance(1);
  EXPECT_EQ(bodies(p, "warm"), std::vector<std::string>{R"({"host":"far.example"})"});
  const char* passes[] = {"#far-again", "#far", "#near"};  // the host again; the page's own site
  for (const char* link : passes) {
    p.page.pointer("pointerover", link);
    p.page.advance(200);
  }
  p.page.pointer("pointerover", "#sub");
  p.page.advance(60);
  p.page.pointer("pointerover", "#text");  // left before its time
  p.page.advance(200);
  EXPECT_TRUE(p.take("warm").empty());
  p.page.pointer("pointerdown", "#sub");  // a press needs no pause
  EXPECT_EQ(bodies(p, "warm"), std::vector<std::string>{R"({"host":"www.far.example"})"});
  // At most 24 hosts a page.
  p.page.eval("for (var i = 0; i < 30; i++) { var a = document.createElement('a'); a.href = 'http://h' + i + '.example/';"
              " a.textContent = 'h' + i; document.body.appendChild(a);"
              " a.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true, button: 0 })); } true");
  EXPECT_EQ(p.take("warm").size(), 22u);

  win::content::ContentViewOptions off;
  off.preload = "off";
  Page quiet("links.html", off);
  quiet.page.pointer("pointerover", "#far");
  quiet.page.advance(200);
  quiet.page.pointer("pointerdown", "#far");
  EXPECT_TRUE(quiet.take("warm").empty());
}

TEST(PageHelper, RefusesAScriptsPopUpToAnotherSite) {
  Page p("links.html");
  EXPECT_EQ(p.page.value("window.open('//ads.example/x?y=1') === null"), true);
  // Links a script clicks, in the document and out of it, that would open a new tab.
  p.page.eval("window.__followed = 0; document.getElementById('ad').addEventListener('click', function (e) {"
              " window.__followed = e.defaultPrevented ? 0 : 1; });"
              "document.getElementById('ad').click();"
              "var a = document.createElement('a'); a.href = 'https://ads.example/y'; a.target = 'tin'; a.click(); true");
  EXPECT_EQ(p.page.value("window.__followed"), 0);
  EXPECT_EQ(bodies(p, "popupBlocked"), (std::vector<std::string>{R"({"url":"http://ads.example/x?y=1"})",
                                                                  R"({"url":"http://ads.example/x"})",
                                                                  R"({"url":"https://ads.example/y"})"}));
  // Left to the program: the page's own site, a sign-in window, a link into the same tab, and
  // every window of a site whose pop-ups the user allowed.
  p.page.eval("window.open('/rieng'); window.open('https://accounts.google.com/o/oauth2/auth?x=1');"
              "var a = document.createElement('a'); a.href = 'https://ads.example/z'; a.target = '_top';"
              "a.addEventListener('click', function (e) { e.preventDefault(); }); a.click();"
              "window.__talvoPopupsAllowed = true; window.open('http://ads.example/w'); true");
  EXPECT_TRUE(p.take("popupBlocked").empty());
}

TEST(PageHelper, APageThatReplacesWhatTheHelperUsesChangesNothing) {
  Page p("media.html");
  p.page.eval(R"(window.__kept = { ipc: window.ipc, stringify: JSON.stringify, setTimeout: window.setTimeout };
    window.__stolen = 0;
    Object.defineProperty(window, 'ipc', { value: { postMessage: function () { window.__stolen++; } },
                                           configurable: true, writable: true });
    JSON.stringify = function () { throw new Error('stringify'); };
    EventTarget.prototype.addEventListener = function () { throw new Error('addEventListener'); };
    window.setTimeout = function () { throw new Error('setTimeout'); };
    Date.now = function () { return 0; };
    window.URL = function () { throw new Error('URL'); };
    Reflect.apply = function () { throw new Error('apply'); };
    var proto = HTMLMediaElement.prototype;
    ['paused', 'ended', 'currentTime', 'duration', 'currentSrc', 'readyState'].forEach(function (k) {
      Object.defineProperty(proto, k, { get: function () { throw new Error(k); }, configurable: true });
    });
    proto.pause = function () { throw new Error('pause'); };
    true)");
  p.page.eval("var v = document.getElementById('v'); v.preload = 'auto'; v.load(); window.__talvoMedia('play', 0); true");
  p.page.pointer("pointerover", "#far");
  ASSERT_TRUE(run_until_value(p.page, "document.getElementById('v').webkitDecodedFrameCount > 0"));
  p.page.advance(300);
  p.page.eval("window.__talvoMedia('pause', 0); true");
  p.page.advance(150);
  p.page.eval("Object.defineProperty(window, 'ipc', { value: window.__kept.ipc, configurable: true, writable: true });"
              "JSON.stringify = window.__kept.stringify; window.setTimeout = window.__kept.setTimeout; true");
  EXPECT_EQ(p.page.value("window.__stolen"), 0);
  EXPECT_EQ(bodies(p, "warm"), std::vector<std::string>{R"({"host":"far.example"})"});
  EXPECT_EQ(p.take("mediaFound").size(), 1u);
  const auto said = p.take("media");
  ASSERT_GE(said.size(), 2u);
  EXPECT_EQ(said.front()["playing"], true);
  EXPECT_EQ(said.back()["playing"], false);  // paused through the helper's own pause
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
