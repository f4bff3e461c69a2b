#include "reg_document.h"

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
  bool any = false;
  for (char c : line) {
    bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex && c != ',' && c != '\\' && c != ' ' && c != '\t') return false;
    any = any || (c != ' ' && c != '\t');
  }
  return any;
}

bool RegEndsWithBackslash(std::string_view line) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  return !line.empty() && line.back() == '\\';
}

bool RegLinesWouldJoin(std::string_view upper, std::string_view lower) {
  return RegEndsWithBackslash(upper) && RegIsHexContinuation(lower);
}

void RegNormalize(RegDocument* doc, int root) {
  // Sections naming one key become the first of them. Lookups go through folded names so
  // that a file of many keys is read in time in proportion to its size.
  std::vector<RegSection> merged;
  merged.reserve(doc->sections.size());
  std::unordered_map<std::string, size_t> key_index;
  std::vector<std::unordered_map<std::string, size_t>> value_index;  // per merged section
  for (RegSection& s : doc->sections) {
    std::vector<RegEntry> entries;
    entries.swap(s.entries);  // added below one by one, where they belong
    size_t target;
    auto known = IsKeyOf(s, root) ? key_index.find(RegFoldName(s.path)) : key_index.end();
    if (known != key_index.end()) {
      target = known->second;
    } else {
      target = merged.size();
      if (IsKeyOf(s, root)) key_index.emplace(RegFoldName(s.path), target);
      merged.push_back(std::move(s));
      value_index.emplace_back();
    }
    RegSection& into = merged[target];
    std::unordered_map<std::string, size_t>& values = value_index[target];
    for (RegEntry& e : entries) {
      if (e.kind == RegEntry::kValue) {
        // A value named again: the later line wins, in the place of the first.
        auto [it, fresh] = values.emplace(RegFoldName(e.value.name), into.entries.size());
        if (!fresh) {
          RegValue& existing = into.entries[it->second].value;
          existing.type = e.value.type;
          existing.data = std::move(e.value.data);
          continue;
        }
      }
      RegAppendEntry(&into, std::move(e));
    }
  }

  // A hand-written file may name `A\B` without `A`; the store keeps every key as a section.
  // Missing ancestors go just above the first key below them, top-down.
  std::unordered_set<std::string> present;
  for (const RegSection& s : merged)
    if (IsKeyOf(s, root)) present.insert(RegFoldName(s.path));
  std::vector<RegSection> out;
  out.reserve(merged.size());
  std::vector<std::string_view> chain;
  for (RegSection& s : merged) {
    if (IsKeyOf(s, root)) {
      chain.clear();
      for (std::string_view p = RegParentPath(s.path); !p.empty(); p = RegParentPath(p)) {
        if (!present.insert(RegFoldName(p)).second) break;
        chain.push_back(p);
      }
      for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        out.push_back(NewSection(root, *it));
    }
    out.push_back(std::move(s));
  }
  doc->sections = std::move(out);
}

}  // namespace platform
