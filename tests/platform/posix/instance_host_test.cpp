#include "platform/posix/instance_host.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

#include "scoped_env.h"
#include "test_support.h"

namespace talvo_browser::platform::posix {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;

unsigned mode_of(const fs::path& p) {
  struct stat st {};
  ::lstat(p.c_str(), &st);
  return st.st_mode & 0777;
}

class InstanceHostTest : public ::testing::Test {
 protected:
  InstanceHostTest() {
    fs::create_directories(tmp_ / "run");
    ::chmod((tmp_ / "run").c_str(), 0700);
  }
  testing::TempDir tmp_;
  ScopedEnv xdg_{"XDG_RUNTIME_DIR", (tmp_ / "run").string()};
  InstanceHost& host_ = instance_host();
};

TEST_F(InstanceHostTest, TheRuntimeFolderIsPrivate) {
  EXPECT_EQ(*runtime_dir(), tmp_ / "run" / "TalvoBrowser");
  EXPECT_EQ(mode_of(tmp_ / "run" / "TalvoBrowser"), 0700u);

  // A runtime folder open to others is not used; the private folder under TMPDIR is.
  ::chmod((tmp_ / "run").c_str(), 0755);
  ScopedEnv tmpdir("TMPDIR", tmp_.path().string());
  fs::path fallback = tmp_ / ("TalvoBrowser-" + std::to_string(::geteuid()));
  EXPECT_EQ(*runtime_dir(), fallback);
  EXPECT_EQ(mode_of(fallback), 0700u);
  // Somebody's link in its place is refused.
  fs::remove(fallback);
  fs::create_directory_symlink(tmp_ / "run", fallback);
  EXPECT_FALSE(runtime_dir());
}

TEST_F(InstanceHostTest, TheLockIsHeldOnceAndSeenByOthers) {
  const std::string name = "lock-" + std::to_string(::getpid()) + "-a";
  EXPECT_FALSE(host_.lock_held(name));
  EXPECT_EQ(host_.claim_lock(name), true);
  EXPECT_EQ(host_.claim_lock(name), true);  // this process holds it already
  EXPECT_TRUE(host_.lock_held(name));

  // Another holder (a descriptor of its own stands for another process).
  const std::string other = "lock-" + std::to_string(::getpid()) + "-b";
  int fd = ::open((*runtime_dir() / (other + ".lock")).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  EXPECT_TRUE(host_.lock_held(other));
  EXPECT_EQ(host_.claim_lock(other), false);
  ::close(fd);
  EXPECT_FALSE(host_.lock_held(other));
}

constexpr ArrivalRules kRules{262145, 10000, 16, 100};

TEST_F(InstanceHostTest, AConnectionCarriesTheMessageAndBothPeers) {
  const std::string name = "sock-" + std::to_string(::getpid());
  EXPECT_FALSE(host_.connect(name));  // nobody listens
  std::unique_ptr<LocalListener> listener = std::move(host_.listen(name).value());

  std::unique_ptr<LocalStream> client = std::move(host_.connect(name).value());
  std::string big(300000, 'x');
  std::thread writer([&] {
    EXPECT_TRUE(client->write_all(big));
    client->finish_writing();
  });
  // Ready once the cap has come; the rest is read from the stream as usual.
  std::unique_ptr<LocalStream> server = std::move(listener->accept(kRules).value());
  for (const LocalStream* end : {client.get(), server.get()}) {
    ASSERT_TRUE(end->peer());
    EXPECT_EQ(end->peer()->uid, ::geteuid());
    EXPECT_EQ(end->peer()->pid, static_cast<std::uint32_t>(::getpid()));
  }
  StreamRead head = server->read(1000, 10000);
  EXPECT_EQ(head.bytes.size(), 1000u);
  StreamRead capped = server->read(262145 - 1000, 10000);
  EXPECT_EQ(capped.bytes.size(), 262145u - 1000);
  EXPECT_FALSE(capped.ended);
  StreamRead rest = server->read(1000000, 10000);
  writer.join();
  EXPECT_EQ(rest.bytes.size(), big.size() - 262145);
  EXPECT_TRUE(rest.ended);

  ASSERT_TRUE(server->write_all("1"));
  server.reset();
  StreamRead answer = client->read(1, 10000);
  EXPECT_EQ(answer.bytes, "1");

  // A client that says nothing is handed over when its time is up: no bytes, no second wait.
  std::unique_ptr<LocalStream> mute = std::move(host_.connect(name).value());
  StreamRead silent = listener->accept({16, 1, 16, 100}).value()->read(16, 60000);
  EXPECT_TRUE(silent.timed_out);
  EXPECT_TRUE(silent.bytes.empty());

  // A live listener keeps the name (the check connects and says nothing).
  EXPECT_FALSE(host_.listen(name));
  StreamRead check = listener->accept(kRules).value()->read(16, 10000);
  EXPECT_TRUE(check.ended);
  EXPECT_TRUE(check.bytes.empty());
}

TEST_F(InstanceHostTest, ACrowdThatSaysNothingMakesWayForAClientThatSpeaks) {
  const std::string name = "crowd-" + std::to_string(::getpid());
  std::unique_ptr<LocalListener> listener = std::move(host_.listen(name).value());
  const ArrivalRules rules{16, 600000, 4, 20};  // four read at once; nobody times out here
  std::vector<std::unique_ptr<LocalStream>> crowd;
  for (int i = 0; i < 10; ++i) crowd.push_back(std::move(host_.connect(name).value()));
  std::unique_ptr<LocalStream> speaker = std::move(host_.connect(name).value());
  ASSERT_TRUE(speaker->write_all("[]"));
  speaker->finish_writing();

  std::unique_ptr<LocalStream> ready = std::move(listener->accept(rules).value());
  StreamRead message = ready->read(16, 10000);
  EXPECT_EQ(message.bytes, "[]");
  EXPECT_TRUE(message.ended);
  // Those let go to make room were closed; the listener held at most four at once.
  int closed = 0;
  for (auto& silent : crowd) closed += silent->read(1, 0).ended ? 1 : 0;
  EXPECT_GE(closed, 10 - 4);
}

TEST_F(InstanceHostTest, ASocketLeftBehindIsTakenOver) {
  const std::string name = "stale-" + std::to_string(::getpid());
  {
    auto first = host_.listen(name);
    ASSERT_TRUE(first);
  }  // closed, its file stays
  ASSERT_TRUE(fs::exists(*runtime_dir() / (name + ".sock")));
  EXPECT_TRUE(host_.listen(name));
}

}  // namespace
}  // namespace talvo_browser::platform::posix
