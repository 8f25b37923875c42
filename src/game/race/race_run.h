// What every race shares: the fetch of a board's proven run (the records
// server's run exchanges answer with the run field's text or "no proven
// run", records/board_run.h) and the start of its ghost's rebuild, once the
// run is known to be of the mode and content the player's scene plays.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "proof/ghost_rebuild.h"
#include "records/board_run.h"
#include "records/exchange_routine.h"

namespace orbit {
class Scene;
struct Services;
}  // namespace orbit

namespace orbit::race {

// A GET of `address`: the reply (an error status too) goes to
// owner.take_run(key, reply), a network failure to owner.fetch_failed(key).
// The key lets an owner tell a late reply from the one it waits for.
template <class Owner>
class GetRaceRun final : public records::OwnedExchangeRoutine<Owner> {
 public:
  GetRaceRun(Owner& owner, std::string address, int64_t key)
      : records::OwnedExchangeRoutine<Owner>(owner, records::Method::get),
        address_(std::move(address)),
        key_(key) {}

 private:
  std::unique_ptr<WebRequest> build_request() override { return this->http().get(address_); }
  void success_action(const WebRequest& reply) override {
    this->owner().take_run(key_, records::read_board_run(reply.http_error(), reply.text()));
  }
  void failure_action(const WebRequest& failed) override {
    records::ExchangeRoutine::failure_action(failed);
    this->owner().fetch_failed(key_);
  }

  std::string address_;
  int64_t key_;
};

// Starts rebuilding the ghost of `run` off the frame; none when the run is
// not of `mode` or was played on other content than `scene`'s, or the game
// has no scenes or types to replay it with.
std::unique_ptr<proof::GhostRebuild> rebuild_ghost(const Scene& scene, Services& services,
                                                   const records::Run& run, records::RunMode mode);

}  // namespace orbit::race
