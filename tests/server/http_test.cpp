// The HTTP edges of the records server, against a real server on a loopback
// port (SQLite store): requests in pieces and pipelined, HEAD, Expect:
// 100-continue, clients behind trusted proxies, the per-address and per-name
// limits, and the connection cap.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client_address.h"
#include "http_client.h"
#include "records_server.h"
#include "store_server_fixture.h"

namespace records::test {
namespace {

namespace fs = std::filesystem;
using boost::asio::ip::tcp;

// The path prefix of the .php endpoints. /healthz, /readyz and /metrics are asked for at the root,
// without it.
const std::string kBase = "/KORVU/Tiko_Brum_1.0/";

// A raw connection: what the server sends, byte for byte.
class RawConnection {
 public:
  // `from`: the local address to connect from (any of 127.0.0.0/8).
  explicit RawConnection(std::uint16_t port, const char* from = nullptr) : socket_(io_) {
    if (from) {
      socket_.open(tcp::v4());
      socket_.bind(tcp::endpoint(boost::asio::ip::make_address(from), 0));
    }
    socket_.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port));
    timeval guard{5, 0};  // a server that never answers fails, not hangs
    ::setsockopt(socket_.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
    int one = 1;  // each send() leaves as its own segment
    ::setsockopt(socket_.native_handle(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  void send(const std::string& bytes) { boost::asio::write(socket_, boost::asio::buffer(bytes)); }
  // Reads until `text` has arrived (true) or the peer closes or stalls.
  bool read_until(const std::string& text) {
    // Only the newly arrived bytes (and the seam before them) are searched:
    // some tests read megabytes.
    std::size_t from = 0;
    while (received_.find(text, from) == std::string::npos) {
      from = received_.size() < text.size() ? 0 : received_.size() - text.size() + 1;
      char buf[65536];
      boost::system::error_code ec;
      std::size_t n = socket_.read_some(boost::asio::buffer(buf), ec);
      if (ec || n == 0) return false;
      received_.append(buf, n);
    }
    return true;
  }
  // True when the server closes the connection without sending anything.
  bool closed_by_peer() {
    char buf[64];
    boost::system::error_code ec;
    std::size_t n = socket_.read_some(boost::asio::buffer(buf), ec);
    return n == 0 && (ec == boost::asio::error::eof || ec == boost::asio::error::connection_reset);
  }
  const std::string& received() const { return received_; }

 private:
  boost::asio::io_context io_;
  tcp::socket socket_;
  std::string received_;
};

// Builds a whole HTTP/1.1 request. Each line in extra_headers must bring its own "\r\n", since the
// blank line that ends the header is added right behind them.
std::string request(const std::string& method, const std::string& target,
                    const std::string& extra_headers = "", const std::string& body = "") {
  std::string r = method + " " + target + " HTTP/1.1\r\nHost: a\r\n" + extra_headers;
  // A POST gets its length header even when the body is empty, so the server can tell where the
  // request ends. Other methods get one only if they carry a body.
  if (!body.empty() || method == "POST")
    r += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n";
  return r + "\r\n" + body;
}

class HttpEdgesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fresh_store_dir("orbit-records-http-");
    options_ = test_server_options("sqlite:" + (dir_ / "records.db").string());
    options_.access_log = "off";
  }
  void TearDown() override {
    client_.reset();
    server_.reset();
    fs::remove_all(dir_);
  }
  void start() {
    auto server = RecordsServer::start(options_);
    ASSERT_TRUE(server.ok()) << server.error();
    server_ = std::move(*server);
    client_.emplace(server_->port());
  }
  std::string token_for(const std::string& name) {
    HttpReply reply = client_->post(kBase + "registration.php", form({{"username", name}}));
    EXPECT_EQ(reply.status, 200u) << name << ": " << reply.body;
    return reply.body;
  }
  std::string endless(const std::string& name, const std::string& score, const std::string& token) {
    return form({{"username", name}, {"edless_record", score}, {"token", token}});
  }

  fs::path dir_;
  ServerOptions options_;
  std::unique_ptr<RecordsServer> server_;
  std::optional<HttpClient> client_;
};

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  // Moves on by one character after each hit, so overlapping matches would count separately. The
  // texts counted here cannot overlap themselves.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(HttpEdgesTest, RequestsAreReadHoweverTheirBytesArrive) {
  start();
  // The padding alone is over 8192 bytes, but the first piece sent is 5000, so the limit is
  // crossed only when the second piece arrives.
  const std::string big =
      request("GET", "/healthz", "X-Padding: " + std::string(9000, 'a') + "\r\n");
  // The body is 14 bytes long. Cutting off the last 5 leaves a complete header and "username=" in
  // the first piece, with "piece" still owed.
  const std::string post = request("POST", kBase + "registration.php", "", "username=piece");
  const struct {
    std::string name;
    std::vector<std::string> pieces;  // sent one after another, apart in time
    std::string reply;                // how the server's answer starts
    bool closes;                      // and whether it closes the connection
  } cases[] = {
      {"a header in pieces",
       {"GE", "T /rea", "dyz HTTP/1.1\r\nHo", "st: a\r", "\n", "\r\n"},
       "HTTP/1.1 200 OK\r\n",
       false},
      {"a form whose body comes apart from its header",
       {post.substr(0, post.size() - 5), post.substr(post.size() - 5)},
       "HTTP/1.1 200 OK\r\n",
       false},
      {"a header over 8 KiB, in two pieces",
       {big.substr(0, 5000), big.substr(5000)},
       "HTTP/1.1 431 ",
       true},
      {"not HTTP", {"HELLO THERE\r\n\r\n"}, "HTTP/1.1 400 ", true},
  };
  for (const auto& c : cases) {
    RawConnection raw(server_->port());
    for (const std::string& piece : c.pieces) {
      raw.send(piece);
      // The pause gives the server time to read each piece by itself; sent back to back, several
      // could be picked up in a single read.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(raw.read_until("\r\n\r\n")) << c.name << ": " << raw.received();
    EXPECT_EQ(raw.received().substr(0, c.reply.size()), c.reply) << c.name;
    if (c.closes) {
      EXPECT_NE(raw.received().find("Connection: close\r\n"), std::string::npos) << c.name;
      continue;
    }
    // Still in step: the next request on the connection gets the next reply
    // (no case above answers "ok").
    raw.send(request("GET", "/healthz"));
    // The blank line followed at once by "ok" is the end of the /healthz header and its body. The
    // count then shows that exactly two replies came, with no stray error reply between them.
    ASSERT_TRUE(raw.read_until("\r\n\r\nok")) << c.name << ": " << raw.received();
    EXPECT_EQ(count_of(raw.received(), "HTTP/1.1 "), 2u) << c.name << ": " << raw.received();
  }
}

// Odd GETs, each on a fresh connection and followed by a plain GET of
// /healthz in the same send: the board GETs most clients send take a
// shorter path than the rest, and none of these may be read differently
// from how the full parser reads them.
TEST_F(HttpEdgesTest, OddGetsAreAnsweredAsTheFullParserReadsThem) {
  start();
  // Stops after the request line, without the blank line, so that each case can add its own
  // headers and end the header itself.
  const std::string board = "GET " + kBase + "get_edless_raiting.php HTTP/1.1\r\n";
  const std::string next = request("GET", "/healthz");
  const struct {
    std::string name;
    std::string bytes;
    std::string reply;  // how the first answer starts
    bool in_step;       // the /healthz after it is answered too
  } cases[] = {
      {"a plain board GET", board + "Host: a\r\n\r\n", "HTTP/1.1 200 OK\r\n", true},
      {"a GET with a body", board + "Content-Length: 3\r\n\r\nabc", "HTTP/1.1 200 OK\r\n", true},
      {"a chunked GET", board + "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
       "HTTP/1.1 200 OK\r\n", true},
      {"Connection: close", board + "Connection: close\r\n\r\n", "HTTP/1.1 200 OK\r\n", false},
      {"HTTP/1.0", "GET " + kBase + "get_edless_raiting.php HTTP/1.0\r\n\r\n",
       "HTTP/1.0 200 OK\r\n", false},
      {"obsolete line folding", board + "User-Agent: a\r\n b\r\n\r\n", "HTTP/1.1 200 OK\r\n", true},
      {"a byte past ASCII in the target", "GET /\xC3\xA9 HTTP/1.1\r\n\r\n", "HTTP/1.1 404 ", true},
      {"a control byte in a value", board + "User-Agent: a\x01z\r\n\r\n", "HTTP/1.1 400 ", false},
      {"a space before the colon", board + "Host : a\r\n\r\n", "HTTP/1.1 400 ", false},
      {"a bare LF", board + "Host: a\n\r\n", "HTTP/1.1 400 ", false},
      {"two spaces before the target", "GET  /healthz HTTP/1.1\r\n\r\n", "HTTP/1.1 400 ", false},
      {"a bad Content-Length", board + "Content-Length: x\r\n\r\n", "HTTP/1.1 400 ", false},
      {"a bad level index",
       "GET " + kBase + "get_level_raiting.php?level_index=15 HTTP/1.1\r\n\r\n", "HTTP/1.1 400 ",
       true},
      {"an encoded level index",
       "GET " + kBase + "get_level_raiting.php?level_index=%31 HTTP/1.1\r\n\r\n",
       "HTTP/1.1 200 OK\r\n", true},
  };
  for (const auto& c : cases) {
    RawConnection raw(server_->port());
    // Both requests go out in one send, so any byte the server miscounts shows up in the second.
    // If the "abc" of the GET with a body were not consumed, it would be read as the start of the
    // /healthz request and spoil its reply.
    raw.send(c.bytes + next);
    ASSERT_TRUE(raw.read_until("\r\n\r\n")) << c.name << ": " << raw.received();
    EXPECT_EQ(raw.received().substr(0, c.reply.size()), c.reply) << c.name;
    if (!c.in_step) {
      // Closed after the first answer: the /healthz is never answered.
      EXPECT_FALSE(raw.read_until("\r\n\r\nok")) << c.name << ": " << raw.received();
      continue;
    }
    ASSERT_TRUE(raw.read_until("\r\n\r\nok")) << c.name << ": " << raw.received();
    EXPECT_EQ(count_of(raw.received(), "HTTP/1.1 "), 2u) << c.name << ": " << raw.received();
  }
}

TEST_F(HttpEdgesTest, PipelinedRepliesBeyondTheSocketBuffersArriveWholeAndInOrder) {
  start();
  // Megabytes of replies asked for at once and read only afterwards: the
  // server must wait for the client to read, then go on where it stopped.
  constexpr std::size_t kRequests = 1500;
  std::string pipeline;
  for (std::size_t i = 0; i < kRequests; ++i) pipeline += request("GET", "/metrics");
  // The last request differs from the rest, so its "ok" marks the end of the stream and, being the
  // final two bytes received, shows that it was answered last.
  pipeline += request("GET", "/healthz");
  RawConnection raw(server_->port());
  raw.send(pipeline);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_TRUE(raw.read_until("\r\n\r\nok")) << raw.received().size() << " bytes";
  const std::string& got = raw.received();
  EXPECT_GT(got.size(), std::size_t{4} << 20) << "the replies must outgrow the socket buffers";
  EXPECT_EQ(count_of(got, "HTTP/1.1 200 OK\r\n"), kRequests + 1);
  EXPECT_EQ(count_of(got, "Content-Type: text/plain; version=0.0.4"), kRequests);
  EXPECT_EQ(got.substr(got.size() - 2), "ok");
}

TEST_F(HttpEdgesTest, HeadIsAnsweredLikeGetWithoutABody) {
  start();
  // Gives the board and place targets below a stored record to report, so that their replies are
  // compared with real content in them.
  std::string anna = token_for("anna");
  ASSERT_EQ(client_->post(kBase + "insert_edless_record.php", endless("anna", "42", anna)).status,
            200u);
  const std::string targets[] = {"/healthz",
                                 "/metrics",
                                 kBase + "get_edless_raiting.php",
                                 kBase + "get_level_raiting.php?level_index=2",
                                 kBase + "get_level_raiting.php?level_index=99",
                                 kBase + "get_edless_place.php?username=anna",
                                 kBase + "get_level_place.php?level_index=2&username=anna",
                                 kBase + "registration.php",
                                 "/nope"};
  for (const std::string& target : targets) {
    // The GET supplies the status and body length that the HEAD reply must announce, for the
    // targets that end in an error as well as for those that succeed.
    HttpReply get = client_->get(target);
    // HEAD then GET pipelined on one connection: if the HEAD reply carried a
    // body, the GET's reply would not start right after its head.
    RawConnection raw(server_->port());
    // HEAD goes through a raw connection because HttpClient reads a reply as one with a body: it
    // would wait for the bytes that Content-Length announces and a HEAD reply never sends.
    raw.send(request("HEAD", target) + request("GET", "/healthz"));
    ASSERT_TRUE(raw.read_until("\r\n\r\nok")) << target << ": " << raw.received();
    const std::string& got = raw.received();
    // The 4 skips the blank line itself, so head_end is where the next reply must begin. "HTTP/1.1
    // " is 9 characters long, which is also why the status code sits at offsets 9 to 11.
    std::size_t head_end = got.find("\r\n\r\n") + 4;
    EXPECT_EQ(got.substr(head_end, 9), "HTTP/1.1 ") << target << ": the HEAD reply had a body";
    std::string head = got.substr(0, head_end);
    EXPECT_EQ(head.substr(9, 3), std::to_string(get.status)) << target;
    if (target != "/metrics") {  // the metrics move between the two requests
      EXPECT_NE(head.find("Content-Length: " + std::to_string(get.body.size()) + "\r\n"),
                std::string::npos)
          << target << ": " << head;
    }
  }
  RawConnection raw(server_->port());
  raw.send(request("HEAD", kBase + "registration.php"));
  ASSERT_TRUE(raw.read_until("\r\n\r\n"));
  EXPECT_NE(raw.received().find("Allow: POST\r\n"), std::string::npos) << raw.received();
  EXPECT_EQ(client_->post("/healthz", "", "").allow, "GET, HEAD");
}

TEST_F(HttpEdgesTest, ExpectContinueGetsA100BeforeTheBody) {
  start();
  const std::string body = form({{"username", "anna"}, {"active_index", "0"}});
  RawConnection raw(server_->port());
  std::string head = request("POST", kBase + "registration.php", "Expect: 100-continue\r\n", body);
  // Sends everything up to and including the blank line and holds the body back, so the server has
  // to answer on the header alone.
  raw.send(head.substr(0, head.size() - body.size()));
  ASSERT_TRUE(raw.read_until("\r\n\r\n")) << "no 100 before the body was sent";
  // The whole of what was received is compared, so a final reply sent too early along with the 100
  // would fail here.
  EXPECT_EQ(raw.received(), "HTTP/1.1 100 Continue\r\n\r\n");
  raw.send(body);
  ASSERT_TRUE(raw.read_until("HTTP/1.1 200 OK\r\n")) << raw.received();

  // A body over the cap is refused at once, without inviting it.
  RawConnection big(server_->port());
  // The 100000 bytes are announced but never sent. Checking the very first bytes received for 413
  // also shows that no 100 went out before it.
  big.send("POST " + kBase +
           "registration.php HTTP/1.1\r\nHost: a\r\nExpect: 100-continue\r\n"
           "Content-Length: 100000\r\n\r\n");
  ASSERT_TRUE(big.read_until("\r\n\r\n"));
  EXPECT_EQ(big.received().substr(0, 12), "HTTP/1.1 413") << big.received();

  // Without Expect, nothing but the reply.
  RawConnection plain(server_->port());
  plain.send(request("POST", kBase + "registration.php", "", form({{"username", "bob"}})));
  ASSERT_TRUE(plain.read_until("\r\n\r\n"));
  EXPECT_EQ(plain.received().substr(0, 15), "HTTP/1.1 200 OK") << plain.received();
}

// Calls the address logic directly, without the fixture or a server, so peers other than loopback
// can be tried.
TEST(TrustedProxies, ClientIsTheRightmostUntrustedHop) {
  std::vector<Cidr> ranges;
  for (const char* text : {"127.0.0.0/8", "10.0.0.0/8", "fd00::/8", "::1"}) {
    auto cidr = parse_cidr(text);
    ASSERT_TRUE(cidr.ok()) << text << ": " << cidr.error();
    ranges.push_back(*cidr);
  }
  TrustedProxies proxies(ranges);
  const struct {
    const char* peer;
    const char* forwarded_for;
    const char* client;
  } cases[] = {
      {"127.0.0.1", "", "127.0.0.1"},
      {"127.0.0.1", "203.0.113.5", "203.0.113.5"},
      {"127.0.0.1", " 203.0.113.5 ", "203.0.113.5"},
      {"127.0.0.1", "198.51.100.1, 203.0.113.5", "203.0.113.5"},  // the client wrote the first
      {"127.0.0.1", "203.0.113.5, 10.2.3.4", "203.0.113.5"},      // two proxies deep
      {"127.0.0.1", "10.9.9.9, 10.2.3.4", "10.9.9.9"},            // all trusted: the farthest
      {"127.0.0.1", "203.0.113.5,, 10.2.3.4", "10.2.3.4"},        // a gap ends the walk
      {"127.0.0.1", "bogus, 10.2.3.4", "10.2.3.4"},
      {"127.0.0.1", "203.0.113.5\r\nX: y", "127.0.0.1"},
      {"127.0.0.1", "2001:db8::7", "2001:db8::7"},
      {"127.0.0.1", "[2001:db8::7]", "2001:db8::7"},
      {"::1", "203.0.113.5", "203.0.113.5"},
      {"::ffff:127.0.0.1", "203.0.113.5", "203.0.113.5"},  // IPv4-mapped peer
      {"fd12::1", "2001:db8::7, fd00::2", "2001:db8::7"},
      {"192.0.2.1", "203.0.113.5", "192.0.2.1"},  // untrusted peer: the header is ignored
      {"2001:db8::1", "203.0.113.5", "2001:db8::1"},
      {"11.0.0.1", "203.0.113.5", "11.0.0.1"},  // just outside 10.0.0.0/8
  };
  // The result is compared as text, so the cases also fix its form: spaces trimmed, brackets
  // around an IPv6 address dropped.
  for (const auto& c : cases)
    EXPECT_EQ(proxies.client(boost::asio::ip::make_address(c.peer), c.forwarded_for), c.client)
        << c.peer << " / " << c.forwarded_for;
  EXPECT_EQ(TrustedProxies().client(boost::asio::ip::make_address("127.0.0.1"), "203.0.113.5"),
            "127.0.0.1")
      << "no proxy is trusted by default";
  // Prefix lengths stop at the width of the address, 32 bits for IPv4 and 128 for IPv6, so 33 and
  // 129 are the first values past the end.
  for (const char* bad : {"", "10.0.0.0/", "10.0.0.0/33", "::/129", "10.0.0/8", "host/8",
                          "10.0.0.0/8/8", "[::1]", "10.0.0.0/-1"})
    EXPECT_FALSE(parse_cidr(bad).ok()) << bad;
}

TEST_F(HttpEdgesTest, RateLimitsKeyOnTheForwardedClientBehindATrustedProxy) {
  options_.rate_limit = 2;
  options_.trusted_proxies = {*parse_cidr("127.0.0.0/8")};
  start();
  auto registration = [&](const std::string& name, const std::string& forwarded_for) {
    RawConnection raw(server_->port());
    raw.send(request("POST", kBase + "registration.php",
                     "X-Forwarded-For: " + forwarded_for + "\r\n", form({{"username", name}})));
    EXPECT_TRUE(raw.read_until("\r\n\r\n"));
    return std::stoi(raw.received().substr(9, 3));
  };
  EXPECT_EQ(registration("user1", "203.0.113.5"), 200);
  EXPECT_EQ(registration("user2", "203.0.113.5"), 200);
  EXPECT_EQ(registration("user3", "203.0.113.5"), 429);
  EXPECT_EQ(registration("user3", "198.51.100.1, 203.0.113.5"), 429)
      << "a hop the client wrote itself must not buy a new bucket";
  EXPECT_EQ(registration("user3", "203.0.113.6"), 200) << "another client behind the proxy";
  // An IPv6 client is its /64: another address of it shares the bucket.
  EXPECT_EQ(registration("user4", "2001:db8:0:1::1"), 200);
  EXPECT_EQ(registration("user5", "2001:db8:0:1:ffff::9"), 200);
  EXPECT_EQ(registration("user6", "2001:db8:0:1:1234::"), 429);
  EXPECT_EQ(registration("user6", "2001:db8:0:2::1"), 200) << "the next /64 is another client";
}

TEST(ClientGroup, AnIpv6ClientIsItsNetwork) {
  const struct {
    const char* address;
    unsigned prefix;
    const char* group;
  } cases[] = {
      {"203.0.113.5", 64, "203.0.113.5"},
      {"2001:db8:1:2:3:4:5:6", 64, "2001:db8:1:2::/64"},
      {"2001:db8:1:2:3:4:5:6", 48, "2001:db8:1::/48"},
      {"2001:db8:1:2:3:4:5:6", 60, "2001:db8:1::/60"},
      {"2001:db8:1:2:3:4:5:6", 128, "2001:db8:1:2:3:4:5:6"},
      {"::ffff:192.0.2.1", 64, "192.0.2.1"},
      {"-", 64, "-"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(client_group(c.address, c.prefix), c.group) << c.address << "/" << c.prefix;
}

TEST_F(HttpEdgesTest, ForwardedForIsIgnoredFromAnUntrustedPeer) {
  options_.rate_limit = 2;
  start();
  // No trusted proxies are set, so all three requests count against the loopback peer although
  // each names a different forwarded address: 0 and 1 pass, 2 is refused.
  for (int i = 0; i < 3; ++i) {
    RawConnection raw(server_->port());
    raw.send(request("POST", kBase + "registration.php",
                     "X-Forwarded-For: 203.0.113." + std::to_string(i) + "\r\n",
                     form({{"username", "user" + std::to_string(i)}})));
    ASSERT_TRUE(raw.read_until("\r\n\r\n"));
    EXPECT_EQ(raw.received().substr(9, 3), i < 2 ? "200" : "429") << i;
  }
}

TEST_F(HttpEdgesTest, SubmissionsAreLimitedPerUserNameOnceTheTokenMatches) {
  options_.name_rate_limit = 2;
  start();
  std::string anna = token_for("anna"), bob = token_for("bob");
  const std::string insert = kBase + "insert_edless_record.php";
  // Five tries are more than the budget of 2. Had they counted against anna, her own first
  // submission below would already get 429.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(client_->post(insert, endless("anna", "1", bob)).status, 403u)
        << "a stranger cannot spend anna's budget";
  EXPECT_EQ(client_->post(insert, endless("anna", "1", anna)).status, 200u);
  // Another spelling of the same name: it is accepted with anna's token and uses up the second of
  // her two submissions.
  EXPECT_EQ(client_->post(insert, endless("ANNA", "2", anna)).status, 200u);
  HttpReply limited = client_->post(insert, endless("anna", "3", anna));
  EXPECT_EQ(limited.status, 429u);
  EXPECT_EQ(limited.body, "too many submissions for this user; try again later");
  EXPECT_EQ(client_->post(insert, endless("bob", "1", bob)).status, 200u)
      << "another player from the same address";
  // Anna's score is 2 and not 3, so the refused submission was not stored.
  EXPECT_EQ(client_->get(kBase + "get_edless_raiting.php").body, "anna/2/bob/1/");
}

// One client holding many idle connections cannot keep others out: its
// address has a cap of its own, and at the global cap the connection idle
// longest makes room.
TEST_F(HttpEdgesTest, IdleConnectionsOfOneClientLeaveHealthAnswering) {
  const struct {
    const char* what;
    std::size_t max_connections;
    std::size_t max_per_address;
  } cases[] = {
      {"the per-address cap", 5000, 64},
      {"the global cap, oldest idle closed", 100, 0},
  };
  for (const auto& c : cases) {
    options_.max_connections = c.max_connections;
    options_.max_per_address = c.max_per_address;
    start();
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < 500; ++i)
      idle.push_back(std::make_unique<RawConnection>(server_->port(), "127.0.0.2"));
    auto started = std::chrono::steady_clock::now();
    RawConnection health(server_->port());
    health.send(request("GET", "/healthz"));
    EXPECT_TRUE(health.read_until("\r\n\r\nok")) << c.what;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(100)) << c.what;
    server_.reset();
    client_.reset();
  }
}

TEST_F(HttpEdgesTest, AtTheCapTheOldestIdleMakesRoomAndOnlyBusyOnesRefuse) {
  options_.max_connections = 6;
  start();
  // Five keep-alive clients, each served once so it surely holds a slot,
  // plus the fixture's own client: the cap is reached, all of them idle.
  std::vector<std::unique_ptr<RawConnection>> idle;
  for (int i = 0; i < 5; ++i) {
    idle.push_back(std::make_unique<RawConnection>(server_->port()));
    idle.back()->send(request("GET", "/healthz"));
    ASSERT_TRUE(idle.back()->read_until("\r\n\r\nok")) << i;
  }
  EXPECT_EQ(client_->get("/healthz").status, 200u);
  RawConnection fresh(server_->port());
  fresh.send(request("GET", "/healthz"));
  EXPECT_TRUE(fresh.read_until("\r\n\r\nok")) << "a new client is served at the cap";
  EXPECT_TRUE(idle.front()->closed_by_peer()) << "the connection idle longest made room";

  // Connections in the middle of a request are never closed for room: with
  // every slot busy, a new one is refused at once. (A fresh server: the
  // closes above need not have reached this one yet.)
  idle.clear();
  client_.reset();
  server_.reset();
  start();
  std::vector<std::unique_ptr<RawConnection>> busy;
  for (int i = 0; i < 6; ++i) {
    busy.push_back(std::make_unique<RawConnection>(server_->port()));
    busy.back()->send("GET /healthz HTTP/1.1\r\n");
    // Until the server has read its first bytes it counts as idle.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  auto started = std::chrono::steady_clock::now();
  bool refused = false;
  for (int attempt = 0; attempt < 50 && !refused; ++attempt) {
    RawConnection over(server_->port());
    over.send(request("GET", "/healthz"));
    refused = over.closed_by_peer();
  }
  EXPECT_TRUE(refused);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2))
      << "refusals must be immediate";
  busy.clear();
  std::string metrics;
  for (int attempt = 0; attempt < 50 && metrics.empty(); ++attempt) {
    RawConnection again(server_->port());
    again.send(request("GET", "/metrics", "Connection: close\r\n"));
    if (again.read_until("records_refused_connections_total ")) metrics = again.received();
    if (metrics.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_NE(metrics, "") << "answered again once a slot is free";
}

}  // namespace
}  // namespace records::test
