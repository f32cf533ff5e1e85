/*
 * Registers the browser in two stages: registration_writes builds the complete list of values
 * without touching the registry, then register_app writes them in that order and announces the
 * change. The list runs from the two document types through the client entry and its capabilities
 * to the uninstall entry. lock_down_dir stands apart: install_files calls it before copying, long
 * before the registration.
 */
#include "setup/register.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/unicode.h"
#include "install/registration.h"
#include "setup/folder.h"

namespace talvo_browser::setup {

namespace {

using platform::RegistryValue;

// One value to write; an empty name means the key's default value. The name is only a view, so it
// must refer to a literal or a constant, while key and value own their text.
struct Write {
  std::string key;
  std::string_view name;
  RegistryValue value;
};

std::string below(std::string_view key, std::string_view sub) { return std::string(key) + "\\" + std::string(sub); }

// The whole registration in the order it is written.
std::vector<Write> registration_writes(const fs::path& install_dir, std::string_view version,
                                       std::uint32_t estimated_kib) {
  // For the folder "/home/u/Talvo Browser", the open command is "/home/u/Talvo Browser/Talvo
  // Browser.exe" -- "%1", quotes included. They are needed because the path has spaces, and "--"
  // by convention ends the options, so an address is not read as one.
  const std::string exe = (install_dir / install::kProgramFileName).string();
  const std::string icon = exe + ",0";
  const std::string quoted = "\"" + exe + "\"";
  const std::string open = quoted + " -- \"%1\"";
  auto text = [](std::string_view s) { return RegistryValue::string(std::string(s)); };
  constexpr std::string_view kName = "Talvo Browser";

  std::vector<Write> w;
  auto prog_id = [&](std::string_view key, std::string_view label, bool url) {
    w.push_back({std::string(key), "", text(label)});
    w.push_back({std::string(key), "FriendlyTypeName", text(label)});
    // By the Windows convention the mere presence of this value marks a type as an address scheme,
    // hence the empty text.
    if (url) w.push_back({std::string(key), "URL Protocol", text("")});
    w.push_back({below(key, "DefaultIcon"), "", text(icon)});
    w.push_back({below(key, "shell\\open\\command"), "", text(open)});
    w.push_back({below(key, "Application"), "ApplicationName", text(kName)});
    w.push_back({below(key, "Application"), "ApplicationIcon", text(icon)});
    w.push_back({below(key, "Application"), "ApplicationCompany", text(kName)});
  };
  prog_id(install::kUrlProgIdKey, "Talvo Browser URL", true);
  prog_id(install::kHtmlProgIdKey, "Talvo Browser HTML Document", false);

  const std::string client(install::kClientKey);
  const std::string caps = below(client, "Capabilities");
  w.push_back({client, "", text(kName)});
  w.push_back({below(client, "DefaultIcon"), "", text(icon)});
  w.push_back({below(client, "shell\\open\\command"), "", text(quoted)});
  w.push_back({caps, "ApplicationName", text(kName)});
  w.push_back({caps, "ApplicationDescription", text(kAppDescription)});
  w.push_back({caps, "ApplicationIcon", text(icon)});
  for (std::string_view scheme : {"http", "https"}) {
    // Associations refer to a type by name, so this text has to agree with the key behind
    // install::kUrlProgIdKey, as the one for files below must with kHtmlProgIdKey.
    w.push_back({below(caps, "URLAssociations"), scheme, text("TalvoBrowserURL")});
  }
  for (std::string_view ext : {".htm", ".html", ".shtml", ".xhtml", ".pdf"}) {
    w.push_back({below(caps, "FileAssociations"), ext, text("TalvoBrowserHTML")});
  }
  w.push_back({below(caps, "StartMenu"), "StartMenuInternet", text("TalvoBrowser")});

  // Holds the path of the capabilities key written above, not a copy of its values.
  w.push_back({std::string(install::kRegisteredAppsKey), install::kRegisteredAppValue, text(caps)});

  const std::string un(install::kUninstallKey);
  w.push_back({un, "DisplayName", text(kName)});
  w.push_back({un, install::kDisplayVersionValue, text(version)});
  w.push_back({un, "Publisher", text(kName)});
  w.push_back({un, "DisplayIcon", text(icon)});
  w.push_back({un, install::kInstallLocationValue, text(install_dir.native())});
  w.push_back({un, "UninstallString", text(quoted + " --uninstall")});
  w.push_back({un, "QuietUninstallString", text(quoted + " --uninstall --quiet")});
  // Counted in KiB: a payload of 10,000,000 bytes is recorded as 9765.
  w.push_back({un, "EstimatedSize", RegistryValue::dword(estimated_kib)});
  w.push_back({un, "NoModify", RegistryValue::dword(1)});
  w.push_back({un, "NoRepair", RegistryValue::dword(1)});
  return w;
}

}  // namespace

Result<void> register_app(platform::SystemRegistration& system, const fs::path& install_dir, std::string_view version,
                          std::uint32_t estimated_kib) {
  // Checked before the first write, so a path that is not UTF-8 leaves the registry untouched.
  if (!core::unicode::is_valid_utf8(install_dir.native())) {
    return fail(std::string(kNotTextPath), ErrorKind::InvalidData);
  }
  platform::Registry& registry = system.registry();
  for (const Write& w : registration_writes(install_dir, version, estimated_kib)) {
    TRY(registry.write_value(w.key, w.name, w.value));
  }
  system.notify_associations_changed();
  return {};
}

bool lock_down_dir(const fs::path& install_dir, const fs::path& home) {
  // An unknown (empty) home cannot vouch for the folder, so the owner check below decides.
  if (!home.empty() && lies_in(install_dir, home)) return true;
  struct stat st {};
  // A folder of another user is left as it is.
  if (::stat(install_dir.c_str(), &st) != 0 || st.st_uid != ::geteuid()) return false;
  return ::chmod(install_dir.c_str(), 0700) == 0;
}

}  // namespace talvo_browser::setup
