// DispatchTable<T>: one table per class that declares its dispatch members and binds each to a
// member function of T; both the type information and Invoke come from it, so they cannot
// disagree.
//
//   static const DispatchTable<Ctl>& Table() {
//     static const DispatchTable<Ctl> table = [] {
//       DispatchTable<Ctl> t("_DCtl", GuidOf("{...}"));
//       t.Property(1, "Count", &Ctl::GetCount, &Ctl::SetCount);   // short GetCount() const
//       t.Method(16, "Add", &Ctl::Add, {"a", "b"});              // int32_t Add(int16_t, int32_t)
//       return t;
//     }();
//     return table;
//   }
//
// C++ types map to variant types: bool, std::int16_t (short), std::int32_t (long),
// std::u16string (text, by value or const reference); void as a return type is "nothing".
// Invoke converts every argument to its parameter's type before the member function runs, so
// handlers only ever see values of their declared types. The table is built once and then
// only read; mistakes in it (a taken DISPID, a missing parameter name) show in Info().problem().
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "dispatch.h"
#include "typeinfo.h"
#include "variant.h"

namespace component {

template <class V>
struct VarTraits;
template <>
struct VarTraits<bool> {
  static constexpr VarType kType = VarType::kBool;
  static bool From(const Variant& v) { return v.bool_value(); }
  static Variant To(bool v) { return Variant::Bool(v); }
};
template <>
struct VarTraits<std::int16_t> {
  static constexpr VarType kType = VarType::kI2;
  static std::int16_t From(const Variant& v) { return v.i2_value(); }
  static Variant To(std::int16_t v) { return Variant::I2(v); }
};
template <>
struct VarTraits<std::int32_t> {
  static constexpr VarType kType = VarType::kI4;
  static std::int32_t From(const Variant& v) { return v.i4_value(); }
  static Variant To(std::int32_t v) { return Variant::I4(v); }
};
template <>
struct VarTraits<std::u16string> {
  static constexpr VarType kType = VarType::kText;
  static const std::u16string& From(const Variant& v) { return v.text_value(); }
  static Variant To(std::u16string v) { return Variant::Text(std::move(v)); }
};
template <>
struct VarTraits<void> {
  static constexpr VarType kType = VarType::kEmpty;
};

template <class V>
inline constexpr VarType kVarTypeOf = VarTraits<std::remove_cvref_t<V>>::kType;

// What a member function pointer returns and takes.
template <class F>
struct MemberFunction;
template <class C, class R, class... A>
struct MemberFunction<R (C::*)(A...)> {
  using Ret = R;
  using Params = std::tuple<A...>;
};
template <class C, class R, class... A>
struct MemberFunction<R (C::*)(A...) const> : MemberFunction<R (C::*)(A...)> {};

template <class T>
class DispatchTable {
 public:
  // Runs a member with arguments already converted to the declared types.
  using Handler = std::function<HRESULT(T& self, const Args& args, Variant* result)>;

  DispatchTable(std::string interface_name, Guid iid) : info_(std::move(interface_name), iid) {}

  // A method; `param_names` gives one name per parameter of `fn`.
  template <class F>
  DispatchTable& Method(DispId id, std::string name, F fn, std::vector<std::string> param_names = {}) {
    using MF = MemberFunction<F>;
    constexpr std::size_t kArity = std::tuple_size_v<typename MF::Params>;
    if (param_names.size() != kArity) {
      Problem(name + " needs " + std::to_string(kArity) + " parameter names");
      return *this;
    }
    MemberInfo m;
    m.id = id;
    m.name = std::move(name);
    m.kind = MemberKind::kMethod;
    m.type = kVarTypeOf<typename MF::Ret>;
    m.params = ParamsOf<typename MF::Params>(param_names, std::make_index_sequence<kArity>{});
    Entry e;
    e.call = [fn](T& self, const Args& args, Variant* result) {
      return Call(self, fn, args, result, std::make_index_sequence<kArity>{});
    };
    return Add(std::move(m), std::move(e));
  }

  // A read-write property: `get` takes nothing and returns V, `put` takes V.
  template <class G, class P>
  DispatchTable& Property(DispId id, std::string name, G get, P put) {
    static_assert(std::tuple_size_v<typename MemberFunction<G>::Params> == 0, "a getter takes nothing");
    static_assert(std::tuple_size_v<typename MemberFunction<P>::Params> == 1, "a setter takes the value");
    static_assert(kVarTypeOf<std::tuple_element_t<0, typename MemberFunction<P>::Params>> ==
                      kVarTypeOf<typename MemberFunction<G>::Ret>,
                  "getter and setter disagree on the property's type");
    MemberInfo m = PropertyInfo<G>(id, std::move(name));
    Entry e;
    e.get = GetterOf(get);
    e.put = [put](T& self, const Args& args, Variant* result) {
      return Call(self, put, args, result, std::make_index_sequence<1>{});
    };
    return Add(std::move(m), std::move(e));
  }

