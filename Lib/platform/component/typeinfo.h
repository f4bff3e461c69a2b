// Type information of one dispatch or event interface: every member with its DISPID, kind,
// name, parameter names and types and its type (a method's return type, a property's type).
//
// A TypeInfo is built once from a table (see dispatch_table.h, or AddMember for an event
// interface) and then only read; the object that reports it keeps it alive for as long as the
// object lives. Names are ASCII identifiers; finding a member by name folds ASCII case, as
// automation does, so "serverip" finds "ServerIP" and misspelt names are found only as spelt.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "guid.h"
#include "variant.h"

namespace component {

using DispId = std::int32_t;

enum class MemberKind : std::uint8_t {
  kMethod,    // called with DISPATCH_METHOD; events are methods of the event interface
  kProperty,  // read with PropertyGet, written with PropertyPut (one argument)
};

struct ParamInfo {
  std::string name;
  VarType type = VarType::kEmpty;
};

struct MemberInfo {
  DispId id = 0;
  std::string name;
  MemberKind kind = MemberKind::kMethod;
  VarType type = VarType::kEmpty;  // return type of a method (kEmpty: none), or property type
  std::vector<ParamInfo> params;   // empty for a property
  bool readonly = false;           // a property without a setter
};

class TypeInfo {
 public:
  TypeInfo() = default;
  TypeInfo(std::string name, Guid iid) : name_(std::move(name)), iid_(iid) {}

  // Adds a member. A DISPID or name (case folded) already present, an empty name or a
  // property with parameters is recorded as a problem and the member is not added.
  void AddMember(MemberInfo member);

  const std::string& name() const { return name_; }
  const Guid& iid() const { return iid_; }
  const std::vector<MemberInfo>& members() const { return members_; }
  const MemberInfo* FindById(DispId id) const;
  const MemberInfo* FindByName(std::string_view name) const;

  // Empty while the table is sound; otherwise what was wrong with the first bad entry. A
  // module's tests check it, since tables are built without exceptions.
  const std::string& problem() const { return problem_; }
  // Records a fault found by whoever builds the table; the first one is kept.
  void NoteProblem(std::string what) {
    if (problem_.empty()) problem_ = std::move(what);
  }

 private:
  std::string name_;
  Guid iid_;
  std::vector<MemberInfo> members_;
  std::string problem_;
};

// A method (or event) entry for tables written by hand, such as an event interface:
//   events.AddMember(MethodMember(13, "onAgentMonitoringData", {{"bstrAgentID", VarType::kText}, ...}));
inline MemberInfo MethodMember(DispId id, std::string name, std::vector<ParamInfo> params = {},
                               VarType returns = VarType::kEmpty) {
  MemberInfo m;
  m.id = id;
  m.name = std::move(name);
  m.kind = MemberKind::kMethod;
  m.type = returns;
  m.params = std::move(params);
  return m;
}

// ASCII case-insensitive equality, as automation compares member names.
bool NameEquals(std::string_view a, std::string_view b);

// "long Add(short a, long b)", "property text Caption", "void Fire()": one line per member,
// for listings and messages.
std::string DescribeMember(const MemberInfo& member);

}  // namespace component
