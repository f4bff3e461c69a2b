// Looks the numbered resources up among the arrays that wave_embed generated.
#include "wave_resources.h"

extern const unsigned char kWave201[];
extern const std::size_t kWave201Size;
extern const unsigned char kWave202[];
extern const std::size_t kWave202Size;
extern const unsigned char kWave203[];
extern const std::size_t kWave203Size;

// Each id maps to the array and size wave_embed generated for it. Any other id leaves data null
// and count 0, and *size is written in both cases unless the caller passed null.
const unsigned char* WaveResource(int id, std::size_t* size) {
  const unsigned char* data = nullptr;
  std::size_t count = 0;
  switch (id) {
    case 201: data = kWave201; count = kWave201Size; break;
    case 202: data = kWave202; count = kWave202Size; break;
    case 203: data = kWave203; count = kWave203Size; break;
    default: break;
  }
  if (size != nullptr) *size = count;
  return data;
}
