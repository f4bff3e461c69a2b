// The contents of one `.reg` file in memory: sections in file order, each with its values
// and any lines that could not be understood, which travel with their section so that
// rewriting the file keeps them.
//
// All names and paths here are CP949; a section's path is relative to its root ("" is the
// root itself). The document owns everything in it; the functions below keep a store
// document in the shape the store relies on: one section per key, every ancestor of a key
// present as its own section, one entry per value name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "registry.h"

namespace platform {

struct RegEntry {
  enum Kind { kValue, kDeleteValue, kRaw };
  Kind kind = kValue;
  RegValue value;                 // kValue; kDeleteValue uses only the name
  // kRaw: one run of physical lines as read, without line ends, blank lines between them
  // included. A document as read never holds two runs side by side; after a change (a value
  // between them removed) it may, and the writer keeps them from reading back as one line.
  std::vector<std::string> raw;
  int line = 0;                   // first line number in the file, for messages
};

struct RegSection {
  // kOpaque: a header that could not be understood; it and its lines are kept unread.
  enum Kind { kKey, kDeleteKey, kOpaque };
  Kind kind = kKey;
  int root = -1;
  std::string path;
  std::string raw_header;  // kOpaque only
  std::vector<RegEntry> entries;
  int line = 0;
};

struct RegDocument {
  std::vector<std::string> preamble;  // lines not understood above the first section
  std::vector<RegSection> sections;
};

// Index of the section of key `path` under `root`, or -1.
int RegFindKey(const RegDocument& doc, int root, std::string_view path);
// A root exists even without a section.
bool RegKeyExists(const RegDocument& doc, int root, std::string_view path);
// Finds or creates the key and every missing ancestor; new sections go after the last
// section of the parent's subtree so the file stays in tree order. -1 for a path deeper
// than kRegMaxKeyDepth, which is never created.
int RegEnsureKey(RegDocument* doc, int root, std::string_view path, bool* created);
// Removes the key and everything below it; for the root, only its values and sub-keys.
// Returns false when the key does not exist.
bool RegRemoveTree(RegDocument* doc, int root, std::string_view path);
std::vector<std::string> RegChildKeys(const RegDocument& doc, int root, std::string_view path);

RegValue* RegFindValue(RegSection* section, std::string_view name);
void RegPutValue(RegSection* section, RegValue value);
bool RegRemoveValue(RegSection* section, std::string_view name);

// Merges the key sections of `root` in an import document into a store document, in file
// order: `[-KEY]` removes a subtree, `[KEY]` creates the key and sets or (`"NAME"=-`) removes
// its values. Sections that could not be read are passed over.
void RegMergeSections(const RegDocument& changes, int root, RegDocument* store);

// Adds an entry at the end of the section. A raw entry that would follow another raw entry
// joins it instead, with a blank line between them when the two would otherwise read back
// as one wrapped line.
void RegAppendEntry(RegSection* section, RegEntry entry);

// A line the reader would take as the next part of a wrapped hex list: hex digits, commas,
// blanks and backslashes only.
bool RegIsHexContinuation(std::string_view line);
// Ends in '\' once trailing blanks are ignored: the reader looks for a continuation after it.
bool RegEndsWithBackslash(std::string_view line);
// True when `lower`, written right below `upper`, could be read as the continuation of it.
bool RegLinesWouldJoin(std::string_view upper, std::string_view lower);

// Brings a document read from a store file into shape: joins sections that name the same
// key (later values win, as an import would do) and adds missing ancestor sections. Time
// and memory stay in proportion to the document (ancestors are at most kRegMaxKeyDepth
// levels up); reading the result back after writing it gives the same document.
void RegNormalize(RegDocument* doc, int root);

}  // namespace platform
