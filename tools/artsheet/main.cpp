// orbithop-artsheet: renders every generated sprite, every frame, onto one
// contact sheet PNG, labelled, over a dark checker that shows transparency.
// It is how the art is reviewed; docs/art_sheet.png is its output.
//
//   orbithop-artsheet [--seed N] [--cell PIXELS] [--only NAME] OUT.png
// --only NAME[,NAME...] puts just those sprites on the sheet, at full size.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "content/art/sprite_library.h"
#include "engine/art/canvas.h"
#include "engine/art/png_writer.h"

namespace {

// 3x5 pixel glyphs, rows top to bottom, three bits a row.
int glyph_bits(char ch) {
  // A character's place in this string is its index in kBits, so a new glyph must be added at the
  // same place in both.
  static const char* kChars = "abcdefghijklmnopqrstuvwxyz0123456789_:";
  static const int kBits[] = {
      0b010101111101101, 0b110101110101110, 0b011100100100011, 0b110101101101110, 0b111100110100111,
      0b111100110100100, 0b011100101101011, 0b101101111101101, 0b111010010010111, 0b001001001101010,
      0b101101110101101, 0b100100100100111, 0b101111111101101, 0b110101101101101, 0b010101101101010,
      0b110101110100100, 0b010101101110011, 0b110101110101101, 0b011100010001110, 0b111010010010010,
      0b101101101101111, 0b101101101101010, 0b101101111111101, 0b101101010101101, 0b101101010010010,
      0b111001010100111, 0b111101101101111, 0b010110010010111, 0b110001010100111, 0b110001010001110,
      0b101101111001001, 0b111100110001110, 0b011100110101010, 0b111001010010010, 0b010101010101010,
      0b010101011001110, 0b000000000000111, 0b000010000010000};
  // strchr also finds the terminating zero, which would index one past the end of kBits, hence the
  // test of ch below. A character without a glyph, such as a capital letter, gives 0 and so draws
  // as a blank.
  const char* at = std::strchr(kChars, ch);
  return at && ch ? kBits[at - kChars] : 0;
}

// Each letter advances 4 * scale pixels, three columns and a gap. At scale 2 that is 8 pixels a
// letter and 10 pixels of height, which fits the 16-pixel strip main leaves under each cell even
// with its offset of 4.
void label(orbit::art::Canvas& c, int x0, int y0, const std::string& text, int scale) {
  for (size_t i = 0; i < text.size(); ++i) {
    int bits = glyph_bits(text[i]);
    for (int row = 0; row < 5; ++row)
      for (int col = 0; col < 3; ++col) {
        // Bit 14 is the top left pixel and bit 0 the bottom right one: row 1, column 2 reads bit
        // 14 - 3 - 2 = 9.
        if (!(bits >> (14 - row * 3 - col) & 1)) continue;
        for (int sy = 0; sy < scale; ++sy)
          for (int sx = 0; sx < scale; ++sx) {
            int x = x0 + static_cast<int>(i) * 4 * scale + col * scale + sx;
            int y = y0 + row * scale + sy;
            if (x < c.width() && y < c.height()) c.over(x, y, orbit::art::hex(0xD8D0FF));
          }
      }
  }
}

}  // namespace

