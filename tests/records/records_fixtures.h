// Shared pieces of the records client tests: running frames until something
// has happened, and filling the real records server with players and
// records through its own exchanges.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "backends/http_curl.h"
#include "engine/http.h"
#include "engine/log.h"
#include "records/run_field.h"
#include "records/wire.h"
#include "support/loopback_server.h"
#include "support/scene_fixture.h"

namespace orbit::records::testing {

using namespace std::chrono_literals;

// Runs frames, as the game does, until `done` holds; false when the patience
// runs out first.
inline bool run_until(orbit::testing::SceneFixture& fixture, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + orbit::testing::kPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    fixture.frame();
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Runs frames until the scene has no routine left waiting.
inline bool settle(orbit::testing::SceneFixture& fixture) {
  return run_until(fixture, [&] { return fixture.scene().pending_routines() == 0; });
}

// Talks to a records server the way the game does, but outside any scene:
// registers players and posts their records to set up a board.
class Seeder {
 public:
  explicit Seeder(std::string base) : base_(std::move(base)) {}

  // The player's secret; empty if the server refused the name.
  std::string register_player(const std::string& name) {
    auto reply = post(kRegistrationScript, {{kUsernameField, name}, {kActiveIndexField, "0"}});
    return reply->status() == 200 ? reply->text() : std::string();
  }
  // With `run`, the record carries it (records/run_field.h), as the game
  // sends a best.
  long level_record(const std::string& name, const std::string& token, const std::string& record,
                    int level, const std::string& run = "") {
    std::vector<FormField> form = {{kUsernameField, name},
                                   {kRecordField, record},
                                   {kLevelIndexField, std::to_string(level)},
                                   {kTokenField, token}};
    if (!run.empty()) form.push_back({kRunField, run});
    return post(kInsertLevelRecordScript, std::move(form))->status();
  }
  long endless_record(const std::string& name, const std::string& token, int score) {
    return post(kInsertEndlessRecordScript, {{kUsernameField, name},
                                             {kEndlessRecordField, std::to_string(score)},
                                             {kTokenField, token}})
        ->status();
  }
  long daily_record(const std::string& name, const std::string& token, const std::string& date,
                    int score, const std::string& run) {
    return post(kInsertDailyRecordScript, {{kUsernameField, name},
                                           {kDailyDateField, date},
                                           {kDailyRecordField, std::to_string(score)},
                                           {kTokenField, token},
                                           {kRunField, run}})
        ->status();
  }
  std::string get(const std::string& address) {
    auto request = http_->get(address);
    finish(*request);
    return request->text();
  }

 private:
  std::unique_ptr<WebRequest> post(std::string_view script, std::vector<FormField> form) {
    auto request = http_->post_form(exchange_address(base_, script), std::move(form));
    finish(*request);
    return request;
  }
  void finish(WebRequest& request) {
    request.send();
    const auto deadline = std::chrono::steady_clock::now() + orbit::testing::kPatience;
    while (!request.done() && std::chrono::steady_clock::now() < deadline) {
      http_->pump();
      std::this_thread::sleep_for(1ms);
    }
  }

  std::string base_;
  Log log_{false};
  std::unique_ptr<HttpClient> http_ = make_curl_http_client(log_);
};

// The value of one field of a URL-encoded form ("" when absent); the tests'
// values need no decoding beyond what they contain.
inline std::string form_value(const std::string& body, const std::string& name) {
  size_t at = 0;
  while (at <= body.size()) {
    const size_t end = std::min(body.find('&', at), body.size());
    const std::string pair = body.substr(at, end - at);
    if (pair.rfind(name + "=", 0) == 0) return pair.substr(name.size() + 1);
    at = end + 1;
  }
  return {};
}

// The field names of a form, in order.
inline std::vector<std::string> form_names(const std::string& body) {
  std::vector<std::string> names;
  size_t at = 0;
  while (at < body.size()) {
    const size_t end = std::min(body.find('&', at), body.size());
    names.push_back(body.substr(at, body.find('=', at) - at));
    at = end + 1;
  }
  return names;
}

}  // namespace orbit::records::testing
