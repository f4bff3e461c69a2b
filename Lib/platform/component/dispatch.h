// The dispatch interface: calling an object's members by DISPID with variant arguments, and
// the two look-ups a host makes first (DISPID by name, the whole type information).
//
// Arguments are in declaration order (args[0] is the first parameter), unlike the reversed
// array of the platform this replaces. A property put passes the new value as its only
// argument. Each argument is converted to its parameter's type by ChangeType (variant.h);
// the first one that does not convert gives DISP_E_TYPEMISMATCH or DISP_E_OVERFLOW with its
// index in *arg_error.
#pragma once

#include <cstddef>
#include <string_view>

#include "typeinfo.h"
#include "unknown.h"
#include "variant.h"

namespace component {

enum class InvokeKind : std::uint8_t { kMethod, kPropertyGet, kPropertyPut };

// The DISPID hosts know a control's about box by.
inline constexpr DispId kDispIdAboutBox = -552;

class Dispatch : public Unknown {
 public:
  // DISP_E_UNKNOWNNAME when no member has that name (ASCII case folded).
  virtual HRESULT GetIDsOfNames(std::string_view name, DispId* id) = 0;

  // S_OK with *result set (empty for a method without a return value or a put); otherwise
  // DISP_E_MEMBERNOTFOUND (no such DISPID, or a kind the member does not have: a method
  // read as a property, a put of a read-only property), DISP_E_BADPARAMCOUNT,
  // DISP_E_TYPEMISMATCH / DISP_E_OVERFLOW (with *arg_error), or what the member itself
  // answers. `result` and `arg_error` may be null.
  virtual HRESULT Invoke(DispId id, InvokeKind kind, const Args& args, Variant* result,
                         std::size_t* arg_error) = 0;

  // The members this object answers to. Owned by the object (or its class) and valid while
  // the caller holds a reference to the object.
  virtual const TypeInfo* GetTypeInfo() = 0;
};

}  // namespace component
