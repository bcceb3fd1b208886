#include <gtest/gtest.h>

#include "platform/signals.h"

namespace {

// The tests talk to peers that close early, as the programs do; they start
// the way the programs start.
class IgnoreSigpipe : public ::testing::Environment {
 public:
  void SetUp() override { sim::ignore_sigpipe(); }
};

[[maybe_unused]] ::testing::Environment* const kSigpipeIgnored =
    ::testing::AddGlobalTestEnvironment(new IgnoreSigpipe);

}  // namespace
