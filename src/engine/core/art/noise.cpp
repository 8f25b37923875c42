// Gradient noise in the manner of improved Perlin noise: quintic fade,
// gradients picked from a fixed set by a seeded permutation.
#include "engine/art/noise.h"

#include <cmath>

namespace orbit::art {
namespace {

// Evaluates seeded gradient noise in two and three dimensions and sums it into octaves. The
// constructor shuffles a byte table that the const samplers then only read. Each sample splits its
// position into a lattice cell and a fraction, hashes the cell's corners through chained table
// lookups, and blends the corner gradients by the faded fractions.
inline float fade(float t) {
  return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}
inline float lerp(float a, float b, float t) {
  return a + (b - a) * t;
}

// Gradient sets as tables: a lookup is cheaper than a switch in the
// innermost loop of every recipe.
constexpr float kGrad2[8][2] = {{1, 1},       {-1, 1},       {1, -1},      {-1, -1},
                                {1.4142f, 0}, {-1.4142f, 0}, {0, 1.4142f}, {0, -1.4142f}};
// The twelve cube-edge directions, with four repeated to fill 16 entries so that a mask can pick
// one.
constexpr float kGrad3[16][3] = {
    {1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {1, 0, 1}, {-1, 0, 1}, {1, 0, -1}, {-1, 0, -1},
    {0, 1, 1}, {0, -1, 1}, {0, 1, -1}, {0, -1, -1}, {1, 1, 0}, {-1, 1, 0}, {0, -1, 1}, {0, -1, -1}};

inline float grad2(int h, float x, float y) {
  const float* g = kGrad2[h & 7];
  return g[0] * x + g[1] * y;
}

inline float grad3(int h, float x, float y, float z) {
  const float* g = kGrad3[h & 15];
  return g[0] * x + g[1] * y + g[2] * z;
}

// The cast truncates towards zero, so negative fractions need the step down: -0.25 gives -1, while
// -2.0 stays -2.
inline int floor_int(float v) {
  int i = static_cast<int>(v);
  return v < static_cast<float>(i) ? i - 1 : i;
}

}  // namespace

Noise::Noise(uint64_t seed) {
  std::array<uint8_t, 256> p;
  for (int i = 0; i < 256; ++i) p[i] = static_cast<uint8_t>(i);
  Rng rng(seed);
  // Fisher-Yates shuffle: j may equal i, and p remains a permutation of 0-255.
  for (int i = 255; i > 0; --i) {
    int j = static_cast<int>(rng.next() % static_cast<uint64_t>(i + 1));
    uint8_t t = p[i];
    p[i] = p[j];
    p[j] = t;
  }
  // The second copy lets lookups run past 255: a table value of 255 plus Y = 255 plus 1 is 511,
  // the last index.
  for (int i = 0; i < 512; ++i) perm_[i] = p[i & 255];
}

float Noise::at(float x, float y) const {
  int xi = floor_int(x), yi = floor_int(y);
  float xf = x - static_cast<float>(xi), yf = y - static_cast<float>(yi);
  // The mask repeats the pattern every 256 units and maps cell -1 to 255.
  int X = xi & 255, Y = yi & 255;
  float u = fade(xf), v = fade(yf);
  int aa = perm(perm(X) + Y), ab = perm(perm(X) + Y + 1);
  int ba = perm(perm(X + 1) + Y), bb = perm(perm(X + 1) + Y + 1);
  float x0 = lerp(grad2(aa, xf, yf), grad2(ba, xf - 1, yf), u);
  float x1 = lerp(grad2(ab, xf, yf - 1), grad2(bb, xf - 1, yf - 1), u);
  // The gradients are about 1.4142 long; this factor brings them back to unit length.
  return lerp(x0, x1, v) * 0.7071f;
}

float Noise::at(float x, float y, float z) const {
  int xi = floor_int(x), yi = floor_int(y), zi = floor_int(z);
  float xf = x - static_cast<float>(xi), yf = y - static_cast<float>(yi),
        zf = z - static_cast<float>(zi);
  int X = xi & 255, Y = yi & 255, Z = zi & 255;
  float u = fade(xf), v = fade(yf), w = fade(zf);
  // a and b carry the hashes of the two x sides, shared by the corners on each side.
  int a = perm(X) + Y, aa = perm(a) + Z, ab = perm(a + 1) + Z;
  int b = perm(X + 1) + Y, ba = perm(b) + Z, bb = perm(b + 1) + Z;
  float x00 = lerp(grad3(perm(aa), xf, yf, zf), grad3(perm(ba), xf - 1, yf, zf), u);
  float x10 = lerp(grad3(perm(ab), xf, yf - 1, zf), grad3(perm(bb), xf - 1, yf - 1, zf), u);
  float x01 = lerp(grad3(perm(aa + 1), xf, yf, zf - 1), grad3(perm(ba + 1), xf - 1, yf, zf - 1), u);
  float x11 =
      lerp(grad3(perm(ab + 1), xf, yf - 1, zf - 1), grad3(perm(bb + 1), xf - 1, yf - 1, zf - 1), u);
  return lerp(lerp(x00, x10, v), lerp(x01, x11, v), w);
}

float Noise::fbm(float x, float y, int octaves, float gain) const {
  float sum = 0, amp = 1, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amp * at(x, y);
    norm += amp;
    amp *= gain;
    // Rotate a little between octaves so the lattice axes do not line up.
    float nx = 1.6f * x - 1.2f * y + 17.3f, ny = 1.2f * x + 1.6f * y + 9.1f;
    x = nx;
    y = ny;
  }
  // Dividing by the summed weights (1.75 for three octaves at gain 0.5) needs at least one octave.
  // The result is stretched but not clamped.
  return sum / norm * 1.6f;
}

float Noise::fbm(float x, float y, float z, int octaves, float gain) const {
  float sum = 0, amp = 1, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amp * at(x, y, z);
    norm += amp;
    amp *= gain;
    // A factor slightly off 2 keeps the octaves' lattices from lining up, without a rotation.
    x = x * 2.03f + 11.7f;
    y = y * 2.03f + 3.1f;
    z = z * 2.03f + 5.9f;
  }
  return sum / norm * 1.5f;
}

}  // namespace orbit::art
