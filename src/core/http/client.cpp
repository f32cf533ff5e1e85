/*
 * Fetches a URL with libcurl, one blocking transfer per call. Each get ends in run, which creates
 * a handle and a Transfer on its stack and hands the Transfer to the callbacks: on_header collects
 * the headers and settles the body limit, on_body counts the body and passes it on, on_open_socket
 * applies the address rule. A callback can only stop the transfer, so it leaves its reason in the
 * Transfer, and run looks at those reasons before libcurl's own code to report the real cause.
 */
#include "core/http/client.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <fmt/format.h>

#include <memory>
#include <mutex>

#include "core/text.h"

namespace talvo_browser::core::http {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  // The line end goes only at the back, where libcurl leaves it on each header line.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

// What the callbacks of one transfer share.
struct Transfer {
  const Options* options = nullptr;
  const BodySink* sink = nullptr;
  BodyLimit limit;
  const LimitFor* limit_for = nullptr;
  Response response;
  std::optional<Error> sink_error;
  bool over_limit = false;
  // The headers of a response whose body is the one delivered have arrived.
  bool in_body = false;
  // Belongs to the response whose head is arriving, be it a redirect or an interim one; on_header
  // needs it before the transfer ends.
  long status = 0;
  std::string refused_ip;
};

bool is_redirect(long status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::size_t n = size * count;
  std::string_view line(data, n);
  if (line.starts_with("HTTP/")) {
    // A new response (after a redirect or an interim answer): its headers replace the last.
    t->response.headers.clear();
    t->in_body = false;
    // Looking for the space copes with any version text: "HTTP/2 200" and "HTTP/1.1 200 OK" both
    // give 200.
    std::size_t sp = line.find(' ');
    t->status = 0;
    if (sp != std::string_view::npos) {
      for (std::size_t i = sp + 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        t->status = t->status * 10 + (line[i] - '0');
      }
    }
    return n;
  }
  std::string_view content = trim(line);
  if (content.empty()) {
    // The empty line ends a head. After a 100, or a 302 that is to be followed, another head is
    // expected, so in_body stays false; a 302 with follow_redirects unset counts as the answer
    // itself.
    bool followed = t->options->follow_redirects.has_value() && is_redirect(t->status);
    if (t->status >= 200 && !followed) {
      t->in_body = true;
      // An answer of 400 or more fails the request (FAILONERROR) once its head is read: the
      // caller never makes ready for its body.
      if (t->limit_for != nullptr && t->status < 400) {
        // limit_for judges by status and headers, so the status is filled in early; its answer is
        // in place before the first body byte.
        t->response.status = t->status;
        t->limit = (*t->limit_for)(t->response);
      }
    }
    return n;
  }
  // A line starting with a blank continues the header before it and is joined to its value with
  // one space.
  if ((line.front() == ' ' || line.front() == '\t') && !t->response.headers.empty()) {
    auto& value = t->response.headers.back().second;
    value += ' ';
    value += content;
    return n;
  }
  std::size_t colon = content.find(':');
  if (colon == std::string_view::npos) return n;
  // Split at the first colon only, so "Host: a:80" gives "Host" and "a:80".
  t->response.headers.emplace_back(std::string(trim(content.substr(0, colon))),
                                   std::string(trim(content.substr(colon + 1))));
  return n;
}

bool deliver(Transfer* t, std::string_view chunk) {
  if (chunk.empty()) return true;
  t->response.body_bytes += chunk.size();
  if (t->sink == nullptr) {
    t->response.body.append(chunk);
    return true;
  }
  // The bytes are already counted when the sink gets them. If it fails, its error waits in
  // sink_error for run.
  auto r = (*t->sink)(chunk);
  if (!r) {
    t->sink_error = std::move(r.error());
    return false;
  }
  return true;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::size_t n = size * count;
  // A redirect status without a Location is not followed, so its body arrives here although
  // on_header left in_body false.
  t->in_body = true;
  // Cannot wrap, as a chunk larger than the room ends the transfer. With a limit of 10 and 8 bytes
  // received, a chunk of 5 has room for 2: with cut set those 2 are delivered, otherwise none and
  // the request fails. A body of exactly the limit is not cut.
  std::uint64_t room = t->limit.bytes - t->response.body_bytes;
  if (n > room) {
    if (!t->limit.cut) {
      t->over_limit = true;
      return 0;
    }
    // The result can be ignored: a sink's error is stored, and run checks it before the cut.
    deliver(t, std::string_view(data, static_cast<std::size_t>(room)));
    t->response.cut = true;
    return 0;  // stops the transfer: the rest is never read
  }
  // Returning fewer bytes than given makes libcurl stop with CURLE_WRITE_ERROR.
  return deliver(t, std::string_view(data, n)) ? n : 0;
}

// libcurl calls this after resolving the name, for each new connection, those for redirects
// included. The rule therefore judges the very address about to be connected to, not the host
// name.
curl_socket_t on_open_socket(void* user, curlsocktype purpose, curl_sockaddr* address) {
  auto* t = static_cast<Transfer*>(user);
  Address a;
  char text[INET6_ADDRSTRLEN] = {};
  if (address->family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&address->addr);
    ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
    a.port = ntohs(in->sin_port);
  } else if (address->family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&address->addr);
    ::inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
    a.port = ntohs(in6->sin6_port);
    a.ipv6 = true;
  } else {
    return CURL_SOCKET_BAD;
  }
  a.ip = text;
  // CURL_SOCKET_BAD fails this attempt only; libcurl may still try another address of the host.
  if (purpose != CURLSOCKTYPE_IPCXN || !t->options->address_rule(a)) {
    t->refused_ip = a.ip;
    return CURL_SOCKET_BAD;
  }
  return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

