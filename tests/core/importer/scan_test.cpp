/*
 * Builds small home folders on disk, runs scan() over them with the Linux or the Windows table,
 * and compares the browsers and profiles that come back. The fixture gives each test a temporary
 * home of its own and the pair of roots that scan() takes. Files have to be in place before the
 * scan runs; ids() and offered() then reduce the result to lists that compare in one step. The
 * last two suites check path joining, labels and the reply message on values alone.
 */
#include "core/importer/scan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "importer_fixture.h"
#include "test_support.h"

namespace talvo_browser::core::importer {
namespace {

using talvo_browser::testing::TempDir;
using talvo_browser::testing::write_file;
using testing::touch;

// The defaulted == lets a whole vector of these be compared at once, so a missing, extra or
// misplaced profile fails the test as surely as a wrong field does.
struct Offered {
  std::string name;
  std::string path;
  bool bookmarks;
  bool history;
  friend bool operator==(const Offered&, const Offered&) = default;
};

std::vector<Offered> offered(const std::vector<ImportProfile>& profiles) {
  std::vector<Offered> out;
  for (const auto& p : profiles) out.push_back({p.name, p.path, p.has_bookmarks, p.has_history});
  return out;
}

// Keeps the order in which the browsers were found, so the comparisons also check the order of the
// table.
std::vector<std::string> ids(const std::vector<ImportBrowser>& browsers) {
  std::vector<std::string> out;
  for (const auto& b : browsers) out.push_back(b.id);
  return out;
}

class ImportScan : public ::testing::Test {
 protected:
  // The first root is the configuration folder, where the Chromium browsers are looked for; the
  // second is the home itself, below which .mozilla/firefox is found.
  ScanRoots roots() const { return {home_ / ".config", home_.path()}; }
  fs::path chrome() const { return home_ / ".config/google-chrome"; }
  TempDir home_;
};

TEST_F(ImportScan, LocalStateNamesProfilesDefaultFirstThenByBytes) {
  // Created out of order on purpose: after Default the names sort by bytes, and since '1' is less
  // than '2', "Profile 10" comes before "Profile 2".
  for (const char* p : {"Profile 2", "Default", "Profile 10"}) touch(chrome() / p / "History");
  // Local State names this profile, but its folder holds neither history nor bookmarks, so it is
  // not offered.
  fs::create_directories(chrome() / "Profile 7");
  // A name that is not a string, such as the 7 of Profile 10, is passed over and the folder's name
  // is shown instead.
  write_file(chrome() / "Local State", R"({"profile":{"info_cache":{
      "Profile 2":{"name":"Công việc"},"Default":{"name":"Cá nhân"},"Profile 10":{"name":7},
      "Profile 7":{"name":"Không có tệp"},"../../escape":{"name":"Ra ngoài"}}}})");
  // Seen from .config/google-chrome, "../../escape" is this very folder. The file exists, so only
  // the refusal of such a key keeps the entry out of the result.
  touch(home_ / "escape/History");

  auto found = scan(roots(), linux_table());
  ASSERT_EQ(ids(found), std::vector<std::string>{"chrome"});
  EXPECT_EQ(found[0].name, "Google Chrome");
  EXPECT_EQ(found[0].engine, ImportEngine::Chromium);
  std::string base = chrome().string();
  EXPECT_EQ(offered(found[0].profiles), (std::vector<Offered>{{"Cá nhân", base + "/Default", false, true},
                                                              {"Profile 10", base + "/Profile 10", false, true},
                                                              {"Công việc", base + "/Profile 2", false, true}}));
}

