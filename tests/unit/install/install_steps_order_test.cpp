// The steps after extraction run in their fixed order: shortcuts, registry items, uninstaller,
// uninstall entry, post-install programs, finish page; the uninstaller and its entry only when
// one is generated, the entry only once the uninstaller exists.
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
    fake.files.remove_directory("C:\\App");
    std::vector<std::string> steps;
    state.install_started = false;
    state.generate_uninstaller = generate;
    state.post_install_programs = {{"\xD5\xE6", "C:\\post.exe", false, false}};
    fake.processes.calls.clear();
    context.create_shortcuts = [&] { steps.push_back("shortcuts"); };
    context.write_uninstall_registration = [&] {
      steps.push_back("registration");
      EXPECT_TRUE(fake.processes.calls.empty()) << "post-install programs ran first";
    };
    context.build_uninstaller = [&] {
      steps.push_back("uninstaller");
      // What the uninstaller records is known by then: the install folder this run made.
      EXPECT_EQ(state.created_directories, std::vector<std::string>{"C:\\App"});
    };
    context.write_uninstall_entry = [&] { steps.push_back("entry"); };
    run([this] { on_install_clicked(context); });
    const std::vector<std::string> expected =
        generate == 1
            ? std::vector<std::string>{"shortcuts", "registration", "uninstaller", "entry"}
            : std::vector<std::string>{"shortcuts", "registration"};
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(fake.processes.calls.size(), 1u);
    EXPECT_TRUE(form().visible(ui::k_finish_button));
  }
}

}  // namespace
}  // namespace jev::install
