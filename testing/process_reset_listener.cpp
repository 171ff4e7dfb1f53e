// Linked into every test binary: after each test, once its fixture is gone, the whole process goes
// back to its start (engine::ResetProcess(): every registered state, then every seam), so no test
// sees what the one before it filled or changed, and no test needs to empty what it set.
#include <gtest/gtest.h>

#include "engine/seam.h"

namespace testing_support {
namespace {

class ProcessResetListener : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override { engine::ResetProcess(); }
};

// gtest owns the listener once appended.
const bool kInstalled = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new ProcessResetListener());
  return true;
}();

}  // namespace
}  // namespace testing_support
