// ffglhost validate PLUGIN [--level 1..10] [--seed N] [--only CHECK ...] [--strict] [--json]
//                          [--junit FILE.xml [--overwrite]] [--audio FILE.wav]
#include <cstdio>
#include <fstream>

#include "Arguments.h"
#include "Commands.h"
#include "system/HostError.h"
#include "system/OutputFiles.h"
#include "validation/Validation.h"
#include "media/WavFile.h"

namespace ffglhost::cli {

// Parses validate's options and checks the JUnit path and the audio file before any check runs. It
// then runs Validate with a callback that prints each result as it arrives. The exit code is
// success only when the report passed.
int RunValidate(const std::vector<std::string>& arguments) {
  const Arguments args("validate", arguments,
                       {{"level", true},
                        {"seed", true},
                        {"only", true},
                        {"strict", false},
                        {"json", false},
                        {"junit", true},
                        {"audio", true},
                        {"overwrite", false}});
  ValidateOptions options;
  options.plugin = PluginArgument("validate", args.positional());
  args.Integer("level", kMinLevel, kMaxLevel, options.level);
  if (const auto seed = args.Value("seed")) {
    try {
      size_t used = 0;
      // stoull accepts a leading minus sign and stops at the first non-digit. The two tests on the
      // next line reject "12x" (used is 2, the size is 3) and "-1", which would otherwise wrap to
      // the largest unsigned value. Out-of-range values throw and end in the same usage error.
      options.seed = std::stoull(*seed, &used);
      if (used != seed->size() || seed->front() == '-') throw std::invalid_argument("seed");
    } catch (const std::exception&) {
      throw UsageError("validate: --seed takes a whole number from 0, not '" + *seed + "'");
    }
  }
  options.only = args.Values("only");
  options.strict = args.Has("strict");
  const bool json = args.Has("json");
  // Checked before the first check runs: a long run never ends in a refusal.
  const std::string junit = args.Value("junit").value_or("");
  if (!junit.empty()) CheckOutputFile(junit, "--junit", ".xml", args.Has("overwrite"));
  options.audio = args.Value("audio").value_or("");
  // The audio is read only so that a bad file fails now; the result is discarded.
  if (!options.audio.empty()) ReadWav(options.audio);
  if (!json)
    std::printf("Validating %s at level %d with seed %llu%s\n", options.plugin.c_str(), options.level,
                static_cast<unsigned long long>(options.seed), options.strict ? ", strict" : "");
  std::fflush(stdout);
  bool first = true;
  // first and shown print a kind heading only when the kind changes from one result to the next.
  // The starting value of shown does not matter, because first forces the heading of the first
  // result.
  CheckKind shown = CheckKind::Contract;
  const ValidationReport report = Validate(options, [&](const CheckResult& result) {
    if (json) {
      // Progress for a person watching; the report itself comes at the end.
      std::fprintf(stderr, "%s\n", FormatProgressLine(result).c_str());
      return;
    }
    if (first || result.kind != shown) std::printf("%s\n", FormatKindHeading(result.kind, options.strict).c_str());
    first = false;
    shown = result.kind;
    std::printf("%s\n", FormatResultLine(result).c_str());
    std::fflush(stdout);
  });
  if (!junit.empty()) {
    // Written only after every check has run. trunc replaces an existing file, which
    // CheckOutputFile allowed only with --overwrite.
    std::ofstream file(junit, std::ios::binary | std::ios::trunc);
    file << FormatJUnit(report);
    if (!file.flush()) throw HostError("validate: cannot write the JUnit report " + junit);
  }
  if (json) std::fputs(FormatJson(report).c_str(), stdout);
  else
    std::printf("%s%s\n", FormatFindings(report).c_str(), FormatSummary(report).c_str());
  return report.passed() ? kExitSuccess : kExitFailure;
}

// The hidden entry for one check in a child process; it expects CHECK PLUGIN. The seed defaults to
// 1 and gets none of the checks that --seed gets, because this command line is built by the
// validator, not typed.
int RunValidateCheck(const std::vector<std::string>& arguments) {
  const Arguments args("validate-check", arguments, {{"level", true}, {"seed", true}, {"audio", true}});
  if (args.positional().size() != 2) throw UsageError("validate-check takes CHECK PLUGIN");
  ValidateOptions options;
  options.plugin = args.positional()[1];
  args.Integer("level", kMinLevel, kMaxLevel, options.level);
  options.seed = std::stoull(args.Value("seed").value_or("1"));
  options.audio = args.Value("audio").value_or("");
  RunCheckAsChild(args.positional()[0], options);
  return kExitSuccess;
}

}  // namespace ffglhost::cli
