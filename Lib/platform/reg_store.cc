/*
 * Finds each root's store file, reads it whole, parses it into a normalised document, and replaces
 * it atomically through a temporary file and a rename. Readers and writers coordinate through a
 * flock on a lock file beside the store file. RegLoadRootFile takes that lock shared.
 * RegChangeRoot takes it exclusive and runs one read-modify-write cycle: make the directory, lock,
 * read afresh, parse, let the caller edit, then format and replace the file only when something
 * changed and the file decoded whole.
 */
#include "reg_store.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "reg_file.h"
#include "reg_names.h"
#include "registry.h"
#include "windows_dir.h"

namespace platform {
namespace {

// Mode for newly created lock files, and for a replaced store file that had no earlier file to
// copy a mode from.
constexpr mode_t kNewFileMode = 0644;
// HKEY_CURRENT_USER holds what is the user's alone, the console's login hand-over among it,
// so its file is readable by its owner only, whatever the umask and whatever mode an older
// file had. The other roots may be shared: the machine's store serves its classes to every
// user.
constexpr mode_t kOwnerOnlyMode = 0600;
constexpr mode_t kNewDirMode = 0755;

// Holds one flock through an open descriptor for as long as the object lives; it cannot be copied,
// so the descriptor is closed once.
class FileLock {
 public:
  FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() {
    if (fd_ >= 0) close(fd_);  // closing releases the lock
  }

  bool Acquire(const std::string& path, bool exclusive) {
    // O_CREAT makes the lock file on first use. The read-only retry still lets a reader lock in a
    // directory it cannot write, since flock works on any open descriptor.
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kNewFileMode);
    if (fd_ < 0) fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return false;
    // The wait blocks until the lock is granted; EINTR from a signal retries, and any other error
    // gives up.
    while (flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0) {
      if (errno != EINTR) return false;
    }
    return true;
  }

