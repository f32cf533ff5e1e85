/*
 * Lays out an installed browser for uninstall tests and supplies what to compare with afterwards.
 * Constructing a TestInstall writes the files; the registry is separate, filled only when a test
 * hands one to register_in(). Foreign files and keys sit right beside the browser's own, so
 * removing a whole shared folder or key would show. foreign_keys() gives the registry expected at
 * the end, and tree_of() lists what is on disk.
 */
#pragma once
// A test install under one temporary folder: the installer's registration in a registry, an
// install folder with the program and install.json, the two shortcuts and a data directory
// holding every name the browser writes, beside things of other programs that must stay.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/common/registry_tree.h"
#include "test_support.h"

namespace talvo_browser::testing {

namespace fs = std::filesystem;

struct TestInstall {
  // Must stay the first member: members are initialised in the order they are declared, and every
  // path below is built from this one. The files go with it when the object ends.
  TempDir root;
  fs::path install_dir = root / "Programs/Talvo Browser";
  fs::path program = install_dir / "Talvo Browser.exe";
  fs::path data_dir = root / "data/TalvoBrowser";
  fs::path menu_entry = root / "applications/talvo-browser.desktop";
  fs::path desktop_entry = root / "Desktop/talvo-browser.desktop";
  fs::path home = root / "home";

  TestInstall() {
    // Parents are made too, so data_dir comes into being through its subfolders. Nothing is put
    // into home here.
    for (const fs::path& dir : {install_dir, data_dir / "Profiles/default", data_dir / "Logs", menu_entry.parent_path(),
                                desktop_entry.parent_path(), home}) {
      fs::create_directories(dir);
    }
    write_file(program, "program");
    write_file(install_dir / "LICENSE.txt", "license");
    // The list names the program and the licence but not install.json itself.
    write_file(install_dir / "install.json", "[\"Talvo Browser.exe\", \"LICENSE.txt\"]");
    write_file(menu_entry, "[Desktop Entry]\n");
    write_file(desktop_entry, "[Desktop Entry]\n");
    // Another program's entry in the same folder as the browser's menu entry: the folder is not
    // empty once the browser's own is gone.
    write_file(root / "applications/other.desktop", "[Desktop Entry]\n");
    // Beside the plain names stand temporary and set-aside variants, one of them numbered. Each
    // file holds its own name as its content.
    for (const char* name : {"settings.json", "session.json", "profiles.json", "vault.key", "vault.key.bad",
                             "session.tmp", "profiles.bad", "profiles.2.bad", "downloads.json.tmp"}) {
      write_file(data_dir / name, std::string(name));
    }
    write_file(data_dir / "Profiles/default/history.sqlite", std::string(3000, 'h'));
    write_file(data_dir / "Logs/talvo.log", "log\n");
  }

  // The registration as the installer writes it, and keys of other programs around it.
  void register_in(platform::Registry& r, std::string version = "0.1.29") const {
    using platform::RegistryValue;
    std::string exe = program.string();
    std::string icon = exe + ",0";
    // The path contains a space, so it needs its quotes to stay one argument. By convention "--"
    // ends the options, so that what replaces %1 is not read as one.
    std::string open = "\"" + exe + "\" -- \"%1\"";
    // ASSERT_TRUE returns from this lambda only: a failed write marks the test as failed, but the
    // writes after it still run.
    auto put = [&](std::string_view key, std::string_view name, RegistryValue v) {
      ASSERT_TRUE(r.write_value(key, name, v)) << key << " " << name;
    };
    auto s = [](std::string text) { return RegistryValue::string(std::move(text)); };
    // Both classes get the same keys and differ in their label; only the URL class also gets the
    // "URL Protocol" value, by which Windows knows a scheme handler.
    for (std::string prog : {"TalvoBrowserURL", "TalvoBrowserHTML"}) {
      std::string key = "Software\\Classes\\" + prog;
      std::string label = prog == "TalvoBrowserURL" ? "Talvo Browser URL" : "Talvo Browser HTML Document";
      put(key, "", s(label));
      put(key, "FriendlyTypeName", s(label));
      if (prog == "TalvoBrowserURL") put(key, "URL Protocol", s(""));
      put(key + "\\DefaultIcon", "", s(icon));
      put(key + "\\shell\\open\\command", "", s(open));
      put(key + "\\Application", "ApplicationName", s("Talvo Browser"));
    }
    std::string client = "Software\\Clients\\StartMenuInternet\\TalvoBrowser";
    put(client, "", s("Talvo Browser"));
    put(client + "\\shell\\open\\command", "", s("\"" + exe + "\""));
    put(client + "\\Capabilities\\URLAssociations", "https", s("TalvoBrowserURL"));
    // The data is the path of the Capabilities key. The browser owns just this one value here; the
    // key is shared with the "Other" value written below.
    put("Software\\RegisteredApplications", "Talvo Browser", s(client + "\\Capabilities"));
    std::string un = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TalvoBrowser";
    put(un, "DisplayName", s("Talvo Browser"));
    put(un, "DisplayVersion", s(version));
    put(un, "InstallLocation", s(install_dir.string()));
    put(un, "UninstallString", s("\"" + exe + "\" --uninstall"));
    put(un, "EstimatedSize", RegistryValue::dword(14895));
    put(un, "NoModify", RegistryValue::dword(1));
    // Other programs' entries in the same places.
    put("Software\\Classes\\OtherURL", "", s("other"));
    put("Software\\Clients\\StartMenuInternet\\Other", "", s("other"));
    put("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Other", "InstallLocation", s("/opt/other"));
    put("Software\\RegisteredApplications", "Other", s("x"));
  }

  // What must be left of the registry once the registration is gone.
  static platform::RegistryTree foreign_keys() {
    // Repeats the last four writes of register_in(), with the same keys, names and data; an entry
    // changed there must be changed here as well.
    platform::RegistryTree t;
    auto s = [](std::string text) { return platform::RegistryValue::string(std::move(text)); };
    (void)t.write_value("Software\\Classes\\OtherURL", "", s("other"));
    (void)t.write_value("Software\\Clients\\StartMenuInternet\\Other", "", s("other"));
    (void)t.write_value("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Other", "InstallLocation",
                        s("/opt/other"));
    (void)t.write_value("Software\\RegisteredApplications", "Other", s("x"));
    return t;
  }
};

// Every file and folder under the folder, as paths relative to it, sorted.
inline std::vector<std::string> tree_of(const fs::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  // A missing folder sets the error code at once and gives an empty list. increment() reports
  // through the same code where ++ would throw, so an error on the way ends the walk with the
  // entries found so far.
  for (fs::recursive_directory_iterator it(dir, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    out.push_back(fs::relative(it->path(), dir).string());
  }
  // The order of a directory walk is unspecified; sorting lets two listings be compared directly.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace talvo_browser::testing
