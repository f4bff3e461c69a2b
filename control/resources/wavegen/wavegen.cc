// wavegen DIR: writes the control's sounds as DIR/wave201.wav, wave202.wav and wave203.wav.
// Run by the build; the files are embedded in the control by wave_embed.
#include <cstdio>
#include <string>
#include <vector>

#include "tones.h"
#include "wave_encode.h"

namespace {

bool WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: wavegen DIR\n");
    return 2;
  }
  struct Item {
    const char* name;
    wavegen::Tone tone;
    wavegen::Coding coding;
  };
  const Item items[] = {
      {"wave201.wav", wavegen::RingCadence(), wavegen::Coding::kPcm8},
      {"wave202.wav", wavegen::RingMelody(), wavegen::Coding::kMsAdpcm},
      {"wave203.wav", wavegen::Chime(), wavegen::Coding::kMsAdpcm},
  };
  for (const Item& item : items) {
    const std::vector<unsigned char> bytes = wavegen::EncodeWave(item.tone, item.coding);
    const std::string path = std::string(argv[1]) + "/" + item.name;
    if (bytes.empty() || !WriteFile(path, bytes)) {
      std::fprintf(stderr, "wavegen: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
