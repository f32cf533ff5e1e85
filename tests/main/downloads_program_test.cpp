// Downloads of the real program: a clicked attachment, one that opens a new tab, and one whose
// server breaks off, from a loopback server into a folder of the test's own.

#include <fmt/format.h>

#include <cctype>
#include <set>
#include <string_view>

#include "devtools_client.h"
#include "loopback_server.h"
#include "program_fixture.h"
#include "state_files.h"

namespace talvo_browser {
namespace {

// The tests click these links by id. Each takes another path: a download from the current tab, one
// that first opens a new tab, and one whose body ends early.
constexpr std::string_view kPage = R"(<!doctype html><html><head><title>Tải thử</title></head><body>
<a id="same" href="/file.bin">tệp</a>
<a id="blank" href="/other.bin" target="_blank">tệp ở tab mới</a>
<a id="cut" href="/cut.bin">tệp bị cắt</a>
</body></html>)";

// Makes bytes that depend only on position and seed, so a saved file can be compared in full. With
// seed 'a' (97), byte 0 is 97 and byte 9 is 97 + 279 % 251 = 125. The pattern repeats only after
// 251 bytes, so lost or shifted data shows, and the two seeds keep the files apart.
std::string payload(std::size_t n, char seed) {
  std::string bytes(n, '\0');
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(seed + i * 31 % 251);
  return bytes;
}

// The name goes between the quotes unescaped, so it must not contain a quote. Names with special
// characters go through attachment_as.
testing::LoopbackServer::Reply attachment(std::string name, std::string body) {
  testing::LoopbackServer::Reply reply{"application/octet-stream", std::move(body)};
  reply.headers = {{"Content-Disposition", "attachment; filename=\"" + name + "\""}};
  return reply;
}

// The name as a Content-Disposition filename* in UTF-8: every byte but the unreserved ones
// percent-encoded, so that any name, control characters included, reaches the engine.
testing::LoopbackServer::Reply attachment_as(std::string_view name, std::string body) {
  std::string encoded;
  // The bytes have to be unsigned: std::isalnum is undefined for negative values, and a byte above
  // 127 must format as two hex digits.
  for (unsigned char c : name) {
    if (std::isalnum(c) != 0 || c == '-' || c == '_' || c == '~') {
      encoded += static_cast<char>(c);
    } else {
      // The dot is encoded too, so ".bashrc" becomes "%2Ebashrc", and a line feed becomes "%0A".
      encoded += fmt::format("%{:02X}", c);
    }
  }
  testing::LoopbackServer::Reply reply{"application/octet-stream", std::move(body)};
  reply.headers = {{"Content-Disposition", "attachment; filename*=UTF-8''" + encoded}};
  return reply;
}

class DownloadsProgramTest : public ProgramTest {
 protected:
  DownloadsProgramTest()
      : file_(payload(300000, 'a')), other_(payload(5000, 'k')),
        server_({{"/", {"text/html; charset=utf-8", std::string(kPage)}},
                 {"/file.bin", attachment("file.bin", file_)},
                 {"/other.bin", attachment("other.bin", other_)}}) {
    testing::LoopbackServer::Reply cut = attachment("cut.bin", payload(4000, 'z'));
    // Declares 100000 bytes for a body of 4000, so the transfer ends 96000 bytes short.
    cut.declared_length = 100000;
    server_.set("/cut.bin", cut);
    fs::create_directories(data_dir());
    fs::create_directories(folder());
    // Written before any launch, so the program finds its download folder at the start. The path
    // goes into the JSON unescaped and must hold no quote or backslash. The folder's name has a
    // space and accented letters, so each test covers such a path as well.
    testing::write_file(data_dir() / "settings.json",
                        R"({"lastRunVersion":"0.1.29","smallWindowLinks":false,"floatChrome":false,"downloadDir":")" +
                            folder().string() + R"("})");
  }

  fs::path folder() const { return tmp_.path() / "tải về"; }
  // Gives an empty string for a missing file, so a comparison fails with a readable difference.
  // The error_code overload keeps the existence check from throwing.
  std::string in_folder(const std::string& name) const {
    std::error_code ec;
    return fs::exists(folder() / name, ec) ? testing::read_file(folder() / name) : std::string();
  }

  // Starts the program on the test page; the page's session once it shows, else none.
  std::unique_ptr<testing::DevToolsSession> open_test_page(pid_t& program) {
    const std::uint16_t port = testing::free_loopback_port();
    const std::string first = server_.url("/");
    // The process id is handed out before any step that can fail, so the caller has it even when
    // no session comes back.
    program = launch({first}, {{"QTWEBENGINE_REMOTE_DEBUGGING", "127.0.0.1:" + std::to_string(port)}});
    // This client ends with the function, while the session it made goes on being used by the
    // caller.
    testing::DevTools tools(port);
    auto target = tools.wait_for_page(first, 60000);
    if (!target) return nullptr;
    auto page = tools.attach(*target);
    // The target can appear before the document is loaded. The title shows that the page has
    // arrived, and with it the links the tests click.
    if (!page || !eventually([&] { return page->evaluate("document.title") == nlohmann::json("Tải thử"); })) return nullptr;
    return page;
  }

  // Declared before server_ on purpose: members are initialised in this order, and the server's
  // replies are built from these two.
  std::string file_, other_;
  testing::LoopbackServer server_;
};

