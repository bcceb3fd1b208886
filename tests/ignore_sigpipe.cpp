#include <gtest/gtest.h>

#include "platform/signals.h"

namespace {

// Test programs that link the platform talk to peers on 127.0.0.1, some of
// which close early; they start the way the programs start
// (cmake/quillop.cmake adds this file to them).
class IgnoreSigpipe : public ::testing::Environment {
 public:
  void SetUp() override { sim::ignore_sigpipe(); }
};

[[maybe_unused]] ::testing::Environment* const kSigpipeIgnored =
    ::testing::AddGlobalTestEnvironment(new IgnoreSigpipe);

}  // namespace
