// Child processes as the validator drives them where it cannot fork: what the
// child wrote is read as it comes, a wait has a limit, and a child that
// outlives its time is stopped.
#include <gtest/gtest.h>

#include <string>

#include "system/Process.h"

namespace {

using ffglhost::ChildProcess;
using ffglhost::ProcessOptions;

ProcessOptions PipedOutput() {
  ProcessOptions options;
  options.pipeStdout = true;
  return options;
}

TEST(ProcessTest, ReadsWhatCameWaitsWithALimitAndStopsAChildThatHangs) {
  ChildProcess child("/bin/sh", {"-c", "echo ready; exec sleep 60"}, PipedOutput());
  std::string got;
  char buffer[64];
  while (got.find('\n') == std::string::npos) {
    const int n = child.ReadSome(buffer, sizeof buffer, 10.0);
    ASSERT_GT(n, 0) << "the child's line did not come";
    got.append(buffer, static_cast<size_t>(n));
  }
  EXPECT_EQ(got, "ready\n");
  EXPECT_EQ(child.ReadSome(buffer, sizeof buffer, 0.05), 0) << "nothing more came, and the read did not block";
  EXPECT_FALSE(child.WaitFor(0.05).has_value()) << "the child still runs";
  child.Kill();
  EXPECT_EQ(child.Wait(), 128 + 9);  // SIGKILL
}

TEST(ProcessTest, TheEndOfTheStreamAndTheExitCodeCome) {
  ChildProcess child("/bin/sh", {"-c", "printf partial; exit 3"}, PipedOutput());
  std::string got;
  char buffer[64];
  for (int n; (n = child.ReadSome(buffer, sizeof buffer, 10.0)) != -1;) got.append(buffer, static_cast<size_t>(n));
  EXPECT_EQ(got, "partial");
  const auto code = child.WaitFor(10.0);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 3);
  EXPECT_EQ(child.Wait(), 3);
}

}  // namespace
