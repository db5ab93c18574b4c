// The engine behind the library interface checks a payload before anything is written: an
// archive holding an entry that extraction would refuse (a path leaving the destination, an
// absolute path, a device name) fails the check naming the entry, and the install ends as a
// damaged package with the install folder untouched. Archives are made with 7zz.
#include "install/engine_library.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "common/exit_codes.h"
#include "install/install_sequence.h"
#include "install/install_texts.h"
#include "unit/install/wizard_fixture.h"

namespace jev::install {
namespace {

namespace fs = std::filesystem;

struct EngineCheck : testing::WizardFixture {
  EngineCheck() { state.install_mode = k_mode_background; }

  // `7zz a` run in C:\src\inner on `names` (relative to it, -spf keeps them as given).
  std::string payload(const std::vector<std::string>& names) {
    const fs::path inner = fake.host_path("C:\\src\\inner");
    fake.files.write_text("C:\\src\\x.txt", "outside");
    fake.files.write_text("C:\\src\\inner\\good.txt", "good");
    for (const std::string& name : names) {
      if (name.rfind("..", 0) != 0 && name[0] != '/') {
        fake.files.write_text("C:\\src\\inner\\" + name, "named like a device");
      }
    }
    const fs::path archive = fake.host_path("C:\\pkg\\payload.7z");
    fs::create_directories(archive.parent_path());
    fs::remove(archive);
    std::string command = "cd '" + inner.string() + "' && 7zz a -spf '" + archive.string() + "'";
    for (const std::string& name : names) command += " '" + name + "'";
    command += " good.txt >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << "7zz is needed for this test (package 7zip)";
    return "C:\\pkg\\payload.7z";
  }

  EngineLibrary engine{fake.files};
  InstallContext engine_context{state, platform, main, engine, {}, {}, {}, {}};
};

TEST(EngineLibraryCheck, RefusesAPayloadWithAnEntryExtractionWouldRefuse) {
  // An empty name stands for the absolute host path of C:\\src\\x.txt (7zz keeps the '/').
  for (const std::string name : {"../x.txt", "", "con.txt", "AUX", "sub/nul.txt"}) {
    EngineCheck w;
    const std::string stored =
        name.empty() ? (w.fake.host_path("C:\\src") / "x.txt").string() : name;
    const LibraryResult check = w.engine.check_archive(w.payload({stored}), "");
    EXPECT_EQ(check.code, k_library_failed) << stored;
    EXPECT_EQ(check.kind, archive::ErrorKind::unsafe_path) << stored;
    EXPECT_EQ(check.failed_file, stored);
    EXPECT_NE(check.message.find("\"" + stored + "\""), std::string::npos) << check.message;
  }
  EngineCheck clean;
  EXPECT_EQ(clean.engine.check_archive(clean.payload({}), "").code, 0);
}

TEST(EngineLibraryCheck, InstallOfSuchAPayloadEndsDamagedAndWritesNothing) {
  EngineCheck w;
  w.state.payload_path = w.payload({"../x.txt"});
  w.fake.files.write_text("C:\\App\\earlier.txt", "earlier");
  w.state.safe_password = "";
  w.run([&w] { on_install_clicked(w.engine_context); });
  EXPECT_EQ(w.exit_code, common::k_exit_package_damaged);
  EXPECT_EQ(w.fake.files.list_directory("C:\\App").size(), 1u);
  EXPECT_EQ(w.fake.files.read_text("C:\\App\\earlier.txt"), "earlier");
  EXPECT_FALSE(w.fake.files.exists("C:\\App\\good.txt"));
}

}  // namespace
}  // namespace jev::install
