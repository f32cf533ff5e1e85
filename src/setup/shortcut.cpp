#include "setup/shortcut.h"

#include <sys/stat.h>

#include <cerrno>

#include "core/files.h"
#include "core/unicode.h"
#include "platform/posix/registration.h"
#include "setup/register.h"

namespace talvo_browser::setup {

namespace {

// Inside the quotes of an Exec argument, then as a string value: one backslash becomes four,
// a quotation mark, backquote or dollar sign gets two before it; "%" is doubled, not being
// a field code.
std::string exec_quoted(std::string_view path) {
  std::string out = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$') out += "\\\\";
    if (c == '\\') out += "\\\\\\";
    if (c == '%') out += '%';
    out += c;
  }
  return out + "\"";
}

}  // namespace

Result<std::string> desktop_entry_text(const fs::path& program) {
  const std::string& path = program.native();
  if (!core::unicode::is_valid_utf8(path)) return fail(std::string(kNotTextPath), ErrorKind::InvalidData);
  if (path.find_first_of("\r\n") != std::string::npos) {
    return fail("đường dẫn chương trình có dấu xuống dòng", ErrorKind::InvalidData);
  }
  std::string text = "[Desktop Entry]\n";
  text += "Type=Application\n";
  text += "Name=Talvo Browser\n";
  text += "Comment=" + std::string(kAppDescription) + "\n";
  text += "Exec=" + exec_quoted(path) + " -- %u\n";
  text += "Icon=web-browser\n";
  text += "Terminal=false\n";
  text += "Categories=Network;WebBrowser;\n";
  text += "MimeType=" + std::string(platform::posix::kDesktopEntryMimeTypes) + "\n";
  return text;
}

Result<void> write_replacing(const fs::path& file, std::string_view bytes, mode_t mode) {
  fs::path tmp = file;
  tmp += ".new";
  Result<void> written = core::files::write_all(tmp, bytes);
  if (written && ::chmod(tmp.c_str(), mode) != 0) {
    written = std::unexpected(core::files::io_error({errno, std::generic_category()}));
  }
  if (written) written = core::files::replace(tmp, file);
  std::error_code ec;
  if (!written) fs::remove(tmp, ec);
  return written;
}

Result<void> create_shortcut(const fs::path& link, const fs::path& program, mode_t mode) {
  std::string text = TRY(desktop_entry_text(program));
  std::error_code ec;
  fs::create_directories(link.parent_path(), ec);  // a failure shows in the write
  return write_replacing(link, text, mode);
}

}  // namespace talvo_browser::setup
