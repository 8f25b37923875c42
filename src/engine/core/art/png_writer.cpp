// PNG: signature, IHDR, one IDAT holding a zlib stream, IEND. Each row gets
// the PNG filter (none, sub, up, average, Paeth) with the smallest sum of
// absolute values, the usual heuristic; the deflate stream is one block of
// fixed Huffman codes.
#include "engine/art/png_writer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace orbit {
namespace {

class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
  // Deflate packs values least significant bit first.
  void bits(uint32_t value, int count) {
    acc_ |= static_cast<uint64_t>(value) << nbits_;
    nbits_ += count;
    while (nbits_ >= 8) {
      out_.push_back(static_cast<uint8_t>(acc_));
      acc_ >>= 8;
      nbits_ -= 8;
    }
  }
  // Huffman codes are defined most significant bit first: reverse them.
  void code(uint32_t code, int length) {
    uint32_t r = 0;
    for (int i = 0; i < length; ++i) r |= ((code >> i) & 1u) << (length - 1 - i);
    bits(r, length);
  }
  void flush() {
    if (nbits_ > 0) out_.push_back(static_cast<uint8_t>(acc_));
    acc_ = 0;
    nbits_ = 0;
  }

 private:
  std::vector<uint8_t>& out_;
  uint64_t acc_ = 0;
  int nbits_ = 0;
};

void literal(BitWriter& w, int v) {
  if (v < 144)
    w.code(0x30 + v, 8);
  else if (v < 256)
    w.code(0x190 + (v - 144), 9);
  else if (v < 280)
    w.code(v - 256, 7);
  else
    w.code(0xC0 + (v - 280), 8);
}

constexpr std::array<int, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                             15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                             67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, 30> kDistBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int, 30> kDistExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                            6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

void match(BitWriter& w, int length, int distance) {
  int li = 28;
  while (kLengthBase[li] > length) --li;
  literal(w, 257 + li);
  if (kLengthExtra[li]) w.bits(length - kLengthBase[li], kLengthExtra[li]);
  int di = 29;
  while (kDistBase[di] > distance) --di;
  w.code(di, 5);
  if (kDistExtra[di]) w.bits(distance - kDistBase[di], kDistExtra[di]);
}

// zlib stream of `data`: LZ77 with a hash of three bytes and short chains.
std::vector<uint8_t> zlib_compress(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out = {0x78, 0x01};
  BitWriter w(out);
  w.bits(1, 1);  // final block
  w.bits(1, 2);  // fixed Huffman codes
  constexpr int kWindow = 32768, kHashBits = 15, kMaxChain = 24, kMaxMatch = 258;
  std::vector<int> head(1 << kHashBits, -1), prev(data.size(), -1);
  const int n = static_cast<int>(data.size());
  auto hash_at = [&](int i) {
    uint32_t v = data[i] | data[i + 1] << 8 | data[i + 2] << 16;
    return static_cast<int>((v * 2654435761u) >> (32 - kHashBits));
  };
  auto insert = [&](int i) {
    if (i + 2 >= n) return;
    int h = hash_at(i);
    prev[i] = head[h];
    head[h] = i;
  };
  int i = 0;
  while (i < n) {
    int best_len = 0, best_dist = 0;
    if (i + 2 < n) {
      int cand = head[hash_at(i)];
      for (int chain = 0; cand >= 0 && chain < kMaxChain && i - cand <= kWindow; ++chain) {
        int limit = std::min(kMaxMatch, n - i), len = 0;
        while (len < limit && data[cand + len] == data[i + len]) ++len;
        if (len > best_len) {
          best_len = len;
          best_dist = i - cand;
          if (len == limit) break;
        }
        cand = prev[cand];
      }
    }
    if (best_len >= 3) {
      match(w, best_len, best_dist);
      for (int k = 0; k < best_len; ++k) insert(i + k);
      i += best_len;
    } else {
      literal(w, data[i]);
      insert(i);
      ++i;
    }
  }
  literal(w, 256);
  w.flush();
  uint32_t a = 1, b = 0;
  for (uint8_t v : data) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  uint32_t adler = b << 16 | a;
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(adler >> s));
  return out;
}

uint32_t crc32(const uint8_t* p, size_t n, uint32_t crc = 0) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body) {
  put32(out, static_cast<uint32_t>(body.size()));
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  put32(out, crc32(out.data() + start, out.size() - start));
}

uint8_t paeth(int a, int b, int c) {
  int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : (pb <= pc ? b : c));
}

}  // namespace

std::vector<uint8_t> encode_png(const Image& image) {
  const int w = image.width, h = image.height, stride = w * 4;
  std::vector<uint8_t> raw(static_cast<size_t>(stride) * h);
  for (size_t i = 0; i < image.rgba.size(); ++i) {
    uint32_t p = image.rgba[i];
    raw[i * 4 + 0] = red_of(p);
    raw[i * 4 + 1] = green_of(p);
    raw[i * 4 + 2] = blue_of(p);
    raw[i * 4 + 3] = alpha_of(p);
  }
  std::vector<uint8_t> filtered;
  filtered.reserve(static_cast<size_t>(stride + 1) * h);
  std::vector<uint8_t> trial(stride), best(stride);
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = raw.data() + static_cast<size_t>(y) * stride;
    const uint8_t* up = y > 0 ? row - stride : nullptr;
    long best_score = -1;
    int best_filter = 0;
    for (int f = 0; f < 5; ++f) {
      long score = 0;
      for (int i = 0; i < stride; ++i) {
        int a = i >= 4 ? row[i - 4] : 0, b = up ? up[i] : 0, c = (up && i >= 4) ? up[i - 4] : 0;
        int pred = f == 0 ? 0 : f == 1 ? a : f == 2 ? b : f == 3 ? (a + b) / 2 : paeth(a, b, c);
        trial[i] = static_cast<uint8_t>(row[i] - pred);
        score += trial[i] < 128 ? trial[i] : 256 - trial[i];
      }
      if (best_score < 0 || score < best_score) {
        best_score = score;
        best_filter = f;
        best.swap(trial);
      }
    }
    filtered.push_back(static_cast<uint8_t>(best_filter));
    filtered.insert(filtered.end(), best.begin(), best.end());
  }
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  put32(ihdr, static_cast<uint32_t>(w));
  put32(ihdr, static_cast<uint32_t>(h));
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no interlace
  chunk(out, "IHDR", ihdr);
  chunk(out, "IDAT", zlib_compress(filtered));
  chunk(out, "IEND", {});
  return out;
}

PngWriteResult write_png(const std::string& path, const Image& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() != static_cast<size_t>(image.width) * image.height)
    return {false, "cannot write " + path + ": the image has no pixels or a wrong pixel count"};
  std::vector<uint8_t> bytes = encode_png(image);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return {false, "cannot open " + path + " for writing: " + std::strerror(errno)};
  size_t written = std::fwrite(bytes.data(), 1, bytes.size(), f);
  bool closed = std::fclose(f) == 0;
  if (written != bytes.size() || !closed) return {false, "cannot write " + path + ": disk full?"};
  return {true, {}};
}

}  // namespace orbit
