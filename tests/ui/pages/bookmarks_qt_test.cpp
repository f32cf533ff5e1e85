// The bookmarks page in the real engine, with the test answering as the program would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QTimer>

#include <string>

#include "core/json/json.h"
#include "page_harness.h"

namespace talvo_browser::testing::ui {
namespace {

using core::json::Value;

Value tree_json(std::string_view text) { return core::json::parse(text).value(); }

// Two links at the top, a folder "Công việc" holding a link and a folder "Tài liệu" with two
// more, and an untitled empty folder.
const char* const kTree = R"([
  {"id": 1, "title": "Báo Mới", "url": "https://baomoi.example/", "added": 1},
  {"id": 2, "title": "", "url": "file:///home/an/ghi-chu.html", "added": 1},
  {"id": 3, "title": "Công việc", "added": 1, "children": [
    {"id": 4, "title": "Thư điện tử", "url": "https://mail.example/inbox", "added": 1},
    {"id": 5, "title": "Tài liệu", "added": 1, "children": [
      {"id": 6, "title": "Hướng dẫn THUẾ", "url": "https://thue.example/", "added": 1},
      {"id": 7, "title": "Bảng lương", "url": "https://docs.example/thu-nhap", "added": 1}]}]},
  {"id": 8, "title": "", "added": 1}
])";

// The bookmarks page, loaded and waiting for its first tree. The constructor takes the page's
// opening request, so a later check that no commands were posted sees only what the test itself
// caused. It uses EXPECT with a guard because gtest's ASSERT macros return from the function,
// which a constructor does not allow.
struct BookmarksPage {
  BookmarksPage() : page(options()) {
    auto ready = page.take_commands();
    EXPECT_EQ(ready.size(), 1u);
    if (!ready.empty()) {
      EXPECT_EQ(ready[0], Value({{"cmd", "pageReady"}, {"page", "bookmarks"}}));
    }
  }
  // Static because it runs in the member initialiser, before `page` exists. The ready command must
  // be the one this page posts, since construction waits for it; assets stays null, so the
  // program's own files are served.
  static PageOptions options() {
    PageOptions o;
    o.url = "talvo://localhost/bookmarks";
    o.environment = "talvo-content";
    o.ready_command = "pageReady";
    o.width = 1000;
    o.height = 760;
    return o;
  }
  void show(const char* tree) { page.deliver(Value{{"type", "bookmarks"}, {"items", tree_json(tree)}}); }
  // Setting a field's value from a script fires no event, so the input event is sent by hand.
  // dump() turns the text into a quoted literal, which keeps quotes and accents intact inside the
  // script.
  void search(const std::string& text) {
    page.eval("(function(){var q=document.getElementById('q');q.value=" + Value(text).dump() +
              ";q.dispatchEvent(new Event('input',{bubbles:true}));})();true");
  }
  // The text of every match in document order, as a JSON array; a NodeList has no map of its own,
  // hence the borrowed one. Rows that are not in the document are simply absent from the result.
  Value names(const std::string& selector) {
    return page.value("[].map.call(document.querySelectorAll(" + Value(selector).dump() +
                      "), function (e) { return e.textContent; })");
  }
  bool visible(const std::string& selector) {
    // A row of a closed folder is not in the document at all.
    return page.value("!!(document.querySelector(" + Value(selector).dump() + ") || {}).offsetParent") == true;
  }

  PageHarness page;
};

