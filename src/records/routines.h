// The six request routines of the records exchanges, one class per exchange
// and owner, each bound to the script that created it. Each owner operation
// that makes one hands it straight to the scene's runner; nothing else keeps
// it. The owners' own outcome operations (drawing a board, showing a label)
// stay with the owners; the routines decide when they run.
//
// The two insert exchanges also send the secret the server handed out at
// registration (form field "token", after the other fields), so that nobody
// can post records under another player's name, and keep a pending flag for
// their value until the server has taken it (pending_submissions.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "records/exchange_routine.h"

namespace orbit {
class gameplay_script;
class eless_player_script;
class menu_script;
class registration_script;
}  // namespace orbit

namespace orbit::records {

// Registration of the name field's text as it is when sent. Success hands
// the owner that name and the server's secret, which the first success
// stores together before leaving for the intro; failure (a taken or refused
// name, no network) goes to the owner, which logs the text and shows
// `already_txt`. Every try of one name carries the same registration nonce
// until the server has answered it for good (wire.h).
class SendRegDate final : public OwnedExchangeRoutine<registration_script> {
 public:
  explicit SendRegDate(registration_script& owner);

 private:
  std::unique_ptr<WebRequest> build_request() override;
  void success_action(const WebRequest& reply) override;
  void failure_action(const WebRequest& failed) override;
  // Forgets the stored name and nonce if they are still this try's.
  void end_registration();

  std::string name_;
  std::string nonce_;
};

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
// owner's `response` and both boards.
class GetLevelRaitingNumerator final : public OwnedExchangeRoutine<gameplay_script> {
 public:
  GetLevelRaitingNumerator(gameplay_script& owner, int32_t level);

 private:
  std::unique_ptr<WebRequest> build_request() override;
  void success_action(const WebRequest& reply) override;

  int32_t level_;
};

// Submission of an endless score. Success logs "insert edless record"; a
// refusal for good ends the pending flag.
class insert_edless_record final : public OwnedExchangeRoutine<eless_player_script> {
 public:
  insert_edless_record(eless_player_script& owner, int32_t score);

 private:
  std::unique_ptr<WebRequest> build_request() override;
  void success_action(const WebRequest& reply) override;
  void failure_action(const WebRequest& failed) override;

  int32_t score_;
};

// The endless rating, for either of its two owners.
template <class Owner>
class GetRecords;

// Endless hero: the reply becomes `response` and the endless board.
template <>
class GetRecords<eless_player_script> final : public OwnedExchangeRoutine<eless_player_script> {
 public:
  explicit GetRecords(eless_player_script& owner);

 private:
  std::unique_ptr<WebRequest> build_request() override;
  void success_action(const WebRequest& reply) override;
};

// Menu: the reply becomes `response` and the record holder's two labels.
template <>
class GetRecords<menu_script> final : public OwnedExchangeRoutine<menu_script> {
 public:
  explicit GetRecords(menu_script& owner);

 private:
  std::unique_ptr<WebRequest> build_request() override;
  void success_action(const WebRequest& reply) override;
};

}  // namespace orbit::records
