// Key reports of a web view on the real engine, offscreen: what the focus proxy's key events
// become, which the observer takes from the page and which the page still sees.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "qt_test_support.h"

namespace talvo_browser::platform {
namespace {

using testing::qt::make_environment;
using testing::qt::make_window;
using testing::qt::run_until;

// Takes every key but K.
struct KeyObserver final : testing::qt::RecordingObserver {
  // The key is recorded before the answer is given, so K is reported like the others even though
  // it is left to the page.
  bool on_key_pressed(const KeyPress& key) override {
    keys.push_back(key);
    return key.key != 'K';
  }
  std::vector<KeyPress> keys;
};

bool same(const KeyPress& a, const KeyPress& b) {
  return a.key == b.key && a.ctrl == b.ctrl && a.shift == b.shift && a.alt == b.alt;
}

// The answer arrives through a callback while the loop runs. The callback shares ownership of the
// slot, so one that comes after the wait has timed out still writes to live memory; in that case
// the function returns an empty string and the test is marked as failed.
std::string page_keys(WebView& view) {
  auto out = std::make_shared<std::optional<std::string>>();
  view.evaluate_script("JSON.stringify(window.__keys || null)", [out](Result<std::string> r) {
    *out = r ? *r : "error: " + r.error().message();
  });
  EXPECT_TRUE(run_until([&] { return out->has_value(); }));
  return out->value_or("");
}

TEST(QtKeys, ShortcutChordsAreReportedAndTakenFromThePage) {
  auto env = make_environment("talvo-test-keys");
  auto window = make_window();
  auto observer = std::make_shared<KeyObserver>();
  WebViewOptions o;
  o.bounds = {0, 0, 400, 300};
  o.url = "https://talvo.localhost/index.html";
  o.observer = observer;
  auto view = env->create_view(*window, std::move(o)).value();
  ASSERT_TRUE(run_until([&] { return !observer->completed.empty(); }));
  auto armed = std::make_shared<std::optional<std::string>>();
  // The listener is added in the capture phase, so it sees a key before handlers deeper in the
  // page. The trailing 'ok' gives the script a plain value to return, and waiting for it ensures
  // that the listener is in place before the first key is sent.
  view->evaluate_script(
      "window.__keys = []; document.addEventListener('keydown', e => window.__keys.push(e.keyCode), true); 'ok'",
      [armed](Result<std::string> r) { *armed = r ? *r : "error"; });
  ASSERT_TRUE(run_until([&] { return armed->has_value(); }));
  view->focus();
  // Focus arrives while the loop runs, and the widget that then holds it is the one the key events
  // must be sent to.
  ASSERT_TRUE(run_until([] { return QApplication::focusWidget() != nullptr; }));
  QWidget* proxy = QApplication::focusWidget();

  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    KeyPress want;
  };
  // The wanted codes are those a page would see in keyCode, not Qt's. Backtab becomes Tab (9) with
  // shift kept, Less becomes the comma key that carries it (188), and the keypad's 1 is 97 where
  // the top row's is '1' (49). The keypad modifier shows only in that code, not as a flag.
  const Case cases[] = {
      {Qt::Key_T, Qt::ControlModifier, {'T', true, false, false}},
      {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, {9, true, true, false}},
      {Qt::Key_Less, Qt::ControlModifier | Qt::ShiftModifier, {188, true, true, false}},
      {Qt::Key_1, Qt::AltModifier, {'1', false, false, true}},
      {Qt::Key_F5, Qt::NoModifier, {116, false, false, false}},
      {Qt::Key_Back, Qt::ControlModifier, {166, true, false, false}},
      {Qt::Key_1, Qt::ControlModifier | Qt::KeypadModifier, {97, true, false, false}},
      {Qt::Key_K, Qt::ControlModifier, {'K', true, false, false}},
  };
  for (const Case& c : cases) {
    // Without this, front() below would still be the report of the first case.
    observer->keys.clear();
    // One key stroke is sent as the three events Qt gives a focused widget, in that order. The
    // check below looks at the first report, whichever of the events produced it.
    for (QEvent::Type type : {QEvent::ShortcutOverride, QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent event(type, c.key, c.mods);
      QApplication::sendEvent(proxy, &event);
    }
    ASSERT_FALSE(observer->keys.empty()) << c.key;
    EXPECT_TRUE(same(observer->keys.front(), c.want))
        << c.key << ": " << observer->keys.front().key << " " << observer->keys.front().ctrl
        << observer->keys.front().shift << observer->keys.front().alt;
  }
  // Only Ctrl+K reached the page.
  testing::qt::run_for(300);
  EXPECT_EQ(page_keys(*view), "\"[75]\"");  // the JSON text of the script's string
}

}  // namespace
}  // namespace talvo_browser::platform