// Flattens the chosen sprites into one entry per frame, sizes the grid from the number of entries,
// then paints cell by cell. The exit status is 2 for a bad command line, 1 for an unknown sprite
// or a failed write, and 0 otherwise.
int main(int argc, char** argv) {
  uint64_t seed = 1;
  // Zero stands for "not given" until the arguments are read, because the default depends on
  // whether --only was used.
  int cell = 0;
  const char* out = nullptr;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    // An option that comes last has no value to take, so it falls through to the usage message, as
    // an unknown option does.
    if (!std::strcmp(argv[i], "--seed") && i + 1 < argc) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (!std::strcmp(argv[i], "--cell") && i + 1 < argc) {
      // Text that is no number reads as 0 and ends up as the minimum of 64.
      cell = std::max(64, std::atoi(argv[++i]));
    } else if (!std::strcmp(argv[i], "--only") && i + 1 < argc) {
      only = argv[++i];
    } else if (argv[i][0] != '-') {
      out = argv[i];
    } else {
      std::fprintf(stderr,
                   "usage: orbithop-artsheet [--seed N] [--cell PIXELS] [--only NAME] OUT.png\n");
      return 2;
    }
  }
  if (!out) {
    std::fprintf(stderr,
                 "usage: orbithop-artsheet [--seed N] [--cell PIXELS] [--only NAME] OUT.png\n");
    return 2;
  }
  if (cell == 0) cell = only.empty() ? 192 : 64;
  // The entries keep pointers to frames found through the library, so it has to outlive them.
  orbit::SpriteLibrary library(seed);
  struct Entry {
    std::string text;
    const orbit::Image* image;
  };
  std::vector<Entry> entries;
  std::vector<std::string> names = library.names();
  if (!only.empty()) {
    names.clear();
    for (size_t start = 0; start <= only.size();) {
      // With no comma left, find gives npos and min turns it into the end of the text, so the last
      // name is taken and the loop ends. For "a,b" start goes 0, 2, 4.
      size_t comma = std::min(only.find(',', start), only.size());
      names.push_back(only.substr(start, comma - start));
      start = comma + 1;
    }
  }
  for (const std::string& name : names) {
    const orbit::Sprite* s = library.find(name);
    if (!s) {
      std::fprintf(stderr, "no sprite is called %s\n", name.c_str());
      return 1;
    }
    // The cell grows to the largest named sprite plus a border of 8, which keeps fit below from
    // falling under 1, so named sprites are not shrunk. This must be finished before the layout,
    // as all cells share one size.
    if (!only.empty()) cell = std::max(cell, std::max(s->width(), s->height()) + 8);
    for (size_t f = 0; f < s->frames.size(); ++f)
      entries.push_back(
          {s->frames.size() > 1 ? name + ":" + std::to_string(f) : name, &s->frames[f]});
  }
  const int columns = only.empty() ? 10 : static_cast<int>(std::min<size_t>(entries.size(), 4));
  const int label_h = 16, pad = 6;
  const int cell_h = cell + label_h;
  // Rounds up so that a part-filled last row gets its space: 9 entries in 4 columns need (9 + 3) /
  // 4 = 3 rows.
  const int rows = static_cast<int>((entries.size() + columns - 1) / columns);
  orbit::art::Canvas sheet(columns * (cell + pad) + pad, rows * (cell_h + pad) + pad, 1);
  for (int y = 0; y < sheet.height(); ++y)
    for (int x = 0; x < sheet.width(); ++x) sheet.over(x, y, orbit::art::hex(0x06050F));
  for (size_t i = 0; i < entries.size(); ++i) {
    int cx = pad + static_cast<int>(i % columns) * (cell + pad);
    int cy = pad + static_cast<int>(i / columns) * (cell_h + pad);
    for (int y = 0; y < cell; ++y)
      for (int x = 0; x < cell; ++x) {
        bool dark = ((x / 16) + (y / 16)) % 2 == 0;
        sheet.over(cx + x, cy + y, orbit::art::hex(dark ? 0x0E0A26 : 0x161036));
      }
    const orbit::Image& img = *entries[i].image;
    float fit = static_cast<float>(cell - 8) / std::max(img.width, img.height);
    // The size is the drawn width, and the cap at 1 keeps small sprites from being enlarged. In a
    // cell of 192, an image of 368 x 184 has a fit of 184 / 368 = 0.5 and is drawn 184 wide.
    float size = static_cast<float>(img.width) * std::min(fit, 1.0f);
    orbit::art::V2 centre = sheet.at(cx + cell / 2, cy + cell / 2);
    sheet.draw_image(img, {centre.x - 0.5f, centre.y + 0.5f}, size);
    label(sheet, cx + 2, cy + cell + 4, entries[i].text, 2);
  }
  orbit::PngWriteResult result = orbit::write_png(out, sheet.to_image(seed));
  if (!result.ok) {
    std::fprintf(stderr, "%s\n", result.message.c_str());
    return 1;
  }
  std::printf("%zu images of %zu sprites written to %s\n", entries.size(), library.names().size(),
              out);
  return 0;
}
