// A strict reader for the request nearly all of the server's load is: a
// keep-alive HTTP/1.1 GET without a body, whose whole header has arrived.
// It understands only a narrow subset of what the full parser (Beast, with
// the server's limits) accepts and leaves everything else to it: any other
// method or version, a header it does not know (Content-Length,
// Transfer-Encoding, Expect, Upgrade, X-Forwarded-For...), a Connection
// other than "keep-alive", obsolete line folding, bytes outside printable
// ASCII, an unfinished header, a header over 2 KiB. What it does accept the
// full parser reads the same way: the same target, the same length, no
// body, the connection kept open.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace records {

struct PlainGet {
  std::string_view target;  // into the bytes given
  std::size_t size = 0;     // of the whole header, its final empty line included
};

// The GET at the start of `bytes`, or nothing: then the full parser decides.
std::optional<PlainGet> read_plain_get(std::string_view bytes);

}  // namespace records
