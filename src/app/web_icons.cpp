// orbithop-web-icons: the home-screen icons of the browser page, drawn from
// the game's own sprites (a ringed planet with the hero on it over a nebula)
// at each size a phone asks for. Built with the page and run once by the
// build under Node; each icon is written as raw RGBA rows (SIZE x SIZE x 4
// bytes) that the page's finishing step packs into PNG, since the browser
// build has no PNG encoder of its own.
//
// The picture is opaque and keeps everything that matters inside the middle
// 80%, so a launcher that crops it to a circle or a rounded square (a
// "maskable" icon) cuts only backdrop.
//
//   orbithop-web-icons OUT_DIR SIZE...   writes OUT_DIR/icon-SIZE.rgba
#include <cstdio>
#include <cstdlib>
#include <string>

#include "content/art/sprite_library.h"
#include "engine/art/canvas.h"

namespace {

using namespace orbit;

Image draw_icon(const SpriteLibrary& library, int size) {
  // Sprite space is 100 units across whatever the pixel size, so every size
  // shows the same picture.
  art::Canvas c(size, size, 100.0f / static_cast<float>(size));
  // Turned a little: 150 units keep the corners covered at that angle.
  if (const Image* neb = library.image("nebula_4")) c.draw_image(*neb, {0, 0}, 150, 0.4f);
  // Round sprites are placed by the radius of their body.
  if (const Image* planet = library.image("planet_big_moving"))
    c.draw_image(*planet, {0, -9}, library.body_size("planet_big_moving", 24));
  if (const Image* hero = library.image("hero"))
    c.draw_image(*hero, {0, 23}, library.body_size("hero", 9));
  if (const Image* spark = library.image("particle_spark")) {
    c.draw_image(*spark, {-22, 26}, 9);
    c.draw_image(*spark, {24, 14}, 6);
  }
  return c.to_image(static_cast<uint64_t>(size));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: orbithop-web-icons OUT_DIR SIZE...\n");
    return 2;
  }
  const std::string dir = argv[1];
  SpriteLibrary library(kArtSeed);
  for (int i = 2; i < argc; ++i) {
    char* end = nullptr;
    const long size = std::strtol(argv[i], &end, 10);
    if (*end != '\0' || size < 16 || size > 2048) {
      std::fprintf(stderr, "orbithop-web-icons: '%s' is no icon size (16 to 2048)\n", argv[i]);
      return 2;
    }
    const Image icon = draw_icon(library, static_cast<int>(size));
    const std::string path = dir + "/icon-" + std::to_string(size) + ".rgba";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    // Pixels are R, G, B, A in memory on every target (image.h).
    const size_t bytes = icon.rgba.size() * sizeof(uint32_t);
    bool written = out && std::fwrite(icon.rgba.data(), 1, bytes, out) == bytes;
    if (out && std::fclose(out) != 0) written = false;
    if (!written) {
      std::fprintf(stderr, "orbithop-web-icons: %s: cannot be written\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