  // A read-only property; a put answers DISP_E_MEMBERNOTFOUND.
  template <class G>
  DispatchTable& ReadOnlyProperty(DispId id, std::string name, G get) {
    static_assert(std::tuple_size_v<typename MemberFunction<G>::Params> == 0, "a getter takes nothing");
    MemberInfo m = PropertyInfo<G>(id, std::move(name));
    m.readonly = true;
    Entry e;
    e.get = GetterOf(get);
    return Add(std::move(m), std::move(e));
  }

  // A member described by hand with a handler of its own, for what the typed forms cannot
  // say. The handler receives arguments converted to `member.params` (for a property put,
  // the one new value) and is used for every kind the member has.
  DispatchTable& Custom(MemberInfo member, Handler handler) {
    Entry e;
    e.call = handler;
    e.get = handler;
    if (!member.readonly) e.put = handler;
    return Add(std::move(member), std::move(e));
  }

  const TypeInfo& Info() const { return info_; }

  HRESULT Invoke(T& self, DispId id, InvokeKind kind, const Args& args, Variant* result,
                 std::size_t* arg_error) const {
    const MemberInfo* m = info_.FindById(id);
    if (m == nullptr) return DISP_E_MEMBERNOTFOUND;
    const Entry& e = entries_[static_cast<std::size_t>(m - info_.members().data())];
    const Handler* handler = nullptr;
    std::vector<VarType> types;
    if (kind == InvokeKind::kMethod && m->kind == MemberKind::kMethod) {
      handler = &e.call;
      for (const ParamInfo& p : m->params) types.push_back(p.type);
    } else if (kind == InvokeKind::kPropertyGet && m->kind == MemberKind::kProperty) {
      handler = &e.get;
    } else if (kind == InvokeKind::kPropertyPut && m->kind == MemberKind::kProperty && !m->readonly) {
      handler = &e.put;
      types.push_back(m->type);
    }
    if (handler == nullptr || !*handler) return DISP_E_MEMBERNOTFOUND;
    if (args.size() != types.size()) return DISP_E_BADPARAMCOUNT;
    Args converted(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
      HRESULT hr = ChangeType(args[i], types[i], &converted[i]);
      if (Failed(hr)) {
        if (arg_error != nullptr) *arg_error = i;
        return hr;
      }
    }
    Variant ignored;
    return (*handler)(self, converted, result != nullptr ? result : &ignored);
  }

 private:
  struct Entry {
    Handler call, get, put;
  };

  template <class Tuple, std::size_t... I>
  static std::vector<ParamInfo> ParamsOf(const std::vector<std::string>& names, std::index_sequence<I...>) {
    return {ParamInfo{names[I], kVarTypeOf<std::tuple_element_t<I, Tuple>>}...};
  }

  template <class G>
  static MemberInfo PropertyInfo(DispId id, std::string name) {
    MemberInfo m;
    m.id = id;
    m.name = std::move(name);
    m.kind = MemberKind::kProperty;
    m.type = kVarTypeOf<typename MemberFunction<G>::Ret>;
    return m;
  }

  template <class G>
  static Handler GetterOf(G get) {
    return [get](T& self, const Args& args, Variant* result) {
      return Call(self, get, args, result, std::make_index_sequence<0>{});
    };
  }

  template <class F, std::size_t... I>
  static HRESULT Call(T& self, F fn, const Args& args, Variant* result, std::index_sequence<I...>) {
    using MF = MemberFunction<F>;
    using R = typename MF::Ret;
    using Params = typename MF::Params;
    if constexpr (std::is_void_v<R>) {
      (self.*fn)(VarTraits<std::remove_cvref_t<std::tuple_element_t<I, Params>>>::From(args[I])...);
      *result = Variant();
    } else {
      *result = VarTraits<std::remove_cvref_t<R>>::To(
          (self.*fn)(VarTraits<std::remove_cvref_t<std::tuple_element_t<I, Params>>>::From(args[I])...));
    }
    (void)args;
    return S_OK;
  }

  DispatchTable& Add(MemberInfo m, Entry e) {
    std::size_t before = info_.members().size();
    info_.AddMember(std::move(m));
    if (info_.members().size() > before) entries_.push_back(std::move(e));
    return *this;
  }

  void Problem(const std::string& what) { info_.NoteProblem(info_.name() + ": " + what); }

  TypeInfo info_;
  std::vector<Entry> entries_;
};

}  // namespace component
