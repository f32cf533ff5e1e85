// The installer's page in the real engine, driven by scripted messages of the program: its
// texts, states, bar, slides and what it posts. With TALVO_SHOT_DIR set, each state is also
// captured there to be looked at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>

#include "core/json/json.h"
#include "platform/assets.h"
#include "qt_test_support.h"
#include "setup/ui/page.h"

namespace talvo_browser::setup::ui {
namespace {

using testing::qt::real_platform;
using testing::qt::RecordingObserver;
using testing::qt::run_for;
using testing::qt::run_until;
namespace json = core::json;

// One page in a real window. The constructor returns once the page has posted "ready", so tests
// may call its functions at once. No handler of the program is attached: the test plays that part,
// sending messages with deliver() and reading the page's posts from the observer.
struct Page {
  Page() {
    platform::Platform& p = real_platform();
    // Set before the view is created, since loading the page and its files goes through this
    // handler.
    p.web().set_scheme_handler(scheme_response);
    environment = p.web().environment({"talvo-setup-page", {}, true}).value();
    platform::WindowOptions o;
    o.title = "page";
    o.inner_size = {kWindowWidth, kWindowHeight};
    window = std::move(p.windows().create_window(o).value());
    window->show();
    platform::WebViewOptions v;
    v.bounds = {0, 0, kWindowWidth, kWindowHeight};
    v.url = std::string(kPageUrl);
    v.observer = observer;
    view = std::move(environment->create_view(*window, std::move(v)).value());
    EXPECT_TRUE(run_until([&] { return observer->message_with("\"ready\"") != nullptr; })) << "the page did not load";
  }

  // Runs a script and spins the loop until its result arrives, as JSON text: a string comes back
  // with its quotes, a boolean as a bare true. The word for a failure has no quotes, so it cannot
  // be mistaken for a string that the script returned.
  std::string eval(const std::string& source) {
    std::optional<Result<std::string>> got;
    view->evaluate_script(source, [&](Result<std::string> r) { got = std::move(r); });
    EXPECT_TRUE(run_until([&] { return got.has_value(); })) << source;
    if (!got || !*got) return "error";
    return **got;
  }
  // The result is parsed to remove the JSON quoting. The id goes into the script as it stands, so
  // it must not contain a quote.
  std::string text_of(const std::string& id) {
    return json::parse(eval("document.getElementById('" + id + "').textContent")).value().get<std::string>();
  }
  bool hidden(const std::string& id) { return eval("document.getElementById('" + id + "').hidden") == "true"; }
  // The trailing `true` gives the script a plain value as its result, as click() itself returns
  // none.
  void click(const std::string& id) { eval("document.getElementById('" + id + "').click(); true"); }
  void key(const char* name) {
    eval(std::string("document.dispatchEvent(new KeyboardEvent('keydown', {key: '") + name + "'})); true");
  }
  // stoi reads the leading digits and ignores what follows them; a text that starts with no number
  // makes it throw.
  int percent() { return std::stoi(text_of("p-pct")); }
  // Polls the page (which needs the loop itself, so this cannot be a run_until condition) for
  // at most 20 s.
  bool poll(const std::function<bool()>& met) {
    // 400 rounds of 50 ms; the time that the condition itself takes comes on top.
    for (int i = 0; i < 400; ++i) {
      if (met()) return true;
      run_for(50);
    }
    // One more look, for a change that came during the last wait.
    return met();
  }
  // Uses the program's own wrapper, so the message takes the same call into the page as in the
  // installer.
  void deliver(const json::Value& message) { eval(page_script(message) + " true"); }
  void deliver(const char* message) { deliver(json::parse(message).value()); }
  void init(const char* installed_version, bool is_default = false) {
    json::Value m = json::parse(R"({"type":"init","version":"0.1.29","sizeMb":12.5,"installedDir":null})").value();
    // A null pointer becomes JSON null and "" stays an empty string; the page is given both, as
    // they are different inputs. The folder stays null even when there is a version.
    m["installedVersion"] = installed_version ? json::Value(installed_version) : json::Value();
    m["isDefault"] = is_default;
    deliver(m);
  }
  // What the page posted from now until it posts `mark` itself.
  std::vector<std::string> posted_since(std::size_t from) {
    // The mark is posted after all that the page has posted so far, so once it arrives the earlier
    // messages are there too. This makes it possible to show that nothing was posted, without a
    // fixed wait.
    eval("ipc.postMessage('mark'); true");
    EXPECT_TRUE(run_until([&] { return !observer->messages.empty() && observer->messages.back().text == "mark"; }));
    std::vector<std::string> out;
    // Stops one short of the end to leave out the mark. With `from` 1 and the messages ready,
    // install, mark, only install is returned.
    for (std::size_t i = from; i + 1 < observer->messages.size(); ++i) out.push_back(observer->messages[i].text);
    return out;
  }
  void shot(const char* name) {
    const char* dir = std::getenv("TALVO_SHOT_DIR");
    // Without the variable this returns at once, so a normal run pays neither for the wait nor for
    // the picture.
    if (dir == nullptr) return;
    run_for(600);  // the cross-fade and the bar's transition
    std::optional<Result<std::vector<std::uint8_t>>> got;
    view->capture_preview([&](Result<std::vector<std::uint8_t>> r) { got = std::move(r); });
    ASSERT_TRUE(run_until([&] { return got.has_value(); }));
    ASSERT_TRUE(*got) << got->error().message();
    std::ofstream(std::string(dir) + "/" + name + ".jpg", std::ios::binary)
        .write(reinterpret_cast<const char*>((*got)->data()), static_cast<std::streamsize>((*got)->size()));
  }

