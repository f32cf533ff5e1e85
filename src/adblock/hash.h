#pragma once
// The hashes that key every index of the engine. They are part of the saved format:
// changing one means raising the image version.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace talvo_browser::adblock {

inline constexpr uint64_t kHashSeed = 0xcbf29ce484222325ull;
inline constexpr uint64_t kHashPrime = 0x100000001b3ull;

inline constexpr uint64_t hash_step(uint64_t h, unsigned char c) { return (h ^ c) * kHashPrime; }

// Tokens (runs of letters and digits) are hashed front to back.
inline constexpr uint64_t hash_token(std::string_view text) {
  uint64_t h = kHashSeed;
  for (char c : text) h = hash_step(h, static_cast<unsigned char>(c));
  return h;
}

// Domains are hashed back to front, so that one pass over a host from its end yields
// the hash of every label suffix ("com", "example.com", "ads.example.com") on the way.
inline constexpr uint64_t hash_domain_continue(uint64_t h, std::string_view text) {
  for (size_t i = text.size(); i > 0; --i) h = hash_step(h, static_cast<unsigned char>(text[i - 1]));
  return h;
}
inline constexpr uint64_t hash_domain(std::string_view text) { return hash_domain_continue(kHashSeed, text); }

// An entity ("example.*") is the name before the public suffix followed by ".*": its
// hash starts from the hash of ".*" so that the name's labels continue it back to front.
inline constexpr uint64_t kEntitySeed = hash_domain(".*");

// Selector and text hashes for de-duplication (front to back, like tokens).
inline constexpr uint64_t hash_text(std::string_view text) { return hash_token(text); }

inline constexpr bool is_token_char(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}

inline constexpr char to_lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

}  // namespace talvo_browser::adblock
