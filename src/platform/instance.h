#pragma once
// What keeps one browser instance per user: an instance lock held for the life of the process,
// and a local stream socket on which a second start hands its arguments over. Both live in a
// runtime folder that only the user can enter. Names are plain file names ("TalvoBrowser-x");
// the backend places them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace talvo_browser::platform {

// The process at the other end of a connection, as the kernel recorded it.
struct PeerCredentials {
  std::uint32_t pid = 0;
  std::uint32_t uid = 0;
};

struct StreamRead {
  std::string bytes;
  bool ended = false;      // the peer finished writing
  bool timed_out = false;  // the time limit came first
  bool failed = false;     // a read error ended it
};

// One connection. Dropping it closes it.
class LocalStream {
 public:
  virtual ~LocalStream() = default;
  virtual std::optional<PeerCredentials> peer() const = 0;
  virtual Result<void> write_all(std::string_view bytes) = 0;
  // Ends this side's writing: the peer reads the end of the stream.
  virtual void finish_writing() = 0;
  // Reads until the end of the stream, `limit` bytes or `timeout_ms`, whichever comes first.
  virtual StreamRead read(std::size_t limit, std::int64_t timeout_ms) = 0;
};

// How a listener reads what its clients send while it waits for one to be ready.
struct ArrivalRules {
  std::size_t limit = 0;          // bytes of one client's message it reads at most
  std::int64_t timeout_ms = 0;    // how long after connecting a client may take to send it
  std::size_t at_once = 0;        // clients it reads at once; more wait in the socket's queue
  // When `at_once` clients are being read, the one silent longest, if silent at least this long,
  // is dropped to make room for the next.
  std::int64_t quiet_ms = 0;
};

class LocalListener {
 public:
  virtual ~LocalListener() = default;
  // Blocks until a client is ready to be served, reading every client that connects meanwhile
  // without a thread of its own. A client of this user is ready once its message has come: the
  // end of its stream, `limit` bytes, or `timeout_ms` after it connected, whichever is first; the
  // stream then hands over what came at once, without waiting again. A client of another user
  // is handed over at once, unread. An error when the wait fails (the listener stays usable).
  virtual Result<std::unique_ptr<LocalStream>> accept(const ArrivalRules& rules) = 0;
};

class InstanceHost {
 public:
  virtual ~InstanceHost() = default;
  // The user this process runs as.
  virtual std::uint32_t user_id() const = 0;
  // Takes the named lock for the rest of the process's life: true when this process holds it
  // now, false when another process does; an error when it cannot be made at all.
  virtual Result<bool> claim_lock(std::string_view name) = 0;
  // Whether some process holds the named lock now.
  virtual bool lock_held(std::string_view name) = 0;
  // One connection attempt to the named listener.
  virtual Result<std::unique_ptr<LocalStream>> connect(std::string_view name) = 0;
  // Listens under the name; fails while another live process listens there.
  virtual Result<std::unique_ptr<LocalListener>> listen(std::string_view name) = 0;
};

}  // namespace talvo_browser::platform
