/*
 * Computes SHA-1 digests for two entry points, one over raw bytes and one over a text behind a
 * length header. Each call builds its own Sha1, feeds it through update(), which compresses a
 * block whenever 64 bytes have gathered, and finishes with hex(). hex() pads the same state it
 * reads, so it must come last and only once per object.
 */
#include "records/content_hash.h"

#include <array>
#include <cstdint>

namespace sarn {
namespace {

struct Sha1 {
  std::array<std::uint32_t, 5> h{0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
  unsigned char block[64];
  size_t used = 0;
  std::uint64_t total = 0;

  // n must stay within 1 to 31, because shifting a 32-bit value by 32 is undefined; the callers
  // pass 1, 5 and 30.
  static std::uint32_t rol(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

  void compress() {
    std::uint32_t w[80];
    for (int i = 0; i < 16; ++i)
      w[i] = (std::uint32_t(block[4 * i]) << 24) | (std::uint32_t(block[4 * i + 1]) << 16) |
             (std::uint32_t(block[4 * i + 2]) << 8) | std::uint32_t(block[4 * i + 3]);
    for (int i = 16; i < 80; ++i) w[i] = rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int i = 0; i < 80; ++i) {
      std::uint32_t f, k;
      if (i < 20) { f = (b & c) | (~b & d); k = 0x5A827999u; }
      else if (i < 40) { f = b ^ c ^ d; k = 0x6ED9EBA1u; }
      else if (i < 60) { f = (b & c) | (b & d) | (c & d); k = 0x8F1BBCDCu; }
      else { f = b ^ c ^ d; k = 0xCA62C1D6u; }
      std::uint32_t t = rol(a, 5) + f + e + k + w[i];
      e = d; d = c; c = rol(b, 30); b = a; a = t;
    }
    h[0] += a; h[1] += b; h[2] += c; h[3] += d; h[4] += e;
  }

  void update(std::string_view bytes) {
    for (unsigned char ch : bytes) {
      block[used++] = ch;
      if (used == 64) { compress(); used = 0; }
    }
    total += bytes.size();
  }

  std::string hex() {
    // Taken before padding, because update() adds the padding bytes to total as well.
    std::uint64_t bits = total * 8;
    unsigned char pad = 0x80;
    update(std::string_view(reinterpret_cast<const char*>(&pad), 1));
    // Stops with eight bytes left for the length. After 60 input bytes and the 0x80, used is 61,
    // so zeros complete and compress that block, then 56 more open the next.
    while (used != 56) {
      unsigned char zero = 0;
      update(std::string_view(reinterpret_cast<const char*>(&zero), 1));
    }
    for (int i = 7; i >= 0; --i) {
      unsigned char byte = static_cast<unsigned char>(bits >> (8 * i));
      block[used++] = byte;
    }
    compress();
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::uint32_t word : h)
      for (int i = 7; i >= 0; --i) out.push_back(digits[(word >> (4 * i)) & 0xF]);
    return out;
  }
};

}  // namespace

std::string sha1Hex(std::string_view bytes) {
  Sha1 s;
  s.update(bytes);
  return s.hex();
}

std::string contentHash(std::string_view text) {
  Sha1 s;
  std::string header = "blob " + std::to_string(text.size());
  // Appended separately, since a NUL inside the literal would end it when it is joined as a C
  // string.
  header.push_back('\0');
  s.update(header);
  s.update(text);
  return s.hex();
}

}  // namespace sarn
