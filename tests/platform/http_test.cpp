// The HTTP client against a real HTTP server on a loopback port: replies,
// forms, error statuses, broken connections, slow servers, cancellation and
// completion order. The server is the tests' scripted one
// (support/loopback_server.h): each path has a handler that decides what
// goes back on the socket and when.
#include "engine/http.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <thread>

#include "backends/http_curl.h"
#include "engine/log.h"
#include "support/loopback_server.h"

namespace orbit {
namespace {

using namespace std::chrono_literals;

using testing::closed_base;
using testing::Exchange;
using testing::Gate;
using testing::kPatience;
using testing::LoopbackServer;
using testing::SeenRequest;

// The frame loop as the game runs it: pump, then look.
bool pump_until(HttpClient& http, const std::function<bool()>& condition) {
  // The steady clock keeps the limit right even if the system time is changed during the run.
  // Reaching the limit returns false instead of hanging the test program on a request that does
  // not finish.
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    // Pumping comes before the look, so a completion delivered by this pump is seen in the same
    // turn rather than after another 5 ms sleep.
    http.pump();
    if (condition()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

// The handler captures both strings by value. It runs after this function has returned, when
// temporaries passed as arguments are already gone, so capturing by reference would dangle.
LoopbackServer::Handler answer(const std::string& status_line, const std::string& body) {
  return [=](Exchange& c, const SeenRequest&) { c.reply(status_line, body); };
}

class HttpCurlTest : public ::testing::Test {
 protected:
  // Takes ownership, sends, pumps until the request is done and hands the same request back for
  // inspection. A timeout is a non-fatal failure that prints the address, so the caller still gets
  // a request that may be unfinished.
  std::unique_ptr<WebRequest> finish(std::unique_ptr<WebRequest> request) {
    request->send();
    EXPECT_TRUE(pump_until(*http_, [&] { return request->done(); })) << request->url();
    return request;
  }

  Log log_{false};
  // Must stay declared after log_: members are built in order and destroyed in reverse, so the log
  // exists before the client and outlives it.
  std::unique_ptr<HttpClient> http_ = make_curl_http_client(log_);
};

TEST_F(HttpCurlTest, GetHandsBackTheReplyText) {
  LoopbackServer server({{"/KORVU/Tiko_Brum_1.0/get_edless_raiting.php",
                          answer("HTTP/1.1 200 OK", "ann/12/bob/9/")}});
  const std::string url = server.url("/KORVU/Tiko_Brum_1.0/get_edless_raiting.php");
  auto request = finish(http_->get(url));
  EXPECT_FALSE(request->network_error());
  EXPECT_FALSE(request->http_error());
  EXPECT_EQ(request->status(), 200);
  EXPECT_EQ(request->error(), "");
  EXPECT_EQ(request->text(), "ann/12/bob/9/");
  EXPECT_EQ(request->url(), url);
  // Fatal, because the next check indexes the first element.
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].method, "GET");
  EXPECT_EQ(http_->in_flight(), 0u);
  EXPECT_TRUE(log_.lines().empty());
}

TEST_F(HttpCurlTest, PostSendsTheFormEncodedInFieldOrder) {
  struct Case {
    std::vector<FormField> form;
    std::string body;
  };
  // Separators inside a value must be escaped or they would split the form: "a&b=c" goes out as
  // "a%26b%3Dc". Text is escaped byte by byte in UTF-8, so "ü" becomes %C3%BC, while a space
  // becomes a plus sign.
  const Case cases[] = {
      {{{"username", "ann"}, {"record", "7.1"}, {"level_index", "3"}},
       "username=ann&record=7.1&level_index=3"},
      {{{"username", "Jürgen 🚀"}, {"note", "a&b=c/d?e+f%g"}},
       "username=J%C3%BCrgen+%F0%9F%9A%80&note=a%26b%3Dc%2Fd%3Fe%2Bf%25g"},
  };
  LoopbackServer server({{"/insert", answer("HTTP/1.1 200 OK", "")}});
  for (const auto& c : cases) {
    auto request = finish(http_->post_form(server.url("/insert"), c.form));
    EXPECT_FALSE(request->network_error());
    EXPECT_FALSE(request->http_error());
    // The request has finished by now and the cases run one after another, so the last one seen
    // belongs to this case.
    const SeenRequest seen = server.requests().back();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.content_type, "application/x-www-form-urlencoded");
    EXPECT_EQ(seen.body, c.body);
  }
}

TEST_F(HttpCurlTest, AnErrorStatusIsAnHttpErrorWithItsBody) {
  struct Case {
    std::string status_line;
    long status;
    bool http_error;
  };
  // 399 and 400 pin the boundary: the first still counts as an ordinary reply, the second is an
  // error.
  const Case cases[] = {
      {"HTTP/1.1 200 OK", 200, false},
      {"HTTP/1.1 399 Unusual", 399, false},
      {"HTTP/1.1 400 Bad Request", 400, true},
      {"HTTP/1.1 409 Conflict", 409, true},
      {"HTTP/1.1 503 Service Unavailable", 503, true},
  };
  std::map<std::string, LoopbackServer::Handler> routes;
  for (const auto& c : cases) {
    // The path is the status, such as "/409", and the loop below rebuilds it the same way. Two
    // cases with the same status would overwrite each other's route.
    routes[std::string("/") + std::to_string(c.status)] =
        answer(c.status_line, "body of " + c.status_line);
  }
  LoopbackServer server(routes);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status_line);
    auto request =
        finish(http_->post_form(server.url(std::string("/") + std::to_string(c.status)), {}));
    EXPECT_FALSE(request->network_error());
    EXPECT_EQ(request->http_error(), c.http_error);
    EXPECT_EQ(request->status(), c.status);
    // The error text is the whole status line, for example "HTTP/1.1 409 Conflict", and stays
    // empty below 400.
    EXPECT_EQ(request->error(), c.http_error ? c.status_line : "");
    EXPECT_EQ(request->text(), "body of " + c.status_line);
  }
}

