// intro_script: the story shown once after registration. A paragraph over a
// slowly turning starfield while an alarm fades, then a one-line caption,
// then the first level. Its timings count down `time`, the intro's length as
// the scene sets it; the star turn is per frame, not per second.
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/reflection.h"

namespace orbit {

class intro_script : public Behaviour {
 public:
  static constexpr const char* type_name = "intro_script";
  static void describe(Reflector<intro_script>& r);

  static constexpr float kFadeStart = 10.0f;   // seconds left
  static constexpr float kFadeRate = 0.5f;     // volume per second
  static constexpr float kCaptionTime = 8.0f;  // seconds left
  static constexpr float kStarTurn = 0.008f;   // degrees per frame

  static const char* const kStory;
  static const char* const kCaption;

  Ref<SceneObject> loading;
  float time = 0;
  Ref<SceneObject> txt_1;
  Ref<SceneObject> txt_2;
  Ref<SceneObject> stars;
  Ref<SceneObject> alarm_sound;

  void Skip_btn();

  std::string validate() const override;
  void start() override;
  void frame() override;

 private:
  void load_level_scene();
};

}  // namespace orbit
