/*
 * Checks how download names are chosen, cleaned, shortened and made unique, and how names and
 * hosts are classified. A name comes from a path or an address, loses what a file system would
 * refuse, is cut to a byte limit, and then gets a number if the folder already has it. Most tests
 * are tables of input and expected output; the unique_path ones work on real files in a temporary
 * folder. Lengths are counted in bytes, not characters, which matters for the Vietnamese names
 * used here.
 */
#include "core/downloads/names.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace talvo_browser::core::downloads {
namespace {

using testing::TempDir;

TEST(FileNameFor, PathThenAddressThenDefault) {
  const struct {
    const char* path;
    const char* address;
    const char* name;
  } cases[] = {
      {"/home/u/Tải về/báo cáo.pdf", "https://x.example/other", "báo cáo.pdf"},
      {"C:\\Users\\u\\file.zip", "", "file.zip"},
      {"  /d/  spaced.txt  ", "", "spaced.txt"},
      {"", "https://x.example/a/b/", "b"},
      {"", "https://x.example", "x.example"},
      {"", "https://x.example/a%20b.zip?v=1#top", "a%20b.zip"},  // nothing decoded
      {"/d/", "https://x.example/f.bin", "f.bin"},                // a path ending in a separator
      {"", "data:,hello", "tệp tải xuống"},               // the last part holds a colon
      {"", "data:text/plain,hello", "plain,hello"},
      {"", "", "tệp tải xuống"},
      {"/d/  ", "https://x.example/?q", "x.example"},
      {"/d/a\xFF.txt", "", "a\xEF\xBF\xBD.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(file_name_for(c.path, c.address), c.name) << c.path << " | " << c.address;
}

TEST(SafeFileName, MarksForbiddenCharactersTrimsAndDeviceNames) {
  // Forbidden characters turn into "_" before dots and spaces are trimmed from both ends:
  // "..\..\escape.txt" becomes ".._.._escape.txt" and then "_.._escape.txt". Device names are
  // compared without case and up to the first dot, ignoring spaces before it, so "CON .txt" gets a
  // "_" while "com10" and "console.txt" do not.
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"a:b?.txt", "a_b_.txt"},
      {"x\\y/z*\"<>|", "x_y_z_____"},
      {"evil\xE2\x80\xAEgpj.exe", "evilgpj.exe"},  // right-to-left override dropped
      {"\xEF\xBB\xBFzero\xE2\x80\x8Bwidth", "zerowidth"},
      {" ..x.. ", "x"},
      {"...", ""},
      {" . . ", ""},
      {". .. .", ""},  // trims to "..", which would name the parent folder
      {". .x", ".x"},
      {".bashrc", "bashrc"},  // never a hidden file of the download folder
      {".txt   ", "txt"},
      {"..\\..\\escape.txt", "_.._escape.txt"},
      {std::string("tab\there\x7f\xC2\x85", 11), "tab_here__"},
      {"\xE3\x80\x80wide space\xE3\x80\x80", "wide space"},
      {"aux.txt", "_aux.txt"},
      {"com1", "_com1"},
      {"COM0.tar.gz", "_COM0.tar.gz"},
      {"lpt9", "_lpt9"},
      {"conin$.log", "_conin$.log"},
      {"CON .txt", "_CON .txt"},
      {"com10", "com10"},
      {"console.txt", "console.txt"},
      {"bad\xFF\xFEname", "bad\xEF\xBF\xBD\xEF\xBF\xBDname"},
      {"Ảnh đẹp.png", "Ảnh đẹp.png"},
  };
  for (const auto& c : cases) EXPECT_EQ(safe_file_name(c.in), c.out) << c.in;
}

TEST(FitFileName, LongNamesKeepRoomForTheNumberAndThePartSuffix) {
  std::string viet;
  for (int i = 0; i < 120; ++i) viet += "ệ";  // 3 bytes each
  // 120 characters of 3 bytes plus the extension make 364 bytes, well over the limit, so the stem
  // is cut and the extension kept.
  std::string fitted = fit_file_name(viet + ".mp4");
  EXPECT_LE(fitted.size(), kMaxNameBytes);
  // The suffix " (9999).part" takes 12 bytes, which leaves at most 243 of the 255 for the fitted
  // name.
  EXPECT_LE((fitted + " (9999).part").size(), 255u);
  EXPECT_TRUE(fitted.ends_with("ệ.mp4")) << fitted;  // cut at a character boundary
  EXPECT_EQ(fit_file_name("short.mp4"), "short.mp4");

  // An extension longer than the whole limit cannot be kept intact, so it is cut as well.
  std::string long_extension = "a." + std::string(300, 'x');
  EXPECT_EQ(fit_file_name(long_extension).size(), kMaxNameBytes);
  EXPECT_EQ(safe_file_name(std::string(400, 'n')).size(), kMaxNameBytes);
}

TEST(SplitName, ExtensionAfterTheLastDotThatIsNotFirst) {
  const struct {
    // An empty extension differs from none: "a." has one, ".profile" does not. ".." stays whole
    // although its last dot is not the first character.
    const char* name;
    const char* stem;
    std::optional<std::string_view> ext;
  } cases[] = {
      {"report.pdf", "report", "pdf"}, {"archive.tar.gz", "archive.tar", "gz"}, {".profile", ".profile", std::nullopt},
      {"..", "..", std::nullopt},      {"a.", "a", ""},                         {"plain", "plain", std::nullopt},
  };
  for (const auto& c : cases) {
    NameParts parts = split_name(c.name);
    EXPECT_EQ(parts.stem, c.stem) << c.name;
    EXPECT_EQ(parts.extension, c.ext) << c.name;
  }
}

TEST(UniquePath, FirstFreeNumberedName) {
  TempDir dir;
  EXPECT_EQ(unique_path(dir.path(), "a.png").value(), dir / "a.png");
  testing::write_file(dir / "a.png", "x");
  testing::write_file(dir / "a (1).png", "x");
  // Both the plain name and number 1 are taken, so the search goes on to 2.
  EXPECT_EQ(unique_path(dir.path(), "a.png").value(), dir / "a (2).png");

  // The number goes in front of the last extension; a name without one, such as ".profile", gets
  // it at the end.
  const std::pair<const char*, const char*> numbered[] = {
      {"archive.tar.gz", "archive.tar (1).gz"}, {".profile", ".profile (1)"}, {"notes", "notes (1)"}};
  for (const auto& [name, first] : numbered) {
    testing::write_file(dir / name, "x");
    EXPECT_EQ(unique_path(dir.path(), name).value(), dir / first) << name;
  }

  // A dangling link is taken: writing through it would create a file elsewhere.
  std::filesystem::create_symlink(dir / "nowhere", dir / "link.txt");
  // A check that follows links would find no target and call the name free.
  EXPECT_EQ(unique_path(dir.path(), "link.txt").value(), dir / "link (1).txt");

  // So is a name that a file still being written elsewhere will take.
  const auto held = [&](const std::filesystem::path& p) { return p == dir / "busy.iso" || p == dir / "busy (1).iso"; };
  // Neither busy.iso nor busy (1).iso exists on disk; the predicate alone makes them taken.
  EXPECT_EQ(unique_path(dir.path(), "busy.iso", held).value(), dir / "busy (2).iso");
}

TEST(UniquePath, NoFreeNameOrNoPlainNameIsAnError) {
  TempDir dir;
  testing::write_file(dir / "f.bin", "");
  // Together with f.bin this fills each name the search may try, up to number 9999, so it must end
  // with an error instead of running on.
  for (int n = 1; n <= 9999; ++n) testing::write_file(dir / ("f (" + std::to_string(n) + ").bin"), "");
  auto full = unique_path(dir.path(), "f.bin");
  ASSERT_FALSE(full.has_value());
  EXPECT_EQ(full.error().message(), "không còn tên trống cho f.bin trong " + dir.path().string());

  // Empty names, dot names, separators and NUL are refused, since they would not name a plain file
  // inside the folder. The explicit length 3 keeps the NUL in the string. The \x80 bytes are
  // continuation bytes, so cutting back to a character boundary removes them all and leaves ".":
  // the check has to hold for the fitted name too.
  for (std::string bad : {std::string(), std::string("."), std::string(".."), std::string("../x"),
                          std::string("a/b"), std::string("a\0b", 3),
                          std::string(300, '\x80') + "."}) {  // cut to fit, it would be "."
    EXPECT_FALSE(unique_path(dir.path(), bad).has_value()) << bad;
  }
  std::string long_name(300, 'y');
  // Mere length is no error; the name is cut to the limit.
  EXPECT_EQ(unique_path(dir.path(), long_name + ".txt").value().filename().string().size(), kMaxNameBytes);
}

TEST(RiskyType, ByExtensionIgnoringCaseAndTrailingDotsAndSpaces) {
  // The last path part decides, so "dir.exe/readme" is not risky, but a trailing separator is
  // skipped and "/d/x.exe/" is. A bare ".exe" has no extension.
  const std::pair<const char*, bool> cases[] = {
      {"Setup.EXE", true},          {"run.ps1. ", true},          {"doc.settingcontent-ms", true},
      {"C:\\d\\tool.Msi", true},    {"/home/u/x.AppImage", true}, {"page.html", true},
      {".exe", false},              {"archive.tar.gz", false},    {"noextension", false},
      {"dir.exe/readme", false},    {"photo.jpg", false},         {"a.\xFF", false},
      {"", false},                  {"x.mpkg", true},             {"/d/x.exe/", true},
  };
  for (const auto& [name, risky] : cases) EXPECT_EQ(is_risky_type(name), risky) << name;
}

TEST(StreamingHost, DomainOrSubdomainOnly) {
  // A match must begin at a label boundary, so "notyoutube.com" fails although it ends with a
  // listed domain. Case and one trailing dot are ignored.
  const std::pair<const char*, bool> cases[] = {
      {"youtube.com", true},  {"WWW.YouTube.COM", true},    {"m.youtube.com.", true},
      {"a.b.c.fbcdn.net", true}, {"zingmp3.vn", true},      {"notyoutube.com", false},
      {"youtube.com.evil.example", false}, {"example.com", false}, {"", false}, {"...", false},
  };
  for (const auto& [host, streaming] : cases) EXPECT_EQ(is_streaming_host(host), streaming) << host;
}

}  // namespace
}  // namespace talvo_browser::core::downloads