TEST_F(ImportScan, WithoutUsableLocalStateTheFoldersAreListed) {
  // Text that is not JSON, an empty info_cache and a profile member of the wrong type must all
  // lead to the same list, taken from the folders on disk.
  for (const char* local_state : {"", "not json", R"({"profile":{"info_cache":{}}})", R"({"profile":[]})"}) {
    SCOPED_TRACE(local_state);
    // A new home for each round, so that a Local State written in one round cannot be read in the
    // next.
    TempDir home;
    fs::path data = home / ".config/chromium";
    touch(data / "Default/Bookmarks");
    // Profile 1 has no file named Bookmarks, yet it is expected to have bookmarks:
    // AccountBookmarks alone is enough.
    touch(data / "Profile 1/AccountBookmarks");
    touch(data / "Profile 1/History");
    // This folder and Guest Profile do hold a History file; they are left out because of their
    // names, not for lack of data.
    touch(data / "System Profile/History");
    touch(data / "Profile 3/Preferences");  // neither data file
    touch(data / "Guest Profile/History");
    touch(data / "Profile \xff/History");  // no page could send this path back
    if (*local_state) write_file(data / "Local State", local_state);
    auto found = scan(ScanRoots{home / ".config", home.path()}, linux_table());
    ASSERT_EQ(ids(found), std::vector<std::string>{"chromium"});
    EXPECT_EQ(offered(found[0].profiles),
              (std::vector<Offered>{{"Default", (data / "Default").string(), true, false},
                                    {"Profile 1", (data / "Profile 1").string(), true, true}}));
  }
}

TEST_F(ImportScan, TableOrderWithOperaAndFirefoxLast) {
  fs::path firefox = home_ / ".mozilla/firefox";
  touch(firefox / "Profiles/abc.default/places.sqlite");
  touch(home_ / "elsewhere/places.sqlite");
  touch(firefox / "no-name/places.sqlite");
  fs::create_directories(firefox / "empty");
  // Profiles are read from the [ProfileN] sections, spelt with a capital P, so General, InstallABC
  // and profile5 add nothing. Spaces around keys and values are trimmed, and both line endings
  // work. Profile2 has only a lowercase name key, so it is called after its folder; Profile3 has
  // no places.sqlite and Profile4 has no Path, so both drop out.
  write_file(firefox / "profiles.ini",
             "[General]\r\nStartWithLastProfile=1\r\nPath=ignored\r\n\r\n"
             "[Profile1]\r\n  Name=Thường ngày \r\nPath=Profiles/abc.default\r\n"
             "[Profile0]\nName=Tuyệt đối\nIsRelative=0\nPath=" + (home_ / "elsewhere").string() + "\n"
             "[Profile2]\nPath=no-name\nname=lowercase key is ignored\n"
             "[Profile3]\nName=Không có places\nPath=empty\n"
             "[Profile4]\nName=Không có đường dẫn\n"
             "[InstallABC]\nDefault=Profiles/abc.default\n"
             "[profile5]\nName=Chữ thường\nPath=Profiles/abc.default\n");
  // Opera keeps its files directly in its own folder, without a Default below it, and its single
  // profile is named after the browser.
  touch(home_ / ".config/opera/Bookmarks");
  touch(home_ / ".config/microsoft-edge/Default/History");
  fs::create_directories(home_ / ".config/vivaldi/Default");  // nothing to read

  auto found = scan(roots(), linux_table());
  ASSERT_EQ(ids(found), (std::vector<std::string>{"edge", "opera", "firefox"}));
  EXPECT_EQ(offered(found[1].profiles),
            (std::vector<Offered>{{"Opera", (home_ / ".config/opera").string(), true, false}}));
  EXPECT_EQ(found[2].name, "Mozilla Firefox");
  EXPECT_EQ(found[2].engine, ImportEngine::Firefox);
  // The profiles keep the order of the sections in the file, Profile1 before Profile0. One
  // places.sqlite counts as both bookmarks and history.
  EXPECT_EQ(offered(found[2].profiles),
            (std::vector<Offered>{{"Thường ngày", (firefox / "Profiles/abc.default").string(), true, true},
                                  {"Tuyệt đối", (home_ / "elsewhere").string(), true, true},
                                  {"no-name", (firefox / "no-name").string(), true, true}}));
}

