// The endless hero's records exchanges, the endless board's and the daily
// board's, as request routines bound to it (records/routines.h says how
// routines run and are owned).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "records/routines.h"

namespace orbit {
class eless_player_script;
}  // namespace orbit

namespace orbit::records {

// Submission of an endless score. Success logs "insert edless record"; a
// refusal for good ends the pending flag. Once the server has answered,
// either way, the board is fetched, so that it shows the score just sent.
class insert_edless_record final : public OwnedExchangeRoutine<eless_player_script> {
 public:
  insert_edless_record(eless_player_script& owner, int32_t score);

 private:
  std::unique_ptr<WebRequest> build_request() override;
  void success_action(const WebRequest& reply) override;
  void failure_action(const WebRequest& failed) override;

  int32_t score_;
};

// Endless hero: the reply becomes `response` and the endless board, unless
// a fetch started after it has drawn the board already. A failure before
// any reply makes the board say it is offline (records/board_status.h).
template <>
class GetRecords<eless_player_script> final : public OwnedExchangeRoutine<eless_player_script> {
 public:
  explicit GetRecords(eless_player_script& owner);

 private:
  std::unique_ptr<WebRequest> build_request() override;
  void success_action(const WebRequest& reply) override;
  void failure_action(const WebRequest& failed) override;

  uint64_t fetch_;
};

// The player's place on the endless board; its reply (nothing when the
// server lacks the exchange or the player is not ranked) becomes the hero's
// `board_place` and the board is drawn again.
class GetEndlessPlace final : public OwnedExchangeRoutine<eless_player_script> {
 public:
  explicit GetEndlessPlace(eless_player_script& owner);

 private:
  std::unique_ptr<WebRequest> build_request() override;
  void success_action(const WebRequest& reply) override;
};

// Submission of a daily run's score for its day. Either answer fetches the
// day's board again; a refusal for good is logged with the server's line
// and settles the best, any other failure leaves it pending
// (records/pending_submissions.h), to be sent again at the next start.
class InsertDailyRecord final : public OwnedExchangeRoutine<eless_player_script> {
 public:
  InsertDailyRecord(eless_player_script& owner, int64_t day, int32_t score, std::string run);

 private:
  std::unique_ptr<WebRequest> build_request() override;
  void success_action(const WebRequest& reply) override;
  void failure_action(const WebRequest& failed) override;

  int64_t day_;
  int32_t score_;
  std::string run_;
};

// The day's board (the reply reads as the endless board's) and the
// player's place on it, drawn as the endless ones are.
class GetDailyRecords final : public OwnedExchangeRoutine<eless_player_script> {
 public:
  GetDailyRecords(eless_player_script& owner, int64_t day);

 private:
  std::unique_ptr<WebRequest> build_request() override;
  void success_action(const WebRequest& reply) override;
  void failure_action(const WebRequest& failed) override;

  int64_t day_;
  uint64_t fetch_;
};

class GetDailyPlace final : public OwnedExchangeRoutine<eless_player_script> {
 public:
  GetDailyPlace(eless_player_script& owner, int64_t day);

 private:
  std::unique_ptr<WebRequest> build_request() override;
  void success_action(const WebRequest& reply) override;

  int64_t day_;
};

}  // namespace orbit::records
