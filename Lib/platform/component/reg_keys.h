// The few registry operations registration and class look-up need, over the store's C-style
// calls: write a string value (creating the key path), create an empty key, read a string,
// delete a tree. Paths are relative to a root, with backslashes; texts are CP949.
#pragma once

#include <string>
#include <vector>

#include "registry.h"

namespace component {

// Creates `path` and sets value `name` ("" for the default) to `text`. False on any failure.
bool RegWriteString(HKEY root, const std::string& path, const std::string& name, const std::string& text);
bool RegCreatePath(HKEY root, const std::string& path);
// A string value without its terminating NUL; false when the key or value is missing or not
// a string.
bool RegReadString(HKEY root, const std::string& path, const std::string& name, std::string* text);
// The same under HKEY_CLASSES_ROOT as a host looks a class up: the user's own store first,
// then the machine's (platform::SystemRegistryDirectory), where a package registers its
// modules for everyone. Registration never reads through to the machine's store, so that a
// user's regsvr /u cannot report a class the user never registered as removed.
bool RegReadClassString(const std::string& path, const std::string& name, std::string* text);
bool RegKeyExists(HKEY root, const std::string& path);
// Names of the sub-keys; empty when the key is missing.
std::vector<std::string> RegSubKeys(HKEY root, const std::string& path);
// Deletes `path` with everything below it; a missing key counts as deleted.
bool RegRemoveTree(HKEY root, const std::string& path);

}  // namespace component