struct EasyDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

using List = std::unique_ptr<curl_slist, ListDeleter>;

// libcurl's list of the lines (empty for none), or nothing when memory ran out.
std::optional<List> make_list(const std::vector<std::string>& lines) {
  List list;
  for (const auto& line : lines) {
    curl_slist* next = curl_slist_append(list.get(), line.c_str());
    // The lines added so far still belong to list and are freed on this return.
    if (next == nullptr) return std::nullopt;
    (void)list.release();
    // The append returns the head of the list, usually the same pointer as before. Without the
    // release above, reset would free the list it is taking over.
    list.reset(next);
  }
  return list;
}

Failure failure(Failure::Kind kind, std::string message, long status, bool in_body) {
  return Failure{kind, Error(std::move(message)), status, in_body};
}

}  // namespace

void init() {
  static std::once_flag once;
  // Every run comes through here; threads arriving together wait until the first has finished the
  // setup.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::optional<std::string_view> Response::header(std::string_view name) const {
  // The first match wins, so further headers of that name are found only in headers. The view
  // points into this Response and must not outlive it.
  for (const auto& [n, v] : headers) {
    if (text::equals_ignoring_ascii_case(n, name)) return std::string_view(v);
  }
  return std::nullopt;
}

HttpResult<Response> Client::get(std::string_view url, BodyLimit limit) const {
  return run(url, nullptr, limit, nullptr);
}

HttpResult<Response> Client::get(std::string_view url, const BodySink& sink, BodyLimit limit) const {
  // An empty sink counts as none, and the body is then gathered in the Response.
  return run(url, sink ? &sink : nullptr, limit, nullptr);
}

HttpResult<Response> Client::get(std::string_view url, const LimitFor& limit_for) const {
  // The default limit holds until on_header has asked limit_for.
  return run(url, nullptr, BodyLimit{}, limit_for ? &limit_for : nullptr);
}

HttpResult<Response> Client::get(std::string_view url, const BodySink& sink, const LimitFor& limit_for) const {
  return run(url, sink ? &sink : nullptr, BodyLimit{}, limit_for ? &limit_for : nullptr);
}

