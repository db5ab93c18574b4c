// The 64-bit registry scope: when the operation runs, in which view, and how redirection and the
// reflection bracket are handled around it.
#include "config/registry_scope.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"

namespace jev::config {
namespace {

using platform::RegRoot;
using platform::RegType;
using platform::RegValue;
using platform::RegView;
using platform::fake::FakePlatform;
using platform::fake::FakeRegistry;

const std::string k_key = "SOFTWARE\\Vendor\\App";

// Stores the text with a closing zero, as registry strings have, so "x" becomes two bytes.
// registry_value_text stops at that zero and gives "x" back.
RegValue text_value(const std::string& text) {
  RegValue value{RegType::sz, {}};
  value.data.assign(text.begin(), text.end());
  value.data.push_back(0);
  return value;
}

// The fake registry, with the reflection bracket and the views of the calls recorded.
class SpyRegistry : public FakeRegistry {
 public:
  using FakeRegistry::FakeRegistry;
  // Only records the switch and does not call the base class. The flag stays set until the bracket
  // is closed, which is how note() can tell the calls made inside it.
  void set_reflection_bracket(bool on) override {
    bracket = on;
    events.push_back(on ? "bracket on" : "bracket off");
  }
  std::optional<RegValue> read_value(RegRoot root, const std::string& key, const std::string& name,
                                     RegView view) override {
    // Noted before the call is passed on, so a read that finds nothing still shows up in the
    // events. The other overrides keep the same order.
    note("read", view);
    return FakeRegistry::read_value(root, key, name, view);
  }
  bool write_value(RegRoot root, const std::string& key, const std::string& name,
                   const RegValue& value, RegView view) override {
    note("write", view);
    return FakeRegistry::write_value(root, key, name, value, view);
  }
  bool delete_value(RegRoot root, const std::string& key, const std::string& name,
                    RegView view) override {
    note("delete value", view);
    return FakeRegistry::delete_value(root, key, name, view);
  }
  bool delete_key(RegRoot root, const std::string& key, RegView view) override {
    note("delete key", view);
    return FakeRegistry::delete_key(root, key, view);
  }

  bool bracket = false;
  std::vector<std::string> events;

 private:
  // Builds one event from the operation, the view and the bracket state, such as "write 64
  // bracketed". The 32-bit view and the default view both appear as "other", so a test that must
  // tell them apart has to read the value back.
  void note(const std::string& what, RegView view) {
    events.push_back(what + (view == RegView::view_64 ? " 64" : " other") +
                     (bracket ? " bracketed" : ""));
  }
};

// The spy's initializer uses fake.facts, so fake has to be declared before it.
class RegistryScope : public ::testing::Test {
 protected:
  // Sets the two facts that tell the cases apart. Each test calls it before the first registry
  // operation.
  void machine(bool windows64, bool process64) {
    fake.facts.is_64bit_windows = windows64;
    fake.facts.is_64bit_process = process64;
  }

