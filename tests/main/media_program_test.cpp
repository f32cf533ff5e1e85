// What plays in the real program, from a real page of a loopback site: the page helper reports
// the audio and the video the page plays and offers, the shell and the mini player show them,
// the shell's media command drives the element, the mini player's mute silences the tab, and a
// save fetches the file whole, or leaves nothing behind when the server refuses it.

#include "attached_program.h"
#include "devtools_client.h"
#include "loopback_server.h"
#include "media_files.h"

namespace talvo_browser {
namespace {

constexpr std::string_view kPage = R"(<!doctype html><html><head><title>Nhạc thử</title></head><body>
<audio id="a" src="/tone.wav" controls></audio>
<video id="v" width="160" height="90" controls><source src="/clip.webm" type="video/webm" label="Bản nhỏ"></video>
<script>navigator.mediaSession.metadata = new MediaMetadata({title: 'Bài thử', artist: 'Nhóm thử'});</script>
</body></html>)";

class MediaProgramTest : public AttachedProgramTest {
 protected:
  MediaProgramTest()
      : wav_(testing::wav_tone(6)),
        webm_(testing::webm_clip(6)),
        server_({{"/", {"text/html; charset=utf-8", std::string(kPage)}},
                 {"/tone.wav", {"audio/wav", wav_}},
                 {"/clip.webm", {"video/webm", webm_}}}) {
    fs::create_directories(data_dir());
    fs::create_directories(folder());
    testing::write_file(data_dir() / "settings.json",
                        R"({"lastRunVersion":"0.1.29","smallWindowLinks":false,"floatChrome":false,)"
                        R"("window":{"x":-1,"y":-1,"width":900,"height":640,"maximized":false},"downloadDir":")" +
                            folder().string() + R"("})");
  }

  fs::path folder() const { return tmp_.path() / "tải về"; }
  std::vector<std::string> saved() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder())) names.push_back(e.path().filename().string());
    return names;
  }

  void start() {
    launch_attached(server_.url("/"), b_);
    tab_ = first_web_tab_id();
  }
  // The user's own press of a play button.
  void play(const std::string& element) {
    EXPECT_EQ(b_.page->evaluate("document.getElementById('" + element + "').play().then(function () { return 1; })",
                                10000, true),
              nlohmann::json(1));
  }
  void shell_command(const std::string& json) {
    b_.shell->evaluate("window.ipc.postMessage(JSON.stringify(" + json + ")), 1");
  }
  // A text the shell works out.
  std::string in_shell(const std::string& script) {
    const nlohmann::json v = b_.shell->evaluate(script).value_or(nullptr);
    return v.is_string() ? v.get<std::string>() : v.dump();
  }
  // What the shell was told plays, as one text: "title|playing|video|duration" per source.
  std::string sources() {
    return in_shell(
        "((Shell.S.st && Shell.S.st.media && Shell.S.st.media.sources) || []).map(function (s) {"
        " return [s.title, s.playing, s.video, s.duration].join('|'); }).join(',')");
  }
  // The offers of the shown tab, "kind url" each, in the order of their texts.
  std::string offers() {
    return in_shell(
        "((Shell.activeTab() || {}).mediaFiles || []).map(function (f) { return f.kind + ' ' + f.url; })"
        ".sort().join(',')");
  }

  std::string wav_, webm_;
  testing::LoopbackServer server_;
  Attached b_;
  std::string tab_;
};

TEST_F(MediaProgramTest, PlayingAudioIsListedDrivenAndSavedWhole) {
  start();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(sources(), "");
  play("a");
  EXPECT_TRUE(eventually([&] { return sources() == "Bài thử|true|false|6"; })) << sources() << log();
  // Both elements loaded their metadata, so both are offered.
  const std::string both = "audio " + server_.url("/tone.wav") + ",video " + server_.url("/clip.webm");
  EXPECT_TRUE(eventually([&] { return offers() == both; })) << offers();

  shell_command("{cmd: 'miniPlayer', action: 'open'}");
  auto mini_target = b_.tools->wait_for_page("talvo://localhost/mini", 20000);
  ASSERT_TRUE(mini_target) << log();
  auto mini = b_.tools->attach(*mini_target);
  ASSERT_TRUE(mini);
  EXPECT_TRUE(eventually([&] {
    return mini->evaluate("document.body.textContent.indexOf('Bài thử') >= 0") == nlohmann::json(true);
  })) << log();
  // The mini player's mute button silences the tab, and a second press lets it be heard again.
  for (const char* state : {"true", "false"}) {
    const std::string button = std::string(state) == "true" ? "Tắt tiếng" : "Bật tiếng";
    mini->evaluate("document.querySelector('#card button[title=\"" + button + "\"]').click(), 1");
    EXPECT_TRUE(eventually([&] { return in_shell("String((Shell.activeTab() || {}).muted)") == state; })) << log();
  }

  shell_command("{cmd: 'media', action: 'toggle', id: " + tab_ + "}");
  EXPECT_TRUE(
      eventually([&] { return b_.page->evaluate("document.getElementById('a').paused") == nlohmann::json(true); }));
  EXPECT_TRUE(eventually([&] { return sources() == "Bài thử|false|false|6"; })) << sources();

  shell_command("{cmd: 'downloadMedia', tab: " + tab_ + ", url: '" + server_.url("/tone.wav") + "'}");
  EXPECT_TRUE(eventually([&] { return saved() == std::vector<std::string>{"tone.wav"}; })) << log();
  EXPECT_TRUE(eventually([&] { return testing::read_file(folder() / "tone.wav") == wav_; }));

  // Nothing left to play: the page says so and the list forgets it.
  b_.page->evaluate("document.body.textContent = ''; navigator.mediaSession.metadata = null; 1");
  EXPECT_TRUE(eventually([&] { return sources().empty(); })) << sources();
  expect_clean_end(b_.pid);
}

TEST_F(MediaProgramTest, PlayingVideoIsOfferedAndARefusedSaveLeavesNothing) {
  start();
  ASSERT_FALSE(HasFatalFailure());
  play("v");
  EXPECT_TRUE(eventually([&] { return sources() == "Bài thử|true|true|6"; })) << sources() << log();
  EXPECT_TRUE(eventually([&] { return offers().ends_with(",video " + server_.url("/clip.webm")); })) << offers();

  server_.set("/clip.webm", {"text/html", "<p>không có</p>", 404});
  shell_command("{cmd: 'downloadMedia', tab: " + tab_ + ", url: '" + server_.url("/clip.webm") + "'}");
  EXPECT_TRUE(eventually([&] { return log_has("không tải được tệp media: "); })) << log();
  EXPECT_FALSE(log_has("tải tệp media bị ngắt"));
  EXPECT_EQ(saved(), std::vector<std::string>{});  // no file, no .part
  expect_clean_end(b_.pid);
}

}  // namespace
}  // namespace talvo_browser
