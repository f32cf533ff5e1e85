// The uninstall page in the real engine: the size texts, what each message of the program
// shows, and what the page posts.
#include <gtest/gtest.h>

#include "core/json/json.h"
#include "platform/assets.h"
#include "qt_test_support.h"
#include "win/uninstall/page.h"

namespace talvo_browser::win::uninstall {
namespace {

using testing::qt::real_platform;
using testing::qt::RecordingObserver;
using testing::qt::run_for;
using testing::qt::run_until;

// The uninstall page loaded in a real window, with helpers that run script in it, deliver the
// program's messages and collect what it posts. Each test makes its own, so no page state passes
// between tests.
struct Page {
  Page() {
    platform::Platform& p = real_platform();
    p.web().set_scheme_handler(serve_asset);
    environment = p.web().environment({"talvo-uninstall-page", {}, true}).value();
    platform::WindowOptions o;
    o.title = "page";
    o.inner_size = {520, 400};
    window = std::move(p.windows().create_window(o).value());
    window->show();
    platform::WebViewOptions v;
    v.bounds = {0, 0, 520, 400};
    v.url = std::string(kPageUrl);
    v.observer = observer;
    view = std::move(environment->create_view(*window, std::move(v)).value());
    // Scripts sent before "ready" could meet a page without its handlers, so construction ends
    // only after it. A timeout is recorded as a failure but does not stop the test.
    EXPECT_TRUE(run_until([&] { return observer->message_with("\"ready\"") != nullptr; })) << "the page did not load";
  }

  // The script's value as JSON text.
  std::string eval(const std::string& source) {
    // The outer optional tells whether the callback has run, the inner Result whether the script
    // succeeded.
    std::optional<Result<std::string>> got;
    view->evaluate_script(source, [&](Result<std::string> r) { got = std::move(r); });
    EXPECT_TRUE(run_until([&] { return got.has_value(); })) << source;
    if (!got || !*got) return "error";
    return **got;
  }
  std::string text_of(const std::string& id) {
    // Evaluation gives JSON text, so a string arrives in quotes with escapes; parsing recovers the
    // plain text.
    return core::json::parse(eval("document.getElementById('" + id + "').textContent")).value().get<std::string>();
  }
  std::string step() {
    // Joins all visible steps, so a comparison with "ask" also proves that the other two are
    // hidden.
    return core::json::parse(eval("['ask','work','done'].filter(s => !document.getElementById('s-' + s).hidden).join()"))
        .value()
        .get<std::string>();
  }
  // The final true gives the evaluation a simple value to return, whatever the message's script
  // yields.
  void deliver(const core::json::Value& message) { eval(page_script(message) + " true"); }
  // The messages the page posted from now until it posts `mark` itself: whatever it posted in
  // between arrived before the mark.
  std::vector<std::string> posted_until_mark(std::size_t from) {
    eval("ipc.postMessage('mark'); true");
    EXPECT_TRUE(run_until([&] { return !observer->messages.empty() && observer->messages.back().text == "mark"; }));
    std::vector<std::string> out;
    // Stops one short of the end to leave out the mark itself.
    for (std::size_t i = from; i + 1 < observer->messages.size(); ++i) out.push_back(observer->messages[i].text);
    return out;
  }

