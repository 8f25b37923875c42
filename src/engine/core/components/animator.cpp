// Animation player: state clock, compiled keyframes and pose; see animator.h.
#include "engine/components/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/scene.h"

namespace orbit {

namespace {

using nlohmann::json;

// The tracks a state may key, and where each compiles to.
struct TrackSpec {
  const char* name;
  // A pointer to member, so compile_state can pick the destination by name with out.*track.
  Animator::Track Animator::CompiledState::*track;
};
// The unknown-track message in compile_state spells these names out again, so a new track has to
// be added in both places.
constexpr TrackSpec kTracks[] = {
    {"scale", &Animator::CompiledState::scale}, {"alpha", &Animator::CompiledState::alpha},
    {"tint", &Animator::CompiledState::tint},   {"rotation", &Animator::CompiledState::rotation},
    {"frame", &Animator::CompiledState::frame},
};

// Returns the fault text, or "" on success; out is written only on success. Every track shares
// Vec3 storage, whatever number of components it uses.
std::string read_value(const std::string& track, const json& v, Vec3& out) {
  if (track == "tint") {
    if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() ||
        !v[2].is_number())
      return "a tint key's value is [r, g, b]";
    out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
    return "";
  }
  // Only the array form is handled here; a plain scale number falls through to the end of the
  // function.
  if (track == "scale" && v.is_array()) {
    if (v.size() != 2 || !v[0].is_number() || !v[1].is_number())
      return "a scale key's value is a number or [sx, sy]";
    out = {v[0].get<float>(), v[1].get<float>(), 1};
    return "";
  }
  if (track == "frame") {
    if (!v.is_number_integer() || v.get<int64_t>() < 0)
      return "a frame key's value is a frame number";
    out = {static_cast<float>(v.get<int64_t>()), 0, 0};
    return "";
  }
  if (!v.is_number()) return "a " + track + " key's value is a number";
  const float x = v.get<float>();
  // One scale number serves both axes, so 1.5 becomes {1.5, 1.5, 1}; alpha and rotation use x
  // alone.
  out = track == "scale" ? Vec3{x, x, 1} : Vec3{x, 0, 0};
  return "";
}

// Stops at the first fault and may leave out half filled, so the result is usable only when the
// returned text is empty.
std::string compile_state(const std::string& name, const json& def, Animator::CompiledState& out) {
  const std::string where = "state '" + name + "': ";
  if (!def.is_object()) return where + "expected {\"loop\", \"length\", \"keys\"}";
  // Rejecting unknown entries turns a misspelt name into a reported fault instead of a silently
  // used default.
  for (const auto& [key, value] : def.items())
    if (key != "loop" && key != "length" && key != "keys")
      return where + "unknown entry '" + key + "' (loop, length, keys)";
  if (def.contains("loop")) {
    if (!def["loop"].is_boolean()) return where + "loop is true or false";
    out.loop = def["loop"].get<bool>();
  }
  float last_key = 0;
  if (def.contains("keys")) {
    const json& keys = def["keys"];
    if (!keys.is_object()) return where + "keys maps track names to key lists";
    for (const auto& [track, list] : keys.items()) {
      const TrackSpec* spec = nullptr;
      for (const TrackSpec& s : kTracks)
        if (track == s.name) spec = &s;
      if (!spec)
        return where + "unknown track '" + track + "' (scale, alpha, tint, rotation, frame)";
      if (!list.is_array() || list.empty())
        return where + track + ": expected a list of [time, value]";
      Animator::Track& t = out.*(spec->track);
      for (const json& k : list) {
        if (!k.is_array() || k.size() != 2 || !k[0].is_number())
          return where + track + ": each key is [time, value]";
        const float time = k[0].get<float>();
        // Equal times are allowed and make a jump: with keys at 0, 1, 1 and 2, sampling at exactly
        // 1 takes the second of the pair. The ascending order is what the binary search in
        // sample() relies on.
        if (time < 0 || (!t.times.empty() && time < t.times.back()))
          return where + track + ": key times start at 0 or later and never go back";
        Vec3 v;
        if (auto err = read_value(track, k[1], v); !err.empty()) return where + err;
        t.times.push_back(time);
        t.values.push_back(v);
        // Taken across all tracks: if scale ends at 0.5 and alpha at 2, the default length is 2.
        last_key = std::max(last_key, time);
      }
    }
  }
  out.length = last_key;
  if (def.contains("length")) {
    if (!def["length"].is_number() || def["length"].get<float>() < 0)
      return where + "length is a number of seconds, 0 or more";
    // An explicit length may be shorter than the last key, which leaves later keys unreached, or
    // longer, which holds the last values until the end.
    out.length = def["length"].get<float>();
  }
  return "";
}

std::string compile_all(const json& states, std::map<std::string, Animator::CompiledState>& out) {
  if (!states.is_object()) return "states must map state names to definitions";
  for (const auto& [name, def] : states.items()) {
    // Built in a local and moved in only after success, so a faulty state never enters the map;
    // states compiled before it remain there.
    Animator::CompiledState compiled;
    if (auto err = compile_state(name, def, compiled); !err.empty()) return err;
    out[name] = std::move(compiled);
  }
  return "";
}

// The track's value at time t; `step` holds each key until the next one.
Vec3 sample(const Animator::Track& track, float t, bool step) {
  // The track must hold at least one key, since front() and back() are read at once; pose() checks
  // this before each call.
  const auto& times = track.times;
  if (t <= times.front()) return track.values.front();
  if (t >= times.back()) return track.values.back();
  // Finds the first key strictly later than t. The two early returns guarantee a key on either
  // side, so hi - 1 is valid. With times 0, 1, 3 and t = 2, hi is 2, lo is 1 and u is 0.5.
  const size_t hi =
      static_cast<size_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin());
  const size_t lo = hi - 1;
  if (step) return track.values[lo];
  const float span = times[hi] - times[lo];
  const float u = span > 0 ? (t - times[lo]) / span : 1.0f;
  return track.values[lo] + (track.values[hi] - track.values[lo]) * u;
}

}  // namespace

