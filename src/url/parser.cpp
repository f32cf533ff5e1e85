// The basic URL parser. It follows the standard's state machine, but writes the URL straight
// into its serialised form: the components come out in href order, so each state appends to
// one buffer and records where its component starts. Dot segments are resolved by cutting
// the buffer back, and the few components taken from a base URL are copied from its href.

#include <cstring>

#include "url/encoding.h"
#include "url/host_parser.h"
#include "url/url.h"

namespace talvo_browser::url {
namespace detail {
namespace {

constexpr int kEof = -1;

struct SchemeInfo {
  std::string_view name;
  SchemeType type;
  int default_port;
};

constexpr SchemeInfo kSpecialSchemes[] = {
    {"http", SchemeType::Http, 80}, {"https", SchemeType::Https, 443},
    {"ws", SchemeType::Ws, 80},     {"wss", SchemeType::Wss, 443},
    {"ftp", SchemeType::Ftp, 21},   {"file", SchemeType::File, -1},
};

SchemeType scheme_type_of(std::string_view lowered) {
  for (const auto& s : kSpecialSchemes) {
    if (s.name == lowered) return s.type;
  }
  return SchemeType::NotSpecial;
}

int default_port(SchemeType type) {
  for (const auto& s : kSpecialSchemes) {
    if (s.type == type) return s.default_port;
  }
  return -1;
}

bool is_scheme_char(char c) {
  return is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.';
}

// Accepts '|' as well as ':' because the input may hold either; finish_segment turns the '|' of a
// file URL's first segment into ':'.
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && s[1] == ':';
}

// "." or "%2e" (either case).
bool is_dot(std::string_view s) {
  return s == "." || (s.size() == 3 && s[0] == '%' && s[1] == '2' && (s[2] | 0x20) == 'e');
}

bool is_single_dot_segment(std::string_view s) { return is_dot(s); }

// Each dot is one byte or three, so two dots take 2, 4 or 6 bytes: "..", ".%2e" or "%2e.", and
// "%2e%2e". Any other length is refused by size alone.
bool is_double_dot_segment(std::string_view s) {
  switch (s.size()) {
    case 2:
      return s == "..";
    case 4:
      return (is_dot(s.substr(0, 1)) && is_dot(s.substr(1))) ||
             (is_dot(s.substr(0, 3)) && is_dot(s.substr(3)));
    case 6:
      return is_dot(s.substr(0, 3)) && is_dot(s.substr(3));
    default:
      return false;
  }
}

bool is_tab_or_newline(char c) { return has_class(static_cast<unsigned char>(c), kTabOrNewline); }

// Leading and trailing C0 control or space trimmed, every tab and newline removed.
std::string_view preprocess(std::string_view input) {
  std::size_t b = 0, e = input.size();
  while (b < e && static_cast<unsigned char>(input[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(input[e - 1]) <= 0x20) --e;
  input = input.substr(b, e - b);
  // memchr scans far faster than a byte loop, and these bytes are rare.
  bool clean = input.empty() || (std::memchr(input.data(), '\t', input.size()) == nullptr &&
                                 std::memchr(input.data(), '\n', input.size()) == nullptr &&
                                 std::memchr(input.data(), '\r', input.size()) == nullptr);
  if (clean) return input;
  // The result is a view into this buffer, valid until the next call on the same thread that has
  // to remove something. A parse reads it through in_ until it ends; the Url it returns owns its
  // own text.
  thread_local std::string cleaned;
  cleaned.clear();
  for (char c : input) {
    if (!is_tab_or_newline(c)) cleaned.push_back(c);
  }
  return cleaned;
}

}  // namespace

// Holds one parse: it is built for a base, run once, and moves url_ out at the end. The states
// advance a position p through in_ and append to url_.href_. Offsets are taken from size() at the
// moment a component starts or ends, so the writes have to stay in href order. base_ is borrowed
// and must outlive the run.
class Parser {
 public:
  explicit Parser(const Url* base) : base_(base) {}

  std::optional<Url> run(std::string_view input) {
    // Encoding grows a byte to at most nine ("%EF%BF%BD"); the href must stay addressable by
    // 32-bit offsets, base included.
    if (input.size() > Url::kMaxInputSize) return std::nullopt;
    // kNone marks an absent offset, so a real one must stay below it. The bound counts the whole
    // base, nine bytes for each input byte and 16 more: a base of 50 bytes and an input of 100
    // come to 966.
    if (base_ != nullptr && base_->href_.size() + 9 * input.size() + 16 >= Url::kNone) {
      return std::nullopt;
    }
    in_ = preprocess(input);
    n_ = in_.size();
    if (!run_states()) return std::nullopt;
    finish();
    return std::move(url_);
  }

 private:
  enum class State {
    SchemeStart,
    NoScheme,
    SpecialRelativeOrAuthority,
    PathOrAuthority,
    Relative,
    RelativeSlash,
    SpecialAuthoritySlashes,
    SpecialAuthorityIgnoreSlashes,
    Authority,
    File,
    FileSlash,
    FileHost,
    PathStart,
    Path,
    OpaquePath,
    Query,
    Fragment,
    Done,
  };

  int at(std::size_t i) const { return i < n_ ? static_cast<unsigned char>(in_[i]) : kEof; }
  std::string& out() { return url_.href_; }
  std::uint32_t size() const { return static_cast<std::uint32_t>(url_.href_.size()); }
  bool special() const { return url_.is_special(); }

  bool run_states();
  void set_scheme(std::string_view raw);
  void set_file_scheme();
  void no_authority();
  void empty_file_host();
  void copy_authority(const Url& b);
  void copy_path(const Url& b);
  void copy_query(const Url& b);
  void copy_through_query(const Url& b);
  bool take_base_through_path(std::size_t& p, State& state);
  bool parse_authority(std::size_t& p);
  bool parse_port(std::string_view digits);
  bool parse_file_host(std::size_t& p, State& next);
  void parse_path(std::size_t& p);
  void finish_segment(std::size_t seg, bool more);
  void shorten_path();
  void parse_opaque_path(std::size_t& p);
  void parse_query(std::size_t& p, State& next);
  void parse_fragment(std::size_t p);
  void finish();
  bool starts_with_windows_drive_letter(std::size_t p) const;

  const Url* base_;
  std::string_view in_;
  std::size_t n_ = 0;
  Url url_;
  // Set when the file host state handed a drive letter to the path state as the start of
  // the first segment ("file://c:/" is a path, not a host).
  bool segment_open_ = false;
  std::size_t open_segment_ = 0;
};

// Loops until Done, the end of the fragment, or a failure. Between states p stands at the first
// byte still to be read. The '/', '?' or '#' that leads into a path, query or fragment is skipped
// before the change of state and written by parse_path, parse_query or parse_fragment, so a state
// that left it in place would have it handled twice.
bool Parser::run_states() {
  State state = State::SchemeStart;
  std::size_t p = 0;
  for (;;) {
    switch (state) {
      case State::SchemeStart: {
        std::size_t q = 0;
        if (n_ > 0 && is_ascii_alpha(in_[0])) {
          q = 1;
          while (q < n_ && is_scheme_char(in_[q])) ++q;
        }
        // Without a ':' right after the scheme characters there is no scheme: "a/b:c" stops at
        // '/', and the input is read again from its start against the base.
        if (q == 0 || q == n_ || in_[q] != ':') {
          p = 0;
          state = State::NoScheme;
          break;
        }
        set_scheme(in_.substr(0, q));
        p = q + 1;
        if (url_.scheme_type_ == SchemeType::File) {
          state = State::File;
        } else if (special()) {
          bool same = base_ != nullptr && base_->scheme_type_ == url_.scheme_type_;
          state = same ? State::SpecialRelativeOrAuthority : State::SpecialAuthoritySlashes;
        } else if (at(p) == '/') {
          ++p;
          state = State::PathOrAuthority;
        } else {
          no_authority();
          url_.opaque_path_ = true;
          state = State::OpaquePath;
        }
        break;
      }
      case State::NoScheme: {
        if (base_ == nullptr) return false;
        // A base with an opaque path has no segments to resolve against, so only a fragment can be
        // added to it; empty input fails as well.
        if (base_->opaque_path_) {
          if (at(p) != '#') return false;
          copy_through_query(*base_);
          ++p;
          state = State::Fragment;
        } else {
          state = base_->scheme_type_ == SchemeType::File ? State::File : State::Relative;
        }
        break;
      }
      case State::SpecialRelativeOrAuthority:
        if (at(p) == '/' && at(p + 1) == '/') {
          p += 2;
          state = State::SpecialAuthorityIgnoreSlashes;
        } else {
          state = State::Relative;
        }
        break;
      case State::PathOrAuthority:
        if (at(p) == '/') {
          ++p;
          state = State::Authority;
        } else {
          no_authority();
          state = State::Path;
        }
        break;
      case State::Relative: {
        // The scheme is taken from the base first, since special() decides how '\' is read here,
        // and RelativeSlash may go on to an authority without copying anything more.
        out().assign(base_->href_, 0, base_->scheme_end_ + 1);
        url_.scheme_end_ = base_->scheme_end_;
        url_.scheme_type_ = base_->scheme_type_;
        int c = at(p);
        if (c == '/' || (special() && c == '\\')) {
          ++p;
          state = State::RelativeSlash;
          break;
        }
        if (!take_base_through_path(p, state)) {
          // Drops the base's last segment: "c" against "/a/b" leaves "/a", and parse_path then
          // appends "/c".
          shorten_path();
          state = State::Path;
        }
        break;
      }
      case State::RelativeSlash: {
        int c = at(p);
        if (special() && (c == '/' || c == '\\')) {
          ++p;
          state = State::SpecialAuthorityIgnoreSlashes;
        } else if (c == '/') {
          ++p;
          state = State::Authority;
        } else {
          copy_authority(*base_);
          state = State::Path;
        }
        break;
      }
      case State::SpecialAuthoritySlashes:
        if (at(p) == '/' && at(p + 1) == '/') p += 2;
        state = State::SpecialAuthorityIgnoreSlashes;
        break;
      case State::SpecialAuthorityIgnoreSlashes:
        while (p < n_ && (in_[p] == '/' || in_[p] == '\\')) ++p;
        state = State::Authority;
        break;
      case State::Authority:
        if (!parse_authority(p)) return false;
        state = State::PathStart;
        break;
      case State::File: {
        set_file_scheme();
        int c = at(p);
        if (c == '/' || c == '\\') {
          ++p;
          state = State::FileSlash;
          break;
        }
        if (base_ == nullptr || base_->scheme_type_ != SchemeType::File) {
          empty_file_host();
          state = State::Path;
        } else if (!take_base_through_path(p, state)) {
          // A drive letter starts a new path; anything else is relative to the base's.
          if (starts_with_windows_drive_letter(p)) {
            out().resize(url_.path_start_);
          } else {
            shorten_path();
          }
          state = State::Path;
        }
        break;
      }
      case State::FileSlash: {
        int c = at(p);
        if (c == '/' || c == '\\') {
          ++p;
          state = State::FileHost;
          break;
        }
        if (base_ != nullptr && base_->scheme_type_ == SchemeType::File) {
          copy_authority(*base_);
          std::string_view base_path = base_->pathname();
          if (!starts_with_windows_drive_letter(p) && base_path.size() >= 3 &&
              is_normalized_windows_drive_letter(base_path.substr(1, 2)) &&
              (base_path.size() == 3 || base_path[3] == '/')) {
            out().append(base_path.substr(0, 3));
          }
        } else {
          empty_file_host();
        }
        state = State::Path;
        break;
      }
      case State::FileHost:
        if (!parse_file_host(p, state)) return false;
        break;
      case State::PathStart: {
        url_.path_start_ = size();
        int c = at(p);
        if (special()) {
          if (c == '/' || c == '\\') ++p;
          state = State::Path;
        } else if (c == '?') {
          ++p;
          state = State::Query;
        } else if (c == '#') {
          ++p;
          state = State::Fragment;
        } else if (c != kEof) {
          if (c == '/') ++p;
          state = State::Path;
        } else {
          state = State::Done;
        }
        break;
      }
      case State::Path:
        parse_path(p);
        state = at(p) == '?' ? State::Query : at(p) == '#' ? State::Fragment : State::Done;
        if (state != State::Done) ++p;
        break;
      case State::OpaquePath:
        parse_opaque_path(p);
        state = at(p) == '?' ? State::Query : at(p) == '#' ? State::Fragment : State::Done;
        if (state != State::Done) ++p;
        break;
      case State::Query:
        parse_query(p, state);
        break;
      case State::Fragment:
        parse_fragment(p);
        return true;
      case State::Done:
        return true;
    }
  }
}

void Parser::set_scheme(std::string_view raw) {
  std::string& o = out();
  o.reserve(n_ + 8);
  o.resize(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) o[i] = ascii_lower(raw[i]);
  // The lookup needs the bare lower-case name, so it comes after the folding and before the ':' is
  // appended. scheme_end_ is the offset of that ':'.
  url_.scheme_type_ = scheme_type_of(o);
  o.push_back(':');
  url_.scheme_end_ = static_cast<std::uint32_t>(raw.size());
}

void Parser::set_file_scheme() {
  out().assign("file:");
  url_.scheme_end_ = 4;
  url_.scheme_type_ = SchemeType::File;
}

// Collapses the offsets of the absent credentials, host and port to the point just after the
// scheme's ':', so each spans no bytes and the path starts there.
void Parser::no_authority() {
  url_.host_type_ = HostType::None;
  url_.username_end_ = url_.host_start_ = url_.host_end_ = url_.port_end_ = url_.path_start_ =
      size();
}

void Parser::empty_file_host() {
  out().append("//");
  url_.host_type_ = HostType::Empty;
  url_.username_end_ = url_.host_start_ = url_.host_end_ = url_.port_end_ = url_.path_start_ =
      size();
}

// Scheme, credentials, host and port of the base (never the "/." that may follow them).
void Parser::copy_authority(const Url& b) {
  out().reserve(b.href_.size() + n_);
  // Replaces the buffer's content, so a scheme written earlier is not doubled. The new path starts
  // right at the base's port_end_; finish puts a "/." in between again when the result needs one.
  out().assign(b.href_, 0, b.port_end_);
  url_.scheme_end_ = b.scheme_end_;
  url_.scheme_type_ = b.scheme_type_;
  url_.username_end_ = b.username_end_;
  url_.host_start_ = b.host_start_;
  url_.host_end_ = b.host_end_;
  url_.port_end_ = b.port_end_;
  url_.port_ = b.port_;
  url_.host_type_ = b.host_type_;
  url_.path_start_ = size();
}

void Parser::copy_path(const Url& b) { out().append(b.pathname()); }

void Parser::copy_query(const Url& b) {
  if (b.query_start_ == Url::kNone) return;
  url_.query_start_ = size();
  out().append(b.href_, b.query_start_, b.query_end() - b.query_start_);
}

void Parser::copy_through_query(const Url& b) {
  // Assigning the base brings its fragment offset along. The value url_ held before, when no
  // fragment had been recorded, is put back, and the text is cut at the end of the query to match.
  std::uint32_t fragment = url_.fragment_start_;
  url_ = b;
  url_.fragment_start_ = fragment;
  out().resize(b.query_end());
}

// The base's host, port and path carry over; the next code point decides whether its query
// does too. false when a path segment follows instead (the caller decides about the path).
bool Parser::take_base_through_path(std::size_t& p, State& state) {
  copy_authority(*base_);
  copy_path(*base_);
  int c = at(p);
  // Against "/a?b", an empty reference gives "/a?b", "#c" gives "/a?b#c" and "?d" gives "/a?d":
  // the base's query is kept unless the reference brings its own.
  if (c == kEof) {
    copy_query(*base_);
    state = State::Done;
  } else if (c == '?') {
    ++p;
    state = State::Query;
  } else if (c == '#') {
    copy_query(*base_);
    ++p;
    state = State::Fragment;
  } else {
    return false;
  }
  return true;
}

bool Parser::parse_authority(std::size_t& p) {
  out().append("//");
  const bool is_special = special();
  std::size_t end = p;
  std::size_t at_sign = std::string_view::npos;
  // A '\' ends the authority only for special schemes; elsewhere the scan passes over it and it
  // stays part of the text.
  for (; end < n_; ++end) {
    char c = in_[end];
    if (!has_class(static_cast<unsigned char>(c), kAuthorityStop)) continue;
    if (c == '@') {
      // Later '@' signs overwrite this, so the last one counts: in "a@b@c" the host is "c" and the
      // user name is written as "a%40b".
      at_sign = end;
    } else if (c != '\\' || is_special) {
      break;
    }
  }
  std::size_t host_begin = p;
  if (at_sign != std::string_view::npos) {
    // Everything before the last '@' is the user information: the first ':' splits it, and
    // every other '@' or ':' in it is percent-encoded.
    if (at_sign + 1 == end) return false;
    std::string_view userinfo = in_.substr(p, at_sign - p);
    std::size_t colon = userinfo.find(':');
    std::size_t start = size();
    append_percent_encoded(out(), userinfo.substr(0, colon), kUserinfo);
    url_.username_end_ = size();
    // An empty password loses its ':', and with no user name either the '@' goes too: "u:@h" is
    // written as "u@h" and ":@h" as "h".
    if (colon != std::string_view::npos && colon + 1 < userinfo.size()) {
      out().push_back(':');
      append_percent_encoded(out(), userinfo.substr(colon + 1), kUserinfo);
    }
    if (size() != start) out().push_back('@');
    host_begin = at_sign + 1;
  } else {
    url_.username_end_ = size();
  }
  url_.host_start_ = size();

  std::size_t colon = std::string_view::npos;
  bool in_brackets = false;
  // Colons inside brackets belong to an IPv6 address: in "[::1]:81" only the last one starts the
  // port. The scan stops at the first colon outside, so the second ':' of "h:1:2" reaches
  // parse_port, which refuses it as a non-digit.
  for (std::size_t q = host_begin; q < end; ++q) {
    char c = in_[q];
    if (c == '[') {
      in_brackets = true;
    } else if (c == ']') {
      in_brackets = false;
    } else if (c == ':' && !in_brackets) {
      colon = q;
      break;
    }
  }
  std::size_t host_stop = colon == std::string_view::npos ? end : colon;
  std::string_view host = in_.substr(host_begin, host_stop - host_begin);
  if (host.empty() && (is_special || colon != std::string_view::npos)) return false;
  auto type = parse_host(host, is_special, out());
  if (!type) return false;
  url_.host_type_ = *type;
  url_.host_end_ = size();
  if (colon != std::string_view::npos && !parse_port(in_.substr(colon + 1, end - colon - 1))) {
    return false;
  }
  url_.port_end_ = size();
  p = end;
  return true;
}

bool Parser::parse_port(std::string_view digits) {
  if (digits.empty()) return true;
  std::uint32_t value = 0;
  for (char c : digits) {
    if (!is_ascii_digit(c)) return false;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > 65535) return false;
  }
  if (static_cast<int>(value) == default_port(url_.scheme_type_)) return true;
  url_.port_ = static_cast<std::uint16_t>(value);
  out().push_back(':');
  out().append(std::to_string(value));
  return true;
}

bool Parser::parse_file_host(std::size_t& p, State& next) {
  std::size_t q = p;
  while (q < n_ && in_[q] != '/' && in_[q] != '\\' && in_[q] != '?' && in_[q] != '#') ++q;
  std::string_view buffer = in_.substr(p, q - p);
  p = q;
  if (is_windows_drive_letter(buffer)) {
    // Not a host: the drive letter begins the path, and the host stays empty.
    empty_file_host();
    out().push_back('/');
    open_segment_ = size();
    out().append(buffer);
    segment_open_ = true;
    next = State::Path;
    return true;
  }
  next = State::PathStart;
  if (buffer.empty()) {
    empty_file_host();
    return true;
  }
  out().append("//");
  url_.username_end_ = url_.host_start_ = size();
  auto type = parse_host(buffer, true, out());
  if (!type) return false;
  if (std::string_view(out()).substr(url_.host_start_) == "localhost") {
    out().resize(url_.host_start_);
    type = HostType::Empty;
  }
  url_.host_type_ = *type;
  url_.host_end_ = url_.port_end_ = size();
  return true;
}

// The path state, from the start of a segment to the end of the path ('?', '#' or the end).
void Parser::parse_path(std::size_t& p) {
  const bool is_special = special();
  std::size_t seg;
  if (segment_open_) {
    seg = open_segment_;
    segment_open_ = false;
  } else {
    // The callers have skipped any separator, so the '/' is written here and seg marks the byte
    // after it; finish_segment relies on that when it cuts at seg - 1.
    out().push_back('/');
    seg = size();
  }
  for (;;) {
    while (p < n_) {
      auto c = static_cast<unsigned char>(in_[p]);
      if (!has_class(c, kPathStop)) {
        std::size_t run = p;
        do ++p;
        while (p < n_ && !has_class(static_cast<unsigned char>(in_[p]), kPathStop));
        out().append(in_.data() + run, p - run);
        continue;
      }
      if (c == '/' || c == '?' || c == '#' || (c == '\\' && is_special)) break;
      if (c == '\\') {
        out().push_back('\\');
        ++p;
        continue;
      }
      p += append_encoded_code_point(out(), in_.substr(p));
    }
    bool more = p < n_ && (in_[p] == '/' || (is_special && in_[p] == '\\'));
    finish_segment(seg, more);
    if (!more) return;
    ++p;
    out().push_back('/');
    seg = size();
  }
}

// Resolves a finished segment (href from `seg` on); `more` when a separator follows it.
void Parser::finish_segment(std::size_t seg, bool more) {
  // s is a view into the href, so it must not be read once the buffer has been resized below.
  std::string_view s = std::string_view(out()).substr(seg);
  bool maybe_dots = !s.empty() && s.size() <= 6 && (s[0] == '.' || s[0] == '%');
  if (!maybe_dots) {
    // seg - 1 equals path_start_ only for the first segment, the one place where a drive letter
    // counts: "C|" becomes "C:".
    if (url_.scheme_type_ == SchemeType::File && seg - 1 == url_.path_start_ &&
        is_windows_drive_letter(s)) {
      out()[seg + 1] = ':';
    }
    return;
  }
  if (is_double_dot_segment(s)) {
    // Cuts the dots with the '/' before them, then the previous segment: "/a/b/.." shrinks to
    // "/a/b" and then to "/a". When the path ends here a '/' is added, giving "/a/"; otherwise
    // parse_path adds it before the next segment.
    out().resize(seg - 1);
    shorten_path();
    if (!more) out().push_back('/');
  } else if (is_single_dot_segment(s)) {
    out().resize(seg - 1);
    if (!more) out().push_back('/');
  }
}

// Removes the last segment with its '/', so "/a/b" becomes "/a" and "/a" becomes empty. A lone
// drive of a file URL stays, so ".." cannot climb above "/C:". The search for '/' succeeds because
// a non-empty path here starts with one.
void Parser::shorten_path() {
  std::string_view path = std::string_view(out()).substr(url_.path_start_);
  if (path.empty()) return;
  if (url_.scheme_type_ == SchemeType::File && path.size() == 3 &&
      is_normalized_windows_drive_letter(path.substr(1))) {
    return;
  }
  out().resize(url_.path_start_ + path.rfind('/'));
}

// Writes the text without splitting it into segments, so dots and slashes are not resolved:
// "foo:a/../b" stays as it is.
void Parser::parse_opaque_path(std::size_t& p) {
  while (p < n_) {
    auto c = static_cast<unsigned char>(in_[p]);
    if (!has_class(c, kOpaqueStop)) {
      std::size_t run = p;
      do ++p;
      while (p < n_ && !has_class(static_cast<unsigned char>(in_[p]), kOpaqueStop));
      out().append(in_.data() + run, p - run);
      continue;
    }
    if (c == '?' || c == '#') return;
    if (c == ' ') {
      // A space just before the query or fragment is encoded so that it is not lost when
      // the URL is read again.
      int next = at(p + 1);
      // Only the last of several spaces is encoded: "foo:a  ?q" gives "foo:a %20?q". Spaces at the
      // very end of the input were already trimmed by preprocess.
      out().append(next == '?' || next == '#' ? "%20" : " ");
      ++p;
      continue;
    }
    p += append_encoded_code_point(out(), in_.substr(p));
  }
}

void Parser::parse_query(std::size_t& p, State& next) {
  url_.query_start_ = size();
  out().push_back('?');
  // The first '#' ends the query; a further '?' before it is part of the query's text.
  std::size_t hash = in_.find('#', p);
  std::size_t end = hash == std::string_view::npos ? n_ : hash;
  append_percent_encoded(out(), in_.substr(p, end - p), special() ? kSpecialQuery : kQuery);
  if (hash == std::string_view::npos) {
    next = State::Done;
  } else {
    p = hash + 1;
    next = State::Fragment;
  }
}

void Parser::parse_fragment(std::size_t p) {
  url_.fragment_start_ = size();
  out().push_back('#');
  append_percent_encoded(out(), in_.substr(p), kFragment);
}

// A path without a host whose first segment is empty would read back as a host ("//x"):
// the serialisation keeps it a path with "/." in front.
void Parser::finish() {
  Url& u = url_;
  if (u.host_type_ != HostType::None || u.opaque_path_) return;
  std::string_view path = u.pathname();
  if (path.size() < 2 || path[0] != '/' || path[1] != '/') return;
  u.href_.insert(u.path_start_, "/.");
  u.path_start_ += 2;
  if (u.query_start_ != Url::kNone) u.query_start_ += 2;
  if (u.fragment_start_ != Url::kNone) u.fragment_start_ += 2;
}

// The two bytes must be followed by a separator or the end, so "c|x" is an ordinary segment. p
// must not exceed n_, or the unsigned n_ - p would wrap around.
bool Parser::starts_with_windows_drive_letter(std::size_t p) const {
  if (n_ - p < 2 || !is_windows_drive_letter(in_.substr(p, 2))) return false;
  if (n_ - p == 2) return true;
  char c = in_[p + 2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

}  // namespace detail

std::optional<Url> Url::parse(std::string_view input, const Url* base) {
  return detail::Parser(base).run(input);
}

}  // namespace talvo_browser::url
