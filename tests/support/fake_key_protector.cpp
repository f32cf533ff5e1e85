/*
 * Turns a key into text by putting a fixed prefix before its raw bytes, and back by cutting it
 * off.
 */
#include "fake_key_protector.h"

namespace talvo_browser::platform::fake {
namespace {
constexpr std::string_view kPrefix = "fake-protected:";
}  // namespace

Result<std::string> FakeKeyProtector::protect(const core::vault::Key& key) {
  ++protect_calls;
  if (fail_protect) return fail("fake: protect refused");
  // The length is passed on, so zero bytes in the key survive.
  return std::string(kPrefix) + std::string(reinterpret_cast<const char*>(key.data()), key.size());
}

Result<std::string> FakeKeyProtector::unprotect(std::string_view stored) {
  ++unprotect_calls;
  if (fail_unprotect) return fail("fake: unprotect refused");
  // Text that lacks the prefix is InvalidData, unlike the refusal above.
  if (!stored.starts_with(kPrefix)) return fail("fake: not protected here", ErrorKind::InvalidData);
  return std::string(stored.substr(kPrefix.size()));
}

}  // namespace talvo_browser::platform::fake