HttpResult<Response> Client::run(std::string_view url, const BodySink* sink, BodyLimit limit,
                                 const LimitFor* limit_for) const {
  init();
  std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
  if (!handle) return std::unexpected(failure(Failure::Kind::Transfer, "cannot create a transfer", 0, false));
  CURL* h = handle.get();
  Transfer t;
  t.options = &options_;
  t.sink = sink;
  t.limit = limit;
  t.limit_for = limit_for;
  char errors[CURL_ERROR_SIZE] = {};
  // A string_view need not end in a zero byte, which libcurl expects.
  std::string address(url);

  curl_easy_setopt(h, CURLOPT_URL, address.c_str());
  // Keeps libcurl from using signals for its timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errors);
  curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, options_.https_only ? "https" : "http,https");
  // Redirects have a list of their own; without it https_only would not bind the addresses they
  // lead to.
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, options_.https_only ? "https" : "http,https");
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options_.user_agent.empty()) curl_easy_setopt(h, CURLOPT_USERAGENT, options_.user_agent.c_str());
  if (options_.timeout.count() > 0) curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.timeout.count()));
  if (options_.connect_timeout.count() > 0) {
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.connect_timeout.count()));
  }
  if (options_.stall_timeout.count() > 0) {
    // Gives up when the speed stays below 1 byte per second for this long. The time is passed in
    // seconds, unlike the two timeouts above, which are in milliseconds.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options_.stall_timeout.count()));
  }
  if (options_.follow_redirects) {
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, *options_.follow_redirects);
  }
  if (options_.decode_compressed) curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
  // libcurl keeps pointers to these lists rather than copies, so they must live until the transfer
  // has ended.
  auto headers = make_list(options_.headers);
  auto resolve = make_list(options_.resolve_for_testing);
  auto connect_to = make_list(options_.connect_to_for_testing);
  if (!headers || !resolve || !connect_to)
    return std::unexpected(failure(Failure::Kind::Transfer, "out of memory", 0, false));
  if (*headers) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers->get());
  if (*resolve) curl_easy_setopt(h, CURLOPT_RESOLVE, resolve->get());
  if (*connect_to) curl_easy_setopt(h, CURLOPT_CONNECT_TO, connect_to->get());
  if (options_.address_rule) {
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, &on_open_socket);
    curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, &t);
  }
  curl_blob ca{};
  if (!options_.ca_pem_for_testing.empty()) {
    ca.data = const_cast<char*>(options_.ca_pem_for_testing.data());
    ca.len = options_.ca_pem_for_testing.size();
    ca.flags = CURL_BLOB_COPY;
    curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &ca);
  }
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);

  CURLcode rc = curl_easy_perform(h);

  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  char* effective = nullptr;
  if (curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective != nullptr) {
    // The address after any redirects. The text belongs to the handle, so it is copied.
    t.response.url = effective;
  }
  if (t.sink_error) return std::unexpected(Failure{Failure::Kind::Sink, std::move(*t.sink_error), status, true});
  if (t.over_limit) {
    return std::unexpected(
        failure(Failure::Kind::BodyLimit, fmt::format("body longer than {} bytes", t.limit.bytes), status, true));
  }
  // on_body stopped a cut body on purpose, and libcurl reports that as a write error; here it
  // counts as success.
  if (t.response.cut && rc == CURLE_WRITE_ERROR) rc = CURLE_OK;
  if (rc != CURLE_OK) {
    std::string message = errors[0] != '\0' ? std::string(errors) : std::string(curl_easy_strerror(rc));
    if (rc == CURLE_HTTP_RETURNED_ERROR) return std::unexpected(failure(Failure::Kind::Status, message, status, false));
    // A refused address alone is not a failure, since another one of the host may have been
    // accepted. Only when no connection came about is the rule named as the cause.
    if (!t.refused_ip.empty() && rc == CURLE_COULDNT_CONNECT) {
      return std::unexpected(failure(Failure::Kind::Refused,
                                     fmt::format("connection to {} refused by the address rule", t.refused_ip),
                                     0, false));
    }
    return std::unexpected(failure(Failure::Kind::Transfer, message, status, t.in_body));
  }
  t.response.status = status;
  // A member of a local is not moved by a plain return, so the body would be copied without
  // std::move.
  return std::move(t.response);
}

}  // namespace talvo_browser::core::http
