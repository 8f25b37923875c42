// The endless hero's two records exchanges, as request routines bound to it
// (records/routines.h says how routines run and are owned).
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

}  // namespace orbit::records
