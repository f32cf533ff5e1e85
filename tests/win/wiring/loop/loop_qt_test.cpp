// The loop handler on the real event loop, offscreen: posts from another thread arrive in
// order, and a program whose handling fails twelve times shows the box and ends with code 3.
#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "core/clock.h"
#include "core/log/crash.h"
#include "core/log/log_file.h"
#include "core/log/panic.h"
#include "core/log/recent_actions.h"
#include "platform/fake/fake_instance.h"
#include "platform/fake/fake_system.h"
#include "platform/posix/processes.h"
#include "platform/qt/qt_dialogs.h"
#include "qt_test_support.h"
#include "scoped_env.h"
#include "test_support.h"
#include "win/wiring/loop/loop.h"
#include "win/state/state.h"

namespace talvo_browser::win::app {
namespace {

namespace fs = std::filesystem;
using talvo_browser::testing::qt::real_platform;

constexpr std::string_view kChildRole = "TALVO_TEST_FAILING_LOOP";
constexpr std::int64_t kBoundMs = 30000;

struct RealServices {
  platform::qt::QtDialogs dialogs;
  platform::fake::FakeDesktop desktop;
  platform::fake::FakeInstanceHost instances;
  Services services{dialogs, desktop, platform::posix::processes(), platform::posix::system_sleeper(),
                    core::system_clock(), instances};
};

// Runs the loop with the program's handler, the handling of a MenuCommand made to fail;
// ends the run with 99 if it lasts too long.
int run_loop(win::LoopState& state, platform::Platform& p) {
  const std::int64_t end = core::system_clock().monotonic_ms() + kBoundMs;
  return platform::run_event_loop<AppEvent>(p.loop(), [&](LoopEvent event, platform::LoopControl& control) {
    auto* e = std::get_if<AppEvent>(&event);
    if (e != nullptr && std::holds_alternative<AppEvent::MenuCommand>(e->kind)) {
      if (!win::contain_failure([] { core::panic("lỗi thử"); })) win::after_failure(state, control);
    } else {
      win::on_loop_event(state, std::move(event), p, control);
    }
    if (control.mode() != platform::LoopControl::Mode::Exit && core::system_clock().monotonic_ms() > end) {
      control.exit(99);
    }
  });
}

TEST(AppLoopQt, PostsFromAnotherThreadArriveInOrder) {
  platform::Platform& p = real_platform();
  RealServices real;
  // The loop's end saves the state's files.
  talvo_browser::testing::TempDir data;
  auto app = std::make_unique<AppState>(core::system_clock(), AppProxy(p.loop().proxy()));
  app->services = &real.services;
  app->data_dir = data.path();
  win::LoopState state{std::move(app), {}};

  // Two kinds in an irregular pattern: the breadcrumbs of the handled events show their order.
  const auto audio = [](int i) { return i % 3 == 0 || i % 7 == 0; };
  AppProxy proxy = state.app->proxy;
  std::thread worker([proxy, audio] {
    for (int i = 0; i < 200; ++i) {
      if (audio(i)) {
        proxy.send(AppEvent{AppEvent::Audio{999, true}});
      } else {
        proxy.send(AppEvent{AppEvent::TitleChanged{std::to_string(i), 999}});
      }
    }
    proxy.send(AppEvent{AppEvent::Quit{}});
  });
  const int code = run_loop(state, p);
  worker.join();
  EXPECT_EQ(code, 0);
  const std::size_t kept = core::ipc::RecentActions::kCapacity;
  std::string expected;
  for (int i = 200 - static_cast<int>(kept); i < 200; ++i) {
    if (!expected.empty()) expected += " \u203A ";
    expected += audio(i) ? "Audio" : "TitleChanged";
  }
  EXPECT_EQ(core::ipc::recent_actions_text(kept), expected);
}

// The child's side: a program that logs to its data directory and fails twelve times.
TEST(AppLoopQt, FailingChildSide) {
  const char* data = std::getenv(std::string(kChildRole).c_str());
  if (data == nullptr) GTEST_SKIP() << "runs only as the child of the test below";
  core::ipc::init_logging(data);
  core::ipc::install_crash_hooks();
  platform::Platform& p = real_platform();
  RealServices real;
  auto app = std::make_unique<AppState>(core::system_clock(), AppProxy(p.loop().proxy()));
  app->services = &real.services;
  app->data_dir = data;
  win::LoopState state{std::move(app), {}};

  // The test's answer to the box: note what it says, then press OK.
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, data] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      timer->stop();
      std::ofstream(fs::path(data) / "box.txt") << box->windowTitle().toStdString() << "\n" << box->text().toStdString();
      box->button(QMessageBox::Ok)->click();
    }
  });
  timer->start(10);
  for (int i = 0; i < 12; ++i) state.app->proxy.send(AppEvent{AppEvent::MenuCommand{"x"}});
  run_loop(state, p);
  ADD_FAILURE() << "the process should have ended inside the loop";
}

TEST(AppLoopQt, TwelveFailuresShowTheBoxAndEndTheProcessWithCode3) {
  talvo_browser::testing::TempDir data;
  // Everything the child needs is made before the fork: only exec follows it.
  talvo_browser::testing::ScopedEnv role(std::string(kChildRole).c_str(), data.path().string());
  std::string self = fs::read_symlink("/proc/self/exe");
  std::string filter = "--gtest_filter=AppLoopQt.FailingChildSide";
  char* argv[] = {self.data(), filter.data(), nullptr};
  pid_t child = ::fork();
  if (child == 0) {
    ::execv(argv[0], argv);
    ::_exit(127);
  }
  int status = 0;
  for (int i = 0; i < 3000 && ::waitpid(child, &status, WNOHANG) == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (::waitpid(child, &status, WNOHANG) == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    FAIL() << "the child did not end within a minute";
  }
  const std::string log = talvo_browser::testing::read_file(data.path() / "Logs" / "talvo.log");
  ASSERT_TRUE(WIFEXITED(status)) << log;
  EXPECT_EQ(WEXITSTATUS(status), 3) << log;
  EXPECT_EQ(talvo_browser::testing::read_file(data.path() / "box.txt"),
            "Talvo\nTalvo gặp lỗi lặp lại và cần đóng.\n\nLần mở tiếp theo Talvo sẽ tự khắc phục; các tab của bạn "
            "vẫn được giữ.");
  EXPECT_NE(log.find(" PANIC (Talvo 0.1.29, lần 1) =====\n"), std::string::npos) << log;
  EXPECT_NE(log.find("lỗi thử"), std::string::npos) << log;
  EXPECT_NE(log.find("[talvo_browser::win] lỗi lặp lại 12 lần trong 30 giây — đóng Talvo"), std::string::npos) << log;
}

}  // namespace
}  // namespace talvo_browser::win::app
