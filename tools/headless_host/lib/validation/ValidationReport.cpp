// What a run of `ffglhost validate` found: its results, their counts and
// verdict, and the faults and notes across checks.
#include "validation/ValidationReport.h"

#include <map>

namespace ffglhost {

// Each run of digits becomes one '#', and a '.', '-' or 'e' right after a '#' joins that run:
// "1.5e-3 ms at 64x36" gives "# ms at #x#", because the 'x' is kept.
std::string FindingShape(const std::string& text) {
  std::string shape;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool digit = (text[i] >= '0' && text[i] <= '9') || text[i] == '.' || text[i] == '-' || text[i] == 'e';
    if (digit && i > 0 && !shape.empty() && shape.back() == '#') continue;
    shape += (text[i] >= '0' && text[i] <= '9') ? '#' : text[i];
  }
  return shape;
}

const char* CheckKindName(CheckKind kind) {
  switch (kind) {
    case CheckKind::Contract: return "contract";
    case CheckKind::Hardening: return "hardening";
    default: return "reported";
  }
}

// Each matching result adds the bool as 1, each other result as 0.
int ValidationReport::Count(CheckStatus status) const {
  int count = 0;
  for (const CheckResult& result : results) count += result.status == status;
  return count;
}

int ValidationReport::Count(CheckKind kind, CheckStatus status) const {
  int count = 0;
  for (const CheckResult& result : results) count += result.kind == kind && result.status == status;
  return count;
}

// An Unavailable result is never judged, even with strict set.
bool ValidationReport::Judged(const CheckResult& result) const {
  if (result.status == CheckStatus::Unavailable) return false;
  return result.kind == CheckKind::Contract || (result.kind == CheckKind::Hardening && strict);
}

// A judged check that was Skipped fails the verdict as well as one that Failed.
bool ValidationReport::passed() const {
  for (const CheckResult& result : results)
    if (Judged(result) && result.status != CheckStatus::Passed) return false;
  return true;
}

// The index maps each shape to its slot in found, so the first finding of a shape is kept and
// later ones only add their check.
std::vector<ReportedFinding> FindingsAcrossChecks(const ValidationReport& report, bool faults) {
  std::vector<ReportedFinding> found;
  std::map<std::string, size_t> index;
  for (const CheckResult& result : report.results) {
    if (faults && result.status != CheckStatus::Failed) continue;
    for (const SeenFinding& seen : faults ? result.faults : result.noted) {
      const auto entry = index.emplace(FindingShape(seen.finding.what), found.size());
      if (entry.second) found.push_back({seen.finding, {}, false});
      ReportedFinding& finding = found[entry.first->second];
      // Comparing with the last name lists a check once when it holds several findings of one
      // shape.
      if (finding.checks.empty() || finding.checks.back() != result.name) finding.checks.push_back(result.name);
      // Once any judged check has seen the finding, it stays judged.
      finding.judged = finding.judged || report.Judged(result);
    }
  }
  return found;
}

}  // namespace ffglhost
