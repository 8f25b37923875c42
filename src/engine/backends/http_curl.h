// The native HTTP backend: libcurl's multi interface driven by one
// background thread.
#pragma once

#include <memory>

#include "engine/http.h"

namespace orbit {

class Log;

// Transfers run on one background thread; the main thread only ever takes a
// brief lock to hand over a start or a cancel, or to collect finished
// transfers in pump(). Connect timeout 10 s and no limit on the transfer
// (releasing the request cancels it), replies capped at 1 MiB, connections kept alive between
// requests. Destroying the client cancels what is still running and joins the thread. `log` must
// outlive the client; it hears only of a backend that could not start (every
// request then fails with that reason).
std::unique_ptr<HttpClient> make_curl_http_client(Log& log);

}  // namespace orbit
