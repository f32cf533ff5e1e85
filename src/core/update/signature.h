#pragma once
// Ed25519 in the strict form the updater trusts. OpenSSL verifies RFC 8032 and refuses a
// scalar that is not below the group order, but it takes any public key bytes it can decode,
// the identity among them; with the identity as key, R = identity and S = 0 verify for every
// message. So the key is decoded here first, and a key or an R of small order never verifies.

#include <string_view>

namespace talvo_browser::core::update {

// 32 bytes that decode as a point of the curve: y below the field prime, and x² =
// (y² − 1) / (d·y² + 1) a square (x = 0 only with the sign bit clear).
bool is_curve_point(std::string_view encoded);

// True for the encodings of the eight points of small order (their canonical forms and those
// with y written as y + p), whichever sign bit they carry.
bool has_small_order(std::string_view encoded);

// The 64-byte signature over the message, for the 32-byte key: false for a key that is no
// curve point, a key or R of small order, or a signature OpenSSL does not verify.
bool verify_strict(std::string_view public_key, std::string_view signature, std::string_view message);

}  // namespace talvo_browser::core::update