  // The view is declared last and so destroyed first, while the window it was made in and its
  // environment still exist.
  std::shared_ptr<platform::WebEnvironment> environment;
  std::unique_ptr<platform::Window> window;
  std::shared_ptr<RecordingObserver> observer = std::make_shared<RecordingObserver>();
  std::unique_ptr<platform::WebView> view;
};

TEST(SetupPageQt, ASlippedScriptDoesNotRun) {
  Page page;
  // A policy in a meta element does not cover what stands before it, so it must be the first
  // element of the head.
  EXPECT_EQ(page.eval("document.head.firstElementChild.content"), "\"" + std::string(platform::kPagePolicy) + "\"");
  EXPECT_EQ(page.eval(std::string(testing::qt::kSmuggleScripts)), "true");
  // Gives the scripts time to run, if they could; checking at once might pass merely because they
  // had not started.
  run_for(100);
  // The empty list arrives as a string, hence the quotes around it.
  EXPECT_EQ(page.eval(std::string(testing::qt::kSmuggledNames)), "\"[]\"");
}

TEST(SetupPageQt, TheMainButtonAndTheLabelsFollowTheInstalledVersion) {
  Page page;
  struct Case {
    const char* installed;
    const char* button;
    const char* installing;
  } cases[] = {
      {nullptr, "Cài đặt", "Đang cài đặt Talvo Browser..."},
      {"", "Cài đặt", "Đang cài đặt Talvo Browser..."},
      {"0.1.29", "Cài đặt lại", "Đang cài đặt lại Talvo Browser..."},
      {"0.1.28", "Cập nhật", "Đang cập nhật Talvo Browser lên 0.1.29..."},
  };
  for (const auto& c : cases) {
    // Puts the page back to choosing, since the round before left it in the installing state.
    page.eval("window.__setupPreview(0, 0, 'choose'); true");
    page.init(c.installed);
    EXPECT_EQ(page.text_of("f-install"), c.button) << (c.installed ? c.installed : "null");
    // Shows the installing state without pressing the button, so no install command is posted.
    page.eval("window.__setupPreview(0, 0, 'installing'); true");
    EXPECT_EQ(page.text_of("p-label"), c.installing);
  }
}

TEST(SetupPageQt, FolderNotesAndRefusalsAreText) {
  Page page;
  page.init(nullptr);
  // Markup in a folder name must be shown letter by letter. The checks below look at the text, at
  // the absence of a real b element and at the tooltip.
  page.deliver(R"({"type":"dir","dir":"/home/u/<b>x</b>/Talvo Browser","isDefault":false,"moving":false})");
  EXPECT_EQ(page.text_of("f-path"), "/home/u/<b>x</b>/Talvo Browser");
  EXPECT_EQ(page.eval("document.querySelector('#f-path b') === null"), "true");
  EXPECT_EQ(page.eval("document.getElementById('f-path').title"), "\"/home/u/<b>x</b>/Talvo Browser\"");
  // Offered only while the folder is not the default one; the next dir message hides it.
  EXPECT_FALSE(page.hidden("f-default"));
  EXPECT_EQ(page.text_of("f-note"), "Cần khoảng 12.5 MB · dữ liệu duyệt web lưu riêng trong tài khoản Windows");
  page.shot("choose");

  // A second init replaces the first. The dir message names only the new folder, so the old one in
  // the note below has to come from `installedDir` here.
  page.deliver(R"({"type":"init","version":"0.1.29","installedVersion":"0.1.28","sizeMb":12.5,)"
               R"("installedDir":"/opt/Talvo Browser","isDefault":false})");
  page.deliver(R"({"type":"dir","dir":"/d/Talvo Browser","isDefault":true,"moving":true})");
  EXPECT_TRUE(page.hidden("f-default"));
  EXPECT_EQ(page.text_of("f-note"), "Chuyển khỏi /opt/Talvo Browser · tab, dấu trang, cài đặt giữ nguyên");

  page.deliver(R"({"type":"dirError","message":"<i>Không</i> ghi được"})");
  EXPECT_EQ(page.text_of("f-note"), "<i>Không</i> ghi được");
  EXPECT_EQ(page.eval("document.getElementById('f-note').classList.contains('error')"), "true");
  page.shot("choose-error");
  // The next accepted folder must clear the error look, or an ordinary note would stay marked as a
  // refusal.
  page.deliver(R"({"type":"dir","dir":"/d/Talvo Browser","isDefault":true,"moving":false})");
  EXPECT_EQ(page.eval("document.getElementById('f-note').classList.contains('error')"), "false");
}

TEST(SetupPageQt, TheBarNeverGoesBackAndWaitsAt96UntilDone) {
  Page page;
  page.init(nullptr);
  // Taken before the click, so that the post it causes is counted and the earlier "ready" is not.
  std::size_t from = page.observer->messages.size();
  page.click("f-install");
  EXPECT_EQ(page.posted_since(from), std::vector<std::string>{R"({"cmd":"install"})"});
  EXPECT_FALSE(page.hidden("p-area"));
  EXPECT_TRUE(page.hidden("f-area"));

  page.deliver(R"({"type":"progress","step":1,"percent":30,"label":"Sao chép <x>"})");
  EXPECT_EQ(page.text_of("p-step"), "· Sao chép <x>");
  // The bar moves towards its target over time, so the value is polled instead of read once.
  ASSERT_TRUE(page.poll([&] { return page.percent() >= 30; }));
  // A late or lower report changes nothing: the bar stays at 30, and the empty label leaves the
  // last step's text in place.
  page.deliver(R"({"type":"progress","step":1,"percent":10,"label":""})");
  EXPECT_EQ(page.text_of("p-step"), "· Sao chép <x>");
  // Leaves time for a wrong step back to become visible before the check.
  run_for(300);
  EXPECT_EQ(page.percent(), 30);
  page.shot("installing");

  // Even 100 from the worker stops at 96. The rest is kept for "done", so a full bar cannot appear
  // before the install has really ended.
  page.deliver(R"({"type":"progress","step":4,"percent":100,"label":"Xong"})");
  ASSERT_TRUE(page.poll([&] { return page.percent() >= 96; }));
  run_for(400);
  EXPECT_EQ(page.percent(), 96);
  EXPECT_TRUE(page.hidden("p-finish"));

  page.deliver(R"({"type":"done"})");
  // Polled, since the finish area need not appear in the same moment as the message.
  ASSERT_TRUE(page.poll([&] { return !page.hidden("p-finish"); }));
  EXPECT_EQ(page.text_of("p-label"), "Cài đặt hoàn tất!");
  EXPECT_EQ(page.text_of("p-step"), "· Talvo Browser đã có trong menu Start và trên màn hình nền");
  EXPECT_TRUE(page.hidden("p-track"));
  EXPECT_FALSE(page.hidden("p-tick"));
  // Shown because init said that the browser is not the default yet.
  EXPECT_FALSE(page.hidden("p-default-row"));
  page.shot("done");
}

TEST(SetupPageQt, CloseWaitsDuringAnInstallAndAnErrorOffersARetry) {
  Page page;
  page.init(nullptr);
  page.click("f-install");
  // Taken after the install click, so only posts caused by the close button count.
  std::size_t from = page.observer->messages.size();
  page.click("w-close");
  // The page holds the close back by itself and shows a request to wait; the program's handler is
  // a second guard.
  EXPECT_TRUE(page.posted_since(from).empty());
  EXPECT_EQ(page.text_of("p-step"), "· Vui lòng đợi cài đặt xong");

  page.deliver(R"({"type":"error","message":"Talvo Browser đang mở. <b>x</b>"})");
  EXPECT_EQ(page.text_of("p-label"), "Chưa cài đặt được");
  EXPECT_EQ(page.text_of("p-step"), "· Talvo Browser đang mở. <b>x</b>");
  EXPECT_FALSE(page.hidden("p-retry"));
  EXPECT_TRUE(page.hidden("p-pct"));
  page.shot("error");
  // Both buttons work again after the error. Nothing here acts on the posted close, so the page
  // lives on and the retry can be tested after it.
  from = page.observer->messages.size();
  page.click("w-close");
  page.click("p-retry");
  EXPECT_EQ(page.posted_since(from), (std::vector<std::string>{R"({"cmd":"close"})", R"({"cmd":"install"})"}));
  EXPECT_TRUE(page.hidden("p-retry"));
  EXPECT_EQ(page.text_of("p-label"), "Đang cài đặt Talvo Browser...");
}

TEST(SetupPageQt, AnUpdateThatIsAlreadyTheDefaultFinishesWithoutTheDefaultChoice) {
  Page page;
  // Already the default browser, which is what hides the row with that choice at the end.
  page.init("0.1.28", true);
  page.click("f-install");
  page.deliver(R"({"type":"done"})");
  ASSERT_TRUE(page.poll([&] { return !page.hidden("p-finish"); }));
  EXPECT_EQ(page.text_of("p-label"), "Đã cập nhật Talvo Browser 0.1.29");
  EXPECT_EQ(page.text_of("p-step"), "");
  EXPECT_TRUE(page.hidden("p-default-row"));
  std::size_t from = page.observer->messages.size();
  // Ticked by script although its row is hidden; the finish message must still say false, as a
  // choice that the user cannot see must not count.
  page.eval("document.getElementById('p-default').checked = true; true");
  page.click("p-done");
  page.click("p-done");  // disabled by the first
  EXPECT_EQ(page.posted_since(from),
            std::vector<std::string>{R"({"cmd":"finish","launch":true,"defaultBrowser":false})"});
  EXPECT_EQ(page.eval("document.getElementById('p-done').disabled"), "true");
}

TEST(SetupPageQt, TheSlidesGoRoundWithTheKeysAndTheButtons) {
  Page page;
  const char* first = "Giao diện Frost Glass tối giản";
  const char* last = "Đồng bộ từ trình duyệt khác";
  EXPECT_EQ(page.text_of("c-title"), first);
  EXPECT_EQ(page.text_of("c-badge"), "Thiết kế hiện đại");
  // Going back from the first slide leads to the last.
  page.key("ArrowLeft");
  EXPECT_EQ(page.text_of("c-title"), last);
  // "1:5" means that exactly one dot is lit and that it is the sixth, counted from 0.
  EXPECT_EQ(page.eval("document.querySelectorAll('.dot.on').length + ':' + "
                      "[...document.querySelectorAll('.dot')].indexOf(document.querySelector('.dot.on'))"),
            "\"1:5\"");
  page.key("ArrowRight");
  EXPECT_EQ(page.text_of("c-title"), first);
  page.click("c-next");
  EXPECT_EQ(page.text_of("c-title"), "Tab dọc & xem trước khi rê chuột");
  // From the second slide: the first click leads to the first slide, the next one round to the
  // last.
  page.click("c-prev");
  page.click("c-prev");
  EXPECT_EQ(page.text_of("c-title"), last);
  EXPECT_EQ(page.eval("document.querySelector('.slide.on').alt"), std::string("\"") + last + "\"");
  EXPECT_EQ(page.eval("new URL(document.querySelector('.slide.on').src).pathname"),
            "\"/ui/setup/slides/6-light.jpg\"");
  // An image that did not load has the width 0, so this shows that the file was really served and
  // decoded.
  EXPECT_EQ(page.eval("document.querySelector('.slide.on').naturalWidth"), "1220");
  EXPECT_EQ(page.eval("document.documentElement.lang + ':' + document.title"), "\"vi:Cài đặt Talvo Browser\"");
}

}  // namespace
}  // namespace talvo_browser::setup::ui