  FakePlatform fake;
  SpyRegistry spy{fake.facts};
};

TEST_F(RegistryScope, ThirtyTwoBitProcessOn64BitWindowsDisablesAndReverts) {
  machine(true, false);
  EXPECT_TRUE(
      write_value_64(spy, fake.system, RegRoot::local_machine, k_key, "v", text_value("x")));
  // Compared before the direct reads below, which go through the spy too and would add events of
  // their own.
  EXPECT_EQ(spy.events,
            (std::vector<std::string>{"bracket on", "write 64 bracketed", "bracket off"}));
  EXPECT_EQ(spy.disable_calls, 1);
  EXPECT_EQ(spy.revert_calls, 1);
  EXPECT_FALSE(spy.redirection_disabled);
  // The one write ran between the disable and the revert, not before or after them.
  EXPECT_EQ(spy.calls_while_disabled, 1);
  // Read straight from the spy, without the scope: the value must be in the 64-bit view and must
  // not have landed in the 32-bit one.
  EXPECT_TRUE(spy.read_value(RegRoot::local_machine, k_key, "v", RegView::view_64));
  EXPECT_FALSE(spy.read_value(RegRoot::local_machine, k_key, "v", RegView::view_32));
}

TEST_F(RegistryScope, FailedDisableSkipsEveryOperationWithoutRevert) {
  machine(true, false);
  // Puts a real value in place first. Without it, the read and the deletes below could fail just
  // because there is nothing to find, and would not show that the operation was skipped.
  spy.write_value(RegRoot::local_machine, k_key, "v", text_value("x"), RegView::view_64);
  spy.events.clear();
  spy.disable_result = false;
  const std::size_t before = spy.value_count();
  EXPECT_FALSE(
      write_value_64(spy, fake.system, RegRoot::local_machine, k_key, "w", text_value("y")));
  EXPECT_FALSE(read_value_64(spy, fake.system, RegRoot::local_machine, k_key, "v"));
  EXPECT_FALSE(delete_value_64(spy, fake.system, RegRoot::local_machine, k_key, "v"));
  EXPECT_FALSE(delete_key_64(spy, fake.system, RegRoot::local_machine, k_key));
  EXPECT_TRUE(spy.events.empty());
  EXPECT_EQ(spy.value_count(), before);
  // Each of the four operations tries to disable redirection for itself. None succeeds, so there
  // is nothing to revert.
  EXPECT_EQ(spy.disable_calls, 4);
  EXPECT_EQ(spy.revert_calls, 0);
}

// The four operations run on one value in turn: written, read, deleted, then its key deleted. Each
// opens and closes a bracket of its own, which gives twelve events, and the key must be gone at
// the end.
TEST_F(RegistryScope, SixtyFourBitProcessRunsIn64BitViewWithoutRedirectionCalls) {
  machine(true, true);
  EXPECT_TRUE(
      write_value_64(spy, fake.system, RegRoot::local_machine, k_key, "v", text_value("x")));
  EXPECT_EQ(
      registry_value_text(read_value_64(spy, fake.system, RegRoot::local_machine, k_key, "v")),
      "x");
  EXPECT_TRUE(delete_value_64(spy, fake.system, RegRoot::local_machine, k_key, "v"));
  EXPECT_TRUE(delete_key_64(spy, fake.system, RegRoot::local_machine, k_key));
  EXPECT_EQ(spy.events,
            (std::vector<std::string>{"bracket on", "write 64 bracketed", "bracket off",
                                      "bracket on", "read 64 bracketed", "bracket off",
                                      "bracket on", "delete value 64 bracketed", "bracket off",
                                      "bracket on", "delete key 64 bracketed", "bracket off"}));
  EXPECT_EQ(spy.disable_calls, 0);
  EXPECT_EQ(spy.revert_calls, 0);
  EXPECT_FALSE(spy.key_exists(RegRoot::local_machine, k_key, RegView::view_64));
}

TEST_F(RegistryScope, ThirtyTwoBitWindowsUsesItsOnlyViewWithoutScopeCalls) {
  machine(false, false);
  EXPECT_TRUE(
      write_value_64(spy, fake.system, RegRoot::local_machine, k_key, "v", text_value("x")));
  EXPECT_EQ(
      registry_value_text(read_value_64(spy, fake.system, RegRoot::local_machine, k_key, "v")),
      "x");
  // A direct read that shows where the value was stored. It accounts for the second "read other"
  // below, so the four scoped operations give five events in all.
  EXPECT_TRUE(spy.read_value(RegRoot::local_machine, k_key, "v", RegView::default_view));
  EXPECT_TRUE(delete_value_64(spy, fake.system, RegRoot::local_machine, k_key, "v"));
  EXPECT_TRUE(delete_key_64(spy, fake.system, RegRoot::local_machine, k_key));
  EXPECT_EQ(spy.events, (std::vector<std::string>{"write other", "read other", "read other",
                                                  "delete value other", "delete key other"}));
  EXPECT_EQ(spy.disable_calls, 0);
  EXPECT_EQ(spy.revert_calls, 0);
  EXPECT_FALSE(spy.key_exists(RegRoot::local_machine, k_key, RegView::default_view));
}

TEST_F(RegistryScope, ReadRegistryTextChoosesTheViewByWindows) {
  // First half: with 32-bit Windows the text comes from the default view, with no bracket and no
  // redirection call.
  machine(false, false);
  spy.write_value(RegRoot::current_user, k_key, "v", text_value("only view"),
                  RegView::default_view);
  spy.events.clear();
  EXPECT_EQ(read_registry_text(spy, fake.system, RegRoot::current_user, k_key, "v"), "only view");
  EXPECT_EQ(spy.events, (std::vector<std::string>{"read other"}));
  EXPECT_EQ(spy.disable_calls, 0);

  // Second half: the same stored value is read again after the facts change to 64-bit Windows. It
  // was written under current_user through the default view and must still be found through the
  // 64-bit one, now inside a bracket.
  machine(true, false);
  spy.events.clear();
  EXPECT_EQ(read_registry_text(spy, fake.system, RegRoot::current_user, k_key, "v"), "only view");
  EXPECT_EQ(spy.events,
            (std::vector<std::string>{"bracket on", "read 64 bracketed", "bracket off"}));
}

// A missing value gives empty text. Bytes after the first zero are dropped, a value without a zero
// is taken whole, and a binary value is read the same way as a string.
TEST(RegistryValueText, BytesUpToTheFirstZero) {
  EXPECT_EQ(registry_value_text(std::nullopt), "");
  EXPECT_EQ(registry_value_text(RegValue{RegType::sz, {'a', 'b', 0, 'c'}}), "ab");
  EXPECT_EQ(registry_value_text(RegValue{RegType::binary, {'a', 'b'}}), "ab");
}

}  // namespace
}  // namespace jev::config
