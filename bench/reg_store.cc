// reg_store: how long the registry store takes to read a root's file, which every registry
// call does, beside the floor measured in the same run on the same file: reading its bytes
// and splitting them into lines, which no reader of a text file can skip.
//
//   reg_store [KEYS] [VALUE_KIB] [ROUNDS]     defaults 10000 keys, a 1024 KiB binary value,
//                                             7 rounds; the best round of each is printed
//
// The file is written by the store itself into a temporary registry directory: KEYS keys in
// groups of 100, each with a string and a number, and one key holding the binary value,
// wrapped over lines as the store writes it. A second file holds only the binary value, to
// time it alone, and a query of that value through the registry calls is timed as well.
// Times are the processor time of the reading thread, best of the rounds.
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "reg_document.h"
#include "reg_file.h"
#include "reg_names.h"
#include "reg_store.h"
#include "registry.h"

namespace {

double ThreadMillis() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Best of the rounds, in milliseconds of this thread's processor time (user and kernel): the
// machine may be shared, and waiting for it says nothing about the code.
template <typename F>
double Best(int rounds, F&& f) {
  double best = 1e300;
  for (int i = 0; i < rounds; ++i) {
    double start = ThreadMillis();
    f();
    best = std::min(best, ThreadMillis() - start);
  }
  return best;
}

std::string BinaryValue(size_t bytes) {
  std::string data(bytes, '\0');
  unsigned state = 12345;
  for (char& c : data) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 16);
  }
  return data;
}

platform::RegSection* AddKey(platform::RegDocument* doc, int root, const std::string& path) {
  platform::RegSection s;
  s.root = root;
  s.path = path;
  doc->sections.push_back(std::move(s));
  return &doc->sections.back();
}

// Writes a root file through the store's own writer, keys in tree order; returns its size.
size_t WriteRoot(int root, int keys, const std::string& blob) {
  platform::RegDocument doc;
  AddKey(&doc, root, "SOFTWARE");
  AddKey(&doc, root, "SOFTWARE\\Bench");
  for (int i = 0; i < keys; ++i) {
    char group[64], path[96];
    std::snprintf(group, sizeof group, "SOFTWARE\\Bench\\Group%03d", i / 100);
    std::snprintf(path, sizeof path, "%s\\Key%05d", group, i);
    if (i % 100 == 0) AddKey(&doc, root, group);
    platform::RegSection* s = AddKey(&doc, root, path);
    std::string text = "value of key " + std::to_string(i);
    text.push_back('\0');
    platform::RegPutValue(s, platform::RegValue{"Name", platform::kRegSz, text});
    std::string number(4, '\0');
    for (int k = 0; k < 4; ++k) number[static_cast<size_t>(k)] = static_cast<char>(i >> (8 * k));
    platform::RegPutValue(s, platform::RegValue{"Number", platform::kRegDword, number});
  }
  if (!blob.empty()) {
    platform::RegSection* s = AddKey(&doc, root, "SOFTWARE\\Bench\\Blob");
    platform::RegPutValue(s, platform::RegValue{"Data", platform::kRegBinary, blob});
  }
  std::string text;
  if (!platform::RegFormatDocument(doc, true, &text) ||
      platform::RegReplaceFile(platform::RegRootFilePath(root), text) != platform::kRegOk) {
    std::fprintf(stderr, "reg_store: cannot write %s\n", platform::RegRootFilePath(root).c_str());
    std::exit(1);
  }
  return text.size();
}

// The floor: the file's bytes read and cut into lines.
size_t ReadAndSplit(const std::string& path) {
  std::string bytes;
  if (platform::RegReadWholeFile(path, &bytes) != platform::kRegOk) std::exit(1);
  std::vector<std::string_view> lines;
  std::string_view rest(bytes);
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    if (end == std::string_view::npos) end = rest.size();
    lines.push_back(rest.substr(0, end));
    rest.remove_prefix(std::min(rest.size(), end + 1));
  }
  return lines.size();
}

size_t Load(int root) {
  platform::RegDocument doc;
  if (platform::RegLoadRoot(root, &doc) != platform::kRegOk) std::exit(1);
  return doc.sections.size();
}

}  // namespace

int main(int argc, char** argv) {
  int keys = argc > 1 ? std::atoi(argv[1]) : 10000;
  long value_kib = argc > 2 ? std::atol(argv[2]) : 1024;
  int rounds = argc > 3 ? std::atoi(argv[3]) : 7;
  if (keys < 0 || value_kib < 0 || rounds < 1) {
    std::fprintf(stderr, "usage: reg_store [KEYS] [VALUE_KIB] [ROUNDS]\n");
    return 2;
  }
  char dir[] = "/tmp/reg_store_bench.XXXXXX";
  if (mkdtemp(dir) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  setenv("VANTRIK_REGISTRY_DIR", dir, 1);

  const int full = platform::RegRootIndex(HKEY_CURRENT_USER);
  const int blob_only = platform::RegRootIndex(HKEY_LOCAL_MACHINE);
  std::string blob = BinaryValue(static_cast<size_t>(value_kib) * 1024);
  size_t full_bytes = WriteRoot(full, keys, blob);
  size_t blob_bytes = WriteRoot(blob_only, 0, blob);

  std::string full_path = platform::RegRootFilePath(full);
  std::string blob_path = platform::RegRootFilePath(blob_only);
  size_t lines = ReadAndSplit(full_path);
  size_t sections = Load(full);

  double floor_full = Best(rounds, [&] { ReadAndSplit(full_path); });
  double read_full = Best(rounds, [&] { Load(full); });
  double floor_blob = Best(rounds, [&] { ReadAndSplit(blob_path); });
  double read_blob = Best(rounds, [&] { Load(blob_only); });

  // One whole registry call on the big file: open the key, read the value back, check it.
  HKEY key = nullptr;
  if (platform::RegOpenKey(HKEY_CURRENT_USER, "SOFTWARE\\Bench\\Blob", &key) != platform::kRegOk)
    return 1;
  std::string back(blob.size(), '\0');
  bool intact = true;
  double query = Best(rounds, [&] {
    unsigned long size = static_cast<unsigned long>(back.size());
    unsigned long type = 0;
    long rc = platform::RegQueryValue(key, "Data", &type, back.data(), &size);
    intact = intact && rc == platform::kRegOk && type == platform::kRegBinary && back == blob;
  });
  platform::RegCloseKey(key);

  std::printf("file: %d keys (%zu sections, %zu lines, %.1f MiB) with a %ld KiB binary value\n",
              keys, sections, lines, full_bytes / 1048576.0, value_kib);
  std::printf("best of %d rounds, milliseconds of processor time:\n", rounds);
  std::printf("  floor (read bytes + split lines), whole file:  %8.2f\n", floor_full);
  std::printf("  store read of the root, whole file:            %8.2f   (%.1fx floor)\n",
              read_full, read_full / floor_full);
  std::printf("  floor, file with the binary value only:        %8.2f   (%.2f MiB)\n", floor_blob,
              blob_bytes / 1048576.0);
  std::printf("  store read, file with the binary value only:   %8.2f   (%.1fx floor)\n",
              read_blob, read_blob / floor_blob);
  std::printf("  RegQueryValue of the binary value, whole file: %8.2f   (%s)\n", query,
              intact ? "read back intact" : "NOT INTACT");

  std::string clean = std::string("rm -rf '") + dir + "'";
  if (std::system(clean.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", dir);
  return intact ? 0 : 1;
}
