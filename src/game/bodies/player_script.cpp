// The level hero's frame (facing, blinking, take-off, drifting), its contact
// handler (landing, stage advance, deaths by asteroid and black hole) and
// its advertisement slot; see player_script.h.
#include "bodies/player_script.h"

#include <cmath>

#include "bodies/level_controller.h"
#include "bodies/planet_script.h"
#include "engine/components/animator.h"
#include "engine/components/audio_source.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/random.h"
#include "engine/scene.h"
#include "engine/services.h"

namespace orbit {

// The names here are what scene files and scripts see. again_1 and outside are also started by
// these strings through invoke, so a renamed operation must change in both places.
void player_script::describe(Reflector<player_script>& r) {
  r.field("advertise_possible", &player_script::advertise_possible)
      .field("lose_sound", &player_script::lose_sound)
      .field("aha_sound", &player_script::aha_sound)
      .field("blink_sound", &player_script::blink_sound)
      .field("scream_sound", &player_script::scream_sound)
      .field("jump_sound", &player_script::jump_sound)
      .private_field("player", &player_script::player)
      .field("anim", &player_script::anim)
      .field("flight_effect", &player_script::flight_effect)
      .field("lose_time", &player_script::lose_time)
      .field("planet_explotion_dead", &player_script::planet_explotion_dead)
      .field("planet", &player_script::planet)
      .field("asteroid_dead", &player_script::asteroid_dead)
      .field("black_hole_dead", &player_script::black_hole_dead)
      .private_field("rand_for_blink", &player_script::rand_for_blink)
      .private_field("time_for_blink", &player_script::time_for_blink)
      .field("is_explotion_planet", &player_script::is_explotion_planet)
      .private_field("once", &player_script::once)
      .field("partical_system", &player_script::partical_system)
      .field("_once", &player_script::_once)
      .field("once_3", &player_script::once_3)
      .operation("again_1", &player_script::again_1)
      .operation("outside", &player_script::outside)
      .operation("explosion_planet_lose", &player_script::explosion_planet_lose)
      .operation("RequestInterstitial", &player_script::RequestInterstitial)
      .operation("showInterstitial", &player_script::showInterstitial);
}

// Collects every missing part into one message, so lacking aha_sound and jump_sound gives "set in
// the scene: aha_sound, jump_sound"; an empty string means the hero is complete. The body and
// animator are looked up on the object because start() fills those two fields later. planet is not
// required, since null means the hero is in flight.
std::string player_script::validate() const {
  std::string missing;
  auto need = [&](bool present, const char* name) {
    if (!present) missing += std::string(missing.empty() ? "" : ", ") + name;
  };
  need(object().get<RigidBody2D>() != nullptr, "a RigidBody2D on the hero");
  need(object().get<Animator>() != nullptr, "an Animator on the hero");
  need(bool(lose_sound), "lose_sound");
  need(bool(aha_sound), "aha_sound");
  need(bool(blink_sound), "blink_sound");
  need(bool(scream_sound), "scream_sound");
  need(bool(jump_sound), "jump_sound");
  need(bool(flight_effect), "flight_effect");
  need(bool(partical_system), "partical_system");
  return missing.empty() ? "" : "set in the scene: " + missing;
}

void player_script::start() {
  player = object().get<RigidBody2D>();
  anim = object().get<Animator>();
  // Lets the first landing count even on a moving planet, which takes the hero only while this
  // flag is set.
  once_3 = true;
  RequestInterstitial();
}

void player_script::frame() {
  // Runs before the controller is looked up, so the hero turns towards its planet outside a run
  // too.
  face_planet();
  LevelController* controller = level_controller(*this);
  if (!controller) {
    faults_.report(log(), "player_script: no active \"GamePlayscript\" with a gameplay_script");
    return;
  }
  if (!controller->is_playing()) return;
  blink();
  if (planet) stand();
  // Also in the frame of a take-off.
  if (!planet) drift(*controller);
}

// A planet straight above lies at 90 degrees, which gives theta 0, an unrotated hero. The step is
// a fixed amount per frame, not scaled by the frame time.
void player_script::face_planet() {
  if (!planet) return;
  const Vec3 d = planet->transform().position() - transform().position();
  // At this angle the hero's local up axis points at the planet's centre.
  const float theta = direction_degrees(d) - 90.0f;
  transform().set_rotation(
      rotation_step(transform().rotation(), Quat::from_z_degrees(theta), kFacingStep));
}

void player_script::blink() {
  time_for_blink += delta_time();
  // While on an explosive planet the timer keeps growing, so the roll comes
  // in the first frame after the flag clears.
  if (time_for_blink <= kBlinkPeriod || is_explotion_planet) return;
  // The upper end is excluded, so the roll is 0 to 9 and 5 or more blinks half the time. The timer
  // restarts after either result.
  rand_for_blink = static_cast<float>(random().range(0, 10));
  if (rand_for_blink >= 5) {
    anim->play("blink_anim");
    blink_sound->play();
  }
  rand_for_blink = 0;
  time_for_blink = 0;
}

void player_script::stand() {
  flight_effect->set_active(false);
  planet_script* ground = planet->get<planet_script>();
  if (ground) {
    // Written every frame of standing. An unreceptive planet neither pulls nor holds the hero, so
    // the launch is not drawn back; the planet turns receptive again when a body leaves its
    // gravity area.
    ground->is_possible = false;
  } else {
    faults_.report(log(), "player_script: the planet " + planet->path() + " has no planet_script");
  }
  partical_system->set_active(true);
  if (tapped()) take_off(*planet);
}

void player_script::take_off(SceneObject& from) {
  planet_script* ground = from.get<planet_script>();
  black_hole_dead = false;
  const Vec2 d = (from.transform().position() - transform().position()).xy();
  // d points at the planet, so the negative factor pushes away from it. With the planet 3 units
  // below, d is (0, -3), its unit vector (0, -1) and the force (0, 620); normalizing keeps the
  // launch equally strong on planets of any size.
  player->add_force(d.normalized() * -kLaunchForce);
  jump_sound->play();
  pulse_haptics(HapticPulse::launch);
  SceneObject* space = find("FreeSpace");
  if (!space) faults_.report(log(), "player_script: no active object \"FreeSpace\" in the scene");
  // Detaches the hero from the planet it was parented to on landing, so that the planet's motion
  // no longer carries it.
  object().set_parent(space);
  if (ground) ground->is_orbite = false;
  const bool moving = ground && ground->moving_planet;
  // Until again_1 sets once_3, a moving planet cannot take the hero; the pause is 0.3 s after
  // leaving a moving planet and 0.2 s otherwise.
  invoke("again_1", moving ? kMovingPlanetRelanding : kStillPlanetRelanding);
  _once = false;
  // Ends the standing state. frame() tests planet again after stand(), so drifting time starts to
  // count in this same frame.
  planet = nullptr;
  flight_effect->set_active(true);
  anim->play("flight_anim");
  once = false;
}

void player_script::drift(LevelController& controller) {
  lose_time += delta_time();
  // Exactly 2.4 s is still alive. The two flags mark deaths that have already reported their own
  // loss; a black hole sets asteroid_dead as well.
  if (lose_time <= kDriftLimit || asteroid_dead || planet_explotion_dead) return;
  advertise_possible += 1;
  // The third counted loss tries to show an advertisement. The count returns to 0 even if none was
  // loaded, so the next try comes three losses later.
  if (advertise_possible >= kLossesPerAd) {
    showInterstitial();
    advertise_possible = 0;
  }
  // Clears is_play, so this runs once per loss.
  controller.Lose();
  // Plays the loss effects once per flight; take_off() clears the flag again.
  if (!once) {
    once = true;
    partical_system->set_active(false);
    lose_sound->play();
    pulse_haptics(HapticPulse::death);
  }
}

void player_script::on_contact_begin(const Collision& other) {
  if (!other.object) return;
  SceneObject& touched = *other.object;
  const std::string tag(other.tag);
  if (tag == "planet") touch_planet(touched);

  LevelController* controller = level_controller(*this);
  if (!controller) {
    faults_.report(log(), "player_script: no active \"GamePlayscript\" with a gameplay_script");
    return;
  }
  // Comes before the death tests, so an asteroid hit as the first contact after a launch still
  // moves the stage on before the run is lost.
  if (!_once) advance_stage(*controller);
  if (tag == "asteroid" && controller->is_playing()) die_by_impact(*controller, touched, false);
  if (tag == "black_hole" && controller->is_playing()) die_by_impact(*controller, touched, true);
}

void player_script::touch_planet(SceneObject& touched) {
  const planet_script* ground = touched.get<planet_script>();
  if (!ground) {
    faults_.report(log(), "player_script: " + touched.path() +
                              " is tagged \"planet\" but has no planet_script");
    return;
  }
  // A still planet always takes the hero; a moving one only once the
  // re-landing pause after the last take-off is over.
  if (!ground->moving_planet) once_3 = true;
  // Landing proper: stop, remember the planet, ride along as its child and restart the drift time.
  // A touch during the pause skips this but still updates the explosive flag below.
  if (once_3) {
    is_explotion_planet = false;
    aha_sound->play();
    player->set_velocity({0, 0});
    planet = &touched;
    object().set_parent(&touched);
    once_3 = false;
    lose_time = 0;
  }
  if (!ground->explosive_planet) {
    is_explotion_planet = false;
    anim->play("return");
  } else {
    is_explotion_planet = true;
  }
}

void player_script::advance_stage(LevelController& controller) {
  controller.advance_stage();
  // Further contacts leave the stage alone until take_off() clears this.
  _once = true;
}

void player_script::die_by_impact(LevelController& controller, SceneObject& touched,
                                  bool black_hole) {
  once_3 = true;
  log().write("explotion_animation");
  controller.asteroid_lose();
  // Set for black holes too: it keeps drift() from reporting a second loss and an explosive planet
  // from blowing up a hero already dead.
  asteroid_dead = true;
  // The black hole holds the hero still for a while and stays; an asteroid
  // is gone with the impact.
  if (black_hole) black_hole_dead = true;
  player->set_velocity({0, 0});
  flight_effect->set_active(false);
  if (!black_hole) scene().destroy(touched);
  anim->play("asteroid_dead");
  partical_system->set_active(false);
  // The 1.5 s delay leaves the death animation in view before outside() moves the hero away.
  invoke("outside", kOutsideDelay);
  scream_sound->play();
  pulse_haptics(HapticPulse::death);
}

void player_script::again_1() {
  once_3 = true;
}

void player_script::outside() {
  transform().set_position(kOutOfSight);
}

// Called by planet_script while it explodes; the planet sets the hero's own flags itself.
void player_script::explosion_planet_lose() {
  if (LevelController* controller = level_controller(*this))
    controller->explosion_planet_Lose();
  else
    faults_.report(log(), "player_script: no active \"GamePlayscript\" with a gameplay_script");
}

void player_script::RequestInterstitial() {
  interstitial.request(services(), services().build.ad_unit_gameplay);
}

void player_script::showInterstitial() {
  // A fresh advertisement is asked for only after one was shown.
  if (interstitial.show_if_loaded()) RequestInterstitial();
}

}  // namespace orbit
