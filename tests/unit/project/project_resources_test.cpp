// The project's fields for the installer image's icon and version resource: what they become,
// and the findings for a bad icon or a wrong type, each at its line.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "project.h"

namespace jev::tools {
namespace {

namespace fs = std::filesystem;

// A one-picture icon file (a 16-pixel PNG entry).
const std::string k_icon =
    std::string("\0\0\1\0\1\0\x10\x10\0\0\1\0\x20\0\x10\0\0\0\x16\0\0\0", 22) +
    "\x89PNG\r\n\x1A\n12345678";

struct ResourceProject {
  fs::path path;
  ResourceProject() {
    std::string pattern = (fs::temp_directory_path() / "jevprojres.XXXXXX").string();
    path = mkdtemp(pattern.data());
    fs::create_directories(path / "payload");
    std::ofstream(path / "payload" / "app.exe") << "MZ";
    std::ofstream(path / "setup.ico", std::ios::binary) << k_icon;
    std::ofstream(path / "bad.ico", std::ios::binary) << "GIF89a";
  }
  ~ResourceProject() { fs::remove_all(path); }

  // `package` goes into [package] from line 3 on; `product` into [product] behind it.
  bool read(const std::string& package, const std::string& product, Project& project,
            std::vector<Problem>& problems) {
    std::ofstream(path / "project.toml", std::ios::binary)
        << "[package]\npayload = \"payload\"\n" + package + "\n[product]\nname = \"小工具\"\n" +
               product;
    return read_project((path / "project.toml").string(), project, problems);
  }
};

TEST(ProjectResources, FieldsFillTheImagesIdentity) {
  ResourceProject dir;
  Project project;
  std::vector<Problem> problems;
  ASSERT_TRUE(dir.read("icon = \"setup.ico\"\ndescription = \"工具安装\"\ncopyright = \"© 示例\"",
                       "version = \"2.1\"\npublisher = \"示例工作室\"", project, problems));
  EXPECT_TRUE(problems.empty()) << problems.front().message;
  const ImageIdentity& identity = project.identity;
  EXPECT_TRUE(identity.set);
  EXPECT_EQ(identity.icon, k_icon);
  EXPECT_EQ(identity.icon_name, "setup.ico");
  EXPECT_EQ(identity.version.product_name, "小工具");
  EXPECT_EQ(identity.version.version, "2.1");
  EXPECT_EQ(identity.version.publisher, "示例工作室");
  EXPECT_EQ(identity.version.description, "工具安装");
  EXPECT_EQ(identity.version.copyright, "© 示例");

  // Without the fields: the image's icon stays, and the description names the product.
  ASSERT_TRUE(dir.read("", "", project, problems));
  EXPECT_TRUE(project.identity.set);
  EXPECT_EQ(project.identity.icon, "");
  EXPECT_EQ(project.identity.version.description, "小工具安装程序");
}

TEST(ProjectResources, BadValuesAreReportedAtTheirLine) {
  struct Case {
    const char* package;
    const char* message;
  };
  const Case cases[] = {
      {"icon = \"missing.ico\"", "package.icon: cannot read "},
      {"icon = \"bad.ico\"", "package.icon: bad.ico: not an icon file (.ico)"},
      {"icon = 3", "package.icon must be the name of an .ico file"},
      {"icon = \"\"", "package.icon must be the name of an .ico file"},
      {"description = 1", "package.description must be a text"},
      {"copyright = false", "package.copyright must be a text"},
      {"icons = \"setup.ico\"", "unknown field package.icons"},
  };
  for (const Case& c : cases) {
    ResourceProject dir;
    Project project;
    std::vector<Problem> problems;
    EXPECT_FALSE(dir.read(c.package, "", project, problems)) << c.package;
    ASSERT_EQ(problems.size(), 1u) << c.package;
    EXPECT_EQ(problems[0].line, 3) << c.package;
    EXPECT_NE(problems[0].message.find(c.message), std::string::npos) << problems[0].message;
    EXPECT_FALSE(problems[0].warning);
  }
}

}  // namespace
}  // namespace jev::tools
