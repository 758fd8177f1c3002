// One list of the host's entry state: the plug-in's (what Kiv Lumivane does
// with each item) and the tool's (how a careless host leaves it, which the
// validator and `render --slip` enter with) name the same items, in the same
// order, and only an item whose value the host chooses may go without a slip.
#include <gtest/gtest.h>

#include <string>

#include "ffgl/HostEntryState.h"
#include "host/EntrySlips.h"

namespace {

using ffglex::EntryHandling;

TEST(EntryStateTest, ToolSlipsTheItemsThePluginHandles) {
  const auto& slips = ffglhost::EntrySlips();
  size_t next = 0;
  for (const ffglex::EntryItem& item : ffglex::kEntryItems) {
    SCOPED_TRACE(item.name);
    EXPECT_NE(std::string(item.what), "");
    if (next < slips.size() && slips[next].item == std::string(item.name)) {
      ++next;
      continue;
    }
    EXPECT_EQ(item.handling, EntryHandling::HostsChoice) << "no slip, so the validator never checks it";
  }
  EXPECT_EQ(next, slips.size()) << "a slip of no item of the plug-in's list, or out of its order: "
                                << (next < slips.size() ? slips[next].item : "");
}

}  // namespace