TEST_F(ImportScan, WindowsTableOnOneRootStandingForBoth) {
  // With one folder as both roots, the test holds whichever root an entry of the Windows table is
  // looked up under.
  fs::path root = home_.path();
  touch(root / "Google/Chrome/User Data/Default/Bookmarks");
  touch(root / "CocCoc/Browser/User Data/Profile 4/History");
  touch(root / "Opera Software/Opera GX Stable/History");
  touch(root / "Mozilla/Firefox/Profiles/x.default/places.sqlite");
  write_file(root / "Mozilla/Firefox/profiles.ini", "[Profile0]\nName=A\nIsRelative=1\nPath=Profiles/x.default\n");
  ScanRoots both{root, root};
  auto windows = scan(both, windows_table());
  ASSERT_EQ(ids(windows), (std::vector<std::string>{"chrome", "coccoc", "operagx", "firefox"}));
  EXPECT_EQ(windows[2].profiles[0].name, "Opera GX");
  EXPECT_EQ(windows[3].profiles[0].path, (root / "Mozilla/Firefox/Profiles/x.default").string());
  EXPECT_TRUE(scan(both, linux_table()).empty()) << "the same folders mean nothing to this system's table";
}

TEST_F(ImportScan, NothingWithoutRootsOrRegularFiles) {
  touch(home_ / ".config/google-chrome/Default/History");
  touch(home_ / ".mozilla/firefox/p/places.sqlite");
  write_file(home_ / ".mozilla/firefox/profiles.ini", "[Profile0]\nPath=p\n");
  EXPECT_TRUE(scan(std::nullopt, linux_table()).empty()) << "no home: Firefox is not looked for either";

  // Only regular files count: a FIFO named History would block whoever opened it.
  fs::path profile = home_ / ".config/google-chrome/Default";
  fs::remove(profile / "History");
  // mkfifo fails if the name is taken, which is why the regular History file is removed first.
  ASSERT_EQ(::mkfifo((profile / "History").c_str(), 0600), 0);
  // A folder named Bookmarks does not count as bookmarks either, so Chrome has nothing left to
  // offer and only Firefox remains.
  fs::create_directories(profile / "Bookmarks");
  EXPECT_EQ(ids(scan(roots(), linux_table())), std::vector<std::string>{"firefox"});
}

TEST(ImportJoin, SplitsAtBothSeparators) {
  struct Case {
    const char* relative;
    const char* joined;
  } cases[] = {
      {"Google\\Chrome\\User Data", "/r/Google/Chrome/User Data"},
      {"Profiles/abc.default", "/r/Profiles/abc.default"},
      {"a\\\\b//c\\", "/r/a/b/c"},
      {"", "/r"},
  };
  // Compared as text, which is stricter: two fs::path values that differ only in repeated
  // separators are equal. The third case shows that repeated and trailing separators leave no
  // empty parts.
  for (const auto& c : cases) EXPECT_EQ(join_relative("/r", c.relative).string(), c.joined) << c.relative;
}

TEST(ImportSources, LabelsAndTheReplyMessage) {
  EXPECT_EQ(source_label("coccoc"), "Cốc Cốc");
  EXPECT_EQ(source_label("operagx"), "Opera GX");
  EXPECT_EQ(source_label("firefox"), "Mozilla Firefox");
  // An id that is not known gets a general label instead of an error.
  EXPECT_EQ(source_label("safari"), "Trình duyệt khác");
  std::vector<ImportBrowser> browsers{
      {"firefox", "Mozilla Firefox", ImportEngine::Firefox, {{"A", "/p", true, true}}}};
  // The whole text is compared, so the alphabetical order of the keys is part of what is checked.
  EXPECT_EQ(sources_message(browsers).dump(),
            R"({"browsers":[{"engine":"firefox","id":"firefox","name":"Mozilla Firefox","profiles":[)"
            R"({"hasBookmarks":true,"hasHistory":true,"name":"A","path":"/p"}]}],"type":"importSources"})");
}

}  // namespace
}  // namespace talvo_browser::core::importer
