// The steps after extraction run in their fixed order: shortcuts, registration, uninstaller,
// post-install programs, finish page; the uninstaller only when one is generated.
#include <gtest/gtest.h>

#include "install/install_sequence.h"
#include "unit/install/wizard_fixture.h"

namespace jev::install {
namespace {

// Clicks install once with an uninstaller requested and once without, and compares which steps
// ran. The replaced steps append their names to one local vector, so its order is the order of the
// calls. Program launches go to the fake's process log instead.
class InstallStepsOrderTest : public testing::WizardFixture, public ::testing::Test {};

TEST_F(InstallStepsOrderTest, StepsAfterExtractionRunInOrder) {
  for (int generate : {1, 0}) {
    std::vector<std::string> steps;
    // Both rounds share one fixture, so the state of the first click is reset; clearing the log
    // below makes the count of one launch hold per round.
    state.install_started = false;
    state.generate_uninstaller = generate;
    state.post_install_programs = {{"\xD5\xE6", "C:\\post.exe", false, false}};
    fake.processes.calls.clear();
    context.create_shortcuts = [&] { steps.push_back("shortcuts"); };
    context.write_uninstall_registration = [&] {
      steps.push_back("registration");
      // Launches leave no entry in steps, so their place is checked from inside this step.
      EXPECT_TRUE(fake.processes.calls.empty()) << "post-install programs ran first";
    };
    context.build_uninstaller = [&] { steps.push_back("uninstaller"); };
    run([this] { on_install_clicked(context); });
    const std::vector<std::string> expected =
        generate == 1 ? std::vector<std::string>{"shortcuts", "registration", "uninstaller"}
                      : std::vector<std::string>{"shortcuts", "registration"};
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(fake.processes.calls.size(), 1u);
    EXPECT_TRUE(form().visible(ui::k_finish_button));
  }
}

}  // namespace
}  // namespace jev::install
