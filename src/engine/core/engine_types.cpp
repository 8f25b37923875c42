// The engine's component types, registered in one place.
#include "engine/engine_types.h"

#include "engine/components/animator.h"
#include "engine/components/audio_source.h"
#include "engine/components/button.h"
#include "engine/components/camera.h"
#include "engine/components/particle_emitter.h"
#include "engine/components/sprite_renderer.h"
#include "engine/components/text_field.h"
#include "engine/components/text_label.h"
#include "engine/components/text_mirror.h"
#include "engine/components/ui_rect.h"
#include "engine/components/ui_vertical_layout.h"
#include "engine/physics.h"
#include "engine/reflection.h"

namespace orbit {

// Adds the engine's component types to the registry it is given, one call for each type, and keeps
// no state of its own. A new engine component needs its own line here and its header among the
// includes, because the type is named as a template argument and its static members can only be
// read from the full class.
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
