#include "framework/PassTimer.h"

#include <algorithm>
#include <cstdio>

#include "platform/Platform.h"

namespace kivfx {

namespace {

// Read once while the library loads.
const bool kPassTimesAtLoad = platform::HasEnvironmentVariable("FX_PASS_TIMES");

}  // namespace

PassTimer::PassTimer(bool enabled, GpuQueries& queries, Output output)
    : enabled_(enabled), queries_(queries), output_(std::move(output)) {
  if (!output_)
    output_ = [](const std::string& line) {
      std::fputs(line.c_str(), stderr);
      std::fflush(stderr);
    };
}

PassTimer& PassTimer::Shared() {
  static PassTimer timer(kPassTimesAtLoad, GpuQueries::GL());
  return timer;
}

void PassTimer::BeginGroup(PassGroup group) {
  // Query objects belong to one GL context. The queries are made once per
  // process, but once more for each further context a host renders in (or
  // re-creates), since another context's names would only raise GL errors.
  void* const context = platform::CurrentGLContext();
  if (!names_ || contexts_.back().context != context) SelectContext(context);
  EndRunningGroup();
  const int index = static_cast<int>(group);
  if (index < 0 || index >= kPassGroupCount) return;
  queries_.BeginElapsed(names_[index]);
  pending_[index] = true;
  active_ = index;
}

void PassTimer::SelectContext(void* context) {
  // Results still out belong to the other context's queries.
  std::fill(std::begin(pending_), std::end(pending_), false);
  active_ = -1;
  auto known = std::find_if(contexts_.begin(), contexts_.end(),
                            [context](const ContextQueries& queries) { return queries.context == context; });
  if (known == contexts_.end()) {
    ContextQueries made;
    made.context = context;
    queries_.Generate(kPassGroupCount, made.names);
    contexts_.push_back(made);
  } else {
    std::rotate(known, known + 1, contexts_.end());  // the current one last
  }
  names_ = contexts_.back().names;
}

void PassTimer::EndRunningGroup() {
  if (active_ < 0) return;
  queries_.EndElapsed();
  active_ = -1;
}

void PassTimer::EndFrame() {
  EndRunningGroup();
  for (int i = 0; i < kPassGroupCount; ++i) {
    if (!pending_[i]) continue;
    sums_[i] += static_cast<double>(queries_.Result(names_[i])) / 1e6;
    pending_[i] = false;
  }
  frames_ = (frames_ + 1) % kFramesPerLine;
  if (frames_ != 0) return;
  output_(FormatLine(sums_));
  std::fill(std::begin(sums_), std::end(sums_), 0.0);
}

std::string PassTimer::FormatLine(const double (&sums)[kPassGroupCount]) {
  double average[kPassGroupCount];
  for (int i = 0; i < kPassGroupCount; ++i) average[i] = sums[i] / kFramesPerLine;
  char text[256];
  std::snprintf(text, sizeof text,
                "passes ms: stab %.3f fields %.3f hist %.3f pre %.3f state %.3f main %.3f blit %.3f debris %.3f\n",
                average[0], average[1], average[2], average[3], average[4], average[5], average[6], average[7]);
  return text;
}

}  // namespace kivfx
