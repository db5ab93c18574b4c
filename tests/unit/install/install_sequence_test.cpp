// The install button's checks and the install sequence over the fake platform: what refuses an
// install (and how a background install then ends), the password prompt, the test run, the
// failures that stop the sequence and roll it back, a second installer into a folder being
// installed, and the ends of a background or finish-less install.
#include "install/install_sequence.h"

#include <gtest/gtest.h>

#include "common/exit_codes.h"
#include "config/startup.h"
#include "install/finish_page.h"
#include "install/install_journal.h"
#include "install/install_texts.h"
#include "install/transaction_texts.h"
#include "unit/install/tree_snapshot.h"
#include "unit/install/wizard_fixture.h"

namespace jev::install {
namespace {

using archive::ErrorKind;

// Presses the install button of a wizard built on fakes and checks what reached the library, the
// file system, the form and the exit code. A test first sets up state, the form and the fakes,
// because the whole sequence runs inside one click. The library keeps payload checks in checked
// and extractions in command_lines, and returns results set beforehand in check_result and
// scripts. An empty exit_code means that the wizard is still open. Table tests build a new
// WizardFixture for each case, so that no state, file or exit code carries over from the one
// before.
class InstallSequenceTest : public testing::WizardFixture, public ::testing::Test {
 protected:
  void click() {
    run([this] { on_install_clicked(context); });
  }
  // Payload checks are recorded separately in library.checked, so a payload that was checked and
  // then refused still counts as not extracted.
  bool extracted() const { return !library.command_lines.empty(); }
};

TEST_F(InstallSequenceTest, CompletedInstallShowsTheFinishPage) {
  state.safe_password = "pw";
  click();
  // Empty because the wizard now waits on its finish page; an exit code is set when the program
  // ends.
  EXPECT_FALSE(exit_code);
  ASSERT_EQ(library.command_lines.size(), 1u);
  EXPECT_EQ(library.command_lines[0],
            "x  \"C:\\pkg\\setup.exe\" -hide -y \"C:\\App\\\" * -p\"pw\"");
  // The check gets the same password as the extraction. With no install_password set, both take it
  // from safe_password.
  EXPECT_EQ(library.checked, std::vector<std::string>{"C:\\pkg\\setup.exe|pw"});
  EXPECT_TRUE(form().visible(ui::k_finish_button));
  EXPECT_EQ(form().caption(ui::k_info_label), std::string(k_text_install_done) + "App 1.0");
  EXPECT_EQ(form().value(ui::k_progress_bar), 100);
  EXPECT_EQ(state.install_progress, 100);
}

TEST_F(InstallSequenceTest, RefusalsWriteNothingAndEndABackgroundInstall) {
  struct Case {
    const char* what;
    std::function<void(WizardFixture&)> set_up;
    const char* message;  // expected message box text, or null for none
  };
  // A null message means that the refusal opens no message box in any mode: the unticked licence
  // and the two password cases.
  const Case cases[] = {
      {"licence unticked", [](WizardFixture& w) { w.form().set_checked(ui::k_licence_box, false); },
       nullptr},
      {"empty path", [](WizardFixture& w) { w.form().set_caption(ui::k_path_edit, ""); },
       k_text_fill_path},
      {"Chinese path refused",
       [](WizardFixture& w) {
         // This setting turns the Chinese check on. The relative path case below has similar bytes
         // but leaves the setting alone, and is answered with k_text_path_wrong.
         w.state.ml_settings[0] = k_true;
         w.form().set_caption(ui::k_path_edit, "C:\\\xC8\xED\xBC\xFE");
       },
       k_text_path_has_chinese},
      {"required entry missing",
       [](WizardFixture& w) { w.state.ml_settings[1] = std::string(k_true) + ",app.exe"; },
       k_text_path_wrong},
      {"password cancelled",
       [](WizardFixture& w) { w.state.install_password = common::md5_hex("secret"); }, nullptr},
      {"password wrong",
       [](WizardFixture& w) {
         // install_password holds the MD5 of the password, not the password itself. The case
         // before queues no answer for the input box, which counts as cancelling it; this one
         // answers with a wrong word.
         w.state.install_password = common::md5_hex("secret");
         w.fake.interaction.input_box_answers.push_back("nope");
       },
       nullptr},
      // A directory that is not a full path would land below the current directory.
      {"relative path",
       [](WizardFixture& w) { w.form().set_caption(ui::k_path_edit, "rel\\\xC4\xBF\xC2\xBC"); },
       k_text_path_wrong},
      {"relative path switch", [](WizardFixture& w) { w.state.cmdline_install_path = "rel\\dir"; },
       k_text_path_wrong},
      {"drive-relative path",
       [](WizardFixture& w) { w.form().set_caption(ui::k_path_edit, "C:App"); }, k_text_path_wrong},
      {"root-relative path",
       [](WizardFixture& w) { w.form().set_caption(ui::k_path_edit, "\\App"); }, k_text_path_wrong},
  };
  // Every case runs in all three modes: the refusal is the same, but its message and the way it
  // ends depend on the mode.
  for (const char* mode : {k_mode_normal, k_mode_direct, k_mode_background}) {
    for (const Case& c : cases) {
      testing::WizardFixture w;
      w.state.install_mode = mode;
      c.set_up(w);
      w.run([&w] { on_install_clicked(w.context); });
      // Converted to std::string so that == compares the text; comparing two const char* values
      // would compare addresses.
      const bool background = std::string(mode) == k_mode_background;
      EXPECT_TRUE(w.library.command_lines.empty()) << c.what;
      // The refusal comes before the payload is even checked, not just before it is extracted.
      EXPECT_TRUE(w.library.checked.empty()) << c.what;
      EXPECT_FALSE(w.form().visible(ui::k_progress_bar)) << c.what;
      // In the normal and direct modes the wizard stays open, so the user can correct the entry
      // and click again. The explicit optional is needed because int and std::nullopt have no
      // common type for the conditional operator.
      EXPECT_EQ(w.exit_code,
                background ? std::optional<int>(common::k_exit_cannot_start) : std::nullopt)
          << c.what << " in mode " << mode;
      // A background install has nobody to read a message: it only ends with its code.
      if (c.message && !background) {
        ASSERT_EQ(w.fake.interaction.message_boxes.size(), 1u) << c.what;
        EXPECT_EQ(w.fake.interaction.message_boxes[0].text, c.message) << c.what;
      } else {
        EXPECT_TRUE(w.fake.interaction.message_boxes.empty()) << c.what;
      }
    }
  }
}

TEST_F(InstallSequenceTest, PathRulesAcceptWhatTheyAllow) {
  state.ml_settings[1] = std::string(k_true) + ",app.exe";
  // The entry named after the comma must already exist in the install folder. Without this file
  // the click would be refused, as in the "required entry missing" case above.
  fake.files.write_text("C:\\App\\app.exe", "x");
  click();
  EXPECT_TRUE(extracted());
  testing::WizardFixture other;
  other.state.ml_settings[1] = "yes,app.exe";  // only "真" before the comma asks for the entry
  other.run([&other] { on_install_clicked(other.context); });
  // No app.exe exists in this fixture, so reaching the extraction proves that the entry was not
  // asked for.
  EXPECT_FALSE(other.library.command_lines.empty());
}

// The accepted forms are a bare drive, a drive root, a path with spaces, one with forward slashes
// and a network share. "D:" passes although "C:App" is refused: a drive letter followed directly
// by a name is relative to that drive's current directory.
TEST_F(InstallSequenceTest, FullPathsAreAccepted) {
  for (const char* path :
       {"D:", "d:\\", "C:\\Program Files\\App", "C:/App", "\\\\server\\share\\App"}) {
    testing::WizardFixture w;
    w.form().set_caption(ui::k_path_edit, path);
    w.run([&w] { on_install_clicked(w.context); });
    EXPECT_FALSE(w.library.command_lines.empty()) << path;
    EXPECT_TRUE(w.fake.interaction.message_boxes.empty()) << path;
  }
}

TEST_F(InstallSequenceTest, RightPasswordBecomesThePayloadPassword) {
  // Both passwords are set to show which one wins: the typed "secret" passes the MD5 comparison
  // and then replaces "from-safe" for the payload.
  state.safe_password = "from-safe";
  state.install_password = common::md5_hex("secret");
  fake.interaction.input_box_answers.push_back("secret");
  click();
  ASSERT_EQ(fake.interaction.input_boxes.size(), 1u);
  EXPECT_TRUE(fake.interaction.input_boxes[0].masked);
  EXPECT_EQ(fake.interaction.input_boxes[0].prompt, k_text_password_prompt);
  ASSERT_EQ(library.command_lines.size(), 1u);
  EXPECT_NE(library.command_lines[0].find("-p\"secret\""), std::string::npos);
  // The typed text is stored, not its MD5, because the library needs the password itself to open
  // the payload.
  EXPECT_EQ(state.payload_password, "secret");
}

TEST_F(InstallSequenceTest, PathIsNormalisedAndTheCommandLinePathWins) {
  // The drive letter becomes upper case and the trailing backslash goes, while the case of the
  // folder names is kept: "c:\program files\app\" becomes "C:\program files\app".
  form().set_caption(ui::k_path_edit, "c:\\program files\\app\\");
  click();
  EXPECT_EQ(state.install_path, "C:\\program files\\app");
  testing::WizardFixture other;
  // The edit box keeps the fixture's own path here, so the result can come only from the switch.
  // It goes through the same normalising: "d:" becomes "D:" and the last backslash is dropped.
  other.state.cmdline_install_path = "d:\\From\\Switch\\";
  other.run([&other] { on_install_clicked(other.context); });
  EXPECT_EQ(other.state.install_path, "D:\\From\\Switch");
}

TEST_F(InstallSequenceTest, TestRunExtractsNothingAndShowsPageFour) {
  // The launch argument "test" skips both the payload check and the extraction, yet the wizard
  // goes on to its last page and stays open there.
  state.launch_args = {"test"};
  click();
  EXPECT_FALSE(exit_code);
  EXPECT_FALSE(extracted());
  EXPECT_TRUE(library.checked.empty());
  EXPECT_TRUE(form().visible(ui::k_finish_button));
}

TEST_F(InstallSequenceTest, BackgroundAndFinishlessInstallsEndWithSuccess) {
  state.install_mode = k_mode_background;
  click();
  EXPECT_EQ(exit_code, common::k_exit_success);
  EXPECT_TRUE(extracted());
  testing::WizardFixture hidden_finish;
  // With -1 there is no finish page to wait on, so even an install that is not in background mode
  // ends by itself with the success code.
  hidden_finish.state.finish_page_state = -1;
  hidden_finish.run([&] { on_install_clicked(hidden_finish.context); });
  EXPECT_EQ(hidden_finish.exit_code, common::k_exit_success);
}

TEST_F(InstallSequenceTest, DamagedPayloadIsRefusedBeforeAnythingIsWritten) {
  for (const char* mode : {k_mode_normal, k_mode_background}) {
    testing::WizardFixture w;
    w.state.install_mode = mode;
    // The check itself reports the damage, so the sequence must stop before any extraction
    // command. The error kind picks the exit code and text; the result code is 2 for a wrong
    // password as well.
    w.library.check_result = {2, "", ErrorKind::damaged, "truncated", {}, {}};
    w.run([&w] { on_install_clicked(w.context); });
    EXPECT_TRUE(w.library.command_lines.empty());
    // Unlike a refused path, a damaged payload ends the program in normal mode too, since nothing
    // the user enters could repair it.
    EXPECT_EQ(w.exit_code, common::k_exit_package_damaged);
    EXPECT_FALSE(w.form().visible(ui::k_finish_button));
    const bool background = std::string(mode) == k_mode_background;
    ASSERT_EQ(w.fake.interaction.message_boxes.size(), background ? 0u : 1u);
    if (!background) {
      // rfind with start position 0 can match only at the beginning, so this means "starts with"
      // and allows details after the fixed text.
      EXPECT_EQ(w.fake.interaction.message_boxes[0].text.rfind(k_text_package_damaged, 0), 0u);
    }
    // The status label gets the text in both modes, although a background install opens no message
    // box.
    EXPECT_EQ(w.form().caption(ui::k_status_label).rfind(k_text_package_damaged, 0), 0u);
  }
}

TEST_F(InstallSequenceTest, NoPreExtractProgramStartsBeforeThePayloadChecksOut) {
  const std::pair<ErrorKind, int> failures[] = {
      {ErrorKind::damaged, common::k_exit_package_damaged},
      {ErrorKind::wrong_password, common::k_exit_install_failed},
  };
  // Two kinds of failed check are tried because they end with different codes, and neither may let
  // the program start.
  for (const auto& [kind, code] : failures) {
    testing::WizardFixture w;
    w.state.install_mode = k_mode_background;
    w.state.pre_extract_programs.push_back({k_true, "C:\\Tools\\prepare.exe", false, false});
    w.library.check_result = {2, "", kind, "refused", {}, {}};
    w.run([&w] { on_install_clicked(w.context); });
    EXPECT_EQ(w.exit_code, code);
    EXPECT_TRUE(w.fake.processes.calls.empty());
  }
  // With a sound payload the program starts (after the check).
  state.pre_extract_programs.push_back({k_true, "C:\\Tools\\prepare.exe", false, false});
  click();
  EXPECT_EQ(fake.processes.calls.size(), 1u);
  // The counts alone do not show the order. That follows from the failing cases above, where the
  // check refused the payload and no program had started.
  EXPECT_EQ(library.checked.size(), 1u);
}

// Sees the payload file as the check reads it.
class PeekingLibrary : public testing::RecordingLibrary {
 public:
  // Keeps a reference to the fake file system, which must outlive this object; the test declares
  // its fixture before the library for that reason.
  explicit PeekingLibrary(platform::fake::FakeFileSystem& files) : files_(files) {}
  // Reads the file during the check because the payload copy is removed by the end of the run,
  // when it would be too late to look. The base call is still needed to record the check and to
  // return the prepared result.
  LibraryResult check_archive(const std::string& archive, const std::string& password) override {
    // The marker keeps a missing file apart from an empty one when the contents are compared.
    seen = files_.read_text(archive).value_or("<missing>");
    return RecordingLibrary::check_archive(archive, password);
  }
  std::string seen;

