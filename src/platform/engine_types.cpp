// The engine's component types, registered in one place.
#include "platform/engine_types.h"

#include "platform/components/animator.h"
#include "platform/components/audio_source.h"
#include "platform/components/button.h"
#include "platform/components/camera.h"
#include "platform/components/particle_emitter.h"
#include "platform/components/sprite_renderer.h"
#include "platform/components/text_field.h"
#include "platform/components/text_label.h"
#include "platform/components/text_mirror.h"
#include "platform/components/ui_rect.h"
#include "platform/components/ui_vertical_layout.h"
#include "platform/physics.h"
#include "platform/reflection.h"

namespace orbit {

// Fills the registry with the engine's own components. HeadlessRuntime calls it in its
// constructor, ahead of the game's register_types hook and before the Game is made, so both sets
// are in place by then. A new engine component needs its header included above and a line here;
// the game's own components are added through that hook instead.
void register_engine_types(TypeRegistry& types) {
  types.add<RigidBody2D>();
  types.add<CircleCollider2D>();
  types.add<BoxCollider2D>();
  types.add<SpriteRenderer>();
  types.add<Camera>();
  types.add<TextLabel>();
  types.add<Button>();
  types.add<TextField>();
  types.add<AudioSource>();
  types.add<Animator>();
  types.add<ParticleEmitter>();
  types.add<UiRect>();
  types.add<UiVerticalLayout>();
  types.add<TextMirror>();
}

}  // namespace orbit
