#pragma once
// The files the installer carries inside itself and writes into the install folder. The
// browser's build puts the real ones in (payload/); tests hand in their own.

#include <cstdint>
#include <span>
#include <string_view>

namespace talvo_browser::setup {

struct PayloadFile {
  std::string_view name;
  std::span<const unsigned char> contents;
};

struct Payload {
  std::span<const PayloadFile> files;  // in the order they are written
  std::uint64_t total = 0;             // the sum of their sizes

  // The size the installed-programs list shows, in KiB (rounded down).
  std::uint32_t estimated_kib() const { return static_cast<std::uint32_t>(total / 1024); }
};

// The installer's own: the browser program ("Talvo Browser.exe") then "LICENSE.txt", fixed
// when the installer is built. Only the builds with the browser program define it.
const Payload& built_payload();

}  // namespace talvo_browser::setup