 private:
  platform::fake::FakeFileSystem& files_;
};

TEST_F(InstallSequenceTest, SignatureRepairWritesOnlyIntoThisRunsPayloadCopy) {
  const std::string stored(40, 'x');  // no signature at offset 0 or 1
  std::string repaired = stored;
  // Bytes 19 and 20 become "7z" and the length stays 40, so a repair overwrites in place and
  // inserts nothing.
  repaired.replace(19, 2, "7z");
  struct Case {
    const char* what;
    std::string path;
    bool made;
  };
  const Case cases[] = {
      {"the package", "C:\\pkg\\setup.exe", false},
      {"last volume of a series beside it", "C:\\pkg\\App.003", false},
      {"a user file in the temporary folder", "TEMP\\mine.7z", false},
      {"this run's payload copy", "TEMP\\1.tmp.7zjev", true},
  };
  for (const Case& c : cases) {
    testing::WizardFixture w;
    std::string path = c.path;
    // "TEMP\" stands in for the real folder, which is known only once the fixture exists. Its five
    // characters are cut off: "TEMP\mine.7z" becomes the temporary folder followed by "mine.7z".
    if (path.rfind("TEMP\\", 0) == 0) path = w.fake.files.temp_folder() + path.substr(5);
    ASSERT_TRUE(w.fake.files.write_text(path, stored));
    w.state.payload_path = path;
    // Registers the file as made by this run. The same list later decides what is removed, so the
    // other three files must neither be changed nor deleted.
    if (c.made) config::note_made_temp_file(w.state, path);
    PeekingLibrary library(w.fake.files);
    // A context of its own is needed to pass in the peeking library; w.context would use the
    // fixture's recording one.
    InstallContext context{w.state, w.platform, w.main, library, {}, {}, {}, {}};
    w.run([&context] { on_install_clicked(context); });
    EXPECT_EQ(library.seen, c.made ? repaired : stored) << c.what;
    if (!c.made) {
      EXPECT_EQ(w.fake.files.read_text(path), stored) << c.what;
    }
    EXPECT_EQ(w.fake.files.exists(path), !c.made) << c.what;  // the copy is removed at the end
  }
}

TEST_F(InstallSequenceTest, EveryEndRemovesWhatThisRunMadeInTheTemporaryFolder) {
  struct Case {
    const char* what;
    std::function<void(testing::WizardFixture&)> set_up;
    int code;
  };
  const auto background = [](testing::WizardFixture& w) {
    w.state.install_mode = k_mode_background;
  };
  const Case cases[] = {
      {"licence not agreed",
       [&](testing::WizardFixture& w) {
         // Background mode is needed here because a refusal in normal mode leaves the wizard open,
         // and then there would be no end to check. The wrong payload password case does without
         // it, since that failure ends the program in normal mode as well.
         background(w);
         w.form().set_checked(ui::k_licence_box, false);
       },
       common::k_exit_cannot_start},
      {"relative path switch",
       [&](testing::WizardFixture& w) {
         background(w);
         w.state.cmdline_install_path = "rel\\dir";
       },
       common::k_exit_cannot_start},
      {"damaged payload",
       [&](testing::WizardFixture& w) {
         background(w);
         w.library.check_result = {2, "", ErrorKind::damaged, "truncated", {}, {}};
       },
       common::k_exit_package_damaged},
      {"wrong payload password",
       [&](testing::WizardFixture& w) {
         w.library.check_result = {2, "", ErrorKind::wrong_password, "wrong password", {}, {}};
       },
       common::k_exit_install_failed},
      {"failed extraction",
       [&](testing::WizardFixture& w) {
         background(w);
         // The check passes and the extraction fails, so the clean-up must also work once the
         // install has begun.
         w.library.scripts.push_back({{}, {2, "a.txt", ErrorKind::crc_mismatch, "crc", {}, {}}});
       },
       common::k_exit_install_failed},
      {"background install", background, common::k_exit_success},
      {"no finish page", [](testing::WizardFixture& w) { w.state.finish_page_state = -1; },
       common::k_exit_success},
  };
  for (const Case& c : cases) {
    testing::WizardFixture w;
    const std::string temp = w.fake.files.temp_folder();
    // The unpacked settings are removed as a whole folder, found through made_config_dir, while
    // the payload copy is a single file that has to be noted separately below.
    w.state.made_config_dir = temp + "1.tmp\\";
    ASSERT_TRUE(w.fake.files.write_text(w.state.made_config_dir + "data.ini", "safe=secret"));
    w.state.config_dir = w.state.made_config_dir;
    w.state.payload_path = temp + "2.tmp.7zjev";
    ASSERT_TRUE(w.fake.files.write_text(w.state.payload_path, "7z\xBC\xAF\x27\x1C\x00\x04"));
    config::note_made_temp_file(w.state, w.state.payload_path);
    // A file that this run did not make, in the same folder: the clean-up must go by its own
    // records and not sweep the folder.
    ASSERT_TRUE(w.fake.files.write_text(temp + "user.txt", "not ours"));
    // Runs after the common files are in place, so a case can change the fixture but every case
    // starts with the same things to remove.
    c.set_up(w);
    w.run([&w] { on_install_clicked(w.context); });
    EXPECT_EQ(w.exit_code, c.code) << c.what;
    EXPECT_FALSE(w.fake.files.exists(temp + "1.tmp")) << c.what;
    EXPECT_FALSE(w.fake.files.exists(temp + "2.tmp.7zjev")) << c.what;
    EXPECT_TRUE(w.fake.files.exists(temp + "user.txt")) << c.what;
  }
}

TEST_F(InstallSequenceTest, FailedExtractionStopsTheSequenceAndSaysWhatFailed) {
  bool later_step_ran = false;
  context.create_shortcuts = [&] { later_step_ran = true; };
  state.post_install_programs.push_back({"\xD5\xE6", "C:\\x.exe", false, false});
  // The script gives one progress report for a.txt and then a result that fails at b.dat, so the
  // message must name the file from the result and not the one last reported.
  library.scripts.push_back(
      {{{"C:\\App\\a.txt", 10, 5}}, {2, "b.dat", ErrorKind::write_error, "disk full", {}, {}}});
  click();
  EXPECT_EQ(exit_code, common::k_exit_install_failed);
  EXPECT_FALSE(later_step_ran);
  // The program queued in post_install_programs must not start on a half-installed product.
  EXPECT_TRUE(fake.processes.calls.empty());
  EXPECT_FALSE(form().visible(ui::k_finish_button));
  ASSERT_EQ(fake.interaction.message_boxes.size(), 1u);
  const std::string& text = fake.interaction.message_boxes[0].text;
  EXPECT_EQ(text.rfind(k_text_install_failed, 0), 0u);
  EXPECT_NE(text.find(k_text_write_error), std::string::npos);
  EXPECT_NE(text.find("b.dat"), std::string::npos);
  EXPECT_NE(text.find(k_text_nothing_changed), std::string::npos);
}

// An earlier installation in C:\App; each failure after writing began leaves it exactly as it
// was (names and bytes), takes away the folders this run made and records none of them.
TEST_F(InstallSequenceTest, FailureAfterWritingBeganRollsEverythingBack) {
  struct Case {
    const char* what;
    std::function<void(testing::WizardFixture&)> set_up;
    int code;
  };
  // The library's staged files: the new a.txt beside the old one, a file in a folder it made.
  const auto staged = [](testing::WizardFixture& w, int code) {
    // The files are written here by hand, because the recording library is only given a result.
    // They have temporary names, so a.txt keeps its old bytes until the staged files are swapped
    // in.
    w.fake.files.write_text("C:\\App\\~jxa.tmp", "new a");
    w.fake.files.write_text("C:\\App\\made\\~jxb.tmp", "new b");
    // The last field lists the folders that the extraction made. It is filled for a failed run
    // too, since the rollback needs it to take "made" away again.
    LibraryResult result{
        code, code ? "c.txt" : "", code ? ErrorKind::crc_mismatch : ErrorKind::none, "",
        {},   {"C:\\App\\made"}};
    if (code == 0) {
      result.staged = {{"C:\\App\\~jxa.tmp", "C:\\App\\a.txt"},
                       {"C:\\App\\made\\~jxb.tmp", "C:\\App\\made\\b.txt"}};
    } else {
      // A failed staged run has removed its temporary files itself.
      w.fake.files.remove_file("C:\\App\\~jxa.tmp");
      w.fake.files.remove_file("C:\\App\\made\\~jxb.tmp");
    }
    w.library.scripts.push_back({{}, result});
  };
  const Case cases[] = {
      {"damaged block", [&](testing::WizardFixture& w) { staged(w, 2); },
       common::k_exit_install_failed},
      {"file that cannot be replaced",
       [&](testing::WizardFixture& w) {
         staged(w, 0);
         // The extraction succeeds, but the locked target cannot be swapped, so the failure comes
         // from the step after the library's work.
         w.fake.files.lock("C:\\App\\a.txt", true);
       },
       common::k_exit_install_failed},
      {"uninstaller that cannot be made",
       [&](testing::WizardFixture& w) {
         staged(w, 0);
         w.state.generate_uninstaller = 1;
         // Stands in for the step that builds the uninstaller. It reports failure through
         // uninstaller_failed_file, not a return value, and first overwrites uninst.exe, so the
         // rollback has to bring back the earlier one as well as the swapped files.
         w.context.build_uninstaller = [&w] {
           w.fake.files.write_text("C:\\App\\uninst.exe", "half");
           w.state.uninstaller_failed_file = "C:\\App\\uninst.dat";
         };
       },
       common::k_exit_install_failed},
  };
  for (const Case& c : cases) {
    testing::WizardFixture w;
    w.state.install_mode = k_mode_background;
    w.fake.files.write_text("C:\\App\\a.txt", "old a");
    w.fake.files.write_text("C:\\App\\uninst.exe", "earlier uninstaller");
    // Taken before "made" is created and before the staged files are written, so the comparison at
    // the end fails if the rollback leaves any of them behind.
    const auto before = testing::tree_of(w.fake.files, "C:\\App");
    w.fake.files.make_directories("C:\\App\\made");
    c.set_up(w);
    bool entry_written = false;
    // This hook belongs to a later step; had it run, an install that was rolled back would still
    // have an uninstall entry.
    w.context.write_uninstall_entry = [&] { entry_written = true; };
    w.run([&w] { on_install_clicked(w.context); });
    w.fake.files.lock("C:\\App\\a.txt", false);
    EXPECT_EQ(w.exit_code, c.code) << c.what;
    EXPECT_EQ(testing::tree_of(w.fake.files, "C:\\App"), before) << c.what;
    EXPECT_FALSE(entry_written) << c.what;
    EXPECT_TRUE(w.state.created_directories.empty()) << c.what;
    EXPECT_NE(w.form().caption(ui::k_status_label).find(k_text_nothing_changed), std::string::npos)
        << c.what;
  }
}

// A close confirmed after the extraction (here while the links are made) is a cancel too: the
// steps after it do not run and the installation is rolled back.
TEST_F(InstallSequenceTest, CloseConfirmedAfterTheExtractionRollsBack) {
  // Asks for an uninstaller, so that the three later steps would be due if the close did not stop
  // the sequence.
  state.generate_uninstaller = 1;
  bool later_step_ran = false;
  fake.interaction.message_box_answers.push_back(platform::fake::k_id_yes);
  context.create_shortcuts = [this] {
    // The journal must hear of the path before the link is written. No file is there yet, so the
    // rollback deletes the link instead of putting an older one back.
    ASSERT_TRUE(context.journal->before_writing("C:\\Links\\App.lnk"));
    fake.files.write_text("C:\\Links\\App.lnk", "link");
    // Sends the close request from inside a running step; the queued answer above confirms it.
    windows.windows[0]->events->on_close_request();
  };
  context.write_uninstall_registration = [&] { later_step_ran = true; };
  context.build_uninstaller = [&] { later_step_ran = true; };
  context.write_uninstall_entry = [&] { later_step_ran = true; };
  click();
  EXPECT_EQ(exit_code, common::k_exit_cancelled);
  EXPECT_FALSE(later_step_ran);
  EXPECT_FALSE(fake.files.exists("C:\\Links\\App.lnk"));
  // The folder did not exist before the click, so the rollback removes it along with its contents.
  EXPECT_FALSE(fake.files.exists("C:\\App"));
}

TEST_F(InstallSequenceTest, SecondInstallerIntoAFolderBeingInstalledIsRefused) {
  for (const char* mode : {k_mode_normal, k_mode_background}) {
    testing::WizardFixture w;
    w.state.install_mode = mode;
    w.fake.files.write_text("C:\\App\\app.exe", "installed");
    w.fake.files.lock("C:\\App\\~jxsetup.lck", true);  // another installer holds the folder
    w.run([&w] { on_install_clicked(w.context); });
    const bool background = std::string(mode) == k_mode_background;
    // The folder lock is tried before the payload check, so a busy folder costs no reading of the
    // payload.
    EXPECT_TRUE(w.library.checked.empty()) << mode;
    EXPECT_TRUE(w.library.command_lines.empty()) << mode;
    EXPECT_FALSE(w.form().visible(ui::k_progress_bar)) << mode;
    EXPECT_EQ(w.exit_code,
              background ? std::optional<int>(common::k_exit_cannot_start) : std::nullopt);
    ASSERT_EQ(w.fake.interaction.message_boxes.size(), background ? 0u : 1u) << mode;
    if (!background) {
      EXPECT_EQ(w.fake.interaction.message_boxes[0].text, k_text_folder_busy);
    }
    // Once the other installer is done, this one goes ahead.
    w.fake.files.lock("C:\\App\\~jxsetup.lck", false);
    // The same fixture is used again on purpose, as for a second click. The code left by the
    // refused background run is cleared first.
    w.exit_code.reset();
    w.run([&w] { on_install_clicked(w.context); });
    // Exactly one command line over both clicks: the refused one added none.
    EXPECT_EQ(w.library.command_lines.size(), 1u) << mode;
    EXPECT_FALSE(w.fake.files.exists("C:\\App\\~jxsetup.lck")) << mode;
  }
}

TEST_F(InstallSequenceTest, ExtractionsAreStagedAndTheMainOneClearsAKilledRunsFiles) {
  // One exception group, so the library is called twice: options[0] belongs to the group and
  // options[1] to the main payload.
  state.exception_list = "C:\\Fonts,-1\r\nf.ttf,0\r\n";
  click();
  EXPECT_FALSE(exit_code);
  ASSERT_EQ(library.options.size(), 2u);
  // The exception group's folder may be another program's: nothing there is taken for debris.
  EXPECT_TRUE(library.options[0].staged);
  EXPECT_FALSE(library.options[0].remove_debris);
  EXPECT_TRUE(library.options[1].staged);
  EXPECT_TRUE(library.options[1].remove_debris);
  EXPECT_FALSE(fake.files.exists("C:\\App\\~jxsetup.lck"));
}

TEST_F(InstallSequenceTest, WrongPayloadPasswordIsAFailedInstallNotDamage) {
  state.install_mode = k_mode_background;
  // Compared with the damaged payload above, what matters here is the kind: wrong_password gives
  // k_exit_install_failed and not k_exit_package_damaged.
  library.check_result = {2, "", ErrorKind::wrong_password, "wrong password", {}, {}};
  click();
  EXPECT_EQ(exit_code, common::k_exit_install_failed);
  EXPECT_TRUE(library.command_lines.empty());
}

TEST_F(InstallSequenceTest, ExceptionGroupsRunBeforeThePayloadWhichLeavesThemOut) {
  // The line with -1 names the group's folder and the next line a file that goes there. The first
  // command extracts f.ttf into C:\Fonts, and the second excludes it with -x! so that it does not
  // also land in the install folder.
  state.exception_list = "C:\\Fonts,-1\r\nf.ttf,0\r\n";
  click();
  ASSERT_EQ(library.command_lines.size(), 2u);
  EXPECT_NE(library.command_lines[0].find("\"C:\\Fonts\\\" \"f.ttf\""), std::string::npos);
  EXPECT_NE(library.command_lines[1].find("-x!\"f.ttf\""), std::string::npos);
}

TEST_F(InstallSequenceTest, ProgressPageWithAndWithoutInstallPicture) {
  // Any bytes will do, as the test looks only at whether the picture control exists and where it
  // is placed.
  state.installing_picture = {0xFF, 0xD8};
  show_progress_page(context);
  EXPECT_TRUE(form().visible(ui::k_install_picture));
  EXPECT_EQ(form().place(ui::k_install_picture), (ui::Rect{0, 0, 588, 300}));
  EXPECT_TRUE(form().visible(ui::k_progress_bar));
  testing::WizardFixture plain;
  show_progress_page(plain.context);
  // Without picture data the control is not created at all, so has() is asked here and not
  // visible().
  EXPECT_FALSE(plain.form().has(ui::k_install_picture));
}

}  // namespace
}  // namespace jev::install
