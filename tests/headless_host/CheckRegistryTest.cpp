// The validator's checks as their groups make them: a check's full name is
// its group's name and its own, its kind is its group's, a contract check
// names the host behaviour it protects (and a group refuses one without),
// and the checks run the contract first, then hardening, then the
// measurements.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "validation/CheckGroup.h"
#include "validation/CheckRegistry.h"

namespace {

using ffglhost::CheckDefinition;
using ffglhost::CheckKind;

std::string NoCheck(ffglhost::CheckContext&) { return ""; }

TEST(CheckRegistryTest, AGroupNamesItsChecksAndGivesThemItsKind) {
  std::vector<CheckDefinition> checks;
  const ffglhost::CheckGroup lifecycle{"lifecycle", CheckKind::Contract};
  const ffglhost::CheckGroup hardening{"hardening", CheckKind::Hardening};
  ffglhost::GroupChecks contract(lifecycle, checks);
  ffglhost::GroupChecks other(hardening, checks);
  contract.Add("viewports", NoCheck, "a host instantiates at its output's size");
  other.Add("odd-values", NoCheck);
  ASSERT_EQ(checks.size(), 2u);
  EXPECT_EQ(checks[0].name, "lifecycle.viewports");
  EXPECT_EQ(checks[0].kind, CheckKind::Contract);
  EXPECT_EQ(checks[1].name, "hardening.odd-values");
  EXPECT_EQ(checks[1].kind, CheckKind::Hardening);
  EXPECT_EQ(checks[1].protects, nullptr);
}

TEST(CheckRegistryTest, AContractCheckCannotBeAddedWithoutWhatItProtects) {
  std::vector<CheckDefinition> checks;
  const ffglhost::CheckGroup frames{"frames", CheckKind::Contract};
  const ffglhost::CheckGroup timing{"timing", CheckKind::Reported};
  ffglhost::GroupChecks contract(frames, checks);
  ffglhost::GroupChecks reported(timing, checks);
  EXPECT_THROW(contract.Add("top-left", NoCheck), std::logic_error);
  EXPECT_THROW(contract.Add("top-left", NoCheck, ""), std::logic_error);
  EXPECT_THROW(reported.Add("frames", NoCheck, "a host measures"), std::logic_error);
  EXPECT_TRUE(checks.empty());
}

TEST(CheckRegistryTest, EveryCheckIsNamedOnceAndRunsInTheOrderOfItsKind) {
  const std::vector<CheckDefinition>& checks = ffglhost::AllChecks();
  ASSERT_FALSE(checks.empty());
  std::set<std::string> names;
  for (size_t i = 0; i < checks.size(); ++i) {
    const CheckDefinition& check = checks[i];
    SCOPED_TRACE(check.name);
    EXPECT_TRUE(names.insert(check.name).second) << "named twice";
    EXPECT_NE(check.name.find('.'), std::string::npos);
    EXPECT_EQ(check.kind == CheckKind::Contract, check.protects != nullptr);
    if (i > 0) {
      EXPECT_LE(static_cast<int>(checks[i - 1].kind), static_cast<int>(check.kind));
    }
  }
}

}  // namespace
