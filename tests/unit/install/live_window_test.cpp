// The window during a long extraction, over the fake platform: the progress reports let the
// window messages run (rate-limited by the tick count), so the progress timer and the taskbar
// show moving values; a close confirmed meanwhile stops the library and ends the program with
// the cancelled exit code, running nothing after the extraction; and nothing started from the
// nested messages starts a second install.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/exit_codes.h"
#include "install/install_sequence.h"
#include "install/install_texts.h"
#include "unit/install/wizard_fixture.h"

namespace jev::install {
namespace {

constexpr int k_reports = 100;            // one 100 MiB file, a report per MiB
constexpr std::uint32_t k_mib_ms = 20;    // time to decode one MiB
constexpr std::uint64_t k_mib = 1 << 20;  //

// The wizard with a recording library that plays one large file, a clock that advances with
// each report, and a pump that ticks the timers and records what the page shows.
struct LiveWizard : testing::WizardFixture {
  LiveWizard() {
    state.config_dir = fake.files.temp_folder() + "cfg\\";
    state.made_config_dir = state.config_dir;  // as start-up records the folder it made
    fake.files.write_text(state.config_dir + "data.ini", "[x]\r\n");
    state.post_install_programs.push_back({"", "C:\\after.exe", false, false});
    context.create_shortcuts = [this] { later_steps.push_back("shortcuts"); };
    context.write_uninstall_registration = [this] { later_steps.push_back("registration"); };
    context.build_uninstaller = [this] { later_steps.push_back("uninstaller"); };
    state.generate_uninstaller = 1;
    library.scripts.push_back(big_file());
    library.before_report = [this] { fake.facts.tick_count += k_mib_ms; };
    // A pump delivers what a real queue would hold by then: the 80 ms timers (progress page
    // and taskbar) and whatever the test adds. The progress tick pumps again itself
    // (show_status); timers do not fire inside their own tick.
    fake.pump.on_pump = [this] {
      if (in_pump || !state.extracting) return;
      in_pump = true;
      ++pumps;
      windows.tick_period(80);
      bar_values.push_back(form().value(ui::k_progress_bar));
      status_texts.push_back(form().caption(ui::k_status_label));
      if (during_pump) during_pump(pumps);
      in_pump = false;
    };
  }

  static testing::RecordingLibrary::Script big_file() {
    testing::RecordingLibrary::Script script;
    for (int i = 1; i <= k_reports; ++i) {
      script.reports.push_back({"C:\\App\\big.bin", k_reports * k_mib, i * k_mib});
    }
    return script;
  }

  void click() {
    run([this] { on_install_clicked(context); });
  }

  std::vector<int> taskbar_values() const {
    std::vector<int> values;
    for (const auto& call : windows.taskbar_fake.calls) {
      if (call.operation == "value") values.push_back(static_cast<int>(call.a));
    }
    return values;
  }

  static bool has_between(const std::vector<int>& values, int low, int high) {
    return std::any_of(values.begin(), values.end(), [&](int v) { return v > low && v < high; });
  }

  void close_request() { windows.windows[0]->events->on_close_request(); }

