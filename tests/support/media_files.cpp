/*
 * Builds a WAV tone and a WebM clip byte by byte in strings. The two integer writers at the top
 * differ in byte order: the WAV code uses the little-endian one, the WebM code the big-endian one.
 * An element's size stands before its body, so the WebM file is made from the inside out: leaves
 * are joined into parents, and the segment is wrapped last, once all clusters are known. No state
 * is kept between calls.
 */
#include "media_files.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <numbers>

namespace talvo_browser::testing {
namespace {

void put_le(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

void put_be(std::string& out, std::uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// One EBML element: its id as written, its size as the shortest variable-length number, then
// the body.
std::string element(std::uint32_t id, const std::string& body) {
  std::string out;
  // The id carries its own length marker, so it goes out unchanged and only its byte count is
  // worked out: 0xA3 takes one byte, 0x4286 two, 0x2AD7B1 three and 0x1A45DFA3 four.
  int id_bytes = id > 0xffffff ? 4 : id > 0xffff ? 3 : id > 0xff ? 2 : 1;
  put_be(out, id, id_bytes);
  // A size of n bytes has 7n value bits, and all ones is reserved for an unknown size, hence the -
  // 1: a body of 126 bytes still fits one byte, one of 127 takes two.
  int length = 1;
  while (length < 8 && body.size() >= (std::uint64_t{1} << (7 * length)) - 1) ++length;
  // The bit above the value bits tells a reader the length: 5 becomes 0x85, and 200 becomes
  // 0x40C8.
  put_be(out, (std::uint64_t{1} << (7 * length)) | body.size(), length);
  return out + body;
}

std::string unsigned_element(std::uint32_t id, std::uint64_t value) {
  std::string body;
  // Zero still takes one byte, and 500 takes two (01 F4). The limit of 8 also keeps the shift
  // below 64 bits.
  int bytes = 1;
  while (bytes < 8 && value >= (std::uint64_t{1} << (8 * bytes))) ++bytes;
  put_be(body, value, bytes);
  return element(id, body);
}

std::string float_element(std::uint32_t id, double value) {
  std::uint64_t bits = 0;
  // Copies the bit pattern rather than converting the number; put_be() then fixes the byte order
  // whatever the host's is.
  std::memcpy(&bits, &value, sizeof bits);
  std::string body;
  put_be(body, bits, 8);
  return element(id, body);
}

std::string joined(std::initializer_list<std::string> parts) {
  std::string out;
  for (const std::string& p : parts) out += p;
  return out;
}

// A VP8 key frame of a flat grey 16 x 16 picture, as the engine's own recorder wrote it for a
// canvas of that colour.
constexpr unsigned char kGreyKeyFrame[] = {0x10, 0x02, 0x00, 0x9d, 0x01, 0x2a, 0x10, 0x00, 0x10, 0x00,
                                           0x00, 0x47, 0x08, 0x85, 0x85, 0x88, 0x99, 0x84, 0x88, 0x02,
                                           0x02, 0x00, 0x0c, 0x0d, 0x60, 0x00, 0xfe, 0xc3, 0xe0, 0x00};

}  // namespace

std::string wav_tone(int seconds) {
  constexpr std::uint32_t kRate = 8000;
  const std::uint32_t samples = kRate * static_cast<std::uint32_t>(seconds);
  std::string out = "RIFF";
  // The RIFF size counts what follows this field: 36 bytes of headers plus two per sample, so
  // 16036 for one second.
  put_le(out, 36 + samples * 2, 4);
  out += "WAVEfmt ";
  put_le(out, 16, 4);
  put_le(out, 1, 2);  // PCM
  put_le(out, 1, 2);  // mono
  put_le(out, kRate, 4);
  // Bytes per second, then bytes per sample frame, then bits per sample; all three must agree with
  // the rate and the two-byte samples written below.
  put_le(out, kRate * 2, 4);
  put_le(out, 2, 2);
  put_le(out, 16, 2);
  out += "data";
  put_le(out, samples * 2, 4);
  for (std::uint32_t i = 0; i < samples; ++i) {
    const double v = 3000 * std::sin(2 * std::numbers::pi * 440 * i / kRate);
    // The step through int16_t keeps negative samples defined: -3000 becomes 0xF448, while a
    // negative double cast straight to an unsigned type is undefined.
    put_le(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)), 2);
  }
  return out;
}

std::string webm_clip(int seconds) {
  const std::string header = element(0x1A45DFA3, joined({unsigned_element(0x4286, 1), unsigned_element(0x42F7, 1),
                                                          unsigned_element(0x42F2, 4), unsigned_element(0x42F3, 8),
                                                          element(0x4282, "webm"), unsigned_element(0x4287, 2),
                                                          unsigned_element(0x4285, 2)}));
  const std::string info = element(0x1549A966, joined({unsigned_element(0x2AD7B1, 1000000),  // milliseconds
                                                        float_element(0x4489, seconds * 1000.0),
                                                        element(0x4D80, "talvo-test"), element(0x5741, "talvo-test")}));
  const std::string video = element(0xE0, joined({unsigned_element(0xB0, 16), unsigned_element(0xBA, 16)}));
  // Track number 1 is what the blocks below refer to, and the default duration of 500000000 ns
  // matches their spacing of 500 ms; change these together.
  const std::string track = element(0xAE, joined({unsigned_element(0xD7, 1), unsigned_element(0x73C5, 1),
                                                  unsigned_element(0x83, 1), element(0x86, "V_VP8"),
                                                  unsigned_element(0x23E383, 500000000), video}));
  const std::string tracks = element(0x1654AE6B, track);
  // One cluster per ten seconds: a block's time is a signed 16-bit offset from its cluster's.
  std::string clusters;
  // Two frames a second, so 25 seconds give 50 frames in clusters of 20, 20 and 10. The last
  // offset in a full cluster is 19 * 500 = 9500, well within 16 bits.
  const int frames = seconds * 2;
  for (int first = 0; first < frames; first += 20) {
    std::string body = unsigned_element(0xE7, static_cast<std::uint64_t>(first) * 500);
    for (int f = first; f < frames && f < first + 20; ++f) {
      std::string block;
      block += static_cast<char>(0x81);  // track 1
      // Relative to the cluster's time: frame 23 is stored as 1500 in the cluster that starts at
      // 10000, and so plays at 11500 ms.
      put_be(block, static_cast<std::uint64_t>(f - first) * 500, 2);
      block += static_cast<char>(0x80);  // a key frame
      block.append(reinterpret_cast<const char*>(kGreyKeyFrame), sizeof kGreyKeyFrame);
      body += element(0xA3, block);
    }
    clusters += element(0x1F43B675, body);
  }
  return header + element(0x18538067, info + tracks + clusters);
}

}  // namespace talvo_browser::testing
