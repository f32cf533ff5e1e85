/*
 * Starts named threads through system_threads() and checks what their bodies see and how the final
 * wait treats them. Futures carry results and the release signal between the threads, so nothing
 * depends on sleeping.
 */
#include "platform/threads.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <future>
#include <memory>
#include <string>
#include <thread>

namespace talvo_browser::platform {
namespace {

TEST(SystemThreads, RunsTheBodyOnANamedThreadOfItsOwn) {
  // Promises can't be copied. The shared pointer keeps the lambda copyable and the promise alive
  // until the body has set it.
  auto ran = std::make_shared<std::promise<std::pair<std::thread::id, std::string>>>();
  auto seen = ran->get_future();
  ASSERT_TRUE(system_threads().start("site-icons-and-more", [ran] {
    char name[16] = {};
    ::pthread_getname_np(::pthread_self(), name, sizeof name);
    ran->set_value({std::this_thread::get_id(), name});
  }));
  const auto [id, name] = seen.get();
  EXPECT_NE(id, std::this_thread::get_id());
  // Linux keeps 15 bytes of a thread name plus the NUL, so the 19 bytes passed in lose "more".
  EXPECT_EQ(name, "site-icons-and-");
}

// The process's end waits on bodies still running, and on nothing once they are done.
TEST(SystemThreads, TheEndWaitsForARunningBody) {
  auto release = std::make_shared<std::promise<void>>();
  std::shared_future<void> go = release->get_future().share();
  ASSERT_TRUE(system_threads().start("held", [go] { go.wait(); }));
  // Must come before the release: the body is still blocked, so the 50 ms run out.
  EXPECT_FALSE(system_threads_ended(std::chrono::milliseconds(50)));
  release->set_value();
  EXPECT_TRUE(system_threads_ended(std::chrono::seconds(30)));
}

}  // namespace
}  // namespace talvo_browser::platform