  // Members are destroyed in reverse order: the view goes first, before the observer, window and
  // environment it was created with.
  std::shared_ptr<platform::WebEnvironment> environment;
  std::unique_ptr<platform::Window> window;
  std::shared_ptr<RecordingObserver> observer = std::make_shared<RecordingObserver>();
  std::unique_ptr<platform::WebView> view;
};

TEST(UninstallPageQt, ASlippedScriptDoesNotRun) {
  Page page;
  // The policy has to be the first element of the head, as a policy in the markup does not cover
  // what comes before it.
  EXPECT_EQ(page.eval("document.head.firstElementChild.content"), "\"" + std::string(platform::kPagePolicy) + "\"");
  EXPECT_EQ(page.eval(std::string(testing::qt::kSmuggleScripts)), "true");
  // A script that does not run gives no signal to wait for, so the test allows some time before it
  // looks for traces.
  run_for(100);
  EXPECT_EQ(page.eval(std::string(testing::qt::kSmuggledNames)), "\"[]\"");
}

TEST(UninstallPageQt, SizeTexts) {
  Page page;
  struct Case {
    std::uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, ""},
      {1, "(1 KB)"},
      {100, "(1 KB)"},
      {1536, "(2 KB)"},
      {1048575, "(1024 KB)"},
      {1048576, "(1 MB)"},
      {5000000, "(5 MB)"},
      {1073741823, "(1024 MB)"},
      {1073741824, "(1,0 GB)"},
      {3650722201, "(3,4 GB)"},
      {1099511627776, "(1024,0 GB)"},
  };
  // The unit is chosen from the bytes before rounding, so 1048575 stays in KB and reads 1024 KB.
  // KB and MB round to whole numbers with 1 as the least: 1536 is 1.5 and gives 2, 100 gives 1. GB
  // keeps one decimal after a comma and is the largest unit. Zero shows no text.
  for (const auto& c : cases) {
    page.deliver(data_size_message(c.bytes));
    EXPECT_EQ(page.text_of("a-size"), c.text) << c.bytes;
  }
}

TEST(UninstallPageQt, WhatEachMessageShows) {
  Page page;
  EXPECT_EQ(page.step(), "ask");
  EXPECT_EQ(page.text_of("a-sub"), "Talvo Browser sẽ được gỡ khỏi máy tính này.");
  // All cases run on one page in this order, each starting from what the one before left. A
  // missing folder and an empty path both fall back to "this computer", and an empty version
  // leaves its two spaces in the sentence.
  struct Case {
    core::json::Value message;
    const char* step;
    const char* id;
    const char* text;
  } cases[] = {
      {init_message("0.1.29", std::filesystem::path("/opt/Talvo Browser")), "ask", "a-sub",
       "Talvo Browser 0.1.29 sẽ được gỡ khỏi /opt/Talvo Browser."},
      {init_message("0.1.29", std::nullopt), "ask", "a-sub", "Talvo Browser 0.1.29 sẽ được gỡ khỏi máy tính này."},
      {init_message("", std::filesystem::path("")), "ask", "a-sub", "Talvo Browser  sẽ được gỡ khỏi máy tính này."},
      {running_message(), "ask", "a-warn",
       "Talvo Browser đang mở. Hãy đóng tất cả cửa sổ Talvo rồi bấm Gỡ cài đặt lần nữa."},
      {done_message(true), "done", "d-sub", "Ứng dụng và dữ liệu duyệt web đã được xoá. Cảm ơn bạn đã dùng Talvo."},
      {done_message(false), "done", "d-sub",
       "Dữ liệu duyệt web vẫn được giữ: cài lại Talvo là có lại tab, dấu trang và cài đặt. Cảm ơn bạn đã dùng Talvo."},
      {core::json::parse(R"({"type":"other"})").value(), "done", "d-ok", ""},
  };
  // The last case has an unknown type: the page must ignore it and stay on "done" from the message
  // before.
  for (const auto& c : cases) {
    page.deliver(c.message);
    EXPECT_EQ(page.step(), c.step) << c.message.dump();
    EXPECT_EQ(page.text_of(c.id), c.text) << c.message.dump();
  }
  EXPECT_EQ(page.eval("document.getElementById('b-close').hidden + ',' + document.getElementById('b-go').hidden"),
            "\"false,true\"");
}

TEST(UninstallPageQt, WhatThePagePosts) {
  Page page;
  auto click = [&](const char* id) { page.eval(std::string("document.getElementById('") + id + "').click(); true"); };
  // The press has to bubble so that handlers on outer elements see it too, as with a real mouse;
  // button 0 is the main one.
  auto press = [&](const char* selector) {
    page.eval(std::string("document.querySelector('") + selector +
              "').dispatchEvent(new MouseEvent('mousedown', {bubbles: true, button: 0})); true");
  };
  auto escape = [&] { page.eval("document.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape'})); true"); };
  // Taken after loading, so the "ready" message is not among those compared.
  std::size_t from = page.observer->messages.size();

  // Presses on the empty parts of the title bar and the body move the window; on their
  // children they do not.
  press(".bar");
  press(".body");
  press("h1");
  press(".opt");
  press(".bar-name");
  EXPECT_EQ(page.posted_until_mark(from), (std::vector<std::string>{R"({"cmd":"drag"})", R"({"cmd":"drag"})",
                                                                     R"({"cmd":"drag"})"}));

  from = page.observer->messages.size();
  escape();
  click("b-cancel");
  click("a-data");  // the card is the checkbox's label
  // The step changes on the click itself, before any answer from the program.
  click("b-go");
  EXPECT_EQ(page.step(), "work");
  EXPECT_EQ(page.text_of("w-sub"), "Đang gỡ ứng dụng và xoá dữ liệu duyệt web…");
  escape();  // nothing while working
  // Posts nothing either: the list below ends with the uninstall command.
  click("w-close");
  EXPECT_EQ(page.posted_until_mark(from),
            (std::vector<std::string>{R"({"cmd":"close"})", R"({"cmd":"close"})",
                                      R"({"cmd":"uninstall","removeData":true})"}));

  // Refused: back to asking with the warning and the box as it was; pressing again retries.
  page.deliver(running_message());
  EXPECT_EQ(page.eval("document.getElementById('a-data').checked"), "true");
  from = page.observer->messages.size();
  // The box is still ticked from the first try, so this click clears it and the retry sends
  // removeData false.
  click("a-data");
  click("b-go");
  // The retry hides the warning that the refusal had shown.
  EXPECT_EQ(page.eval("document.getElementById('a-warn').hidden"), "true");
  EXPECT_EQ(page.text_of("w-sub"), "Dữ liệu duyệt web của bạn được giữ lại.");
  page.deliver(done_message(false));
  click("b-close");
  EXPECT_EQ(page.posted_until_mark(from),
            (std::vector<std::string>{R"({"cmd":"uninstall","removeData":false})", R"({"cmd":"close"})"}));
}

}  // namespace
}  // namespace talvo_browser::win::uninstall
