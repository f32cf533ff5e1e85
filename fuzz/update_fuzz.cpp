// The update manifest check under arbitrary bytes, with the program's own key: nothing the
// fuzzer makes can carry a valid signature, so every input must be refused with one error,
// and a manifest whose fields pass must reach the signature steps with a message that does
// not depend on the order of its files.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/update/manifest.h"

namespace update = talvo_browser::core::update;

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "update_fuzz: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  auto result = update::validate_manifest(body, update::kUpdatePublicKey);
  check(!result, "a manifest verified without the maker's signature");
  const std::string text = result.error().chain_form();
  check(!text.empty(), "an error without text");

  auto read = update::read_manifest(body);
  if (!read || !update::check_fields(*read)) return 0;
  check(text == "bản cập nhật không có chữ ký hợp lệ" || text == "chữ ký bản cập nhật không khớp — đã bỏ qua",
        "checked fields failed before the signature");
  std::string message = update::signed_message(*read);
  check(message.starts_with("talvo-update/1\n"), "the message lost its header");
  std::reverse(read->files.begin(), read->files.end());
  check(update::signed_message(*read) == message, "the message depends on the order of the files");
  return 0;
}
