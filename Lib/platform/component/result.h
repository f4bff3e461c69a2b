// Result codes of the component layer, with the numbers automation hosts know them by.
//
// Every call between a host and a module answers one of these: zero or positive is success
// (S_OK, S_FALSE), negative (high bit set) is a failure. Nothing in the layer throws.
#pragma once

#include <cstdint>
#include <string>

namespace component {

using HRESULT = std::int32_t;

constexpr HRESULT MakeResult(std::uint32_t bits) { return static_cast<HRESULT>(bits); }

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = MakeResult(0x80004001u);
inline constexpr HRESULT E_POINTER = MakeResult(0x80004003u);
inline constexpr HRESULT E_FAIL = MakeResult(0x80004005u);
inline constexpr HRESULT E_UNEXPECTED = MakeResult(0x8000FFFFu);
inline constexpr HRESULT E_OUTOFMEMORY = MakeResult(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = MakeResult(0x80070057u);

// Dispatch failures.
inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = MakeResult(0x80020001u);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = MakeResult(0x80020003u);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = MakeResult(0x80020004u);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = MakeResult(0x80020005u);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = MakeResult(0x80020006u);
inline constexpr HRESULT DISP_E_OVERFLOW = MakeResult(0x8002000Au);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = MakeResult(0x8002000Eu);

// Class creation and registration.
inline constexpr HRESULT CLASS_E_NOAGGREGATION = MakeResult(0x80040110u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeResult(0x80040111u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = MakeResult(0x80040154u);
inline constexpr HRESULT CO_E_DLLNOTFOUND = MakeResult(0x800401F8u);  // module cannot be loaded
inline constexpr HRESULT CO_E_ERRORINDLL = MakeResult(0x800401F9u);   // entry point missing
inline constexpr HRESULT SELFREG_E_TYPELIB = MakeResult(0x80040200u);
inline constexpr HRESULT SELFREG_E_CLASS = MakeResult(0x80040201u);
inline constexpr HRESULT OLEOBJ_E_NOVERBS = MakeResult(0x80040180u);      // the object offers no verb
inline constexpr HRESULT OLEOBJ_E_INVALIDVERB = MakeResult(0x80040181u);  // not one of its verbs
inline constexpr HRESULT CONNECT_E_NOCONNECTION = MakeResult(0x80040200u);  // Unadvise of an unknown cookie
inline constexpr HRESULT CONNECT_E_ADVISELIMIT = MakeResult(0x80040201u);

constexpr bool Succeeded(HRESULT hr) { return hr >= 0; }
constexpr bool Failed(HRESULT hr) { return hr < 0; }

// "0x80040201": eight lower-case hexadecimal digits, as tools print a failure.
std::string FormatResult(HRESULT hr);

}  // namespace component
