// The shared life cycle of the records routines, shown with a probe routine
// against real HTTP servers on loopback: the progress states, the failure
// rule of POST and GET, the release, abandoning, and frames that never wait.
#include "records/exchange_routine.h"

#include <gtest/gtest.h>

#include "engine/http.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "records/wire.h"
#include "support/loopback_server.h"
#include "support/scene_fixture.h"

namespace orbit::records {
namespace {

using namespace std::chrono_literals;
using orbit::testing::Exchange;
using orbit::testing::LoopbackServer;
using orbit::testing::SeenRequest;

// An owner that only writes down what its routines did to it.
class probe_owner : public Behaviour {
 public:
  // The name by which the scene's JSON asks for this component. It has no fields to load, so
  // describe stays empty.
  static constexpr const char* type_name = "probe_owner";
  static void describe(Reflector<probe_owner>&) {}
  std::vector<std::string> outcomes;
};

// The smallest routine that can run: it builds one request and writes the outcome to its owner.
// Sending, waiting and choosing between failure and success are left to the base class, which is
// what the tests examine.
class ProbeRoutine final : public OwnedExchangeRoutine<probe_owner> {
 public:
  ProbeRoutine(probe_owner& owner, Method method)
      : OwnedExchangeRoutine(owner, method), method_(method) {}

 private:
  std::unique_ptr<WebRequest> build_request() override {
    // The address is read when the request is built, not when the routine is constructed, so use()
    // has to come before the first advance().
    const std::string url = exchange_address(services().build.records_url, "probe.php");
    if (method_ == Method::get) return http().get(url);
    return http().post_form(url, {{"username", "anna"}});
  }
  void failure_action(const WebRequest& failed) override {
    // The base's handling runs first and the probe adds its own note, so the shared failure
    // behaviour stays part of what is tested.
    OwnedExchangeRoutine::failure_action(failed);
    owner().outcomes.push_back("failure");
  }
  void success_action(const WebRequest& reply) override {
    owner().outcomes.push_back("success " + reply.text());
  }
  Method method_;
};

// The type name must be registered with the fixture's type registry, which the lambda given to
// fixture_ does.
const char* kScene = R"({"objects": [{"name": "owner", "components": [{"type": "probe_owner"}]}]})";

class RecordsRoutineShape : public ::testing::Test {
 protected:
  void use(const std::string& base) { fixture_.runtime().use_records(base); }
  probe_owner& owner() { return fixture_.get<probe_owner>("owner"); }
  HttpClient& http() { return *fixture_.runtime().services().http; }
  const std::vector<std::string>& log() { return fixture_.runtime().log().lines(); }
  // Pumps the client as the frame does, until the request is done.
  bool complete(ProbeRoutine& routine) {
    const auto deadline = std::chrono::steady_clock::now() + orbit::testing::kPatience;
    // Stops when the request is done but leaves the routine waiting; the test's next advance() is
    // what acts on the result. The deadline turns a hung transfer into a failed assertion instead
    // of an endless loop.
    while (routine.current() && !routine.current()->done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      http().pump();
      std::this_thread::sleep_for(2ms);
    }
    return true;
  }

  orbit::testing::SceneFixture fixture_{kScene,
                                        [](TypeRegistry& types) { types.add<probe_owner>(); }};
};

TEST_F(RecordsRoutineShape, GoesFromNotStartedThroughWaitingToFinishedAndReleases) {
  LoopbackServer server([](Exchange& ex, const SeenRequest&) { ex.reply(200, "OK", "anna/1/"); });
  use(server.base());
  ProbeRoutine routine(owner(), Method::get);
  EXPECT_EQ(routine.progress(), Progress::not_started);
  EXPECT_EQ(routine.current(), nullptr);

  // The first advance() builds and sends the request and returns true, meaning there is more to
  // do; the one after completion runs the outcome, releases the request and returns false.
  EXPECT_TRUE(routine.advance());
  EXPECT_EQ(routine.progress(), Progress::waiting);
  ASSERT_NE(routine.current(), nullptr);
  EXPECT_EQ(http().in_flight(), 1u) << "the first step sends at once";
  ASSERT_TRUE(complete(routine));

  EXPECT_FALSE(routine.advance());
  EXPECT_EQ(routine.progress(), Progress::finished);
  EXPECT_FALSE(routine.holds_request());
  EXPECT_EQ(routine.current(), nullptr);
  EXPECT_EQ(owner().outcomes, std::vector<std::string>{"success anna/1/"});
  // The outcomes were compared just before, and this further call must simply report that the
  // routine has ended.
  EXPECT_FALSE(routine.advance()) << "a finished routine stays finished";
}

TEST_F(RecordsRoutineShape, PostsFailOnEitherFlagAndGetsOnlyOnTheNetworkFlag) {
  LoopbackServer server(
      [](Exchange& ex, const SeenRequest&) { ex.reply(409, "Conflict", "username is taken"); });
  const struct {
    Method method;
    bool server_up;
    const char* outcome;
    bool logs_error;
  } cases[] = {
      {Method::post, true, "failure", true},
      {Method::get, true, "success username is taken", false},
      {Method::post, false, "failure", true},
      {Method::get, false, "failure", true},
  };
  // The 409 tells the methods apart: a POST treats it as a failure and logs it, while a GET passes
  // the reply's text on as a success. With no server both fail.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method == Method::get ? "GET" : "POST") +
                 (c.server_up ? " 409" : " no server"));
    use(c.server_up ? server.base() : orbit::testing::closed_base());
    // The owner and the log are shared by the four cases, so both are emptied here; otherwise the
    // exact counts below would include earlier cases.
    owner().outcomes.clear();
    fixture_.runtime().log().clear();
    ProbeRoutine routine(owner(), c.method);
    ASSERT_TRUE(routine.advance());
    ASSERT_TRUE(complete(routine));
    EXPECT_FALSE(routine.advance());
    EXPECT_EQ(owner().outcomes, std::vector<std::string>{c.outcome});
    ASSERT_EQ(log().size(), c.logs_error ? 1u : 0u);
    if (c.logs_error) {
      // The client's error text: the status line, or the transport's reason.
      EXPECT_FALSE(log()[0].empty());
      if (c.server_up) {
        EXPECT_NE(log()[0].find("409"), std::string::npos) << log()[0];
      }
    }
  }
}

