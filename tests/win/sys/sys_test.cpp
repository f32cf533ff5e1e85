/*
 * Runs the helpers for downloads, message boxes, window state, streams and pickers against fakes
 * instead of a real desktop. A test sets the state or the answers of a fake, calls the helpers,
 * then reads back what the fake recorded, so the checks are on the requests as much as on the
 * return values. Recorded boxes and picks are indexed in call order, so adding a call in the
 * middle shifts the indexes after it.
 */
#include "win/sys/sys.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_system.h"
#include "test_support.h"
#include "win/com.h"

namespace talvo_browser::win {
namespace {

using platform::MessageAnswer;
using platform::fake::FakeDesktop;
using platform::fake::FakeDialogs;

TEST(MarkFromInternet, WritesTheAddressAttributesOrWarns) {
  FakeDesktop desktop;
  // The referrer carries a user name, a password and a fragment; the stored one keeps only scheme,
  // host and path.
  sys::mark_from_internet(desktop, "/d/f.zip", "https://cdn.example/f.zip", "https://a:b@site.example/p#x");
  EXPECT_EQ(desktop.attributes["/d/f.zip"],
            (std::map<std::string, std::string>{{"user.xdg.origin.url", "https://cdn.example/f.zip"},
                                                {"user.xdg.referrer.url", "https://site.example/p"}}));
  // Neither a blob address nor about:blank is written, so the file gets no entry at all. The check
  // uses contains because indexing the map would create the entry.
  sys::mark_from_internet(desktop, "/d/g", "blob:https://x/1", "about:blank");
  EXPECT_FALSE(desktop.attributes.contains("/d/g"));

  testing::LogCapture logs;
  desktop.refuse_attributes = true;
  sys::mark_from_internet(desktop, "/d/h", "https://x.example/", "");
  ASSERT_EQ(logs.lines().size(), 1u);
  EXPECT_EQ(logs.lines()[0].target, "talvo_browser::win::sys");
  EXPECT_EQ(logs.lines()[0].message, "không gắn được nhãn tải từ Internet: Operation not supported (os error 95)");
}

TEST(Boxes, CaptionsButtonsAndAnswers) {
  FakeDialogs dialogs;
  // Answers are used up in call order, one for each of the five boxes: Closed goes to confirm, and
  // show_error takes Ok although it returns nothing here.
  dialogs.answers = {MessageAnswer::Yes, MessageAnswer::No, MessageAnswer::Closed, MessageAnswer::Ok, MessageAnswer::Yes};
  EXPECT_TRUE(ask_yes_no(dialogs, "q"));
  EXPECT_FALSE(ask_yes_no(dialogs, "q"));
  EXPECT_FALSE(sys::confirm(dialogs, nullptr, "Mở tệp tải về", "t"));  // Enter or closing: No
  show_error(dialogs, "e");
  EXPECT_EQ(sys::message_box(dialogs, "m", platform::MessageButtons::YesNo, platform::MessageIcon::Question),
            MessageAnswer::Yes);
  const auto& b = dialogs.boxes;
  ASSERT_EQ(b.size(), 5u);
  EXPECT_EQ(b[0].caption, "Talvo");
  EXPECT_EQ(b[0].icon, platform::MessageIcon::Question);
  EXPECT_EQ(b[2].caption, "Mở tệp tải về");
  EXPECT_EQ(b[2].icon, platform::MessageIcon::Warning);
  EXPECT_TRUE(b[2].default_no);
  EXPECT_EQ(b[3].buttons, platform::MessageButtons::Ok);
  EXPECT_EQ(b[3].icon, platform::MessageIcon::Error);
  EXPECT_EQ(b[4].caption, "Talvo Browser");
}

TEST(Services, FlagsForegroundIdleAndDate) {
  // The result tells whether the stored value changed, not what it was: setting false twice gives
  // true then false, and going back to true gives true again.
  EXPECT_TRUE(sys::swap_window_flag(9001, false));
  EXPECT_FALSE(sys::swap_window_flag(9001, false));
  EXPECT_TRUE(sys::swap_window_flag(9001, true));
  bool other_thread = false;
  // The first call for a window counts as a change. With a table shared between threads, the true
  // stored just above would make this false.
  std::thread([&] { other_thread = sys::swap_window_flag(9001, true); }).join();
  EXPECT_TRUE(other_thread);  // a table of its own

  FakeDesktop desktop;
  EXPECT_EQ(sys::foreground_is_ours(desktop, {}), 2);
  desktop.foreground = 5;
  EXPECT_EQ(sys::foreground_is_ours(desktop, {}), 1);
  // Window 5 is owned by 4 and 4 by 3, so the foreground window leads to 3 in two steps. Window 8
  // is not on that chain.
  desktop.owners = {{5, 4}, {4, 3}};
  EXPECT_EQ(sys::foreground_state(desktop, 3), 1);
  EXPECT_EQ(sys::foreground_state(desktop, 8), 0);

  // Milliseconds are cut to whole seconds, not rounded: 61999 gives 61.
  desktop.idle = 61999;
  EXPECT_EQ(sys::idle_seconds(desktop), 61u);

  core::ManualClock march5(1772712000000);  // 2026-03-05 12:00 UTC
  EXPECT_EQ(sys::local_date(desktop, march5), "2026-03-05");
  // A time before 1970 becomes 0 instead of wrapping to a huge unsigned number.
  core::ManualClock before1970(-5);
  EXPECT_EQ(sys::now_unix_ms(before1970), 0u);
}

// A stream of size_ bytes, each 7, that can fail on rewind or partway. A chunk of zero bytes
// without the failure flag is the normal end.
class BytesStream final : public com::ByteStream {
 public:
  explicit BytesStream(std::size_t size) : size_(size) {}
  Result<void> rewind() override {
    if (fail_rewind) return fail("seek failed");
    at_ = 0;
    return {};
  }
  com::StreamChunk read(std::span<std::uint8_t> into) override {
    // Tested before the copy, so a read that crosses the limit still succeeds and the next one
    // fails.
    if (fail_after && at_ >= *fail_after) return {0, true};
    std::size_t n = std::min(into.size(), size_ - at_);
    std::fill_n(into.begin(), n, std::uint8_t{7});
    at_ += n;
    return {n, false};
  }
  bool fail_rewind = false;
  std::optional<std::size_t> fail_after;

