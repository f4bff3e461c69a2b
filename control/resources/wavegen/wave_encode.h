// Encodes synthesised samples as a complete RIFF WAVE file in memory with libsndfile.
#pragma once

#include <vector>

#include "tones.h"

namespace wavegen {

enum class Coding {
  kPcm8,     // unsigned 8-bit PCM
  kMsAdpcm,  // Microsoft ADPCM, 4 bits per sample, 1024-byte blocks
};

// The file's bytes; empty when libsndfile refuses.
std::vector<unsigned char> EncodeWave(const Tone& tone, Coding coding);

}  // namespace wavegen