TEST_F(HttpCurlTest, BrokenTransfersAreNetworkErrors) {
  // "/cut" promises 100 bytes but sends 9 before hanging up. "/huge" sends 1,048,577 bytes, one
  // more than 1 MiB.
  LoopbackServer server({
      {"/cut",
       [](Exchange& c, const SeenRequest&) {
         c.send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nann/12/bo");
         c.hang_up();
       }},
      {"/silent", [](Exchange& c, const SeenRequest&) { c.hang_up(); }},
      {"/huge", answer("HTTP/1.1 200 OK", std::string((1 << 20) + 1, 'x'))},
  });
  struct Case {
    const char* name;
    std::string url;
  };
  // The last two addresses cannot lead to an HTTP exchange at all, yet they must fail through the
  // same send, pump and done sequence as a lost connection.
  const Case cases[] = {
      {"refused", closed_base() + "/registration.php"},
      {"dropped mid-body", server.url("/cut")},
      {"closed without a reply", server.url("/silent")},
      {"reply over the size cap", server.url("/huge")},
      {"malformed address", "http://127.0.0.1:port/"},
      {"a scheme other than http", "file:///etc/passwd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto request = finish(http_->get(c.url));
    EXPECT_TRUE(request->network_error());
    EXPECT_FALSE(request->http_error());
    EXPECT_FALSE(request->error().empty());
    EXPECT_EQ(request->error().find('\n'), std::string::npos);
    // Bytes that did arrive are withheld: "/cut" delivers "ann/12/bo", and a caller must not
    // mistake that for a whole reply.
    EXPECT_EQ(request->text(), "");
  }
}

TEST_F(HttpCurlTest, ASlowServerNeverHoldsUpTheCallersFrames) {
  // Declared before the server because the handler holds a reference to it.
  Gate gate;
  LoopbackServer server({{"/slow", [&](Exchange& c, const SeenRequest&) {
                            gate.wait();
                            c.reply("HTTP/1.1 200 OK", "late");
                          }}});
  auto request = http_->get(server.url("/slow"));
  request->send();
  ASSERT_TRUE(server.wait_for_requests(1));
  // About two seconds of frames while the server holds its answer back.
  for (int frame = 0; frame < 100; ++frame) {
    // The gate opens after this loop, so a pump that waited for the reply would stall here.
    http_->pump();
    ASSERT_FALSE(request->done());
    ASSERT_EQ(http_->in_flight(), 1u);
    std::this_thread::sleep_for(20ms);
  }
  gate.open();
  ASSERT_TRUE(pump_until(*http_, [&] { return request->done(); }));
  EXPECT_EQ(request->text(), "late");
  EXPECT_EQ(http_->in_flight(), 0u);
}

TEST_F(HttpCurlTest, ReleasingARequestCancelsItsTransfer) {
  bool peer_closed = false;
  LoopbackServer server({{"/hold", [&](Exchange& c, const SeenRequest&) {
                            // 7 of the promised 1000 bytes: the transfer cannot complete by
                            // itself, so it is still open when the request is released.
                            c.send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\npartial");
                            const bool closed = c.wait_until_client_leaves();
                            // The handler runs on another thread than the test, so the flag is set
                            // through the server's note and read through its wait_for.
                            c.server().note([&] { peer_closed = closed; });
                            c.hang_up();
                          }}});
  auto request = http_->get(server.url("/hold"));
  request->send();
  ASSERT_TRUE(server.wait_for_requests(1));
  http_->pump();
  EXPECT_EQ(http_->in_flight(), 1u);
  // Destroying the request is the cancellation. The count must drop at once, without a pump in
  // between.
  request.reset();
  EXPECT_EQ(http_->in_flight(), 0u);
  EXPECT_TRUE(server.wait_for([&] { return peer_closed; }));
  // Pumping after the release must cope with the request being gone.
  http_->pump();
}

TEST_F(HttpCurlTest, CompletionOrderFollowsWhichTransferFinishedFirst) {
  Gate release_first;
  LoopbackServer server({
      {"/first",
       [&](Exchange& c, const SeenRequest&) {
         release_first.wait();
         c.reply("HTTP/1.1 200 OK", "first");
       }},
      {"/second", answer("HTTP/1.1 200 OK", "second")},
  });
  auto first = http_->get(server.url("/first"));
  auto second = http_->get(server.url("/second"));
  first->send();
  second->send();
  ASSERT_TRUE(pump_until(*http_, [&] { return second->done(); }));
  EXPECT_FALSE(first->done());
  // Zero stands for not finished yet.
  EXPECT_EQ(first->completion_order(), 0u);
  release_first.open();
  ASSERT_TRUE(pump_until(*http_, [&] { return first->done(); }));
  // The request sent second finished first, so the numbers follow completion and not sending.
  EXPECT_LT(second->completion_order(), first->completion_order());
  EXPECT_EQ(first->text(), "first");
  EXPECT_EQ(second->text(), "second");
}

TEST_F(HttpCurlTest, SequentialRequestsReuseTheConnection) {
  LoopbackServer server({{"/board", answer("HTTP/1.1 200 OK", "ann/1/")}});
  // The returned request is destroyed at the end of this statement, so the connection has to
  // outlive it to be used again.
  finish(http_->get(server.url("/board")));
  finish(http_->get(server.url("/board")));
  const auto seen = server.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].connection, seen[1].connection);
}

