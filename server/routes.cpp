// Handlers of the records exchanges; see routes.h.
#include "routes.h"

#include <chrono>

#include "daily_rules.h"
#include "rules.h"
#include "tokens.h"

namespace records {
namespace {

constexpr std::string_view kFormType = "application/x-www-form-urlencoded";

Reply text(unsigned status, Exchange exchange, std::string body) {
  Reply reply;
  reply.status = status;
  reply.body = std::move(body);
  reply.exchange = exchange;
  return reply;
}

// Compares the prefix with ASCII capitals folded to lower case, then looks at what follows it.
// "Application/X-WWW-Form-Urlencoded; charset=utf-8" passes, while a longer type that merely
// starts with the same letters is refused by the last check.
bool is_form_type(std::string_view content_type) {
  if (content_type.empty()) return true;  // a bare body is read as a form too
  if (content_type.size() < kFormType.size()) return false;
  for (std::size_t i = 0; i < kFormType.size(); ++i) {
    char c = content_type[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kFormType[i]) return false;
  }
  auto rest = content_type.substr(kFormType.size());
  return rest.empty() || rest[0] == ';' || rest[0] == ' ';
}

// The decoded form of a POST, or the 400 that refuses it.
Result<Form> read_form(const Request& request) {
  if (!is_form_type(request.content_type))
    return fail("expected an application/x-www-form-urlencoded form");
  return decode_form(request.body);
}

// The board and the player a place or run query names ("level_index" for a
// level board, "username"), or the 400's line that refuses it.
struct BoardQuery {
  int board = kEndlessBoard;
  std::string name;
};

// For the endless board level_index is not looked at, and `board` keeps its default. A target
// without '?' is read as an empty query. The name is returned as sent, so callers still have to
// pass it through lookup_key.
Result<BoardQuery> read_board_query(const Request& request, bool endless) {
  std::size_t q = request.target.find('?');
  auto query =
      decode_form(q == std::string_view::npos ? std::string_view{} : request.target.substr(q + 1));
  if (!query) return fail(query.error());
  BoardQuery named;
  if (!endless) {
    const std::string* level = form_field(*query, "level_index");
    if (!level) return fail("level_index is missing");
    auto index = parse_level_index(*level);
    if (!index) return fail(index.error());
    named.board = *index;
  }
  const std::string* name = form_field(*query, "username");
  if (!name) return fail("username is missing");
  if (auto problem = name_problem(*name)) return fail(*problem);
  named.name = *name;
  return named;
}

}  // namespace

Routes::Routes(Boards& boards, StoreWriter& writer, RateLimiter& limiter, RateLimiter& name_limiter,
               Metrics& metrics, int workers, bool shared_store)
    : boards_(boards),
      writer_(writer),
      limiter_(limiter),
      name_limiter_(name_limiter),
      metrics_(metrics),
      shared_store_(shared_store),
      clock_([] {
        // Seconds since the Unix epoch, read by insert_daily_record to decide whether a day is
        // still open. The server replaces this default through set_clock so that a configured skew
        // can be added.
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
      }) {
  // One reader for each worker. The rating handlers index this list with request.worker, so that
  // number must stay below `workers`.
  for (int i = 0; i < workers; ++i) readers_.push_back(std::make_unique<Boards::Reader>(boards_));
}

// Returns a reply when the answer is known at once, and nullopt when it will be sent later through
// the sink. A handler must do exactly one of the two for a request: callbacks send through
// `later`, and direct refusals are returned.
std::optional<Reply> Routes::handle(const Request& request, ReplySink& sink) {
  // Without a '?' find gives npos, and substr then takes the whole target.
  std::string_view path = request.target.substr(0, request.target.find('?'));
  struct Route {
    std::string_view path;
    Exchange exchange;
    Method method;
  };
  // Paths are compared byte for byte after the prefix is removed, so their odd spelling is part of
  // what a client must send. A new exchange needs a row here and a case in the switch below.
  static constexpr Route kRoutes[] = {
      {"registration.php", Exchange::registration, Method::post},
      {"insert_level_record.php", Exchange::insert_level_record, Method::post},
      {"get_level_raiting.php", Exchange::get_level_rating, Method::get},
      {"insert_edless_record.php", Exchange::insert_endless_record, Method::post},
      {"get_edless_raiting.php", Exchange::get_endless_rating, Method::get},
      {"get_level_place.php", Exchange::get_level_place, Method::get},
      {"get_edless_place.php", Exchange::get_endless_place, Method::get},
      {"get_level_run.php", Exchange::get_level_run, Method::get},
      {"get_edless_run.php", Exchange::get_endless_run, Method::get},
      {"insert_daily_record.php", Exchange::insert_daily_record, Method::post},
      {"get_daily_raiting.php", Exchange::get_daily_rating, Method::get},
      {"get_daily_place.php", Exchange::get_daily_place, Method::get},
      {"get_daily_run.php", Exchange::get_daily_run, Method::get},
  };
  const Route* route = nullptr;
  static constexpr Route kHealthz = {"/healthz", Exchange::healthz, Method::get};
  static constexpr Route kMetrics = {"/metrics", Exchange::metrics, Method::get};
  static constexpr Route kReadyz = {"/readyz", Exchange::readyz, Method::get};
  if (path == kHealthz.path) {
    route = &kHealthz;
  } else if (path == kReadyz.path) {
    route = &kReadyz;
  } else if (path == kMetrics.path) {
    route = &kMetrics;
  } else if (path.starts_with(kPrefix)) {
    for (const Route& r : kRoutes)
      if (path.substr(kPrefix.size()) == r.path) route = &r;
  }
  // The path is settled before the method, so an unknown path gets 404 whatever its method, and
  // 405 is kept for exchanges that exist.
  if (!route) return text(404, Exchange::other, "no such exchange");
  // HEAD is routed as GET and gets the same Reply built for it.
  Method method = request.method == Method::head ? Method::get : request.method;
  if (method != route->method) {
    Reply reply = text(405, route->exchange, "method not allowed");
    reply.allow = route->method == Method::get ? "GET, HEAD" : "POST";
    return reply;
  }

  // sink.keep() is called just for the exchanges that may answer after this function has returned.
  // The ratings and places come from memory and need no kept sink.
  switch (route->exchange) {
    case Exchange::registration:
      return registration(request, sink.keep());
    case Exchange::insert_level_record:
      return insert_record(request, sink.keep(), false);
    case Exchange::insert_endless_record:
      return insert_record(request, sink.keep(), true);
    case Exchange::get_level_rating:
      return level_rating(request);
    case Exchange::get_endless_rating:
      return endless_rating(request);
    case Exchange::get_level_place:
      return place(request, false);
    case Exchange::get_endless_place:
      return place(request, true);
    case Exchange::get_level_run:
      return proven_run(request, sink.keep(), false);
    case Exchange::get_endless_run:
      return proven_run(request, sink.keep(), true);
    case Exchange::insert_daily_record:
      return insert_daily_record(request, sink.keep());
    case Exchange::get_daily_rating:
    case Exchange::get_daily_place:
    case Exchange::get_daily_run:
      return daily_read(request, sink.keep(), route->exchange);
    case Exchange::healthz:
      return text(200, Exchange::healthz, "ok");
    case Exchange::readyz:
      readiness(sink.keep());
      return std::nullopt;
    case Exchange::metrics: {
      Reply reply = text(200, Exchange::metrics, metrics_.render(boards_.user_count()));
      reply.content_type = "text/plain; version=0.0.4; charset=utf-8";
      return reply;
    }
    case Exchange::other:
      break;
  }
  // Reached for Exchange::other, which no row of the route tables carries.
  return text(404, Exchange::other, "no such exchange");
}

std::optional<Reply> Routes::registration(const Request& request,
                                          const std::shared_ptr<ReplySink>& later) {
  constexpr Exchange kEx = Exchange::registration;
  // The token is spent before the form is read, so malformed requests count against the address
  // too.
  if (!limiter_.allow(request.peer)) return text(429, kEx, "too many requests; try again later");
  auto form = read_form(request);
  if (!form) return text(400, kEx, form.error());
  // "active_index" is accepted and ignored: the game always sends 0.
  const std::string* name = form_field(*form, "username");
  if (!name) return text(400, kEx, "username is missing");
  if (auto problem = name_problem(*name)) return text(400, kEx, *problem);
  const std::string key = name_key(*name);
  // The user a retry with the nonce would be: where names from before
  // share `key`, one of them, found by its kept key.
  const std::string holder = boards_.lookup_key(*name);
  // Optional: games that send none, and a nonce of "", register as before.
  const std::string* nonce = form_field(*form, "registration_nonce");
  // Folding an empty nonce into a null pointer lets each later test of `nonce` cover both cases.
  if (nonce && nonce->empty()) nonce = nullptr;
  if (nonce)
    if (auto problem = nonce_problem(*nonce)) return text(400, kEx, *problem);
  // This asks memory alone and spares the store a write that must fail. A name that looks free
  // here may still be taken, by a registration waiting in the queue or through another server, so
  // the store's answer in the callback below is the one that counts.
  if (boards_.name_taken(key)) {
    if (nonce) return retry_registration(holder, *nonce, later);
    return text(409, kEx, "username is taken");
  }
  auto token = new_token();
  if (!token) return text(500, kEx, "could not create a token; try again later");

  // The user record holds hashes only. The plain token travels in the callback until the reply
  // hands it to the game.
  NewUser user{normalized_name(*name), key, token_hash(*token),
               nonce ? token_hash(*nonce) : std::string()};
  StoredUser stored{0, user.name, user.token_hash, user.nonce_hash, key};
  // `name` and `nonce` point into `form`, which is gone by the time the callback runs, so the
  // callback needs its own copy.
  std::string sent_nonce = nonce ? *nonce : std::string();
  writer_.submit(std::move(user), [this, later, stored = std::move(stored), key, holder,
                                   sent_nonce = std::move(sent_nonce), token = std::move(*token)](
                                      Result<WriteOutcome> outcome) mutable {
    if (!outcome) return later->send(text(500, kEx, "could not save; try again later"));
    // The name may have been taken by this same game's earlier attempt through another server.
    // With a nonce that can be checked against the store; without one the name is simply taken.
    if (!outcome->applied && shared_store_ && !sent_nonce.empty())
      return retry_registration_from_store(holder, sent_nonce, later);
    if (!outcome->applied) return later->send(text(409, kEx, "username is taken"));
    // The id was 0 until now, since the store assigns it. The user enters memory before the reply
    // leaves, so a record sent straight after the reply finds its owner.
    stored.id = outcome->user_id;
    boards_.add_user(stored, key);
    later->send(text(200, kEx, std::move(token)));
  });
  return std::nullopt;
}

// A registration sent again with the nonce of the one that made the user:
// that one's reply never reached the game, so this one gets a fresh token,
// which replaces the token nobody received. Only the nonce's hash is kept,
// like the token's; any other nonce finds the name taken.
std::optional<Reply> Routes::retry_registration(const std::string& key, const std::string& nonce,
                                                const std::shared_ptr<ReplySink>& later) {
  constexpr Exchange kEx = Exchange::registration;
  auto user = boards_.find_user(key);
  // An unknown user, a user with no nonce left and a wrong nonce all get the same 409. An empty
  // hash means that no nonce can match any more, so it is tested before the comparison.
  if (!user || user->nonce_hash.empty() || !token_matches(nonce, user->nonce_hash))
    return text(409, kEx, "username is taken");
  auto token = new_token();
  if (!token) return text(500, kEx, "could not create a token; try again later");
  // The old nonce hash goes along as a condition. If a submission retires the nonce while this
  // write is queued, the store does not apply the change, and the token already in use stays
  // valid.
  NewToken change{user->id, user->nonce_hash, token_hash(*token)};
  // Copied before `change` is moved into the queue, because the callback needs it to update
  // memory.
  std::string hash = change.token_hash;
  writer_.submit(std::move(change),
                 [this, later, key, hash = std::move(hash),
                  token = std::move(*token)](Result<WriteOutcome> outcome) mutable {
                   if (!outcome)
                     return later->send(text(500, kEx, "could not save; try again later"));
                   if (!outcome->applied) return later->send(text(409, kEx, "username is taken"));
                   // Memory follows the store and not the other way round: after a failed or
                   // declined write the old token hash still stands here.
                   boards_.replace_token(key, hash);
                   later->send(text(200, kEx, std::move(token)));
                 });
  return std::nullopt;
}

// The name was taken through another server of a shared store, so this one
// has not seen the user yet: the store knows it, and its nonce.
void Routes::retry_registration_from_store(const std::string& key, const std::string& nonce,
                                           const std::shared_ptr<ReplySink>& later) {
  writer_.submit(FindUser{key}, [this, later, key, nonce](Result<WriteOutcome> outcome) {
    constexpr Exchange kEx = Exchange::registration;
    if (!outcome) return later->send(text(500, kEx, "could not save; try again later"));
    if (!outcome->applied) return later->send(text(409, kEx, "username is taken"));
    // retry_registration looks the user up in memory, so the store's answer has to be added first.
    boards_.add_user(outcome->found, key);
    // A reply returned by the nested call has nobody else to send it, since handle() returned long
    // ago. Nullopt means that the nested call has queued its own write and will answer from there.
    if (auto reply = retry_registration(key, nonce, later)) later->send(std::move(*reply));
  });
}

// Checks what needs no owner first (fields, value, run), then the token, and hands over to
// submit_best once a user is known. A malformed request is therefore a 400 even when its token is
// wrong too.
std::optional<Reply> Routes::insert_record(const Request& request,
                                           const std::shared_ptr<ReplySink>& later, bool endless) {
  const Exchange ex = endless ? Exchange::insert_endless_record : Exchange::insert_level_record;
  if (!limiter_.allow(request.peer)) return text(429, ex, "too many requests; try again later");
  auto form = read_form(request);
  if (!form) return text(400, ex, form.error());

  const std::string* name = form_field(*form, "username");
  if (!name) return text(400, ex, "username is missing");
  int board = kEndlessBoard;
  std::int64_t value = 0;
  if (endless) {
    const std::string* score = form_field(*form, "edless_record");
    if (!score) return text(400, ex, "edless_record is missing");
    auto parsed = parse_endless_score(*score);
    if (!parsed) return text(400, ex, parsed.error());
    value = *parsed;
  } else {
    const std::string* record = form_field(*form, "record");
    const std::string* level = form_field(*form, "level_index");
    if (!record) return text(400, ex, "record is missing");
    if (!level) return text(400, ex, "level_index is missing");
    auto tenths = parse_level_tenths(*record);
    if (!tenths) return text(400, ex, tenths.error());
    auto index = parse_level_index(*level);
    if (!index) return text(400, ex, index.error());
    board = *index;
    value = *tenths;
  }

  // Shared and constant, so the callbacks that carry it through the store lookup and the replay
  // copy a pointer rather than the run. Null from here on means a record without proof.
  std::shared_ptr<const orbit::records::Run> run;
  // A run that is present must parse, even where unproven records are accepted; it is not quietly
  // dropped to make the record an unproven one.
  if (const std::string* field = form_field(*form, orbit::records::kRunField)) {
    std::string why;
    auto parsed = orbit::records::parse_run(*field, why);
    if (!parsed) return text(400, ex, "run: " + why);
    run = std::make_shared<const orbit::records::Run>(std::move(*parsed));
  } else if (!proof_.accept_unproven) {
    return text(400, ex,
                "the record carries no run to prove it; this server keeps proven records only "
                "(update the game)");
  }

  // One answer for every ownership failure, so the reply says nothing about
  // which names exist or which part was wrong.
  const std::string* token = form_field(*form, "token");
  if (!token) return text(403, ex, "unknown user or wrong token");
  std::string key = boards_.lookup_key(*name);
  if (auto user = boards_.find_user(key))
    return submit_best(*user, key, *token, board, value, run, ex, later);
  // With one process, memory holds every registered user, so a miss is final and costs no trip to
  // the store.
  if (!shared_store_) return text(403, ex, "unknown user or wrong token");
  // Registered through another server: the store knows. Users never change
  // once added, so what it answers may be kept.
  writer_.submit(FindUser{key}, [this, later, key, token = *token, board, value, run,
                                 ex](Result<WriteOutcome> outcome) {
    if (!outcome) return later->send(text(500, ex, "could not save; try again later"));
    if (!outcome->applied) return later->send(text(403, ex, "unknown user or wrong token"));
    boards_.add_user(outcome->found, key);
    // Built from the store's answer itself. The `true` passed below marks it as such, so that a
    // token mismatch ends in 403 instead of another lookup.
    UserAuth user{outcome->found.id, outcome->found.token_hash, outcome->found.nonce_hash};
    if (auto reply = submit_best(user, key, token, board, value, run, ex, later, true))
      later->send(std::move(*reply));
  });
  return std::nullopt;
}

// The steps run from cheap to dear: token, the name's budget, comparison with the best in memory,
// replay, write. It may be called from a handler or from a writer callback, so it returns its
// immediate replies and leaves the sending to the caller.
std::optional<Reply> Routes::submit_best(const UserAuth& user, const std::string& key,
                                         const std::string& token, int board, std::int64_t value,
                                         std::shared_ptr<const orbit::records::Run> run,
                                         Exchange ex, const std::shared_ptr<ReplySink>& later,
                                         bool from_store) {
  if (!token_matches(token, user.token_hash)) {
    // Another server of a shared store may have handed out a fresh token
    // that this one has not seen: the store decides.
    if (!shared_store_ || from_store) return text(403, ex, "unknown user or wrong token");
    // Everything is captured by value, because the references passed in belong to a caller that
    // will have returned. The second call has from_store set, so there is at most one such lookup
    // for a submission.
    writer_.submit(FindUser{key}, [this, later, key, token, board, value, run,
                                   ex](Result<WriteOutcome> outcome) {
      if (!outcome) return later->send(text(500, ex, "could not save; try again later"));
      if (!outcome->applied) return later->send(text(403, ex, "unknown user or wrong token"));
      boards_.add_user(outcome->found, key);
      UserAuth fresh{outcome->found.id, outcome->found.token_hash, outcome->found.nonce_hash};
      if (auto reply = submit_best(fresh, key, token, board, value, run, ex, later, true))
        later->send(std::move(*reply));
    });
    return std::nullopt;
  }
  // Counted only once the token matched: nobody can spend another player's
  // budget by posting under their name.
  if (!name_limiter_.allow(key))
    return text(429, ex, "too many submissions for this user; try again later");
  // Where memory alone may answer: one process, and no nonce left to
  // retire. A shared store checks the token itself, since another server
  // may have replaced it a moment ago.
  const bool checked = shared_store_ || !user.nonce_hash.empty();
  // The shortcut saves a replay and a write for a value that cannot become the best. A checked
  // submission must go on even if it is no better, because the store still has to confirm the
  // token and retire the nonce.
  if (!checked && !boards_.improves(user.id, board, value)) return text(200, ex, "best unchanged");
  // An empty hash is the signal to keep_best that the store need not check the token.
  const std::string token_hash = checked ? user.token_hash : std::string();
  if (!run) {
    // The 0 is a placeholder for the submission number, which keep_best fills in. A null run gets
    // this far only where accept_unproven let it through.
    keep_best({user.id, board, value, 0, false}, ex, later, key, token_hash);
    return std::nullopt;
  }
  if (!proof_.verifier)
    return text(503, ex, "records cannot be proven here just now; try again later");
  // The replay's value is the one kept; it equals the claim or is refused.
  const bool queued = proof_.verifier->submit(
      {*run, board, value},
      [this, later, id = user.id, board, run, ex, key, token_hash](Proof proof) {
        if (!proof.proven) return later->send(text(422, ex, proof.refusal));
        // The run is encoded again from its parsed form, so what is stored does not depend on how
        // the request spelled it.
        keep_best({id, board, proof.value, 0, true, orbit::records::encode_run(*run)}, ex, later,
                  key, token_hash);
      });
  if (!queued) return text(503, ex, "too many runs to prove just now; try again later");
  return std::nullopt;
}

// Shared end of proven and unproven submissions: it numbers the best, queues it, and brings memory
// in line once the store has answered.
void Routes::keep_best(StoredBest best, Exchange ex, const std::shared_ptr<ReplySink>& later,
                       const std::string& key, const std::string& token_hash) {
  // Numbered here and not on arrival, so on a single server two equal values rank in the order in
  // which they got past their replays, not the order in which they were posted.
  best.seq = boards_.next_seq();
  const bool checked = !token_hash.empty();
  Write write = best;
  if (checked) write = CheckedBest{best, token_hash};
  writer_.submit(std::move(write),
                 [this, later, best, ex, key, checked](Result<WriteOutcome> outcome) mutable {
                   if (!outcome)
                     return later->send(text(500, ex, "could not save; try again later"));
                   // Refused and not applied are different answers: the first means the token was
                   // replaced and gives 403, the second that the best did not improve and gives
                   // 200. Refusal has to be tested first, before the nonce is retired in memory.
                   if (outcome->refused)
                     return later->send(text(403, ex, "unknown user or wrong token"));
                   // Done even when the best is unchanged, because the store has accepted the
                   // token by then.
                   if (checked) boards_.retire_nonce(key);
                   if (!outcome->applied) return later->send(text(200, ex, "best unchanged"));
                   best.seq = outcome->seq;  // a shared store numbers submissions itself
                   // An unproven best that is not to be shown is kept in the store but left out of
                   // memory; the player is told "new best" all the same.
                   if (best.proven || proof_.show_unproven) boards_.add_best(best);
                   later->send(text(200, ex, "new best"));
                 });
}
std::optional<Reply> Routes::proven_run(const Request& request,
                                        const std::shared_ptr<ReplySink>& later, bool endless) {
  const Exchange ex = endless ? Exchange::get_endless_run : Exchange::get_level_run;
  // Read from the store, through the writer: counted like a write.
  if (!limiter_.allow(request.peer)) return text(429, ex, "too many requests; try again later");
  auto named = read_board_query(request, endless);
  if (!named) return text(400, ex, named.error());
  // The callback captures no `this`: it touches nothing but the outcome and the sink.
  writer_.submit(
      FindRun{boards_.lookup_key(named->name), named->board},
      [later, ex](Result<WriteOutcome> outcome) {
        if (!outcome) return later->send(text(500, ex, "could not read; try again later"));
        // Like a place: a name with no proven run tells nothing more.
        later->send(text(200, ex, outcome->applied ? outcome->run : std::string("no proven run")));
      });
  return std::nullopt;
}

// Refuses in three stages: 400 for fields that cannot be read, 422 for a closed day or a run that
// does not fit the day, and 403 for the token. Only then is the user looked up and the claim
// passed to submit_daily.
std::optional<Reply> Routes::insert_daily_record(const Request& request,
                                                 const std::shared_ptr<ReplySink>& later) {
  constexpr Exchange kEx = Exchange::insert_daily_record;
  if (!limiter_.allow(request.peer)) return text(429, kEx, "too many requests; try again later");
  auto form = read_form(request);
  if (!form) return text(400, kEx, form.error());
  const std::string* name = form_field(*form, "username");
  if (!name) return text(400, kEx, "username is missing");
  const std::string* date = form_field(*form, "daily_date");
  if (!date) return text(400, kEx, "daily_date is missing");
  auto day = parse_daily_date(*date);
  if (!day) return text(400, kEx, day.error());
  const std::string* score = form_field(*form, "daily_record");
  if (!score) return text(400, kEx, "daily_record is missing");
  auto claimed = parse_endless_score(*score);
  if (!claimed) return text(400, kEx, claimed.error());
  // Unproven daily records are never kept, whatever --accept-unproven says:
  // no game without runs ever sent one.
  const std::string* field = form_field(*form, orbit::records::kRunField);
  if (!field) return text(400, kEx, "the record carries no run to prove it");
  std::string why;
  auto parsed = orbit::records::parse_run(*field, why);
  if (!parsed) return text(400, kEx, "run: " + why);
  // The clock is read once, on arrival. A run posted in time is not turned away by these handlers
  // if the day closes while it waits to be replayed.
  if (auto closed = daily_board_closed(*day, clock_())) return text(422, kEx, *closed);
  if (auto problem = daily_run_problem(*parsed, *day)) return text(422, kEx, *problem);

  const std::string* token = form_field(*form, "token");
  if (!token) return text(403, kEx, "unknown user or wrong token");
  // The run is moved into shared ownership after its last check, so copying the claim into
  // callbacks stays cheap.
  DailyClaim claim{*day, *claimed, std::make_shared<const orbit::records::Run>(std::move(*parsed))};
  const std::string key = boards_.lookup_key(*name);
  // An unknown user is passed on as an empty optional, and submit_daily treats it like a wrong
  // token.
  return submit_daily(boards_.find_user(key), key, *token, std::move(claim), later, false);
}

std::optional<Reply> Routes::submit_daily(std::optional<UserAuth> user, const std::string& key,
                                          const std::string& token, DailyClaim claim,
                                          const std::shared_ptr<ReplySink>& later,
                                          bool from_store) {
  constexpr Exchange kEx = Exchange::insert_daily_record;
  if (!user || !token_matches(token, user->token_hash)) {
    // Registered, or given a fresh token, through another server of a
    // shared store: the store decides.
    if (!shared_store_ || from_store) return text(403, kEx, "unknown user or wrong token");
    // Same single detour as in submit_best: the store's user is put into memory, then the claim is
    // tried again with from_store set, which makes a second mismatch final.
    writer_.submit(FindUser{key}, [this, later, key, token, claim](Result<WriteOutcome> outcome) {
      if (!outcome) return later->send(text(500, kEx, "could not save; try again later"));
      if (!outcome->applied) return later->send(text(403, kEx, "unknown user or wrong token"));
      boards_.add_user(outcome->found, key);
      UserAuth found{outcome->found.id, outcome->found.token_hash, outcome->found.nonce_hash};
      if (auto reply = submit_daily(found, key, token, claim, later, true))
        later->send(std::move(*reply));
    });
    return std::nullopt;
  }
  // This is the limiter submit_best uses, under the same key, so daily and ordinary submissions
  // draw on one budget for each player.
  if (!name_limiter_.allow(key))
    return text(429, kEx, "too many submissions for this user; try again later");
  if (!proof_.verifier)
    return text(503, kEx, "records cannot be proven here just now; try again later");
  // Replayed as a claim on the endless board. There is no test for improvement beforehand, because
  // memory holds no daily bests to compare with; a run that turns out no better still costs a
  // replay.
  const bool queued = proof_.verifier->submit(
      {*claim.run, kEndlessBoard, claim.score},
      [this, later, id = user->id, token_hash = user->token_hash, key, claim](Proof proof) {
        if (!proof.proven) return later->send(text(422, kEx, proof.refusal));
        // The token hash goes with each daily best, on a single server as well, so the store
        // checks the token again at the moment of writing.
        DailyBest best{
            claim.day, id, proof.value, boards_.next_seq(), orbit::records::encode_run(*claim.run),
            token_hash};
        writer_.submit(std::move(best), [this, later, key](Result<WriteOutcome> outcome) {
          if (!outcome) return later->send(text(500, kEx, "could not save; try again later"));
          if (outcome->refused) return later->send(text(403, kEx, "unknown user or wrong token"));
          // Anything not refused has proven the token, so the nonce goes even when the best stays
          // as it was. No add_best follows, since the daily boards are read from the store.
          boards_.retire_nonce(key);
          later->send(text(200, kEx, outcome->applied ? "new best" : "best unchanged"));
        });
      });
  if (!queued) return text(503, kEx, "too many runs to prove just now; try again later");
  return std::nullopt;
}

// Serves three exchanges with one FindDaily. They differ in whether a name is required, whether
// the run is asked for, and which part of the outcome the callback writes out.
std::optional<Reply> Routes::daily_read(const Request& request,
                                        const std::shared_ptr<ReplySink>& later, Exchange ex) {
  // Read from the store, through the writer: counted like a write.
  if (!limiter_.allow(request.peer)) return text(429, ex, "too many requests; try again later");
  const std::size_t q = request.target.find('?');
  auto query =
      decode_form(q == std::string_view::npos ? std::string_view{} : request.target.substr(q + 1));
  if (!query) return text(400, ex, query.error());
  const std::string* date = form_field(*query, "daily_date");
  if (!date) return text(400, ex, "daily_date is missing");
  auto day = parse_daily_date(*date);
  if (!day) return text(400, ex, day.error());
  FindDaily find;
  find.day = *day;
  find.top = static_cast<int>(boards_.board_size());
  find.run = ex == Exchange::get_daily_run;
  // The run exchange names a player or, without one, asks for the first place's.
  const std::string* name = form_field(*query, "username");
  if (!name && ex == Exchange::get_daily_place) return text(400, ex, "username is missing");
  // Without a name, name_key stays empty, which for the run exchange means the first place. A
  // username sent to the rating exchange is still validated, though the reply does not use it.
  if (name) {
    if (auto problem = name_problem(*name)) return text(400, ex, *problem);
    find.name_key = boards_.lookup_key(*name);
  }
  writer_.submit(std::move(find), [later, ex](Result<WriteOutcome> outcome) {
    if (!outcome) return later->send(text(500, ex, "could not read; try again later"));
    // Judged by the run itself rather than by `applied`, so an empty run gives the plain "no
    // proven run" line with status 200.
    if (ex == Exchange::get_daily_run)
      return later->send(
          text(200, ex, outcome->run.empty() ? std::string("no proven run") : outcome->run));
    if (ex == Exchange::get_daily_place)
      return later->send(text(200, ex, format_place(kEndlessBoard, outcome->place)));
    // Rows are written in the order the store returned them. A day without records gives an empty
    // body and still a 200.
    std::string board;
    for (const RankedBest& row : outcome->rows)
      append_entry(board, row.name, kEndlessBoard, row.best.value);
    later->send(text(200, ex, std::move(board)));
  });
  return std::nullopt;
}

void Routes::readiness(const std::shared_ptr<ReplySink>& later) {
  // The probe waits in the same queue as the writes, so it answers for the path they take.
  // /healthz, by contrast, replies without touching the store.
  writer_.submit(Probe{}, [later](Result<WriteOutcome> outcome) {
    // It is enough that the query ran; `applied` says nothing here.
    if (outcome) return later->send(text(200, Exchange::readyz, "ready"));
    later->send(text(503, Exchange::readyz, "the store does not answer"));
  });
}

namespace {

// The query the game sends, "level_index=" and digits: its value as
// decode_form would give it, without building the form.
std::optional<std::string_view> plain_level_index(std::string_view query) {
  constexpr std::string_view kKey = "level_index=";
  // Returning nullopt is not an error but sends the caller to decode_form. "level_index=7" yields
  // "7", while "level_index=7&x=1" stops at the '&' and takes the longer way.
  if (!query.starts_with(kKey) || query.size() == kKey.size()) return std::nullopt;
  std::string_view digits = query.substr(kKey.size());
  for (char c : digits)
    if (c < '0' || c > '9') return std::nullopt;
  // A view into the request's own target, valid as long as the request is.
  return digits;
}

}  // namespace

Reply Routes::level_rating(const Request& request) {
  constexpr Exchange kEx = Exchange::get_level_rating;
  std::size_t q = request.target.find('?');
  std::string_view query =
      q == std::string_view::npos ? std::string_view{} : request.target.substr(q + 1);
  // Keeps the decoded text alive outside the else branch. `form` dies at the end of that branch,
  // and a view into it would dangle.
  std::string decoded;
  std::string_view level;
  if (auto digits = plain_level_index(query)) {
    level = *digits;
  } else {
    auto form = decode_form(query);
    if (!form) return text(400, kEx, form.error());
    const std::string* field = form_field(*form, "level_index");
    if (!field) return text(400, kEx, "level_index is missing");
    decoded = *field;
    level = decoded;
  }
  // Both ways meet here, so the fast one skips the decoding but not the range check.
  auto index = parse_level_index(level);
  if (!index) return text(400, kEx, index.error());
  Reply reply = text(200, kEx, {});
  // The body comes from the reader of the worker handling the request, and the slot is the board's
  // own index. `body` itself stays empty.
  reply.shared_body = readers_[request.worker]->text(*index);
  reply.cache_slot = *index;
  return reply;
}

Reply Routes::endless_rating(const Request& request) {
  // Any query on this exchange is ignored, so it has no 400 to give.
  Reply reply = text(200, Exchange::get_endless_rating, {});
  reply.shared_body = readers_[request.worker]->text(kEndlessBoard);
  reply.cache_slot = kEndlessBoard;
  return reply;
}

Reply Routes::place(const Request& request, bool endless) {
  const Exchange ex = endless ? Exchange::get_endless_place : Exchange::get_level_place;
  auto named = read_board_query(request, endless);
  if (!named) return text(400, ex, named.error());
  // Answered from memory and without spending a rate token, unlike the run and daily reads. A name
  // with no place is not an error: format_place writes the line in either case and the status
  // stays 200.
  return text(
      200, ex,
      format_place(named->board, boards_.place(named->board, boards_.lookup_key(named->name))));
}

}  // namespace records
