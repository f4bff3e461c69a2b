#include "reg_document.h"

#include <array>
#include <deque>
#include <iterator>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "reg_names.h"

namespace platform {
namespace {

bool IsKeyOf(const RegSection& s, int root) { return s.kind == RegSection::kKey && s.root == root; }

// Index after which a new child of `parent` goes: the last section at or below the parent.
size_t InsertionPoint(const RegDocument& doc, int root, std::string_view parent) {
  size_t after = 0;
  bool found = false;
  for (size_t i = 0; i < doc.sections.size(); ++i) {
    const RegSection& s = doc.sections[i];
    if (!IsKeyOf(s, root) || !RegPathWithin(s.path, parent)) continue;
    after = i + 1;
    found = true;
  }
  return found ? after : doc.sections.size();
}

RegSection NewSection(int root, std::string_view path) {
  RegSection section;
  section.kind = RegSection::kKey;
  section.root = root;
  section.path.assign(path);
  return section;
}

}  // namespace

int RegFindKey(const RegDocument& doc, int root, std::string_view path) {
  for (size_t i = 0; i < doc.sections.size(); ++i) {
    const RegSection& s = doc.sections[i];
    if (IsKeyOf(s, root) && RegNamesEqual(s.path, path)) return static_cast<int>(i);
  }
  return -1;
}

bool RegKeyExists(const RegDocument& doc, int root, std::string_view path) {
  return path.empty() || RegFindKey(doc, root, path) >= 0;
}

int RegEnsureKey(RegDocument* doc, int root, std::string_view path, bool* created) {
  *created = false;
  if (RegKeyDepth(path) > kRegMaxKeyDepth) return -1;
  // One pass finds the key or its deepest existing ancestor; the missing levels then go in
  // as one block, so a deep key costs one walk over the file, not one per level.
  int found = -1;
  int deepest = -1;
  for (size_t i = 0; i < doc->sections.size(); ++i) {
    const RegSection& s = doc->sections[i];
    if (!IsKeyOf(s, root) || !RegPathWithin(path, s.path)) continue;
    if (s.path.size() == path.size()) {
      found = static_cast<int>(i);
      break;
    }
    if (deepest < 0 || s.path.size() > doc->sections[deepest].path.size())
      deepest = static_cast<int>(i);
  }
  if (found >= 0) return found;
  *created = true;
  if (path.empty()) {
    // The root's own section, needed only once it holds values, heads the file.
    doc->sections.insert(doc->sections.begin(), NewSection(root, path));
    return 0;
  }
  // New keys go under their parent as the parent is spelled, whatever the caller typed.
  std::string prefix = deepest < 0 ? std::string() : doc->sections[deepest].path;
  std::vector<RegSection> missing;
  size_t pos = prefix.empty() ? 0 : prefix.size() + 1;
  while (pos <= path.size()) {
    size_t slash = path.find('\\', pos);
    if (slash == std::string_view::npos) slash = path.size();
    prefix = RegJoinPath(prefix, path.substr(pos, slash - pos));
    missing.push_back(NewSection(root, prefix));
    pos = slash + 1;
  }
  size_t at = InsertionPoint(*doc, root, deepest < 0 ? std::string() : doc->sections[deepest].path);
  doc->sections.insert(doc->sections.begin() + static_cast<std::ptrdiff_t>(at),
                       std::make_move_iterator(missing.begin()),
                       std::make_move_iterator(missing.end()));
  return static_cast<int>(at + missing.size() - 1);
}

bool RegRemoveTree(RegDocument* doc, int root, std::string_view path) {
  if (!RegKeyExists(*doc, root, path)) return false;
  std::string key(path);  // `path` may point into a section about to go
  std::vector<RegSection> kept;
  kept.reserve(doc->sections.size());
  for (RegSection& s : doc->sections) {
    if (IsKeyOf(s, root) && RegPathWithin(s.path, key)) {
      if (!key.empty() || !s.path.empty()) continue;
      s.entries.clear();  // the root stays, emptied
    }
    kept.push_back(std::move(s));
  }
  doc->sections = std::move(kept);
  return true;
}

std::vector<std::string> RegChildKeys(const RegDocument& doc, int root, std::string_view path) {
  std::vector<std::string> names;
  for (const RegSection& s : doc.sections) {
    if (!IsKeyOf(s, root) || s.path.empty() || !RegNamesEqual(RegParentPath(s.path), path))
      continue;
    size_t slash = s.path.rfind('\\');
    names.push_back(slash == std::string::npos ? s.path : s.path.substr(slash + 1));
  }
  return names;
}

RegValue* RegFindValue(RegSection* section, std::string_view name) {
  for (RegEntry& e : section->entries)
    if (e.kind == RegEntry::kValue && RegNamesEqual(e.value.name, name)) return &e.value;
  return nullptr;
}

void RegPutValue(RegSection* section, RegValue value) {
  if (RegValue* existing = RegFindValue(section, value.name)) {
    // The name keeps the case it was created with.
    existing->type = value.type;
    existing->data = std::move(value.data);
    return;
  }
  RegEntry entry;
  entry.kind = RegEntry::kValue;
  entry.value = std::move(value);
  section->entries.push_back(std::move(entry));
}

bool RegRemoveValue(RegSection* section, std::string_view name) {
  for (auto it = section->entries.begin(); it != section->entries.end(); ++it) {
    if (it->kind == RegEntry::kValue && RegNamesEqual(it->value.name, name)) {
      section->entries.erase(it);
      return true;
    }
  }
  return false;
}

void RegMergeSections(const RegDocument& changes, int root, RegDocument* store) {
  for (const RegSection& s : changes.sections) {
    if (s.root != root) continue;
    if (s.kind == RegSection::kDeleteKey) {
      RegRemoveTree(store, root, s.path);
      continue;
    }
    if (s.kind != RegSection::kKey) continue;
    bool created = false;
    int index = RegEnsureKey(store, root, s.path, &created);
    if (index < 0) continue;  // too deep; the reader has refused it with a note already
    RegSection* target = &store->sections[index];
    for (const RegEntry& e : s.entries) {
      if (e.kind == RegEntry::kValue) RegPutValue(target, e.value);
      else if (e.kind == RegEntry::kDeleteValue) RegRemoveValue(target, e.value.name);
    }
  }
}

void RegAppendEntry(RegSection* section, RegEntry entry) {
  std::vector<RegEntry>& entries = section->entries;
  if (entry.kind != RegEntry::kRaw || entries.empty() || entries.back().kind != RegEntry::kRaw ||
      entry.raw.empty()) {
    entries.push_back(std::move(entry));
    return;
  }
  std::vector<std::string>& run = entries.back().raw;
  if (!run.empty() && RegLinesWouldJoin(run.back(), entry.raw.front())) run.emplace_back();
  run.insert(run.end(), std::make_move_iterator(entry.raw.begin()),
             std::make_move_iterator(entry.raw.end()));
}

bool RegIsHexContinuation(std::string_view line) {
  // 1: may carry on a hex list, 2: blank. Every line of a large value passes through here.
  static constexpr auto kClass = [] {
    std::array<unsigned char, 256> table{};
    for (int c = '0'; c <= '9'; ++c) table[c] = 1;
    for (int c = 'a'; c <= 'f'; ++c) table[c] = 1;
    for (int c = 'A'; c <= 'F'; ++c) table[c] = 1;
    table[','] = table['\\'] = 1;
    table[' '] = table['\t'] = 2;
    return table;
  }();
  unsigned char seen = 0;
  for (char c : line) {
    unsigned char k = kClass[static_cast<unsigned char>(c)];
    if (k == 0) return false;
    seen |= k;
  }
  return (seen & 1) != 0;
}

bool RegEndsWithBackslash(std::string_view line) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  return !line.empty() && line.back() == '\\';
}

