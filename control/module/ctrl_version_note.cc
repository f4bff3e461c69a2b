// The module's file version as an ELF note (owner "Telvoq", type 1, text "2.0.2.0"), the place
// `readelf -n Telvoq.so` and a host's loader look for it; it adds no symbol to the module.
#include <cstdint>
#include <string_view>

#include "ctrl_ids.h"

namespace {

struct VersionNote {
  std::uint32_t name_size;
  std::uint32_t desc_size;
  std::uint32_t type;
  char name[8];   // "Telvoq\0", padded to 4 bytes
  char desc[8];   // "2.0.2.0\0"
};

// Kept by the linker although nothing refers to it.
[[gnu::used, gnu::section(".note.Telvoq"), gnu::aligned(4)]] constexpr VersionNote kVersionNote = {
    7, 8, 1, "Telvoq", "2.0.2.0"};

static_assert(std::string_view(kVersionNote.name) == telvoq::kVersionNoteOwner);
static_assert(std::string_view(kVersionNote.desc) == telvoq::kFileVersion);
static_assert(kVersionNote.type == telvoq::kVersionNoteType);

}  // namespace
