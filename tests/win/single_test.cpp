/*
 * Tests how a second start finds the running instance and hands its arguments over. The names, the
 * message format and the lock are checked by themselves first. `ForwardTest` then runs the client
 * side against `serve_client` through a fake listener, and `ServerTest` feeds queued clients to a
 * `PipeServer`. Both paths end in `Loop`, which collects the posted open requests, while
 * `ScriptedProbe` decides whether the instance counts as answering.
 */
#include "win/single.h"

#include <gtest/gtest.h>

#include "core/clock.h"
#include "platform/fake/fake_event_loop.h"
#include "platform/fake/fake_instance.h"
#include "platform/fake/fake_system.h"
#include "scoped_env.h"
#include "app_loop.h"
#include "test_support.h"

namespace talvo_browser::win::single {
namespace {

using platform::fake::FakeInstanceHost;
using platform::fake::FakeSleeper;
using testing::ScopedEnv;

// Gives the same answer to each ping and records the timeouts, so a test can tell how long the
// caller was ready to wait, or that it never asked.
class ScriptedProbe final : public app::UiProbe {
 public:
  bool ping(std::int64_t timeout_ms) override {
    asked.push_back(timeout_ms);
    return answers;
  }
  bool answers = true;
  std::vector<std::int64_t> asked;
};

// The running instance's loop, as far as the listener sees it: what was posted.
struct Loop {
  // The order of the members matters: `loop` is built on `clock`, and `proxy` and `opened` on
  // `loop`.
  core::ManualClock clock;
  platform::fake::FakeEventLoop loop{clock};
  app::AppProxy proxy{loop.proxy()};
  talvo_browser::testing::Received<app::AppEvent::ExternalOpen> opened{loop};

