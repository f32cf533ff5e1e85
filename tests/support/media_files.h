#pragma once
// Small media files that the engine plays, made in memory for the tests that play them: a
// tone as WAV and a grey picture as WebM (VP8), each lasting the given number of seconds.

#include <string>

namespace talvo_browser::testing {

// 8 kHz mono 16-bit PCM, a quiet 440 Hz tone.
std::string wav_tone(int seconds);

// 16 x 16 pixels, one key frame every half second.
std::string webm_clip(int seconds);

}  // namespace talvo_browser::testing
