/*
 * Classifies and compares hosts with libpsl's public suffix list and ICU's confusable skeletons.
 * The suffix queries turn away IP addresses and the empty host through is_domain, then build a
 * PslHost, the normalised copy that libpsl reads; registrable_in returns a view into that copy, so
 * the copy must outlive it. looks_alike takes a separate path through domain_to_unicode and ICU.
 * The suffix list and the spoof checker are opened on first use and shared by later calls.
 */
#include "url/hosts.h"

#include <libpsl.h>
#include <unicode/uspoof.h>

#include "url/encoding.h"
#include "url/host_parser.h"
#include "url/url.h"

namespace talvo_browser::url {
namespace {

const psl_ctx_t* suffix_list() {
  static const psl_ctx_t* ctx = psl_builtin();
  return ctx;
}

// A host made ready for libpsl: lower case, without its trailing dot, NUL-terminated. Kept
// on the stack for every host of a sane length.
class PslHost {
 public:
  explicit PslHost(std::string_view host) {
    if (!host.empty() && host.back() == '.') {
      trailing_dot_ = true;
      host.remove_suffix(1);
    }
    size_ = host.size();
    char* dst = small_;
    // A name of 255 bytes still fits with its NUL; from 256 on the heap copy takes over.
    if (size_ >= sizeof small_) {
      large_.resize(size_ + 1);
      dst = large_.data();
    }
    for (std::size_t i = 0; i < size_; ++i) dst[i] = detail::ascii_lower(host[i]);
    dst[size_] = '\0';
    data_ = dst;
  }
  // data_ may point into the object's own small_, so a copied object would read the buffer of the
  // one it came from.
  PslHost(const PslHost&) = delete;
  PslHost& operator=(const PslHost&) = delete;

  const char* c_str() const { return data_; }
  std::string_view view() const { return {data_, size_}; }
  bool trailing_dot() const { return trailing_dot_; }

 private:
  char small_[256];
  std::string large_;
  const char* data_ = nullptr;
  std::size_t size_ = 0;
  bool trailing_dot_ = false;
};

// IP addresses and the empty host have no registrable domain and no public suffix.
bool is_domain(std::string_view host) {
  // Brackets mark IPv6. "." is turned away because PslHost would strip it to nothing.
  return !host.empty() && host.front() != '[' && host != "." && !detail::ends_in_a_number(host);
}

// The registrable domain as a view into `prepared` (without the trailing dot).
std::optional<std::string_view> registrable_in(const PslHost& prepared) {
  const psl_ctx_t* ctx = suffix_list();
  if (ctx == nullptr || prepared.view().empty()) return std::nullopt;
  const char* found = psl_registrable_domain(ctx, prepared.c_str());
  if (found == nullptr) return std::nullopt;
  return prepared.view().substr(static_cast<std::size_t>(found - prepared.c_str()));
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (detail::ascii_lower(a[i]) != detail::ascii_lower(b[i])) return false;
  }
  return true;
}

const USpoofChecker* spoof_checker() {
  static const USpoofChecker* checker = [] {
    UErrorCode status = U_ZERO_ERROR;
    USpoofChecker* made = uspoof_open(&status);
    return U_SUCCESS(status) ? made : nullptr;
  }();
  return checker;
}

std::optional<std::string> skeleton(std::string_view host) {
  const USpoofChecker* checker = spoof_checker();
  auto text = detail::domain_to_unicode(host);
  // The bound keeps the text size and the buffer size below within int32_t, which ICU takes for
  // lengths.
  if (checker == nullptr || !text || text->size() > INT32_MAX / 8) return std::nullopt;
  std::string out(text->size() * 3 + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t written = uspoof_getSkeletonUTF8(checker, 0, text->data(), static_cast<int32_t>(text->size()), out.data(),
                                             static_cast<int32_t>(out.size()), &status);
    // On overflow ICU reports the length it needs, which sizes the buffer for the second and last
    // attempt.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(static_cast<std::size_t>(written));
      continue;
    }
    if (U_FAILURE(status)) return std::nullopt;
    out.resize(static_cast<std::size_t>(written));
    return out;
  }
  return std::nullopt;
}

}  // namespace

bool looks_alike(std::string_view host_a, std::string_view host_b) {
  auto a = skeleton(host_a);
  auto b = a ? skeleton(host_b) : std::nullopt;
  return a && b && *a == *b;
}

std::optional<std::string> host_of(std::string_view address) {
  auto parsed = Url::parse(address);
  if (!parsed || parsed->host_type() == HostType::None || parsed->host_type() == HostType::Empty) {
    return std::nullopt;
  }
  std::string host(parsed->hostname());
  // Only opaque hosts (of non-special schemes) can still hold upper case.
  for (char& c : host) c = detail::ascii_lower(c);
  return host;
}

std::optional<std::string> registrable_domain(std::string_view host) {
  if (!is_domain(host)) return std::nullopt;
  PslHost prepared(host);
  auto found = registrable_in(prepared);
  if (!found) return std::nullopt;
  std::string out(*found);
  if (prepared.trailing_dot()) out.push_back('.');
  return out;
}

bool same_site(std::string_view host_a, std::string_view host_b) {
  if (is_domain(host_a) && is_domain(host_b)) {
    PslHost a(host_a), b(host_b);
    auto ra = registrable_in(a);
    auto rb = registrable_in(b);
    if (ra && rb) return *ra == *rb && a.trailing_dot() == b.trailing_dot();
  }
  return equal_ignoring_case(host_a, host_b);
}

bool has_known_public_suffix(std::string_view host) {
  const psl_ctx_t* ctx = suffix_list();
  if (ctx == nullptr || !is_domain(host)) return false;
  PslHost prepared(host);
  std::string_view name = prepared.view();
  for (std::size_t start = 0; start < name.size();) {
    // Without the no-star flag an unlisted last label such as "lan" would match the implicit "*"
    // rule.
    if (psl_is_public_suffix2(ctx, prepared.c_str() + start,
                              PSL_TYPE_ANY | PSL_TYPE_NO_STAR_RULE)) {
      return true;
    }
    std::size_t dot = name.find('.', start);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return false;
}

}  // namespace talvo_browser::url