TEST_F(DownloadsProgramTest, ClickedLinksLandInTheDownloadFolderAndABrokenBodyFails) {
  pid_t program = 0;
  auto page = open_test_page(program);
  ASSERT_TRUE(page) << log();

  page->evaluate("document.getElementById('same').click()");
  // The log line marks the end of the download. Reading the file earlier could find only part of
  // it.
  ASSERT_TRUE(eventually([&] { return log_has("tải xong một tệp"); })) << log();
  EXPECT_EQ(in_folder("file.bin"), file_);
  EXPECT_EQ(count_in_log("bắt đầu tải một tệp"), 1u) << log();

  // A link that opens a new tab: the blank tab closes, its view waits for the end.
  const std::size_t tabs_opened = count_in_log("mở tab ");
  page->evaluate("document.getElementById('blank').click()", 10000, true);
  // The log is counted from the start of the program, so 2 includes the first file.
  ASSERT_TRUE(eventually([&] { return count_in_log("tải xong một tệp") == 2; })) << log();
  EXPECT_EQ(in_folder("other.bin"), other_);
  EXPECT_EQ(count_in_log("mở tab "), tabs_opened + 1) << log();
  EXPECT_EQ(count_in_log("đóng tab "), 1u) << log();
  EXPECT_TRUE(log_has("đã đóng nhưng còn đang tải tệp: giữ trang ở nền tới khi tải xong")) << log();

  page->evaluate("document.getElementById('cut').click()");
  EXPECT_TRUE(eventually([&] { return log_has("tải không thành công: Lỗi mạng"); })) << log();

  ::kill(program, SIGTERM);
  ASSERT_TRUE(end_status(program)) << log();
  // Looked for only after the program has ended, when its last writes are done.
  EXPECT_TRUE(fs::exists(data_dir() / "downloads.json"));
}