bool RegLinesWouldJoin(std::string_view upper, std::string_view lower) {
  return RegEndsWithBackslash(upper) && RegIsHexContinuation(lower);
}

namespace {

using NameIndex = std::unordered_map<std::string_view, size_t, RegNameHash, RegNameEqual>;

// Sections with more values than this get a hashed index of them while they are read.
constexpr size_t kSearchLimit = 16;

bool HasRepeatedValue(const std::vector<RegEntry>& entries) {
  if (entries.size() <= kSearchLimit) {
    for (size_t i = 0; i < entries.size(); ++i)
      for (size_t j = i + 1; j < entries.size(); ++j)
        if (entries[i].kind == RegEntry::kValue && entries[j].kind == RegEntry::kValue &&
            RegNamesEqual(entries[i].value.name, entries[j].value.name))
          return true;
    return false;
  }
  std::unordered_set<std::string_view, RegNameHash, RegNameEqual> seen;
  for (const RegEntry& e : entries)
    if (e.kind == RegEntry::kValue && !seen.insert(e.value.name).second) return true;
  return false;
}

}  // namespace

void RegNormalize(RegDocument* doc, int root) {
  // Sections naming one key become the first of them. Keys are looked up by hash, so a
  // file of many keys is read in time in proportion to its size.
  std::vector<RegSection> merged;
  merged.reserve(doc->sections.size());  // never reallocated: `keys` views its paths
  NameIndex keys;
  for (RegSection& s : doc->sections) {
    std::vector<RegEntry> entries;
    entries.swap(s.entries);  // added below one by one, where they belong
    size_t target = merged.size();
    bool key = IsKeyOf(s, root);
    merged.push_back(std::move(s));
    if (key) {
      auto [it, fresh] = keys.try_emplace(merged.back().path, target);
      if (!fresh) {
        merged.pop_back();  // a key named before: its entries join the first section
        target = it->second;
      }
    }
    RegSection& into = merged[target];
    if (into.entries.empty() && !HasRepeatedValue(entries)) {
      into.entries = std::move(entries);  // the usual case: nothing to join
      continue;
    }
    // Reserved so that the views in `values` stay valid while entries are added.
    into.entries.reserve(into.entries.size() + entries.size());
    NameIndex values;
    bool indexed = false;
    for (RegEntry& e : entries) {
      if (e.kind != RegEntry::kValue) {
        RegAppendEntry(&into, std::move(e));
        continue;
      }
      if (!indexed && into.entries.size() > kSearchLimit) {
        for (size_t i = 0; i < into.entries.size(); ++i)
          if (into.entries[i].kind == RegEntry::kValue)
            values.emplace(into.entries[i].value.name, i);
        indexed = true;
      }
      RegValue* existing = nullptr;
      if (indexed) {
        auto it = values.find(e.value.name);
        if (it != values.end()) existing = &into.entries[it->second].value;
      } else {
        existing = RegFindValue(&into, e.value.name);
      }
      if (existing != nullptr) {
        // A value named again: the later line wins, in the place of the first.
        existing->type = e.value.type;
        existing->data = std::move(e.value.data);
        continue;
      }
      into.entries.push_back(std::move(e));
      if (indexed) values.emplace(into.entries.back().value.name, into.entries.size() - 1);
    }
  }

  // A hand-written file may name `A\B` without `A`; the store keeps every key as a section.
  // Missing ancestors go just above the first key below them, top-down.
  std::deque<std::string> added;  // the paths of added ancestors, for `keys` to view
  std::vector<std::string_view> chain;
  std::vector<long> order;  // index into `merged`, or -1 - index into `added`
  order.reserve(merged.size());
  for (size_t i = 0; i < merged.size(); ++i) {
    const RegSection& s = merged[i];
    if (IsKeyOf(s, root)) {
      chain.clear();
      for (std::string_view p = RegParentPath(s.path); !p.empty(); p = RegParentPath(p)) {
        if (keys.count(p) != 0) break;
        chain.push_back(p);
      }
      for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        added.emplace_back(*it);
        keys.emplace(added.back(), 0);
        order.push_back(-1 - static_cast<long>(added.size() - 1));
      }
    }
    order.push_back(static_cast<long>(i));
  }
  if (added.empty()) {
    doc->sections = std::move(merged);
    return;
  }
  std::vector<RegSection> out;
  out.reserve(order.size());
  for (long k : order) {
    if (k >= 0) out.push_back(std::move(merged[static_cast<size_t>(k)]));
    else out.push_back(NewSection(root, added[static_cast<size_t>(-1 - k)]));
  }
  doc->sections = std::move(out);
}

}  // namespace platform
