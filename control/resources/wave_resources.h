// The control's WAVE resources 201, 202 and 203, built into the library that links this one
// (as a module carries its resources) and looked up by number.
//
//   201: PCM, mono, 8 bits, 11025 Hz, about 4.1 s (a ring cadence, played looping)
//   202: Microsoft ADPCM, mono, 48000 Hz, 1024-byte blocks, about 14.8 s (ring melody, looping)
//   203: Microsoft ADPCM, mono, 48000 Hz, about 0.9 s (a chime, played once)
//
// The bytes are whole RIFF WAVE files in static storage: they live as long as the process and
// must not be freed.
#pragma once

#include <cstddef>

// The bytes of WAVE resource `id` and their count in `*size`; null (and `*size` 0) for any
// other id. `size` may be null.
const unsigned char* WaveResource(int id, std::size_t* size);