TEST_F(RecordsRoutineShape, AReplyCutOffMidwayIsANetworkFailure) {
  LoopbackServer server([](Exchange& ex, const SeenRequest&) {
    // Promises 40 bytes but sends the 6 of "anna/1" before hanging up. The 200 has already
    // arrived, so the status alone would make this look like a success.
    ex.send("HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\nanna/1");
    ex.hang_up();
  });
  use(server.base());
  ProbeRoutine routine(owner(), Method::get);
  ASSERT_TRUE(routine.advance());
  ASSERT_TRUE(complete(routine));
  routine.advance();
  EXPECT_EQ(owner().outcomes, std::vector<std::string>{"failure"});
  ASSERT_EQ(log().size(), 1u);
}

TEST_F(RecordsRoutineShape, AbandoningAWaitingRoutineCutsTheTransferAndNeverActs) {
  bool client_left = false;
  LoopbackServer* seen = nullptr;
  LoopbackServer server([&](Exchange& ex, const SeenRequest&) {
    // The handler sends no reply, so the client's departure is what ends the wait.
    if (ex.wait_until_client_leaves()) seen->note([&] { client_left = true; });
    ex.hang_up();
  });
  seen = &server;
  use(server.base());
  ProbeRoutine routine(owner(), Method::get);
  // Abandoning before the start changes nothing, so the same routine can still be started below.
  routine.abandon();
  EXPECT_EQ(routine.progress(), Progress::not_started) << "nothing to abandon before the start";

  ASSERT_TRUE(routine.advance());
  // Waits until the request has reached the server, so that there is a real transfer to cut.
  ASSERT_TRUE(server.wait_for_requests(1));
  routine.abandon();
  EXPECT_EQ(routine.progress(), Progress::finished);
  EXPECT_FALSE(routine.holds_request());
  EXPECT_EQ(http().in_flight(), 0u);
  EXPECT_TRUE(server.wait_for([&] { return client_left; })) << "the transfer was cut off";
  // Advancing after the abandon must neither send again nor run an action, so the outcomes stay
  // empty.
  EXPECT_FALSE(routine.advance());
  EXPECT_TRUE(owner().outcomes.empty());
}

TEST_F(RecordsRoutineShape, FramesKeepRunningWhileTheServerTakesTwoSeconds) {
  LoopbackServer server([](Exchange& ex, const SeenRequest&) {
    std::this_thread::sleep_for(2s);
    ex.reply(200, "OK", "late/1/");
  });
  use(server.base());
  // Ownership passes to the scene's routines, and from here the frames advance it; the test itself
  // never calls advance().
  owner().start_routine(std::make_unique<ProbeRoutine>(owner(), Method::get));
  int frames_while_waiting = 0;
  const auto deadline = std::chrono::steady_clock::now() + orbit::testing::kPatience;
  while (owner().outcomes.empty() && std::chrono::steady_clock::now() < deadline) {
    fixture_.frame();
    // Counts a frame only if it ended without an outcome, so the frame that delivers the reply is
    // left out.
    if (owner().outcomes.empty()) ++frames_while_waiting;
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(owner().outcomes, std::vector<std::string>{"success late/1/"});
  // At one frame per 5 ms of sleep, two seconds hold far more than 20 frames;
  // a frame that waited for the transfer would leave none at all.
  EXPECT_GT(frames_while_waiting, 20);
  // A finished routine must also leave the scene's list, since other tests settle by waiting for
  // this count to reach 0.
  EXPECT_EQ(fixture_.scene().pending_routines(), 0u);
}

}  // namespace
}  // namespace orbit::records