TEST(BookmarksPage, FoldersOpenAndCloseAndCountTheirLinks) {
  BookmarksPage b;
  EXPECT_EQ(b.page.eval("document.title"), "\"Dấu trang\"");
  b.show(kTree);
  // The second link has no title, so its address stands in as the name.
  EXPECT_EQ(b.names("#tree .link[data-depth='0'] .name"), Value({"Báo Mới", "file:///home/an/ghi-chu.html"}));
  EXPECT_EQ(b.names("#tree .link[data-depth='0'] .sub"), Value({"baomoi.example", "file:///home/an/ghi-chu.html"}))
      << "an address without a host shows whole";
  // Links are counted at every depth, folders are not: "Công việc" holds link 4 and, through
  // folder 5, links 6 and 7, which makes 3. Folder 5 has no count here because its row is not made
  // while its parent is closed.
  EXPECT_EQ(b.names("#tree .folder .count"), Value({"3", "0"}));
  EXPECT_EQ(b.page.text("#tree .folder[data-id='8'] .name"), "Thư mục 0");
  EXPECT_TRUE(b.page.has_class("#tree .folder[data-id='3']", "closed"));
  EXPECT_FALSE(b.visible(".link[data-id='4']"));

  b.page.click(".folder[data-id='3']");
  EXPECT_TRUE(b.visible(".link[data-id='4']"));
  EXPECT_EQ(b.page.text(".folder[data-id='5'] .count"), "2");
  EXPECT_FALSE(b.visible(".link[data-id='6']")) << "an inner folder stays closed";
  b.page.click(".folder[data-id='5']");
  EXPECT_TRUE(b.visible(".link[data-id='6']"));
  EXPECT_TRUE(b.page.take_commands().empty()) << "opening a folder asks nothing";

  // A new tree keeps the folders the user opened.
  b.show(kTree);
  EXPECT_TRUE(b.visible(".link[data-id='6']"));
  b.page.click(".folder[data-id='3']");
  EXPECT_FALSE(b.visible(".link[data-id='4']"));

  // The click lands on the name inside the row and must still open the link. The next one is built
  // by hand because the harness's click takes no modifiers; Ctrl is what turns newTab to true.
  b.page.click(".link[data-id='1'] .name");
  b.page.eval("document.querySelector(\".link[data-id='2'] .sub\").dispatchEvent("
              "new MouseEvent('click',{bubbles:true,ctrlKey:true}));true");
  auto opened = b.page.take_commands("openUrl");
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], Value({{"cmd", "openUrl"}, {"url", "https://baomoi.example/"}, {"newTab", false}}));
  EXPECT_EQ(opened[1], Value({{"cmd", "openUrl"}, {"url", "file:///home/an/ghi-chu.html"}, {"newTab", true}}));
  // The rows carry no address or picture the engine could follow or load by itself; a link opens
  // only through the openUrl command.
  EXPECT_EQ(b.page.count("#tree [href], #tree [src], #tree img"), 0);
}

TEST(BookmarksPage, SearchListsMatchingLinksOnlyInTreeOrder) {
  BookmarksPage b;
  b.show(kTree);
  struct Case {
    const char* text;
    Value shown;
  };
  // The search trims and ignores case but keeps Vietnamese letters apart: "thu" finds "THUẾ" in a
  // title and "thu-nhap" in an address, yet not "Thư điện tử", whose ư is another letter.
  // "example" leaves out the file link, the one address without that word.
  const Case cases[] = {
      {"  thu ", Value({"Hướng dẫn THUẾ", "Bảng lương"})},  // in a title, any case; in an address
      {"THƯ", Value({"Thư điện tử"})},
      {"tài liệu", Value::array()},                        // a folder's name finds nothing
      {"example", Value({"Báo Mới", "Thư điện tử", "Hướng dẫn THUẾ", "Bảng lương"})},
  };
  for (const Case& c : cases) {
    b.search(c.text);
    // With nothing found the page shows a message in place of rows, so the two outcomes need
    // different checks.
    if (c.shown.empty()) {
      EXPECT_EQ(b.page.text("#tree .empty"), "Không tìm thấy") << c.text;
    } else {
      EXPECT_EQ(b.names("#tree .entry .name"), c.shown) << c.text;
      // Results are a flat list, found even though their folders are closed.
      EXPECT_EQ(b.page.count("#tree .folder"), 0) << c.text;
    }
  }
  EXPECT_TRUE(b.page.take_commands().empty()) << "the search never asks the program";
  b.search("   ");
  // Only the top-level folders 3 and 8 have rows; folder 5 waits inside the closed 3.
  EXPECT_EQ(b.page.count("#tree .folder"), 2) << "the tree again, its folders closed";
}