TEST(HttpCurl, AClientMayGoAwayWithATransferInFlight) {
  Gate never;
  // Declared outside the inner block so that it outlives both the client and its log.
  std::unique_ptr<WebRequest> orphan;
  LoopbackServer server({{"/hold", [&](Exchange& c, const SeenRequest&) {
                            never.wait();
                            c.hang_up();
                          }}});
  {
    Log log(false);
    auto http = make_curl_http_client(log);
    orphan = http->get(server.url("/hold"));
    orphan->send();
    ASSERT_TRUE(server.wait_for_requests(1));
  }
  EXPECT_FALSE(orphan->done());
  // Released while the server still holds its answer back and the client is already gone, so the
  // destructor must not depend on the client.
  orphan.reset();
  // Lets the waiting handler hang up and return.
  never.open();
}

TEST(HttpUnreachable, EveryRequestFailsAtTheNextPump) {
  auto http = make_unreachable_http_client();
  auto get = http->get("http://127.0.0.1:8723/KORVU/Tiko_Brum_1.0/get_edless_raiting.php");
  auto post = http->post_form("http://127.0.0.1:8723/KORVU/Tiko_Brum_1.0/registration.php",
                              {{"username", "ann"}, {"active_index", "0"}});
  get->send();
  post->send();
  // Sending alone does not fail the requests; they count as in flight until the pump, so callers
  // meet the failure where they would meet a reply.
  EXPECT_EQ(http->in_flight(), 2u);
  EXPECT_FALSE(get->done());
  http->pump();
  EXPECT_EQ(http->in_flight(), 0u);
  for (const WebRequest* r : {get.get(), post.get()}) {
    EXPECT_TRUE(r->done());
    EXPECT_TRUE(r->network_error());
    EXPECT_FALSE(r->http_error());
    EXPECT_NE(r->error().find("no records server"), std::string::npos) << r->error();
  }
  // Both fail in the same pump, and their numbers keep the order of sending.
  EXPECT_LT(get->completion_order(), post->completion_order());
}

TEST(HttpForm, EncodesEveryByteOutsideTheUnreservedSet) {
  struct Case {
    std::vector<FormField> form;
    std::string encoded;
  };
  // An empty name or value keeps its equals sign, so two fields give "=&b=1". The tilde is escaped
  // while the asterisk is not, and a line feed stays one byte, %0A, without a carriage return
  // added.
  const Case cases[] = {
      {{}, ""},
      {{{"a", ""}}, "a="},
      {{{"", ""}, {"b", "1"}}, "=&b=1"},
      {{{"k", "AZaz09*-._"}}, "k=AZaz09*-._"},
      {{{"k", " !\"#$%&'()+,/:;<=>?@[\\]^`{|}~"}},
       "k=+%21%22%23%24%25%26%27%28%29%2B%2C%2F%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E%60%7B%7C%7D%7E"},
      {{{"name", "ü\n"}}, "name=%C3%BC%0A"},
  };
  for (const auto& c : cases) EXPECT_EQ(url_encode_form(c.form), c.encoded);
}

}  // namespace
}  // namespace orbit