  std::vector<std::string> later_steps;
  std::vector<int> bar_values;            // 三_进度条 after each outer pump
  std::vector<std::string> status_texts;  // 三_标签 after each outer pump
  std::function<void(int)> during_pump;   // runs in each outer pump with its number
  int pumps = 0;
  bool in_pump = false;
};

class LiveWindowTest : public LiveWizard, public ::testing::Test {};

TEST_F(LiveWindowTest, TimersShowMovingProgressWhileOneLargeFileExtracts) {
  click();
  EXPECT_FALSE(exit_code);
  ASSERT_EQ(library.reports_played, k_reports);
  // A report every 20 ms, messages at most every 50 ms: the 1st, 4th, 7th ... 100th report.
  EXPECT_EQ(pumps, 34);
  ASSERT_EQ(bar_values.size(), 34u);
  EXPECT_TRUE(std::is_sorted(bar_values.begin(), bar_values.end()));
  EXPECT_EQ(bar_values.front(), 1);
  EXPECT_EQ(bar_values.back(), 97);  // at 100 the timer leaves the bar to the end of the install
  EXPECT_TRUE(has_between(bar_values, 40, 60));
  EXPECT_TRUE(has_between(taskbar_values(), 40, 60));
  // The one file is named from the first pump on.
  EXPECT_EQ(status_texts.front(), std::string(k_text_extracting) + "big.bin");
  EXPECT_EQ(status_texts.back(), std::string(k_text_extracting) + "big.bin");
  EXPECT_TRUE(form().visible(ui::k_finish_button));
  EXPECT_EQ(later_steps, (std::vector<std::string>{"shortcuts", "registration", "uninstaller"}));
}

TEST_F(LiveWindowTest, CloseQuestionDuringExtraction) {
  struct Case {
    const char* what;
    int answer;
    bool plugin_veto;
    bool cancelled;
  };
  const Case cases[] = {
      {"yes", platform::fake::k_id_yes, false, true},
      {"no", platform::fake::k_id_no, false, false},
      {"yes, refused by a plug-in", platform::fake::k_id_yes, true, false},
  };
  for (const Case& c : cases) {
    LiveWizard w;
    w.fake.interaction.message_box_answers = {c.answer, c.answer};
    if (c.plugin_veto) {
      w.main.set_broadcaster([](const std::string&) { return std::vector<int>{1}; });
    }
    w.during_pump = [&w](int pump) {
      if (pump == 5) w.close_request();
      if (pump == 6) w.close_request();  // again: no second question once a stop is asked for
    };
    w.click();
    if (c.cancelled) {
      EXPECT_EQ(w.exit_code, common::k_exit_cancelled) << c.what;
      EXPECT_EQ(w.library.stops, 1) << c.what;
      // The stop is the answer to the report that ran the question.
      EXPECT_EQ(w.library.reports_played, 13) << c.what;
      EXPECT_TRUE(w.later_steps.empty()) << c.what;
      EXPECT_TRUE(w.fake.processes.calls.empty()) << c.what;
      EXPECT_FALSE(w.form().visible(ui::k_finish_button)) << c.what;
      EXPECT_FALSE(w.fake.files.exists(w.state.config_dir + "data.ini")) << c.what;
      EXPECT_EQ(w.fake.interaction.message_boxes.size(), 1u) << c.what;
    } else {
      EXPECT_FALSE(w.exit_code) << c.what;
      EXPECT_EQ(w.library.reports_played, k_reports) << c.what;
      EXPECT_TRUE(w.form().visible(ui::k_finish_button)) << c.what;
      EXPECT_EQ(w.later_steps.size(), 3u) << c.what;
      EXPECT_EQ(w.fake.interaction.message_boxes.size(), 2u) << c.what;  // asked each time
    }
    EXPECT_EQ(w.fake.interaction.message_boxes[0].text.rfind(ui::k_close_question_head, 0), 0u)
        << c.what;
  }
}

TEST_F(LiveWindowTest, CloseDuringAnExceptionGroupSkipsTheMainExtraction) {
  state.install_mode = k_mode_background;
  state.exception_list = "C:\\Fonts,-1\r\nf.ttf,0\r\n";
  fake.interaction.message_box_answers.push_back(platform::fake::k_id_yes);
  during_pump = [this](int pump) {
    if (pump == 2) close_request();
  };
  click();
  EXPECT_EQ(exit_code, common::k_exit_cancelled);
  EXPECT_EQ(library.command_lines.size(), 1u);
  EXPECT_TRUE(later_steps.empty());
}

TEST_F(LiveWindowTest, InstallButtonsDuringExtractionStartNoSecondInstall) {
  during_pump = [this](int pump) {
    if (pump != 3) return;
    on_install_clicked(context);
  };
  click();
  EXPECT_FALSE(exit_code);
  EXPECT_EQ(library.command_lines.size(), 1u);
  EXPECT_EQ(library.checked.size(), 1u);
  EXPECT_EQ(later_steps.size(), 3u);
}

TEST_F(LiveWindowTest, ClosingAfterTheExtractionEndsAtOnce) {
  fake.interaction.message_box_answers.push_back(platform::fake::k_id_yes);
  context.create_shortcuts = [this] { close_request(); };
  click();
  EXPECT_EQ(exit_code, common::k_exit_cancelled);
  EXPECT_EQ(library.reports_played, k_reports);
  EXPECT_TRUE(fake.processes.calls.empty());
}

}  // namespace
}  // namespace jev::install