// A tree of thousands of links, as the program sends a large one: an empty first message,
// then pieces breadth first. The page holds only the rows in sight, scrolls to the last one,
// redraws one row that changed and filters all of them.
TEST(BookmarksPage, ALargeTreeInPiecesShowsOnlyTheRowsInSight) {
  BookmarksPage b;
  constexpr int kLinks = 5000;
  b.page.deliver(R"({"type":"bookmarks","items":[],"more":true})");
  EXPECT_EQ(b.page.count("#tree .entry"), 0);
  // Builds the nodes with index from up to, but not including, to, as a flat list where each names
  // its parent and 0 is the top level. Index 0 is the folder with id 1; any other index i is the
  // link "Trang i" with id i + 1. So piece(0, 2000) gives the folder and links 1 to 1999, and
  // piece(2000, 5000) gives links 2000 to 4999 plus link 9999 inside the folder.
  auto piece = [](int from, int to, bool more) {
    Value nodes = Value::array();
    // `links` tells the folder's count ahead, since its only link comes in the last piece.
    if (from == 0) nodes.push_back(Value{{"parent", 0}, {"id", 1}, {"title", "Nhập"}, {"added", 1}, {"links", 1}});
    // Index 0 belongs to the folder, so the links of the first piece start at 1.
    for (int i = std::max(from, 1); i < to; ++i) {
      nodes.push_back(Value{{"parent", 0}, {"id", i + 1}, {"title", "Trang " + std::to_string(i)},
                            {"url", "https://s" + std::to_string(i) + ".example/"}, {"added", 1}});
    }
    if (!more) nodes.push_back(Value{{"parent", 1}, {"id", 9999}, {"title", "Trong thư mục"}, {"url", "https://trong.example/"}, {"added", 1}});
    return Value{{"type", "bookmarksMore"}, {"nodes", std::move(nodes)}, {"more", more}};
  };
  b.page.deliver(piece(0, 2000, true));
  const int first_screen = b.page.count("#tree .entry");
  EXPECT_GT(first_screen, 10);
  EXPECT_LT(first_screen, 100) << "only the rows in sight, and a margin";
  EXPECT_EQ(b.page.text("#tree .folder[data-id='1'] .count"), "1") << "the program counts what is still to come";
  b.page.deliver(piece(2000, kLinks, false));
  EXPECT_LT(b.page.count("#tree .entry"), 100);

  // The engine sends its own scroll event with a later frame; this one lets the page redraw its
  // rows before the next read.
  b.page.eval("window.scrollTo(0, document.body.scrollHeight);window.dispatchEvent(new Event('scroll'));true");
  EXPECT_EQ(b.page.value("[].slice.call(document.querySelectorAll('#tree .entry .name')).pop().textContent"),
            "Trang " + std::to_string(kLinks - 1));
  // The last link has index 4999 and so id 5000, which is kLinks. It must lie wholly inside the
  // window: being in the document is not enough, as rows in the margin are there too.
  EXPECT_EQ(b.page.value("(function(){var r=document.querySelector(\".link[data-id='" + std::to_string(kLinks) +
                         "']\").getBoundingClientRect();return r.bottom <= innerHeight && r.top >= 0;})()"),
            true);

  // A rename shows in its row at once; the row was made again, the others kept.
  b.page.eval("window.prompt = function () { return 'Đổi rồi'; };"
              "window.__kept = document.querySelector(\".link[data-id='" + std::to_string(kLinks - 1) + "']\");true");
  b.page.click(".link[data-id='" + std::to_string(kLinks) + "'] .rename");
  EXPECT_EQ(b.page.text(".link[data-id='" + std::to_string(kLinks) + "'] .name"), "Đổi rồi");
  // Compares the element itself, not its text: the neighbour must be the same node as before the
  // rename.
  EXPECT_EQ(b.page.value("window.__kept === document.querySelector(\".link[data-id='" + std::to_string(kLinks - 1) + "']\")"),
            true);

  // The filter works on the new title, not the one the program sent.
  b.search("trang 4999");
  EXPECT_EQ(b.names("#tree .entry .name"), Value::array()) << "renamed";
  b.search("trang 499");
  // Number 499 and the tens from 4990 to 4998; 4999 would have been the eleventh match but has its
  // new name.
  EXPECT_EQ(b.names("#tree .entry .name"), Value({"Trang 499", "Trang 4990", "Trang 4991", "Trang 4992", "Trang 4993",
                                                  "Trang 4994", "Trang 4995", "Trang 4996", "Trang 4997", "Trang 4998"}));
  b.search("trong");
  EXPECT_EQ(b.names("#tree .entry .name"), Value({"Trong thư mục"})) << "a link of the last piece, inside a folder";
  b.search("");
  // The folder is the first row and has an element only when in sight, so the page goes back to
  // the top before the click.
  b.page.eval("window.scrollTo(0, 0);window.dispatchEvent(new Event('scroll'));true");
  b.page.click(".folder[data-id='1']");
  EXPECT_TRUE(b.visible(".link[data-id='9999']"));
}

