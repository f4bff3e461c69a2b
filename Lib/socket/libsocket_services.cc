// Address and service resolution for the IPv4 client sockets, with the services file read
// directly when the system's services database does not know a name.
#include <arpa/inet.h>
#include <netdb.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "libsocket.h"
#include "libsocket_internal.h"

namespace {

// Copies at most `size - 1` characters of `text` into `field`.
void CopyCut(char* field, size_t size, const char* text, size_t length) {
  // The count is the smaller of the text and the room before the terminator: with size 16 and
  // length 20, 15 characters are copied and field[15] becomes the terminator.
  size_t n = length < size - 1 ? length : size - 1;
  memcpy(field, text, n);
  field[n] = '\0';
}

// The next whitespace-separated word of `*cursor`, or false when none is left.
bool NextWord(const char** cursor, const char** word, size_t* length) {
  const char* p = *cursor;
  while (*p != '\0' && isspace(static_cast<unsigned char>(*p))) ++p;
  if (*p == '\0') return false;
  const char* start = p;
  while (*p != '\0' && !isspace(static_cast<unsigned char>(*p))) ++p;
  *word = start;
  *length = static_cast<size_t>(p - start);
  *cursor = p;
  // The cursor stops on the first character after the word, a space or the terminator, so the next
  // call resumes there.
  return true;
}

// "119/tcp": the port must be 1 to 65535 written in decimal digits alone, and a "/" must follow.
bool SplitPortProtocol(const char* word, size_t length, unsigned short* port, const char** proto,
                       size_t* protoLength) {
  const char* slash = static_cast<const char*>(memchr(word, '/', length));
  // An empty number or more than five characters before the slash is refused; the five-character
  // cap keeps the value below 100000 while it is accumulated.
  if (slash == nullptr || slash == word || slash - word > 5) return false;
  long value = 0;
  for (const char* p = word; p < slash; ++p) {
    if (!isdigit(static_cast<unsigned char>(*p))) return false;
    value = value * 10 + (*p - '0');
  }
  if (value < 1 || value > 65535) return false;
  *port = static_cast<unsigned short>(value);
  *proto = slash + 1;
  *protoLength = length - static_cast<size_t>(slash + 1 - word);
  return true;
}

std::string ServicesPath() {
  // With SystemRoot set in the environment the file under it is read, otherwise /etc/services.
  const char* root = getenv("SystemRoot");
  if (root == nullptr) return "/etc/services";
  return std::string(root) + "/system32/drivers/etc/services";
}

}  // namespace

// The protocol argument is not read, so the first line whose name matches and whose port parses
// wins, whatever its protocol.
LibSocketServEnt* libsocket_getservbyname_file(const char* lpService, const char* /*lpProtocol*/,
                                               LibSocketServEnt* psEntry) {
  if (lpService == nullptr || psEntry == nullptr) return nullptr;
  FILE* file = fopen(ServicesPath().c_str(), "r");
  if (file == nullptr) return nullptr;

  LibSocketServEnt* found = nullptr;
  char line[256];  // lines keep their first 254 characters
  bool continuation = false;
  // fgets gets 255 bytes of room, so at most 254 characters of a line arrive per call; reading
  // stops at the first match.
  while (found == nullptr && fgets(line, sizeof line - 1, file) != nullptr) {
    size_t length = strlen(line);
    bool whole = length > 0 && line[length - 1] == '\n';
    bool skip = continuation;  // the rest of an overlong line is not a line of its own
    // A chunk with no newline that is not at end of file is a cut line, and the chunks after it
    // are skipped until one ends with its newline; a last line without a newline is still read.
    continuation = !whole && !feof(file);
    if (skip) continue;

    const char* cursor = line;
    const char *name, *port, *alias = "";
    size_t nameLength, portLength, aliasLength = 0;
    if (!NextWord(&cursor, &name, &nameLength) || !NextWord(&cursor, &port, &portLength)) continue;
    // The third word, if any, is the only alias kept; it stays empty when the line has none.
    NextWord(&cursor, &alias, &aliasLength);
    // A '#' anywhere in the name or port word marks a comment line or a commented-out entry.
    if (memchr(name, '#', nameLength) != nullptr || memchr(port, '#', portLength) != nullptr)
      continue;
    if (nameLength != strlen(lpService) || memcmp(name, lpService, nameLength) != 0) continue;
    if (nameLength >= sizeof psEntry->szName) continue;  // a name we could not hold whole

    unsigned short value;
    const char* proto;
    size_t protoLength;
    if (!SplitPortProtocol(port, portLength, &value, &proto, &protoLength)) continue;
    CopyCut(psEntry->szName, sizeof psEntry->szName, name, nameLength);
    CopyCut(psEntry->szAlias, sizeof psEntry->szAlias, alias, aliasLength);
    CopyCut(psEntry->szProto, sizeof psEntry->szProto, proto, protoLength);
    // Stored in network byte order, as servent's s_port is.
    psEntry->usPort = htons(value);
    found = psEntry;
  }
  fclose(file);
  return found;
}

int libsocket_getsockaddr_in(sockaddr_in* psAddr, const char* lpHost, const char* lpService,
                             const char* lpProtocol) {
  if (psAddr == nullptr) return -1;
  // Zeroing leaves the port at 0; a failed service lookup below returns -1 with the address
  // already filled in.
  memset(psAddr, 0, sizeof *psAddr);
  psAddr->sin_family = AF_INET;

  if (lpHost != nullptr) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(lpHost, nullptr, &hints, &list) != 0 || list == nullptr) {
      libsocket_log(libsocket_flags(LOG_ERROR),
                    "libsocket_getsockaddr_in: gethostbyname failed : host address not found "
                    "of name '%s'.",
                    lpHost);
      return -1;
    }
    // Only the first IPv4 address returned is used.
    psAddr->sin_addr = reinterpret_cast<const sockaddr_in*>(list->ai_addr)->sin_addr;
    freeaddrinfo(list);
  } else {
    psAddr->sin_addr.s_addr = htonl(INADDR_ANY);
  }

  const char* service = lpService != nullptr ? lpService : "";
  servent entry{}, *result = nullptr;
  char work[1024];
  if (getservbyname_r(service, lpProtocol, &entry, work, sizeof work, &result) == 0 &&
      result != nullptr) {
    psAddr->sin_port = static_cast<in_port_t>(result->s_port);
    return 0;
  }
  // Tried only when the system database has no entry for the service.
  LibSocketServEnt fromFile;
  if (libsocket_getservbyname_file(service, lpProtocol, &fromFile) != nullptr) {
    psAddr->sin_port = fromFile.usPort;
    return 0;
  }
  libsocket_log(libsocket_flags(LOG_ERROR),
                "libsocket_getsockaddr_in: getservbyname failed : service port not found of "
                "name '%s'.",
                service);
  return -1;
}
