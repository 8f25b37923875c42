// The level controller's two records exchanges, as request routines bound
// to it (records/routines.h says how routines run and are owned).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "records/exchange_routine.h"

namespace orbit {
class gameplay_script;
}  // namespace orbit

namespace orbit::records {

// Submission of a won run's time ("0.0") for its level. Success logs
// "record insert succes" and fetches the board of the owner's level again.
// A refusal for good ends the pending flag (submission.h).
class InsertRecordToServer final : public OwnedExchangeRoutine<gameplay_script> {
 public:
  InsertRecordToServer(gameplay_script& owner, int32_t level, float time);

 private:
  std::unique_ptr<WebRequest> build_request() override;
  void success_action(const WebRequest& reply) override;
  void failure_action(const WebRequest& failed) override;

  int32_t level_;
  std::string record_;
};

// The rating of one level; its reply (an error reply's text too) becomes the
// owner's `response` and both boards, unless a fetch started after it has
// drawn them already. A failure before any reply makes the boards say they
// are offline (records/board_status.h).
class GetLevelRaitingNumerator final : public OwnedExchangeRoutine<gameplay_script> {
 public:
  GetLevelRaitingNumerator(gameplay_script& owner, int32_t level);

 private:
  std::unique_ptr<WebRequest> build_request() override;
  void success_action(const WebRequest& reply) override;
  void failure_action(const WebRequest& failed) override;

  int32_t level_;
  uint64_t fetch_;
};

// The player's place on one level's board; its reply (nothing when the
// server lacks the exchange or the player is not ranked) becomes the owner's
// `board_place` and both boards are drawn again.
class GetLevelPlace final : public OwnedExchangeRoutine<gameplay_script> {
 public:
  GetLevelPlace(gameplay_script& owner, int32_t level);

 private:
  std::unique_ptr<WebRequest> build_request() override;
  void success_action(const WebRequest& reply) override;

  int32_t level_;
};

}  // namespace orbit::records
