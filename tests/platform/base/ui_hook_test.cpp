#include "platform/base/ui_hook.h"

#include <gtest/gtest.h>

namespace base {
namespace {

class UiHookTest : public ::testing::Test {
 protected:
  void TearDown() override { SetUiHook(nullptr); }
};

TEST_F(UiHookTest, WithoutHookABoxIsAnsweredNoOrClosed) {
  ASSERT_FALSE(HasUiHook());
  EXPECT_EQ(AskUser({"step", "Step", "Continue?", {BoxAnswer::Yes, BoxAnswer::No}}), BoxAnswer::No);
  EXPECT_EQ(AskUser({"io error", "Clearing I/O Error", "x", {BoxAnswer::Ok}}), BoxAnswer::Closed);
  EXPECT_EQ(AskUser({"keep variables", "", "", {}}), BoxAnswer::Closed);
}

TEST_F(UiHookTest, InstalledHookAnswersAndCanBeRemoved) {
  BoxRequest seen;
  SetUiHook([&seen](const BoxRequest& r) {
    seen = r;
    return BoxAnswer::Abort;
  });
  EXPECT_TRUE(HasUiHook());
  EXPECT_EQ(AskUser({"step", "Step", "text", {BoxAnswer::Yes, BoxAnswer::No, BoxAnswer::Abort}}),
            BoxAnswer::Abort);
  EXPECT_EQ(seen.kind, "step");
  EXPECT_EQ(seen.text, "text");
  EXPECT_EQ(seen.buttons.size(), 3u);

  SetUiHook(UiHook());
  EXPECT_FALSE(HasUiHook());
  EXPECT_EQ(AskUser({"step", "Step", "text", {BoxAnswer::Yes, BoxAnswer::No}}), BoxAnswer::No);
}

}  // namespace
}  // namespace base