TEST(BookmarksPage, AddRenameDeleteAndAnImportElsewhere) {
  BookmarksPage b;
  b.show("[]");
  EXPECT_EQ(b.page.text("#tree .empty"),
            "Chưa có dấu trang. Bấm ☆ trên thanh địa chỉ (Ctrl+D) hoặc nhập từ trình duyệt khác trong Cài đặt.");
  EXPECT_EQ(b.page.attribute("#add-title", "placeholder"), "Tên");
  EXPECT_EQ(b.page.attribute("#add-url", "placeholder"), "Địa chỉ (example.com)");

  // Fills both fields and presses the form's button in one script, so the page sees them together.
  auto submit = [&](const std::string& title, const std::string& url) {
    b.page.eval("(function(){document.getElementById('add-title').value=" + Value(title).dump() +
                ";document.getElementById('add-url').value=" + Value(url).dump() +
                ";document.querySelector('#add button').click();})();true");
  };
  // An address of blanks counts as none. The title stays as typed, spaces included, so the user
  // loses nothing.
  submit("  Trang  ", "   ");
  EXPECT_TRUE(b.page.take_commands("bookmarkAdd").empty());
  EXPECT_EQ(b.page.value("document.getElementById('add-title').value"), "  Trang  ") << "kept when nothing is sent";
  // Both fields are trimmed, but the address goes out without a scheme; completing it is left to
  // the program.
  submit("  Tin tức ", " tin.example ");
  auto added = b.page.take_commands("bookmarkAdd");
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0], Value({{"cmd", "bookmarkAdd"}, {"title", "Tin tức"}, {"url", "tin.example"}}));
  EXPECT_EQ(b.page.value("document.getElementById('add-title').value + document.getElementById('add-url').value"), "");

  b.show(kTree);
  // Replaces the engine's modal prompt, recording the question and the offered text and returning
  // whatever __answer holds at that moment.
  b.page.eval("window.prompt = function (q, d) { window.__asked = [q, d]; return window.__answer; };true");
  struct Rename {
    const char* answer;  // null: cancelled
    bool sent;
  };
  // Cancelled, blank, and unchanged once trimmed all send nothing. The answer that is sent must
  // come last: the row then shows the new name, and the loop expects "Báo Mới" to be offered each
  // time.
  const Rename renames[] = {{nullptr, false}, {"   ", false}, {" Báo Mới ", false}, {"  Báo Mới hôm nay ", true}};
  for (const Rename& r : renames) {
    // A cancelled prompt returns null in the page, so a null answer becomes the literal null and
    // not a string.
    b.page.eval(std::string("window.__answer = ") + (r.answer ? Value(r.answer).dump() : "null") + ";true");
    b.page.click(".link[data-id='1'] .rename");
    EXPECT_EQ(b.page.value("window.__asked"), Value({"Tên mới cho dấu trang:", "Báo Mới"}));
    auto sent = b.page.take_commands("bookmarkRename");
    ASSERT_EQ(sent.size(), r.sent ? 1u : 0u) << (r.answer ? r.answer : "cancelled");
    if (r.sent) {
      EXPECT_EQ(sent[0], Value({{"cmd", "bookmarkRename"}, {"id", 1}, {"title", "Báo Mới hôm nay"}}));
    }
  }
  EXPECT_EQ(b.page.text(".link[data-id='1'] .name"), "Báo Mới hôm nay") << "shown at once";
  // An untitled link is offered its address.
  b.page.eval("window.__answer = null;true");
  b.page.click(".link[data-id='2'] .rename");
  EXPECT_EQ(b.page.value("window.__asked[1]"), "file:///home/an/ghi-chu.html");

  EXPECT_EQ(b.page.attribute(".link[data-id='1'] .del", "title"), "Xoá");
  EXPECT_EQ(b.page.attribute(".link[data-id='1'] .rename", "title"), "Đổi tên");
  b.page.click(".link[data-id='1'] .del");
  auto removed = b.page.take_commands("bookmarkRemove");
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed[0], Value({{"cmd", "bookmarkRemove"}, {"id", 1}}));
  EXPECT_TRUE(b.page.exists(".link[data-id='1']")) << "the answer redraws, not the click";
  // No openUrl has been taken in this test, and takes by name leave the others waiting, so this
  // covers the rename clicks too: a row's buttons do not also open its link.
  EXPECT_TRUE(b.page.take_commands("openUrl").empty());

  // The message carries no tree; the page answers it by asking again with the request it sent at
  // the start. The exact count of one relies on every earlier command having been taken.
  b.page.deliver(R"({"type":"bookmarksChanged"})");
  auto asked = b.page.take_commands();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], Value({{"cmd", "pageReady"}, {"page", "bookmarks"}}));
  b.page.deliver(R"({"type":"bookmarks"})");
  EXPECT_TRUE(b.page.exists("#tree .empty")) << "no items: an empty tree";
}