 private:
  int fd_ = -1;
};

// Example: "/a/b.reg" gives "/a", "/b.reg" gives "/" and "b.reg" gives ".".
std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool MakeDirectories(const std::string& dir) {
  struct stat st;
  if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  // The search starts at 1 so a leading '/' yields no empty first prefix: "/x/y" tries "/x", then
  // "/x/y". Prefixes that already exist give EEXIST and are passed over.
  for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
    std::string part = dir.substr(0, slash);
    if (mkdir(part.c_str(), kNewDirMode) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// write may store fewer bytes than asked, so the loop advances past what was written until nothing
// is left.
bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Parses store-file bytes; false when some lines were lost in decoding.
bool ParseStoreBytes(int root, std::string_view bytes, RegDocument* doc) {
  // The store writes UTF-8 without a mark: that text is read where it lies, not copied.
  bool utf16 = bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xFE";
  // A UTF-8 mark left by a hand edit is skipped; this branch always counts as whole.
  if (!utf16) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    RegParseText(bytes, RegParseMode::kStore, root, doc, nullptr, nullptr);
    RegNormalize(doc, root);
    return true;
  }
  std::string text;
  // Only UTF-16 text is decoded into a copy, and only it can report lost lines.
  bool whole = RegDecodeFileBytes(bytes, &text, nullptr);
  RegParseText(text, RegParseMode::kStore, root, doc, nullptr, nullptr);
  RegNormalize(doc, root);
  return whole;
}

}  // namespace

std::string RegistryDirectory() {
  std::string dir;
  // A set, non-empty variable overrides the default. Trailing slashes are trimmed so joined paths
  // get exactly one '/', but a lone "/" is kept.
  if (const char* env = std::getenv("VANTRIK_REGISTRY_DIR"); env != nullptr && *env != '\0')
    dir = env;
  else
    dir = HomeDirectory() + "/.local/share/vantrik/registry";
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

std::string SystemRegistryDirectory() {
  std::string dir = "/var/lib/vantrik/registry";
  if (const char* env = std::getenv("VANTRIK_SYSTEM_REGISTRY_DIR"); env != nullptr && *env != '\0')
    dir = env;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

std::string RegRootFilePath(int root) { return RegRootFilePathIn(RegistryDirectory(), root); }

std::string RegRootFilePathIn(const std::string& directory, int root) {
  return directory + "/" + RegRootName(root) + ".reg";
}

// bytes is cleared first. Only ENOENT maps to kRegNotFound; a read error midway returns
// kRegAccessDenied with the partial bytes still in *bytes.
long RegReadWholeFile(const std::string& path, std::string* bytes) {
  bytes->clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? kRegNotFound : kRegAccessDenied;
  char buf[65536];
  long rc = kRegOk;
  while (true) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      rc = kRegAccessDenied;  // EISDIR and I/O errors alike
      break;
    }
    bytes->append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return rc;
}

// mkostemp rewrites the X's in place, so the template is a writable, NUL-terminated copy in the
// target's own directory, which keeps the rename on one filesystem.
long RegReplaceFile(const std::string& path, std::string_view text, bool owner_only) {
  std::string dir = DirectoryOf(path);
  mode_t mode = kNewFileMode;
  struct stat st;
  if (owner_only)
    mode = kOwnerOnlyMode;
  else if (stat(path.c_str(), &st) == 0)
    mode = st.st_mode & 07777;
  std::vector<char> temp(path.begin(), path.end());
  const char kSuffix[] = ".XXXXXX";
  temp.insert(temp.end(), kSuffix, kSuffix + sizeof kSuffix);  // with the NUL
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return kRegAccessDenied;
  // fchmod widens the temporary only after the text is written, and fsync lands the data before
  // the rename can expose it.
  bool ok = WriteAll(fd, text) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
  // close runs even after a failure, and its own error also counts.
  ok = close(fd) == 0 && ok;
  // On any failure the temporary is unlinked and the old file stays as it was.
  if (!ok || rename(temp.data(), path.c_str()) != 0) {
    unlink(temp.data());
    return kRegAccessDenied;
  }
  // The rename itself must reach the disk too.
  int dir_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A directory that cannot be opened does not fail the call: the new file is already in place.
  if (dir_fd >= 0) {
    fsync(dir_fd);
    close(dir_fd);
  }
  return kRegOk;
}

long RegLoadRoot(int root, RegDocument* doc) {
  return RegLoadRootFile(root, RegRootFilePath(root), doc);
}

long RegLoadRootFile(int root, const std::string& path, RegDocument* doc) {
  *doc = RegDocument();
  // Writers rename whole files into place, so a reader without the lock (read-only
  // directory) still sees one complete version.
  FileLock lock;
  lock.Acquire(path + ".lock", false);
  std::string bytes;
  long rc = RegReadWholeFile(path, &bytes);
  // A missing file is an empty store; other errors return with doc still empty.
  if (rc == kRegNotFound) return kRegOk;
  if (rc != kRegOk) return rc;
  ParseStoreBytes(root, bytes, doc);
  return kRegOk;
}

// The directory must exist before the lock file can be made in it, and the file is read only under
// the exclusive lock, so two writers never start from the same old text.
long RegChangeRoot(int root, const RegChange& change) {
  std::string path = RegRootFilePath(root);
  if (!MakeDirectories(DirectoryOf(path))) return kRegAccessDenied;
  FileLock lock;
  if (!lock.Acquire(path + ".lock", true)) return kRegAccessDenied;
  std::string bytes;
  long rc = RegReadWholeFile(path, &bytes);
  if (rc != kRegOk && rc != kRegNotFound) return rc;
  RegDocument doc;
  bool whole = ParseStoreBytes(root, bytes, &doc);
  bool changed = false;
  rc = change(&doc, &changed);
  // An error or no change leaves the file untouched, even when it did not decode whole.
  if (rc != kRegOk || !changed) return rc;
  // Rewriting would write back only the decoded lines, so the change is refused.
  if (!whole) return kRegAccessDenied;
  std::string text;
  if (!RegFormatDocument(doc, true, &text)) return kRegAccessDenied;
  // Only HKEY_CURRENT_USER's file is forced to 0600; the other roots keep their current mode.
  return RegReplaceFile(path, text, RegRootHandle(root) == HKEY_CURRENT_USER);
}

}  // namespace platform
