/*
 * Implements the lookups, validation and one-line listings behind TypeInfo. AddMember checks each
 * new member against the members already stored and keeps only sound ones; the first fault across
 * all calls goes into problem_, and building continues. FindById and FindByName are linear scans
 * over members_ that return the first match. FindByName compares names with NameEquals, which
 * folds only ASCII letters. DescribeMember renders a property or a method signature for messages.
 */
#include "typeinfo.h"

namespace component {
namespace {

// Only 'A' to 'Z' are folded; every other byte, including non-ASCII bytes, is compared as it is.
char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool NameEquals(std::string_view a, std::string_view b) {
  // Folding never changes length, so names of different sizes can be rejected before any character
  // is compared.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

void TypeInfo::AddMember(MemberInfo member) {
  std::string fault;
  // The checks run in this order and only the first one that fails is reported for this member.
  // For example, a member with a taken DISPID is reported as that even if its name is also taken.
  if (member.name.empty())
    fault = "member " + std::to_string(member.id) + " has no name";
  else if (FindById(member.id) != nullptr)
    fault = "DISPID " + std::to_string(member.id) + " of " + member.name + " is taken";
  else if (FindByName(member.name) != nullptr)
    fault = "name " + member.name + " is taken";
  else if (member.kind == MemberKind::kProperty && !member.params.empty())
    fault = "property " + member.name + " has parameters";
  else if (member.kind == MemberKind::kProperty && member.type == VarType::kEmpty)
    fault = "property " + member.name + " has no type";
  if (fault.empty()) {
    members_.push_back(std::move(member));
  } else if (problem_.empty()) {
    problem_ = name_ + ": " + fault;
  }
}

const MemberInfo* TypeInfo::FindById(DispId id) const {
  for (const MemberInfo& m : members_)
    if (m.id == id) return &m;
  return nullptr;
}

// Returns the first match. AddMember refuses case-folded duplicates, so at most one member can
// match.
const MemberInfo* TypeInfo::FindByName(std::string_view name) const {
  for (const MemberInfo& m : members_)
    if (NameEquals(m.name, name)) return &m;
  return nullptr;
}

std::string DescribeMember(const MemberInfo& m) {
  if (m.kind == MemberKind::kProperty)
    return std::string(m.readonly ? "readonly property " : "property ") + VarTypeName(m.type) +
           " " + m.name;
  // A method whose type is kEmpty prints as "void", so a method Fire with no parameters reads
  // "void Fire()".
  std::string text = m.type == VarType::kEmpty ? "void" : VarTypeName(m.type);
  text += " " + m.name + "(";
  for (std::size_t i = 0; i < m.params.size(); ++i) {
    if (i > 0) text += ", ";
    text += std::string(VarTypeName(m.params[i].type)) + " " + m.params[i].name;
  }
  return text + ")";
}

}  // namespace component