void Animator::describe(Reflector<Animator>& r) {
  // Writing the "state" property goes through play(), so it also restarts the clock and logs an
  // unknown name.
  r.field("states", &Animator::states_)
      .field("initial_state", &Animator::initial_state_)
      .field("speed", &Animator::speed_)
      .property<std::string>(
          "state", [](const Animator& a) { return a.state(); },
          [](Animator& a, const std::string& s) { a.play(s); });
}

bool Animator::has_state(const std::string& name) const {
  return states_.is_object() && states_.contains(name);
}

std::string Animator::validate() const {
  // Compiles into a throwaway map, because validate() is const and only the fault text matters.
  std::map<std::string, CompiledState> check;
  if (auto err = compile_all(states_, check); !err.empty()) return err;
  if (!initial_state_.empty() && !has_state(initial_state_))
    return "initial_state '" + initial_state_ + "' is not one of its states";
  return "";
}

void Animator::awake() {
  // Cleared first so a repeated call leaves no stale states. The fault text is dropped here;
  // validate() returns the same text for the same states.
  compiled_.clear();
  compile_all(states_, compiled_);
}

void Animator::play(const std::string& state) {
  if (!has_state(state)) {
    // A missing state is a scene fault; the player keeps what it shows.
    scene().services().log->write("Animator on " + object().path() + ": no state '" + state + "'");
    return;
  }
  // Playing the current state again rewinds it; speed is left alone.
  state_ = state;
  time_ = 0;
}

void Animator::start() {
  // A state already chosen through play() before this hook wins over the initial one.
  if (state_.empty() && !initial_state_.empty()) play(initial_state_);
}

void Animator::frame() {
  // The clock runs on unbounded, and backwards at negative speed; pose() does the wrapping and
  // clamping.
  time_ += scene().delta_time() * speed_;
}

AnimationPose Animator::pose() const {
  AnimationPose pose;
  auto it = compiled_.find(state_);
  if (it == compiled_.end()) return pose;
  const CompiledState& s = it->second;
  // A clock driven below zero shows the state's start.
  float t = std::max(time_, 0.0f);
  // The length test keeps fmod from dividing by zero, which would give NaN. With length 2 and
  // clock 5, a loop samples at 1 while a single run holds at 2.
  if (s.loop && s.length > 0)
    t = std::fmod(t, s.length);
  else
    t = std::min(t, s.length);
  // Tracks without keys keep the pose's neutral defaults.
  if (!s.scale.times.empty()) {
    const Vec3 v = sample(s.scale, t, false);
    pose.scale_x = v.x;
    pose.scale_y = v.y;
  }
  if (!s.alpha.times.empty()) pose.alpha = std::clamp(sample(s.alpha, t, false).x, 0.0f, 1.0f);
  if (!s.tint.times.empty()) pose.tint = sample(s.tint, t, false);
  if (!s.rotation.times.empty()) pose.rotation = sample(s.rotation, t, false).x;
  // Stepped, since blended frame numbers would name unrelated sprites: between keys 1 and 4 it
  // stays at 1.
  if (!s.frame.times.empty()) pose.frame = static_cast<int32_t>(sample(s.frame, t, true).x);
  return pose;
}

}  // namespace orbit
