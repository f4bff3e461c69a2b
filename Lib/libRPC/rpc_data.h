// Facts about the type codes that the data, message and script code all need.
#pragma once

namespace rpc {

// Codes whose value lives in an owned heap buffer: 9(n), x(n), string, variant, arrays.
inline bool IsVariableType(int nType) {
  return (nType >= 6 && nType <= 9) || (nType >= 17 && nType <= 21);
}

// Codes whose buffer carries a terminating zero after its bytes.
inline bool IsTextType(int nType) { return (nType >= 6 && nType <= 8) || nType == 17; }

// Codes that mean no value is set: 0 and the codes above 22. The unused codes 10 to 15 and 22
// read as a value of another type, as every code a typed read did not ask for does: a peer
// that sent one sent an item, only not of the type the reader expects.
inline bool IsUnsetType(int nType) { return nType == 0 || nType > 22; }

// Bytes of one element of an array code (18 to 21), 1 for the text codes.
inline int ElementSize(int nType) {
  switch (nType) {
    case 18: return 2;
    case 19: return 4;
    case 20: case 21: return 8;
    default: return 1;
  }
}

}  // namespace rpc
