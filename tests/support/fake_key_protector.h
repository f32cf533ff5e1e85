#pragma once
// A key protector for tests: reversible without any keyring, and made to fail on demand.

#include <string>
#include <string_view>

#include "core/vault/vault.h"

namespace talvo_browser::platform::fake {

class FakeKeyProtector final : public core::vault::KeyProtector {
 public:
  Result<std::string> protect(const core::vault::Key& key) override;
  Result<std::string> unprotect(std::string_view stored) override;

  // Set to make the next calls fail (as a keyring that does not answer).
  bool fail_protect = false;
  bool fail_unprotect = false;
  int protect_calls = 0;
  int unprotect_calls = 0;
};

}  // namespace talvo_browser::platform::fake