TEST(BookmarksPage, TitlesAreTextNeverMarkup) {
  BookmarksPage b;
  b.show(R"([{"id": 1, "title": "<img src=x onerror=window.__hit=1>", "url": "https://a.example/\"><b>", "added": 1},
             {"id": 2, "title": "<b>thư mục</b>", "added": 1, "children": [
               {"id": 3, "title": "x", "url": "javascript:window.__hit=2", "added": 1}]}])");
  EXPECT_EQ(b.page.text(".link[data-id='1'] .name"), "<img src=x onerror=window.__hit=1>");
  // The trailing 1 is the folder's link count, which is part of the name element's text.
  EXPECT_EQ(b.page.text(".folder[data-id='2'] .name"), "<b>thư mục</b> 1");
  EXPECT_EQ(b.page.count("#tree img, #tree b, #tree [href], #tree [src]"), 0);
  b.page.click(".folder[data-id='2']");
  // A javascript: address is handed to the program like any other and not run in the page. The
  // check below covers both traps, as the picture's handler would have set __hit to 1 and this
  // address would have set it to 2.
  b.page.click(".link[data-id='3'] .name");
  EXPECT_EQ(b.page.value("window.__hit === undefined"), true);
  EXPECT_EQ(b.page.take_commands("openUrl").size(), 1u);
}

