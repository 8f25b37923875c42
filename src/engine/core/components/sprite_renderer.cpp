// Sprite renderer fields.
#include "engine/components/sprite_renderer.h"

namespace orbit {

// Pairs each field name with a pointer to the private member behind it, so the reflector reaches
// the members directly and the setters play no part.
void SpriteRenderer::describe(Reflector<SpriteRenderer>& r) {
  r.field("sprite", &SpriteRenderer::sprite_)
      .field("sorting_order", &SpriteRenderer::sorting_order_)
      .field("tint", &SpriteRenderer::tint_)
      .field("alpha", &SpriteRenderer::alpha_)
      .field("size", &SpriteRenderer::size_)
      .field("frame", &SpriteRenderer::frame_)
      .field("tiled", &SpriteRenderer::tiled_);
}

}  // namespace orbit
