// The storage fault notice on screen (engine/storage_notice.h): a dark red
// band across the game area, under the controls along its top edge, with
// the notice's sentence in it, over the scene and its interface, fading out
// at the end. It takes no presses.
#pragma once

#include "backends/render/viewport.h"

namespace orbit {
class StorageNotice;
}  // namespace orbit

namespace orbit::render {

class SceneRenderer;

// The band's place, in output pixels.
Rect storage_notice_area(const Viewport& viewport);

// Draws nothing while the notice is not up.
void draw_storage_notice(SceneRenderer& renderer, const Viewport& viewport,
                         const StorageNotice& notice);

}  // namespace orbit::render