// The engine's own prompt: a modal dialog over the page's window, in a loop of its own, whose
// answer reaches the page.
TEST(BookmarksPage, TheEnginesPromptShowsOverThePageAndAnswers) {
  BookmarksPage b;
  b.show(R"([{"id": 9, "title": "Tin & Báo <mới>", "url": "https://tin.example/", "added": 1}])");
  // Filled in by the timer while the dialog is up and checked after the click, when the dialog is
  // gone.
  QString label;
  QString offered;
  bool modal = false;
  bool over_window = false;
  // The dialog holds up the page, and with it the click below, until someone answers. The timer
  // therefore has to be running before the click; it keeps firing inside the dialog's own loop and
  // answers from there.
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
    // No dialog yet, or another kind of modal widget: the next tick looks again.
    if (dialog == nullptr) return;
    // Stopped before the dialog is touched, so that it is answered only once.
    poll.stop();
    label = dialog->labelText();
    offered = dialog->textValue();
    modal = dialog->isModal() || dialog->windowModality() != Qt::NonModal;
    over_window = dialog->parentWidget() != nullptr && dialog->parentWidget()->window()->isVisible();
    // The spaces show that the page trims what the real prompt returns, as it does with the
    // replaced one.
    dialog->setTextValue(QStringLiteral("  Tin mới  "));
    dialog->accept();
  });
  poll.start();
  b.page.click(".link[data-id='9'] .rename");
  EXPECT_EQ(label.toStdString(), "Tên mới cho dấu trang:");
  // The title's & and < reach the dialog as they are, not escaped or read as markup.
  EXPECT_EQ(offered.toStdString(), "Tin & Báo <mới>");
  EXPECT_TRUE(modal);
  EXPECT_TRUE(over_window);
  auto sent = b.page.take_commands("bookmarkRename");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["title"], "Tin mới");
  EXPECT_EQ(b.page.text(".link[data-id='9'] .name"), "Tin mới");
}

// Pictures of the empty and the filled page in both colour schemes. Without TALVO_SCREENSHOT_DIR
// the screenshots do nothing, but the pages are still drawn and an error in them still fails the
// test.
TEST(BookmarksPage, Look) {
  for (const char* scheme : {"light", "dark"}) {
    // A new page for each scheme, so no folder opened in the light round is still open in the dark
    // one.
    BookmarksPage b;
    b.page.eval(std::string("document.documentElement.setAttribute('data-scheme','") + scheme + "');true");
    b.show("[]");
    b.page.screenshot(std::string("bookmarks-empty-") + scheme);
    b.show(R"([
      {"id": 1, "title": "Cổng thông tin điện tử Chính phủ nước Cộng hoà Xã hội Chủ nghĩa Việt Nam — tin tức, văn bản, chính sách", "url": "https://chinhphu.example/", "added": 1},
      {"id": 2, "title": "Từ điển Anh – Việt", "url": "https://tudien.example/", "added": 1},
      {"id": 3, "title": "Công việc", "added": 1, "children": [
        {"id": 4, "title": "Hộp thư công ty", "url": "https://mail.example/", "added": 1},
        {"id": 5, "title": "Tài liệu dự án", "added": 1, "children": [
          {"id": 6, "title": "Kế hoạch quý ba", "url": "https://docs.example/ke-hoach", "added": 1}]}]},
      {"id": 7, "title": "Nấu ăn", "added": 1, "children": [
        {"id": 8, "title": "Phở bò Hà Nội", "url": "https://monngon.example/pho", "added": 1}]}
    ])");
    // Opens the outer folder only; the one inside it and "Nấu ăn" stay closed, so the picture has
    // folders in both states.
    b.page.click(".folder[data-id='3']");
    b.page.screenshot(std::string("bookmarks-full-") + scheme);
  }
}

}  // namespace
}  // namespace talvo_browser::testing::ui
