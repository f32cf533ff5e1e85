#include "core/update/signature.h"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <memory>
#include <optional>

namespace talvo_browser::core::update {
namespace {

struct BnFree {
  void operator()(BIGNUM* b) const { BN_free(b); }
};
struct CtxFree {
  void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

Bn bn() { return Bn(BN_new()); }

// The field of the curve: p = 2^255 − 19 and d = −121665 / 121666.
struct Field {
  std::unique_ptr<BN_CTX, CtxFree> ctx{BN_CTX_new()};
  Bn p = bn();
  Bn d = bn();
  Field() {
    BN_set_word(p.get(), 1);
    BN_lshift(p.get(), p.get(), 255);
    BN_sub_word(p.get(), 19);
    Bn num = bn();
    Bn den = bn();
    BN_set_word(num.get(), 121665);
    BN_sub(num.get(), p.get(), num.get());
    BN_set_word(den.get(), 121666);
    BN_mod_inverse(den.get(), den.get(), p.get(), ctx.get());
    BN_mod_mul(d.get(), num.get(), den.get(), p.get(), ctx.get());
  }
};

struct Point {
  Bn x;
  Bn y;
};

// The point of the encoding. With `reduce`, a y of p or more is taken modulo p (the
// non-canonical encodings), and x = 0 takes either sign bit.
std::optional<Point> decode(Field& f, std::string_view encoded, bool reduce) {
  if (encoded.size() != 32) return std::nullopt;
  unsigned char bytes[32];
  for (std::size_t i = 0; i < 32; ++i) bytes[i] = static_cast<unsigned char>(encoded[i]);
  const bool sign = (bytes[31] & 0x80) != 0;
  bytes[31] &= 0x7F;
  BN_CTX* ctx = f.ctx.get();
  Point pt{bn(), bn()};
  BIGNUM* y = pt.y.get();
  BN_lebin2bn(bytes, 32, y);
  if (BN_cmp(y, f.p.get()) >= 0) {
    if (!reduce) return std::nullopt;
    BN_sub(y, y, f.p.get());
  }
  Bn yy = bn(), u = bn(), v = bn(), xx = bn(), one = bn();
  BN_one(one.get());
  BN_mod_sqr(yy.get(), y, f.p.get(), ctx);
  BN_mod_sub(u.get(), yy.get(), one.get(), f.p.get(), ctx);
  BN_mod_mul(v.get(), f.d.get(), yy.get(), f.p.get(), ctx);
  BN_mod_add(v.get(), v.get(), one.get(), f.p.get(), ctx);
  if (BN_mod_inverse(v.get(), v.get(), f.p.get(), ctx) == nullptr) return std::nullopt;
  BN_mod_mul(xx.get(), u.get(), v.get(), f.p.get(), ctx);
  if (BN_mod_sqrt(pt.x.get(), xx.get(), f.p.get(), ctx) == nullptr) {
    // Not a square: no point. The error it queued must not reach a later TLS handshake on
    // this thread.
    ERR_clear_error();
    return std::nullopt;
  }
  if (BN_is_zero(pt.x.get())) {
    if (sign && !reduce) return std::nullopt;
    return pt;
  }
  if (BN_is_odd(pt.x.get()) != sign) BN_sub(pt.x.get(), f.p.get(), pt.x.get());
  return pt;
}

// 2P on −x² + y² = 1 + d·x²·y²; both denominators are non-zero for every point of the curve.
void double_point(Field& f, Point& pt) {
  BN_CTX* ctx = f.ctx.get();
  const BIGNUM* p = f.p.get();
  Bn xx = bn(), yy = bn(), num = bn(), den = bn(), two = bn();
  BN_set_word(two.get(), 2);
  BN_mod_sqr(xx.get(), pt.x.get(), p, ctx);
  BN_mod_sqr(yy.get(), pt.y.get(), p, ctx);
  // x' = 2xy / (y² − x²)
  BN_mod_mul(num.get(), pt.x.get(), pt.y.get(), p, ctx);
  BN_mod_add(num.get(), num.get(), num.get(), p, ctx);
  BN_mod_sub(den.get(), yy.get(), xx.get(), p, ctx);
  BN_mod_inverse(den.get(), den.get(), p, ctx);
  Bn x = bn();
  BN_mod_mul(x.get(), num.get(), den.get(), p, ctx);
  // y' = (y² + x²) / (2 − y² + x²)
  BN_mod_add(num.get(), yy.get(), xx.get(), p, ctx);
  BN_mod_sub(den.get(), two.get(), yy.get(), p, ctx);
  BN_mod_add(den.get(), den.get(), xx.get(), p, ctx);
  BN_mod_inverse(den.get(), den.get(), p, ctx);
  BN_mod_mul(pt.y.get(), num.get(), den.get(), p, ctx);
  pt.x = std::move(x);
}

struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

}  // namespace

bool is_curve_point(std::string_view encoded) {
  Field f;
  return decode(f, encoded, false).has_value();
}

bool has_small_order(std::string_view encoded) {
  Field f;
  auto pt = decode(f, encoded, true);
  if (!pt) return false;
  // The small-order points are those of the 8-torsion: three doublings reach the identity.
  for (int i = 0; i < 3; ++i) double_point(f, *pt);
  return BN_is_zero(pt->x.get()) && BN_is_one(pt->y.get());
}

bool verify_strict(std::string_view public_key, std::string_view signature, std::string_view message) {
  if (public_key.size() != 32 || signature.size() != 64) return false;
  if (!is_curve_point(public_key) || has_small_order(public_key) || has_small_order(signature.substr(0, 32))) {
    return false;
  }
  std::unique_ptr<EVP_PKEY, PkeyFree> key(EVP_PKEY_new_raw_public_key(
      EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(public_key.data()), public_key.size()));
  if (!key) return false;
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  bool ok = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                             reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
  ERR_clear_error();
  return ok;
}

}  // namespace talvo_browser::core::update