  std::vector<std::vector<std::string>> received() {
    std::vector<std::vector<std::string>> out;
    for (const auto& o : opened.items()) out.push_back(o.args);
    return out;
  }
};

TEST(SingleNames, UserNameKeepsAsciiLettersAndDigits) {
  struct Case {
    std::optional<std::string> username;
    std::string user;
  };
  // "Nguyễn Văn A" loses ễ, ă and both spaces, which leaves "NguynVnA". Invalid UTF-8 gives an
  // empty name, not the readable part "bad".
  const Case cases[] = {
      {std::nullopt, ""},
      {"Nguyễn Văn A", "NguynVnA"},
      {"dev_01", "dev01"},
      {std::string("bad\xff"), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(user_name(c.username), c.user) << c.username.value_or("(unset)");
    EXPECT_EQ(mutex_name(1000), "TalvoBrowser-1000") << c.username.value_or("(unset)");
  }
  EXPECT_EQ(pipe_name(1000), "TalvoBrowser-1000");
}

TEST(SingleMessage, RoundTripAndRefusals) {
  EXPECT_EQ(encode_args({}), "[]");
  // "--" travels as an ordinary argument, and quotes inside an argument are escaped.
  EXPECT_EQ(encode_args({"https://a/", "--", "x \"y\""}), R"(["https://a/","--","x \"y\""])");
  EXPECT_EQ(decode_args(encode_args({"a", "b"})), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(decode_args(" [\"a\"]\n"), (std::vector<std::string>{"a"}));
  // Invalid UTF-8 in an argument goes over replaced, never lost or refused.
  EXPECT_EQ(decode_args(encode_args({"a\xff"})), (std::vector<std::string>{"a\xEF\xBF\xBD"}));
  // Only one complete array of strings is accepted: a number inside, a trailing comma, text after
  // the array or a missing bracket refuses the whole message.
  for (std::string_view bad : {"", "{}", "[1]", "[\"a\",]", "[\"a\"] []", "[\"a\"", "\"a\""}) {
    EXPECT_FALSE(decode_args(bad)) << bad;
  }
}

TEST(SingleClaim, LockOutcomes) {
  FakeInstanceHost host;
  EXPECT_FALSE(is_browser_running(host));
  EXPECT_TRUE(claim_instance(host));
  EXPECT_TRUE(is_browser_running(host));

  FakeInstanceHost other;
  // The lock is held elsewhere, so the claim fails and the browser counts as running.
  other.locks_of_others.insert(mutex_name(other.user_id()));
  EXPECT_FALSE(claim_instance(other));
  EXPECT_TRUE(is_browser_running(other));

  testing::LogCapture logs;
  FakeInstanceHost broken;
  // Failing to create the lock is not the same as finding it taken: the claim succeeds and leaves
  // one log line, so the error does not stop the start.
  broken.lock_error = true;
  EXPECT_TRUE(claim_instance(broken));  // goes on as the first instance
  ASSERT_EQ(logs.lines().size(), 1u);
  EXPECT_TRUE(logs.lines()[0].message.starts_with("không tạo được mutex đơn phiên bản: ")) << logs.lines()[0].message;
}

TEST(SingleClaim, OneLockPerUserWhateverTheEnvironmentSays) {
  // A start from the desktop and one from a terminal of the same user see different USERNAMEs.
  FakeInstanceHost first;
  {
    ScopedEnv env("USERNAME", "an");
    ASSERT_TRUE(claim_instance(first));
  }
  // The name of the lock comes from the user id, so the lock taken while USERNAME was "an" is
  // found again without the variable.
  ScopedEnv env("USERNAME", std::nullopt);
  EXPECT_TRUE(is_browser_running(first));
  FakeInstanceHost second;
  second.locks_of_others = first.locks_held;  // the first one's lock, seen from another process
  EXPECT_TRUE(is_browser_running(second));
  EXPECT_FALSE(claim_instance(second));
}

class ForwardTest : public ::testing::Test {
 protected:
  // A running instance of `uid` whose listener is played by serve_client on `loop_`.
  void run_instance(std::uint32_t uid, std::uint32_t pid = 4242) {
    // The listener is registered under the current user's pipe name, while the `uid` it reports is
    // a separate value.
    host_.remote_listeners[pipe_name(host_.user_id())] = {
        {pid, uid}, [this](platform::LocalStream& end) { serve_client(end, host_.user_id(), loop_.proxy, probe_); }};
  }
  ForwardResult forward(const std::vector<std::string>& args, std::int64_t timeout_ms) {
    // Sleeper and clock are the fakes, so waiting for a listener takes no real time.
    return forward_args({host_, sleeper_, clock_}, args, timeout_ms);
  }

  // `sleeper_` holds on to this clock and must be declared after it.
  core::ManualClock clock_;
  FakeSleeper sleeper_{clock_};
  FakeInstanceHost host_;
  ScriptedProbe probe_;
  Loop loop_;
};

TEST_F(ForwardTest, HandsTheArgumentsToTheRunningInstance) {
  run_instance(host_.user_id());
  ForwardResult r = forward({"https://a.example/", "--", "--restore-session"}, 0);
  EXPECT_EQ(r.code, Handover::Answered);
  ASSERT_EQ(loop_.received().size(), 1u);
  EXPECT_EQ(loop_.received()[0], (std::vector<std::string>{"https://a.example/", "--", "--restore-session"}));
  // The first attempt connected, so there was nothing to wait for.
  EXPECT_TRUE(sleeper_.slept.empty());

  // A start without arguments still hands over the empty list.
  EXPECT_EQ(forward({}, 0).code, Handover::Answered);
  ASSERT_EQ(loop_.received().size(), 2u);
  EXPECT_TRUE(loop_.received()[1].empty());
}

TEST_F(ForwardTest, AHungInstanceIsReportedWithItsProcessId) {
  run_instance(host_.user_id(), 777);
  // The listener still accepts the connection, but the probe says no. The process id in the result
  // is the one from the listener's credentials.
  probe_.answers = false;
  ForwardResult r = forward({"x"}, 0);
  EXPECT_EQ(r.code, Handover::NotAnswering);
  EXPECT_EQ(r.pid, 777u);
  EXPECT_EQ(probe_.asked, (std::vector<std::int64_t>{kAnswerWaitMs}));
}

TEST_F(ForwardTest, NoListenerMeansOneAttemptOrRetriesUntilTheTimeout) {
  EXPECT_EQ(forward({"x"}, 0).code, Handover::NotReached);
  EXPECT_EQ(host_.connect_attempts, 1);
  EXPECT_TRUE(sleeper_.slept.empty());

  host_.connect_attempts = 0;
  EXPECT_EQ(forward({"x"}, 1000).code, Handover::NotReached);
  // 1000 ms in steps of 100 make 10 sleeps, and the attempt at the deadline itself still counts,
  // hence 11.
  EXPECT_EQ(host_.connect_attempts, 11);  // at 0, 100, ..., 1000 ms
  EXPECT_EQ(sleeper_.slept, std::vector<std::int64_t>(10, 100));
}

TEST_F(ForwardTest, AListenerOfAnotherUserIsNeverWrittenTo) {
  bool served = false;
  host_.remote_listeners[pipe_name(host_.user_id())] = {{4242, host_.user_id() + 1},
                                                         [&](platform::LocalStream&) { served = true; }};
  // The owner is checked before anything is sent, so the handler never runs, and the result is the
  // same as with no listener at all.
  EXPECT_EQ(forward({"secret"}, 0).code, Handover::NotReached);
  EXPECT_FALSE(served);
}

TEST_F(ForwardTest, ASilentListenerCountsAsNotAnswering) {
  // Without a handler the connection succeeds but no answer comes back. That is `NotAnswering`,
  // unlike the `NotReached` of a missing listener.
  host_.remote_listeners[pipe_name(host_.user_id())] = {{4242, host_.user_id()}, nullptr};
  EXPECT_EQ(forward({"x"}, 0).code, Handover::NotAnswering);
}

class ServerTest : public ::testing::Test {
 protected:
  // Queues one client, lets the server take it, and waits until the server is idle, so the checks
  // that follow see the finished result.
  void serve(platform::PeerCredentials peer, std::string message) {
    host_.incoming.emplace_back(peer, std::move(message));
    server_.step();
    server_.wait_idle();
  }
  platform::PeerCredentials own() const { return {55, host_.user_id()}; }

  core::ManualClock clock_;
  FakeSleeper sleeper_{clock_};
  FakeInstanceHost host_;
  ScriptedProbe probe_;
  Loop loop_;
  // Declared last because it is built from the loop's proxy, the host, the sleeper and the probe.
  // It is therefore also destroyed before them.
  PipeServer server_{pipe_name(1000), loop_.proxy, host_, sleeper_, probe_};
};

TEST_F(ServerTest, PostsWhatArrivesAndAnswers) {
  serve(own(), R"(["a","b"])");
  ASSERT_EQ(loop_.received().size(), 1u);
  EXPECT_EQ(loop_.received()[0], (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(host_.last_answer, "1");
  probe_.answers = false;
  serve(own(), "[]");
  EXPECT_EQ(host_.last_answer, "0");
}

TEST_F(ServerTest, RefusesAClientOfAnotherUser) {
  testing::LogCapture logs;
  serve({66, host_.user_id() + 1}, R"(["https://evil.example/"])");
  // A foreign client gets nothing: no event is posted, the probe is not asked and no answer is
  // written. One warning remains.
  EXPECT_TRUE(loop_.received().empty());
  EXPECT_EQ(host_.last_answer, "");
  EXPECT_TRUE(probe_.asked.empty());
  ASSERT_EQ(logs.lines().size(), 1u);
  EXPECT_EQ(logs.lines()[0].level, core::log::Level::Warn);
}

TEST_F(ServerTest, TheCapIsExactAndBadMessagesAreDropped) {
  // ["xxx...x"] of exactly the cap arrives whole; one byte more and it is dropped.
  std::string exact = "[\"" + std::string(kMaxMessageBytes - 4, 'x') + "\"]";
  ASSERT_EQ(exact.size(), kMaxMessageBytes);
  serve(own(), exact);
  ASSERT_EQ(loop_.received().size(), 1u);
  EXPECT_EQ(loop_.received()[0][0].size(), kMaxMessageBytes - 4);

  std::string over = "[\"" + std::string(kMaxMessageBytes - 3, 'x') + "\"]";
  serve(own(), over);
  serve(own(), "not json");
  serve(own(), R"([1,2])");
  EXPECT_EQ(loop_.received().size(), 1u);
  // Whether the instance answers does not depend on what the client sent.
  EXPECT_EQ(host_.last_answer, "1");
}

TEST_F(ServerTest, ListenFailuresAreLoggedOncePerRunAndRetried) {
  testing::LogCapture logs;
  host_.listen_failures = 3;
  for (int i = 0; i < 3; ++i) server_.step();
  // Each failed listen is followed by a 500 ms pause, yet the three failures in a row share one
  // log line. The next step listens again and serves its client normally.
  EXPECT_EQ(sleeper_.slept, (std::vector<std::int64_t>{500, 500, 500}));
  ASSERT_EQ(logs.lines().size(), 1u);
  EXPECT_EQ(logs.lines()[0].message, "không tạo được named pipe đơn phiên bản; sẽ thử lại");
  serve(own(), R"(["ok"])");
  EXPECT_EQ(loop_.received().size(), 1u);
}

}  // namespace
}  // namespace talvo_browser::win::single