TEST_F(DownloadsProgramTest, TheNamesServersAskForAreMadeSafeAndStayInTheFolder) {
  // What the server asks for, then what is saved. Separators and control characters become "_" one
  // by one, and leading dots go: "../../escape.txt" turns into ".._.._escape.txt" and then
  // "_.._escape.txt". A Windows device name gets a "_" in front. "." and ".." leave nothing, so
  // both become "download" and the second gets a number. The literal before "b.txt" is split
  // because the hex escape would otherwise take in the "b".
  const std::pair<std::string, std::string> names[] = {
      {".bashrc", "bashrc"},
      {".profile", "profile"},
      {"a\nb\rc.txt", "a_b_c.txt"},
      {"a\x01\x7f" "b.txt", "a__b.txt"},
      {"invoice\u202etxt.exe", "invoicetxt.exe"},  // as it is, never shown as "invoiceexe.txt"
      {"invoice.desktop", "invoice.desktop"},
      {"..\\..\\escape-bs.txt", "_.._escape-bs.txt"},
      {"../../escape.txt", "_.._escape.txt"},
      {".txt   ", "txt"},
      {"con.txt", "_con.txt"},
      {".", "download"},
      {"..", "download (1)"},
  };
  // A set, because a directory is listed in no fixed order.
  std::set<std::string> expected;
  for (std::size_t i = 0; i < std::size(names); ++i) {
    // The index is in both address and body, so each saved file can be traced to the name that was
    // asked for.
    server_.set("/name" + std::to_string(i), attachment_as(names[i].first, "body " + std::to_string(i)));
    expected.insert(names[i].second);
  }
  pid_t program = 0;
  auto page = open_test_page(program);
  ASSERT_TRUE(page) << log();

  // One after the other: the second name that comes to nothing finds the first one's file.
  for (std::size_t i = 0; i < std::size(names); ++i) {
    // The test page has no links to these addresses, so one is made and clicked inside the page.
    page->evaluate("(function(){var a=document.createElement('a');a.href='/name" + std::to_string(i) +
                   "';document.body.appendChild(a);a.click();})()");
    ASSERT_TRUE(eventually([&] { return count_in_log("tải xong một tệp") == i + 1; })) << names[i].second << "\n" << log();
  }
  std::set<std::string> saved;
  // The whole folder is compared, so a partial file left behind would fail the test as well.
  for (const auto& entry : fs::directory_iterator(folder())) saved.insert(entry.path().filename().string());
  EXPECT_EQ(saved, expected);
  for (std::size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(in_folder(names[i].second), "body " + std::to_string(i));
  // Nothing climbed out of the folder.
  for (const fs::path& above : {tmp_.path(), tmp_.path().parent_path()}) {
    // These are the two folders that one and two steps up from the download folder lead to, as far
    // as "../../" reaches.
    EXPECT_FALSE(fs::exists(above / "escape.txt") || fs::exists(above / "escape-bs.txt")) << above;
  }

  ::kill(program, SIGTERM);
  ASSERT_TRUE(end_status(program)) << log();
}

TEST_F(DownloadsProgramTest, TheDownloadsPageListsADownloadAndRemovesItsRecordOnly) {
  const std::uint16_t port = testing::free_loopback_port();
  const std::string first = server_.url("/");
  pid_t program = launch({first, "talvo://downloads"},
                         {{"QTWEBENGINE_REMOTE_DEBUGGING", "127.0.0.1:" + std::to_string(port)}});
  testing::DevTools tools(port);
  auto list_target = tools.wait_for_page("talvo://localhost/downloads", 60000);
  auto shell_target = tools.wait_for_page("talvo://localhost/shell", 60000);
  ASSERT_TRUE(list_target && shell_target) << log();
  // The page's tab was opened behind the list: it loads once it is shown.
  ASSERT_TRUE(eventually([&] { return log_has("giao diện cửa sổ 0 đã sẵn sàng"); })) << log();
  auto shell = tools.attach(*shell_target);
  ASSERT_TRUE(shell);
  // Shows the web tab through the shell's own message channel. This must come before the wait for
  // the page, which would otherwise not load.
  shell->evaluate("window.ipc.postMessage(JSON.stringify({cmd: 'activateTab', id: " + first_web_tab_id() + "})), 1");
  auto page_target = tools.wait_for_page(first, 60000);
  ASSERT_TRUE(page_target) << log();
  auto page = tools.attach(*page_target);
  auto list = tools.attach(*list_target);
  ASSERT_TRUE(page && list);
  ASSERT_TRUE(eventually([&] { return page->evaluate("document.title") == nlohmann::json("Tải thử"); })) << log();
  ASSERT_TRUE(eventually([&] { return list->evaluate("document.title") == nlohmann::json("Tải xuống"); })) << log();
  // The list has to be empty first, so that the row seen later can come only from this download.
  // The script gives '' while the element is missing, and the check simply tries again.
  ASSERT_TRUE(eventually([&] {
    return list->evaluate("document.querySelector('#list .empty .title') ? document.querySelector('#list .empty .title').textContent : ''") ==
           nlohmann::json("Chưa có tệp nào được tải");
  })) << log();

  page->evaluate("document.getElementById('same').click()");
  ASSERT_TRUE(eventually([&] { return log_has("tải xong một tệp"); })) << log();
  // The page is refreshed as the download ends: its row offers the finished file's buttons.
  const std::string remove = "[data-action='remove']";
  // The row is drawn some time after the log line, so the button is waited for. Its label also
  // says that the file stays.
  ASSERT_TRUE(eventually([&] {
    return list->evaluate("(function(){var b=document.querySelector(\"" + remove +
                          "\");return b?b.textContent:'';})()") == nlohmann::json("Xoá khỏi danh sách (tệp vẫn còn)");
  })) << log();
  EXPECT_EQ(list->evaluate("document.querySelector('#list .entry .name').textContent"), nlohmann::json("file.bin"));

  list->evaluate("document.querySelector(\"" + remove + "\").click()");
  EXPECT_TRUE(eventually([&] { return list->evaluate("document.querySelectorAll('#list .entry').length") == nlohmann::json(0); }))
      << log();
  // Removing the record must leave the file whole, so its content is compared and not just its
  // presence.
  EXPECT_EQ(in_folder("file.bin"), file_);

  ::kill(program, SIGTERM);
  ASSERT_TRUE(end_status(program)) << log();
  // Read after the program has ended. "[]" shows that the record is gone from disk too, and
  // "unreadable" keeps a file that cannot be read apart from an empty list.
  EXPECT_EQ(testing::plain_state_file(data_dir(), data_dir() / "downloads.json").value_or("unreadable"), "[]");
}

}  // namespace
}  // namespace talvo_browser
