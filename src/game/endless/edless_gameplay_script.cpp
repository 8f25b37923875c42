// Endless run controller: start screen, run start, tap handling, planet
// generation, camera and backdrop. See edless_gameplay_script.h.
#include "endless/edless_gameplay_script.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "endless/edless_planet_script.h"
#include "endless/eless_player_script.h"
#include "endless/first_planet.h"
#include "engine/components/animator.h"
#include "engine/components/text_label.h"
#include "engine/device.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/random.h"
#include "engine/scene.h"
#include "records/daily_course.h"

namespace orbit {

void edless_gameplay_script::describe(Reflector<edless_gameplay_script>& r) {
  r.field("is_play", &edless_gameplay_script::is_play)
      .field("small_planet", &edless_gameplay_script::small_planet)
      .field("medium_planet", &edless_gameplay_script::medium_planet)
      .field("big_planet", &edless_gameplay_script::big_planet)
      .field("step", &edless_gameplay_script::step)
      .field("planet", &edless_gameplay_script::planet)
      .field("MainCamera", &edless_gameplay_script::MainCamera)
      .field("camera_rotation", &edless_gameplay_script::camera_rotation)
      .field("camera_speed", &edless_gameplay_script::camera_speed)
      .field("camera_rotate_speed", &edless_gameplay_script::camera_rotate_speed)
      .field("Camera_dir", &edless_gameplay_script::Camera_dir)
      .field("old_planet", &edless_gameplay_script::old_planet)
      .field("rotate_speed", &edless_gameplay_script::rotate_speed)
      .field("player", &edless_gameplay_script::player)
      .field("planet_indicator", &edless_gameplay_script::planet_indicator)
      .private_field("planet_pos_x", &edless_gameplay_script::planet_pos_x)
      .private_field("camera_rand_rotation", &edless_gameplay_script::camera_rand_rotation)
      .field("player_start_pos", &edless_gameplay_script::player_start_pos)
      .field("is_right", &edless_gameplay_script::is_right)
      .field("is_left", &edless_gameplay_script::is_left)
      .field("anim_speed", &edless_gameplay_script::anim_speed)
      .field("internet_lose_window", &edless_gameplay_script::internet_lose_window)
      .field("univers", &edless_gameplay_script::univers)
      .field("univers_rotate_speed", &edless_gameplay_script::univers_rotate_speed)
      .field("canvas_intro", &edless_gameplay_script::canvas_intro)
      .field("loading", &edless_gameplay_script::loading)
      .private_field("old_planet_position", &edless_gameplay_script::old_planet_position)
      .operation("press_to_start", &edless_gameplay_script::press_to_start)
      .operation("home_btn", &edless_gameplay_script::home_btn)
      .operation("PlanetGeneration", &edless_gameplay_script::PlanetGeneration);
}

// player must carry its script because press_to_start() dereferences it unchecked. planet and
// old_planet are left out, as the run fills them.
std::string edless_gameplay_script::validate() const {
  std::string missing;
  auto need = [&](bool present, const char* name) {
    if (!present) missing += std::string(missing.empty() ? "" : ", ") + name;
  };
  need(bool(small_planet), "small_planet");
  need(bool(medium_planet), "medium_planet");
  need(bool(big_planet), "big_planet");
  need(bool(MainCamera), "MainCamera");
  need(bool(camera_rotation), "camera_rotation");
  need(player && player->get<eless_player_script>(), "player (with an eless_player_script)");
  need(bool(planet_indicator), "planet_indicator");
  need(bool(player_start_pos), "player_start_pos");
  need(bool(internet_lose_window), "internet_lose_window");
  need(bool(univers), "univers");
  need(bool(canvas_intro), "canvas_intro");
  need(bool(loading), "loading");
  return missing.empty() ? "" : "set in the scene: " + missing;
}

void edless_gameplay_script::start() {
  run_log_.begin(records::RunMode::endless, 0, scene().seed(), scene().content_hash());
  rotate_speed = 1.0f;
  // Despite its name this is the position the camera moves to. Starting from the camera's own
  // place keeps it still until a planet is placed.
  Camera_dir = MainCamera->transform().position();
  if (const std::optional<int64_t> day = daily_day()) show_daily_titles(*day);
}

// The start screen and the planet count name the day; the board under it is
// the day's (eless_player_script). A screen without these labels keeps its own.
void edless_gameplay_script::show_daily_titles(int64_t day) {
  // Walks the path one child at a time. For "board/board_title" the first slash is at 5, giving
  // "board"; the search then starts at 6, finds no slash and takes the rest up to 17. A missing
  // child makes the result null, and the caller leaves that label alone.
  auto label = [](SceneObject* at, std::string_view path) -> TextLabel* {
    for (size_t from = 0; at && from <= path.size();) {
      const size_t slash = std::min(path.find('/', from), path.size());
      at = at->find_child(path.substr(from, slash - from));
      from = slash + 1;
    }
    return at ? at->get<TextLabel>() : nullptr;
  };
  const std::string date = records::date_text(day);
  if (TextLabel* title = label(canvas_intro.get(), "title")) title->set_text("DAILY");
  if (TextLabel* subtitle = label(canvas_intro.get(), "subtitle"))
    subtitle->set_text("Today's course: " + date);
  if (TextLabel* board = label(canvas_intro.get(), "board/board_title"))
    board->set_text("TODAY'S PILOTS");
  if (TextLabel* caption = label(planet_indicator.get(), "caption")) caption->set_text(date);
}

// The scene's seed alone decides whether this is a daily run; an empty result means an ordinary
// one.
std::optional<int64_t> edless_gameplay_script::daily_day() const {
  return records::daily_day(scene().seed());
}

// Every draw that shapes the course goes through here. On a daily run the planets depend on the
// seed and on the number and order of draws, so adding, dropping or moving one changes the course
// for that day.
Random& edless_gameplay_script::course() {
  return daily_course_ ? *daily_course_ : random();
}

std::string edless_gameplay_script::run_field() const {
  return run_log_.field(static_cast<int64_t>(scene().frame_count()));
}

void edless_gameplay_script::frame() {
  // Recorded before the is_play test, so taps on the start screen enter the log too.
  if (tapped())
    run_log_.add(records::RunEvent::Kind::tap, static_cast<int64_t>(scene().frame_count()));
  // A missing network only raises the panel; play goes on underneath.
  if (!device().network_reachable()) internet_lose_window->set_active(true);
  // Clearing is_play is enough to bring the start screen back, since it is raised again on each
  // frame without a run.
  if (!is_play) {
    canvas_intro->set_active(true);
    return;
  }
  if (tapped()) {
    // The limit is tested before adding, so the last step may carry the speed past it. The speed
    // reached here sets the spin and animation of the planet made below.
    if (rotate_speed < kSpinGaugeLimit) rotate_speed += kSpinGaugeStep;
    step = 0;
  }
  // Called on every frame of a run, but does nothing once step is 3; the tap above or a new start
  // puts it back to 0.
  PlanetGeneration();
}

void edless_gameplay_script::physics_step() {
  Transform& backdrop = univers->transform();
  backdrop.rotate_z(univers_rotate_speed);
  const Vec3 from = backdrop.position();
  const Vec3 camera_at = MainCamera->transform().position();
  // The backdrop trails the camera in x and y and keeps its own depth. It does so outside a run as
  // well, because the test for a run comes later.
  backdrop.set_position(position_step(from, {camera_at.x, camera_at.y, from.z}, kBackdropCreep));

  // The camera holds still during a flight and follows while the hero sits.
  const eless_player_script* hero = player->get<eless_player_script>();
  if (!is_play || !hero || !hero->reached) return;
  Transform& camera = MainCamera->transform();
  // Eases towards the targets that aim_camera() left in Camera_dir and on the camera_rotation
  // object.
  camera.set_position(position_step(camera.position(), Camera_dir, camera_speed));
  camera.set_rotation(rotation_step(camera.rotation(), camera_rotation->transform().rotation(),
                                    camera_rotate_speed));
}

// A control acts before the frame it was pressed in begins, so its event
// is that frame's.
void edless_gameplay_script::press_to_start() {
  // With a frame count of 120 the start is logged as frame 121.
  run_log_.add(records::RunEvent::Kind::start, static_cast<int64_t>(scene().frame_count()) + 1);
  planet_indicator->set_active(true);
  canvas_intro->set_active(false);

  is_play = true;
  if (daily_day()) {
    // Every start of the day's run begins its course as the first did.
    daily_course_.emplace(scene().seed());
    // Locks left from an earlier run would change both the sides chosen and the number of draws,
    // so the same seed would no longer give the same course.
    is_left = false;
    is_right = false;
  }
  rotate_speed = kRunSpinSpeed;
  // Makes the next frame() generate the first planet without waiting for a tap.
  step = 0;

  SceneObject* start_planet = find("StartPlanet");
  if (first_planet* receptive = start_planet ? start_planet->get<first_planet>() : nullptr) {
    receptive->is_possible = true;
  } else {
    log().write("press_to_start: no active \"StartPlanet\" with a first_planet in the scene");
  }

  eless_player_script& hero = *player->get<eless_player_script>();
  hero.dead = 0.0f;
  hero.planet_count = 0;
  if (hero.planet_count_txt) hero.planet_count_txt->set_text(std::to_string(hero.planet_count));
  if (Animator* hero_anim = player->get<Animator>()) hero_anim->play("return");

  // The first generated planet is placed relative to the start planet. If that is missing,
  // placement_origin() falls back on the last remembered position.
  old_planet = Ref<SceneObject>(start_planet);
  if (start_planet) old_planet_position = start_planet->transform().position();

  player->transform().set_position(player_start_pos->transform().position());
  // Set directly, not eased, because physics_step() moves the camera only once the hero has
  // reached a planet.
  MainCamera->transform().set_position({0.0f, 5.81f, kCameraZ});
  if (RigidBody2D* body = player->get<RigidBody2D>()) body->set_velocity({0, 0});
}

void edless_gameplay_script::home_btn() {
  loading->set_active(true);
  scene().request_load("MenuScen");
}

// The remembered position stands in when old_planet no longer yields an object, so generation can
// go on without the previous planet.
Vec3 edless_gameplay_script::placement_origin() const {
  if (SceneObject* from = old_planet.get()) return from->transform().position();
  return old_planet_position;
}

// Only stores the targets; the camera itself moves in physics_step().
void edless_gameplay_script::aim_camera(Vec3 target, float roll_degrees) {
  Camera_dir = target;
  camera_rand_rotation = roll_degrees;
  camera_rotation->transform().set_rotation(Quat::from_z_degrees(camera_rand_rotation));
}

// Puts the planet one step left at the same height, with the camera target set back towards the
// origin. A repeated call with the same origin gives the same place but draws a new roll, and the
// later roll stands.
void edless_gameplay_script::place_left(Vec3 origin) {
  planet_pos_x = origin.x - kPlacementStep;
  planet->transform().set_position({planet_pos_x, origin.y, kPlanetZ});
  const Vec3 p = planet->transform().position();
  aim_camera({p.x + kCameraSetBack, p.y, kCameraZ}, float(course().inclusive(70, 109)));
  is_left = true;
}

// Mirror of place_left(), with the roll negative and the camera set back to the left.
void edless_gameplay_script::place_right(Vec3 origin) {
  planet_pos_x = origin.x + kPlacementStep;
  planet->transform().set_position({planet_pos_x, origin.y, kPlanetZ});
  const Vec3 p = planet->transform().position();
  // -70 included down to -110 excluded: -70 ... -109.
  aim_camera({p.x - kCameraSetBack, p.y, kCameraZ}, float(course().range(-70, -110)));
  is_right = true;
}

// Runs as a chain: step 0 picks and copies a template, 1 places it, 2 gives it its spin, 3 is
// idle. Each stage falls into the next, so one call normally does all three. A failure jumps to 3,
// and nothing more is made until step is reset.
void edless_gameplay_script::PlanetGeneration() {
  if (step < 0 || step > 2) return;

  if (step == 0) {
    // Three separate tests: a value outside every band keeps the last one.
    if (rotate_speed > 5.0f && rotate_speed <= 6.0f) anim_speed = 0.7f;
    // Bands exclude their lower end and include the upper: 6.0 still gives 0.7, while 6.5 gives
    // 0.9.
    if (rotate_speed > 6.0f && rotate_speed <= 7.0f) anim_speed = 0.9f;
    if (rotate_speed > 7.0f && rotate_speed <= 8.0f) anim_speed = 1.1f;

    const int32_t kind = course().inclusive(1, 3);
    const TemplateRef& kind_template = kind == 3   ? big_planet
                                       : kind == 2 ? medium_planet
                                                   : small_planet;
    planet = Ref<SceneObject>(scene().instantiate(kind_template));
    if (!planet) {
      // The loader checked the templates, so this is a fault of the scene.
      log().write("PlanetGeneration: template '" + kind_template.name() +
                  "' could not be copied; no planet made");
      step = 3;
      return;
    }
    step = 1;
  }

  if (step == 1) {
    // step and planet are both reflected, so this stage can be entered without a copy having been
    // made above.
    if (!planet) {
      log().write("PlanetGeneration: step 1 without a planet to place");
      step = 3;
      return;
    }
    const Vec3 origin = placement_origin();
    // 0 to 6 go up and 7 to 9 sideways, so seven planets in ten continue upwards on average.
    const int32_t direction = course().inclusive(0, 9);
    if (direction <= 6) {
      is_right = false;
      planet_pos_x = origin.x;
      planet->transform().set_position({planet_pos_x, origin.y + kPlacementStep, kPlanetZ});
      const Vec3 p = planet->transform().position();
      aim_camera({p.x, p.y - kCameraSetBack, kCameraZ}, float(course().inclusive(-15, 14)));
    } else {
      // A sideways step never reverses an earlier one: the locks win over
      // the draw, and a chosen step is applied again by its own lock.
      const int32_t side = course().inclusive(0, 9);
      if (side <= 5) {
        if (!is_right) place_left(origin);
      } else {
        if (!is_left) place_right(origin);
      }
      // A fresh left step has just set is_left, so it is placed twice and draws two rolls. With
      // is_right locked and side 3, the left call is skipped and place_right() runs once, with one
      // roll. Daily courses depend on these counts.
      if (is_left) place_left(origin);
      if (is_right) place_right(origin);
    }
    step = 2;
  }

  if (step == 2) {
    const int32_t spin = course().inclusive(0, 9);
    if (edless_planet_script* made = planet ? planet->get<edless_planet_script>() : nullptr) {
      // 0 to 5 turn the planet with the negative speed, six times in ten.
      made->rotate_speed = spin <= 5 ? -rotate_speed : rotate_speed;
      made->anim_speed = anim_speed;
    } else {
      log().write("PlanetGeneration: the new planet carries no edless_planet_script");
    }
    step = 3;
    // The new planet becomes the origin of the next one, and its position is kept in case the
    // object is gone by then.
    old_planet = planet;
    if (planet) old_planet_position = planet->transform().position();
  }
}

}  // namespace orbit
