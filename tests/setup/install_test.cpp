// The install worker on a payload of our own, with the registry in memory and every folder
// under a temporary one: the reports of a first install, an update and a move, the files it
// leaves, its failures, and the clean-up of a previous folder.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include "core/json/json.h"
#include "platform/fake/fake_registration.h"
#include "setup/install.h"
#include "test_support.h"

namespace talvo_browser::setup {
namespace {

namespace json = core::json;
using testing::read_file;
using testing::write_file;

// A view, not a copy: the string must outlive it and keep its size.
std::span<const unsigned char> bytes_of(const std::string& s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

mode_t mode_of(const fs::path& p) {
  // Zeroed first, so a file that can't be read gives mode 0, which matches none of the expected
  // modes.
  struct stat st {};
  ::stat(p.c_str(), &st);
  // Keeps the permission, set-id and sticky bits and drops the file type.
  return st.st_mode & 07777;
}

// (step, percent, label) of a progress report, or ("done" / "error", text).
std::string summary(const json::Value& r) {
  if (r["type"] == "progress") {
    // The percent goes through the JSON writer, so its text matches percent() below: 4 reads
    // "4.0".
    return std::to_string(r["step"].get<int>()) + " " + json::to_compact(r["percent"]).value() + " " +
           r["label"].get<std::string>();
  }
  return r["type"].get<std::string>() + " " + r[r["type"] == "done" ? "exe" : "message"].get<std::string>();
}

std::string percent(double p) { return json::format_float(p); }

// A program started from a copy of a system tool, running until the object goes.
class RunningCopy {
 public:
  explicit RunningCopy(const fs::path& exe) {
    fs::create_directories(exe.parent_path());
    // It has to be a real executable: Linux refuses to open a running program's file for writing,
    // and that refusal is what the tests need.
    fs::copy_file("/bin/sleep", exe, fs::copy_options::overwrite_existing);
    pid_ = ::fork();
    // The child must never return into the test program, hence the _exit after a failed exec.
    if (pid_ == 0) {
      ::execl(exe.c_str(), "sleep", "120", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Waits for the exec to have happened, not for time to pass: gives up after a minute.
    fs::path proc = "/proc/" + std::to_string(pid_) + "/exe";
    for (int i = 0; i < 6000 && !started_; ++i) {
      std::error_code ec;
      // Until the exec, the link still names the test program. The kernel gives a resolved path,
      // so exe must be absolute and free of symlinks to compare equal.
      started_ = fs::read_symlink(proc, ec) == exe;
      if (!started_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~RunningCopy() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  bool started() const { return started_; }

 private:
  pid_t pid_ = -1;
  bool started_ = false;
};

// Every file and folder below the folder, relative to it, sorted.
std::vector<std::string> tree_of(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) out.push_back(fs::relative(entry.path(), dir).string());
  // Byte order: ".hidden" before "Talvo", and capitals before "a..b". Expected lists must be
  // written in that order.
  std::sort(out.begin(), out.end());
  return out;
}

// All that one install needs, under its own temporary folder. It is kept apart from the test
// fixture so that a test can make a fresh one for each case. Members are built in the order
// declared, and later ones use earlier ones: the payload files view the program and licence
// strings, and the environment uses the registration and the files. Keep that order.
struct Harness {
  // The install folder lies outside this home, which decides the mode the folder gets.
  Harness() { system.set_home_dir(root / "home"); }

  std::vector<std::string> run(InstallJob job) {
    std::vector<std::string> out;
    run_install(env, job, [&](json::Value r) {
      // Reports are kept as text in the order they arrive, so one comparison checks content, count
      // and order.
      out.push_back(summary(r));
      return true;
    });
    return out;
  }

  // The copy's reports for this payload: three chunks of the program, one of the licence.
  std::vector<std::string> copy_reports() const {
    // Copying moves the percent from 6 to 76, by bytes done of the whole payload. The program is
    // 1,049,810 bytes, read in chunks of 0x80000 (524,288), so its reports come at about 40.96,
    // 75.92 and just under 76. The comparison is of printed text, so even a rounding difference in
    // this arithmetic would show.
    const double total = static_cast<double>(env.payload.total);
    return {"1 " + percent(6.0 + 0x80000 * 70.0 / total) + " Sao chép Talvo Browser.exe",
            "1 " + percent(6.0 + 0x100000 * 70.0 / total) + " Sao chép Talvo Browser.exe",
            "1 " + percent(6.0 + static_cast<double>(program.size()) * 70.0 / total) + " Sao chép Talvo Browser.exe",
            "1 76.0 Sao chép LICENSE.txt"};
  }

  // Puts the fixed reports around the ones of the copy. Leaving out the desktop or the clean-up
  // step drops its line but shifts no other percent.
  std::vector<std::string> reports(std::vector<std::string> middle, bool desktop, bool moving) const {
    std::vector<std::string> out{"0 4.0 Đã có Microsoft Edge WebView2 Runtime"};
    out.insert(out.end(), middle.begin(), middle.end());
    out.push_back("2 82.0 Tạo lối tắt trong Start");
    if (desktop) out.push_back("2 87.0 Tạo lối tắt trên màn hình");
    out.push_back("3 93.0 Đăng ký với Windows");
    if (moving) out.push_back("3 97.0 Dọn thư mục cài cũ");
    out.push_back("4 100.0 Hoàn tất");
    out.push_back("done " + (dir / "Talvo Browser.exe").string());
    return out;
  }

  // Dereferences the value it reads, so call it only after an install that registered itself.
  std::string installed_location() {
    return system.registry()
        .read_value("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TalvoBrowser", "InstallLocation")
        ->as_text()
        .value_or("");
  }

  testing::TempDir root;
  std::string program = [] {
    // Two full chunks and a short third one, so the copy has to handle a partial last read.
    std::string s(2 * 0x80000 + 1234, '\0');
    // The pattern repeats every 251 bytes, which does not divide the chunk size: the first chunk
    // starts with 0, the second with 176. A repeated or swapped chunk would therefore change the
    // content.
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>(i * 31 % 251);
    return s;
  }();
  std::string license = "Giấy phép\r\ndòng hai\r\n";
  // These are views into the two strings above; changing a string's size afterwards would leave
  // them stale.
  std::array<PayloadFile, 2> files{{{"Talvo Browser.exe", bytes_of(program)}, {"LICENSE.txt", bytes_of(license)}}};
  platform::fake::FakeRegistration system;
  InstallEnv env{system, Payload{files, program.size() + license.size()}, "0.1.29",
                 root / "share/applications/talvo-browser.desktop", root / "Desktop/talvo-browser.desktop"};
  fs::path dir = root / "opt/Talvo Browser";
};

class Install : public ::testing::Test, public Harness {};

TEST_F(Install, FirstInstallReportsEveryStepAndLeavesTheInstall) {
  // The job is the folder, whether to make a desktop entry, and the previous folder if the install
  // moves.
  EXPECT_EQ(run({dir, true, std::nullopt}), reports(copy_reports(), true, false));

  EXPECT_EQ(read_file(dir / "Talvo Browser.exe"), program);
  EXPECT_EQ(read_file(dir / "LICENSE.txt"), license);
  EXPECT_EQ(read_file(dir / "install.json"), R"(["Talvo Browser.exe","LICENSE.txt"])");
  EXPECT_EQ(mode_of(dir / "Talvo Browser.exe"), 0755u);
  EXPECT_EQ(mode_of(dir / "LICENSE.txt"), 0644u);
  EXPECT_EQ(mode_of(dir / "install.json"), 0644u);
  EXPECT_EQ(mode_of(dir), 0700u);  // outside the home
  EXPECT_EQ(tree_of(dir), (std::vector<std::string>{"LICENSE.txt", "Talvo Browser.exe", "install.json"}));
  EXPECT_EQ(mode_of(*env.menu_entry), 0644u);
  EXPECT_EQ(mode_of(*env.desktop_entry), 0755u);
  // The path holds a space, so it must stand in quotes.
  EXPECT_NE(read_file(*env.menu_entry).find("Exec=\"" + (dir / "Talvo Browser.exe").string() + "\" -- %u\n"),
            std::string::npos);
  EXPECT_EQ(read_file(*env.desktop_entry), read_file(*env.menu_entry));
  EXPECT_EQ(installed_location(), dir.string());
  // In KiB, rounded down: about 1025.2 becomes 1025.
  EXPECT_EQ(system.registry()
                .read_value("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TalvoBrowser", "EstimatedSize")
                ->number,
            (program.size() + license.size()) / 1024);
  EXPECT_EQ(system.notifications(), 1);
}

TEST_F(Install, AnUpdateWithoutTheDesktopCopyRemovesIt) {
  fs::create_directories(dir);
  write_file(dir / "Talvo Browser.exe.new", "half written");  // a stale temporary file is replaced
  write_file(dir / "Talvo Browser.exe", "old program");
  // The old list names a file the new payload lacks, to show that the list is replaced.
  write_file(dir / "install.json", R"(["Talvo Browser.exe","LICENSE.txt","extra.dll"])");
  write_file(*env.desktop_entry, "[Desktop Entry]\n");

  EXPECT_EQ(run({dir, false, std::nullopt}), reports(copy_reports(), false, false));
  EXPECT_EQ(read_file(dir / "Talvo Browser.exe"), program);
  EXPECT_FALSE(fs::exists(dir / "Talvo Browser.exe.new"));
  EXPECT_EQ(read_file(dir / "install.json"), R"(["Talvo Browser.exe","LICENSE.txt"])");  // never merged
  EXPECT_FALSE(fs::exists(*env.desktop_entry));
  EXPECT_TRUE(fs::exists(*env.menu_entry));
}

TEST_F(Install, AMoveCleansThePreviousFolder) {
  // Another letter case of the name still counts as ours, so this folder may be cleaned.
  fs::path old = root / "old/TALVO BROWSER";
  fs::create_directories(old);
  write_file(old / "Talvo Browser.exe", "old program");
  write_file(old / "LICENSE.txt", "old licence");
  // Not in the list itself; it goes because it is a listed name with a leftover suffix.
  write_file(old / "Talvo Browser.exe.1700000000000.old", "update leftover");
  write_file(old / "install.json", R"(["Talvo Browser.exe","LICENSE.txt"])");

  EXPECT_EQ(run({dir, true, old}), reports(copy_reports(), true, true));
  EXPECT_FALSE(fs::exists(old));
  // Just the install folder goes, not its parent.
  EXPECT_TRUE(fs::exists(root / "old"));
  EXPECT_EQ(installed_location(), dir.string());
}

TEST_F(Install, AMoveFromARunningBrowserStopsBeforeAnything) {
  fs::path old = root / "old/Talvo Browser";
  RunningCopy running(old / "Talvo Browser.exe");
  ASSERT_TRUE(running.started());
  EXPECT_TRUE(exe_in_use(old));
  // Not even the first progress report comes, so the check precedes all other work.
  EXPECT_EQ(run({dir, true, old}), (std::vector<std::string>{"error " + std::string(kInUseMessage)}));
  EXPECT_FALSE(fs::exists(dir));
  EXPECT_TRUE(system.registry().tree().empty());
}

TEST_F(Install, AReinstallWhileTheBrowserRunsFailsAtItsProgramFile) {
  ASSERT_EQ(run({dir, true, std::nullopt}).back(), "done " + (dir / "Talvo Browser.exe").string());
  // This overwrites the installed program with the copied tool and starts it, so the second run
  // meets a busy file.
  RunningCopy running(dir / "Talvo Browser.exe");
  ASSERT_TRUE(running.started());
  std::vector<std::string> expected{"0 4.0 Đã có Microsoft Edge WebView2 Runtime"};
  auto copy = copy_reports();
  // All three chunks are reported, since they go to the temporary file first. The failure comes at
  // the replacement, before the licence is reached.
  expected.insert(expected.end(), copy.begin(), copy.begin() + 3);
  expected.push_back("error " + std::string(kInUseMessage));
  EXPECT_EQ(run({dir, true, std::nullopt}), expected);
  // The running program is left as it was, and the temporary file is cleared away.
  EXPECT_EQ(read_file(dir / "Talvo Browser.exe"), read_file("/bin/sleep"));
  EXPECT_FALSE(fs::exists(dir / "Talvo Browser.exe.new"));
}

TEST_F(Install, FailuresEndWithOneErrorReport) {
  struct Case {
    const char* what;
    std::function<void(Harness&)> arrange;
    std::string message;  // ending in a line break: the system's error text follows
    // Counts the reports up to the failing step: 1 for the runtime, 5 with the four of the copy, 6
    // with the Start entry, 8 with the desktop entry and the registration. A step is reported
    // before it is tried, so its own report is included.
    std::size_t reports_before;
  };
  const Case cases[] = {
      {"the folder cannot be made", [](Harness& t) { write_file(t.root / "opt", "a file"); },
       "Không tạo được thư mục cài đặt:\n", 1},
      {"the temporary file cannot be made",
       [](Harness& t) { fs::create_directories(t.dir / "Talvo Browser.exe.new/inside"); },
       "Không ghi được Talvo Browser.exe:\n", 1},
      {"the target cannot be replaced", [](Harness& t) { fs::create_directories(t.dir / "LICENSE.txt/inside"); },
       std::string(kInUseMessage), 5},
      {"the menu entry cannot be made", [](Harness& t) { write_file(t.root / "share", "a file"); },
       "Không tạo được lối tắt Start:\n", 6},
      {"the registry refuses", [](Harness& t) { t.system.registry().recorder().fail("registry write_value", "hỏng", 0); },
       "Không đăng ký được với Windows:\nhỏng", 8},
  };
  for (const Case& c : cases) {
    // A fresh harness for each case, so one case's blocked path can't affect the next.
    Harness t;
    c.arrange(t);
    auto got = t.run({t.dir, true, std::nullopt});
    ASSERT_EQ(got.size(), c.reports_before + 1) << c.what;
    const std::string& last = got.back();
    if (c.message.ends_with('\n')) {
      // "error " is 6 bytes, so a longer text proves that the system's own message follows.
      EXPECT_TRUE(last.starts_with("error " + c.message) && last.size() > c.message.size() + 6) << c.what << ": " << last;
    } else {
      EXPECT_EQ(last, "error " + c.message) << c.what;
    }
  }
}

TEST_F(Install, WhatIsIgnoredDoesNotStopIt) {
  write_file(root / "Desktop", "a file, so no desktop copy");
  // No menu entry path at all, yet its step is still reported, like that of the desktop entry that
  // can't be written.
  env.menu_entry.reset();
  auto got = run({dir, true, std::nullopt});
  EXPECT_EQ(got, reports(copy_reports(), true, false));
  // Nothing else makes this folder when there is no menu entry.
  EXPECT_FALSE(fs::exists(root / "share"));
}

TEST(RemoveOldInstall, DeletesOnlyWhatItsListNamesInAFolderOfOurName) {
  struct Case {
    const char* folder;
    const char* list;  // nullptr: no install.json
    std::vector<std::string> files;
    // An install.json left in place has to be listed here too, as for the folder whose name is not
    // ours.
    std::vector<std::string> left;  // what remains, sorted; the folder is gone when empty
  };
  // A readable list removes its names and their .new, .old and .part leftovers, while "other.new"
  // stays because "other" is not listed. A missing or unreadable list falls back to the program
  // file alone, so the licence stays. An empty list is valid and removes no program. Unsafe names
  // are skipped one by one: "LICENSE.txt" still goes when "sub/x" and "a..b" beside it do not.
  const Case cases[] = {
      {"Talvo Browser", R"(["Talvo Browser.exe","LICENSE.txt"])",
       {"Talvo Browser.exe", "LICENSE.txt", "LICENSE.txt.new", "Talvo Browser.exe.1700000000000.old", "Talvo Browser.exe.part"},
       {}},
      {"tALVO bROWSER", R"(["Talvo Browser.exe"])", {"Talvo Browser.exe"}, {}},
      {"Talvo Browser 2", R"(["Talvo Browser.exe"])", {"Talvo Browser.exe"}, {"Talvo Browser.exe", "install.json"}},
      {"Talvo Browser", R"(["Talvo Browser.exe","LICENSE.txt"])", {"Talvo Browser.exe", "LICENSE.txt", "other.new", "notes"},
       {"notes", "other.new"}},
      {"Talvo Browser", "not json", {"Talvo Browser.exe", "Talvo Browser.exe.new", "LICENSE.txt", "LICENSE.txt.old"},
       {"LICENSE.txt", "LICENSE.txt.old"}},
      {"Talvo Browser", nullptr, {"Talvo Browser.exe", "LICENSE.txt"}, {"LICENSE.txt"}},
      {"Talvo Browser", "[]", {"Talvo Browser.exe", "Talvo Browser.exe.old"}, {"Talvo Browser.exe", "Talvo Browser.exe.old"}},
      {"Talvo Browser", R"(["a..b", ".hidden", "sub/x", "Việt.txt", "LICENSE.txt"])",
       {"a..b", ".hidden", "Việt.txt", "Việt.txt.old", "LICENSE.txt", "sub/x"},
       {".hidden", "Việt.txt", "Việt.txt.old", "a..b", "sub", "sub/x"}},
      // A folder of a listed name is not a file to delete.
      {"Talvo Browser", R"(["Data"])", {"Data/x"}, {"Data", "Data/x"}},
  };
  for (const Case& c : cases) {
    testing::TempDir root;
    fs::path folder = root / c.folder;
    fs::create_directories(folder);
    if (c.list) write_file(folder / "install.json", c.list);
    for (const std::string& f : c.files) {
      // For names such as "sub/x", whose folder does not exist yet.
      fs::create_directories((folder / f).parent_path());
      write_file(folder / f, f);
    }
    // The trailing slash is deliberate: the last path component is then empty, and the name check
    // must still find the folder's name.
    remove_old_install(folder.string() + "/");
    // Asked separately, because tree_of would throw on a folder that is gone.
    if (c.left.empty()) {
      EXPECT_FALSE(fs::exists(folder)) << c.folder << " " << (c.list ? c.list : "-");
    } else {
      EXPECT_EQ(tree_of(folder), c.left) << c.folder << " " << (c.list ? c.list : "-");
    }
  }
}

TEST(InstallList, ReadsAnArrayOfNamesAndWritesItCompact) {
  // White space around the array is fine, but anything else after it refuses the text. One entry
  // that is no string refuses the whole list, and an empty list is not the same as no list.
  struct Case {
    const char* text;
    std::optional<std::vector<std::string>> names;
  } cases[] = {
      {R"(["Talvo Browser.exe","LICENSE.txt"])", std::vector<std::string>{"Talvo Browser.exe", "LICENSE.txt"}},
      {" [ \"a\" ] \r\n\t ", std::vector<std::string>{"a"}},
      {"[]", std::vector<std::string>{}},
      {R"(["a"] x)", std::nullopt},
      {R"(["a"][])", std::nullopt},
      {R"({"a":1})", std::nullopt},
      {R"(["a",1])", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    auto got = read_install_list(c.text);
    // Turned into an optional so that a refusal and an empty list stay distinct in the comparison.
    EXPECT_EQ(got ? std::optional(*got) : std::nullopt, c.names) << c.text;
  }
  EXPECT_EQ(write_install_list({"Talvo Browser.exe", "LICENSE.txt"}).value(), R"(["Talvo Browser.exe","LICENSE.txt"])");
  EXPECT_TRUE(is_safe_file_name("Talvo Browser.exe"));
  EXPECT_FALSE(is_safe_file_name("../x"));
}

TEST(ReportProgress, PercentIsAFloatOrNull) {
  std::vector<std::string> sent;
  Reporter reporter = [&](json::Value r) {
    sent.push_back(json::to_compact(r).value());
    return false;  // undeliverable reports are dropped without a fuss
  };
  // The whole number 4 must come out as "4.0". JSON has no form for NaN or infinity, so those
  // become null.
  report_progress(reporter, 0, 4, "Đã có");
  report_progress(reporter, 1, std::nan(""), "x");
  report_progress(reporter, 1, INFINITY, "x");
  EXPECT_EQ(sent, (std::vector<std::string>{R"({"label":"Đã có","percent":4.0,"step":0,"type":"progress"})",
                                            R"({"label":"x","percent":null,"step":1,"type":"progress"})",
                                            R"({"label":"x","percent":null,"step":1,"type":"progress"})"}));
}

TEST(ExeInUse, OnlyAnExistingFileThatCannotBeWritten) {
  testing::TempDir root;
  EXPECT_FALSE(exe_in_use(root / "missing"));
  // The folder exists but holds no program yet, which counts as not in use.
  EXPECT_FALSE(exe_in_use(root.path()));
  write_file(root / "Talvo Browser.exe", "x");
  EXPECT_FALSE(exe_in_use(root.path()));
  // The check must try the file for writing without truncating it.
  EXPECT_EQ(read_file(root / "Talvo Browser.exe"), "x");
}

}  // namespace
}  // namespace talvo_browser::setup