 private:
  std::size_t size_, at_ = 0;
};

TEST(ReadStream, CapAndFailures) {
  BytesStream exact(com::kReadCap);
  EXPECT_EQ(com::read_stream(exact)->size(), com::kReadCap);
  // The reader stops after the chunk that takes it past the cap, so three surplus chunks add only
  // one. A result longer than the cap therefore marks a stream that was too long.
  BytesStream longer(com::kReadCap + 3 * com::kReadChunk);
  EXPECT_EQ(com::read_stream(longer)->size(), com::kReadCap + com::kReadChunk);
  BytesStream broken(1000);
  broken.fail_rewind = true;
  EXPECT_FALSE(com::read_stream(broken));
  // A failure in the middle keeps the two chunks already read, while a failed rewind gives no
  // result.
  BytesStream midway(10 * com::kReadChunk);
  midway.fail_after = 2 * com::kReadChunk;
  EXPECT_EQ(com::read_stream(midway)->size(), 2 * com::kReadChunk);
}

TEST(Pickers, TitlesFiltersAndTheSuggestedPath) {
  testing::TempDir tmp;
  FakeDialogs dialogs;
  com::pick_save_file(dialogs, nullptr, (tmp / "setup.exe").string());
  com::pick_save_file(dialogs, nullptr, "/no/such/folder/README");
  com::pick_save_file(dialogs, nullptr, (tmp / ".bashrc").string());
  ASSERT_EQ(dialogs.save_picks.size(), 3u);
  const auto& exe = dialogs.save_picks[0];
  EXPECT_EQ(exe.title, "Lưu tệp tải xuống");
  EXPECT_EQ(exe.filters, (std::vector<platform::FileFilter>{{"Tệp .exe", "*.exe"}, {"Tất cả tệp", "*.*"}}));
  EXPECT_EQ(exe.default_suffix, "exe");
  EXPECT_EQ(exe.file_name, "setup.exe");
  EXPECT_EQ(exe.folder, tmp.path().string());
  const auto& plain = dialogs.save_picks[1];
  EXPECT_EQ(plain.filters, (std::vector<platform::FileFilter>{{"Tất cả tệp", "*.*"}}));
  EXPECT_EQ(plain.default_suffix, "");
  EXPECT_EQ(plain.folder, "");  // a folder that does not exist: the toolkit's default place
  // The leading dot of .bashrc does not start an extension.
  EXPECT_EQ(dialogs.save_picks[2].default_suffix, "");

  // The entry for all files is added after the caller's own filter.
  com::pick_open_file(dialogs, nullptr, "Chọn gói tiện ích Chrome", {"Gói tiện ích Chrome (.crx, .zip)", "*.crx;*.zip"});
  EXPECT_EQ(dialogs.open_picks[0].filters,
            (std::vector<platform::FileFilter>{{"Gói tiện ích Chrome (.crx, .zip)", "*.crx;*.zip"}, {"Tất cả tệp", "*.*"}}));
  com::pick_folder(dialogs, nullptr, "Chọn thư mục lưu tệp tải xuống", "/no/such/folder");
  com::pick_folder(dialogs, nullptr, "Chọn thư mục tiện ích (chứa manifest.json)", tmp.path().string());
  EXPECT_EQ(dialogs.folder_picks[0].start_folder, "");
  EXPECT_EQ(dialogs.folder_picks[1].start_folder, tmp.path().string());
  // A cancel is no choice.
  EXPECT_FALSE(com::pick_folder(dialogs, nullptr, "t", ""));
}

}  // namespace
}  // namespace talvo_browser::win
