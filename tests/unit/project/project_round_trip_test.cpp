// Round trips of whole packages: a package built from a prepared configuration directory is
// written out as a project (setupx project), built again from it (pack build PROJECT.toml), and
// the two packages compared value by value and file by file. Also what pack build refuses.
// Needs 7zz.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "common/codepage.h"
#include "common/des_text.h"
#include "common/keyed_record.h"
#include "common/packed_data.h"
#include "config/command_line.h"
#include "config/ini_file.h"
#include "package_builder.h"
#include "plugin_files.h"
#include "project.h"
#include "seven_zip_tool.h"
#include "unit/host_files.h"
#include "unit/package/pe_fixture.h"

namespace jev::tools {
namespace {

namespace fs = std::filesystem;

// Runs the pack and setupx programs as child processes in a temporary directory and judges them by
// exit code, printed report and the files they leave. A round trip chains build, project and
// build, each step reading what the one before wrote, then extracts both configurations and
// compares them decoded, since two packages may store the same settings in different bytes. The
// other tests use the same fixture directory to check reports, refusals and payload volumes. The
// programs print into one out.txt that the next run overwrites, so a report has to be read before
// another program starts. Literals here are UTF-8 and pass through g where the stored form is GBK.
std::string g(std::string_view utf8) {
  return common::utf8_to_gbk(utf8);
}

using testing::slurp;
using testing::spill;

// Runs a tool with its output captured into `out`; the exit code.
int run(const char* tool, const std::vector<std::string>& args, const fs::path& out) {
  // Single quotes keep blanks, backslashes and % signs in an argument away from the shell; nothing
  // escapes a quote, so no argument may contain one. With tool pack and the arguments build and "a
  // b.exe" the command begins: pack 'build' 'a b.exe'.
  std::string command = tool;
  for (const std::string& arg : args) command += " '" + arg + "'";
  command += " > '" + out.string() + "' 2>&1";
  // std::system returns a wait status and not the exit code, so it has to be taken apart before it
  // is compared with 0 or 1. The result is -1 when the shell did not exit normally, which no
  // expected code equals.
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The payload section of a package.
std::string payload_of(const std::string& package) {
  // The section starts with its opening marker and stops before the closing one. An empty payload
  // therefore gives the bare opening marker, which payload_or_volumes relies on, while an empty
  // string means that a marker was not found.
  const std::size_t start = package.find("JEV-mark=7zipdataA\x01");
  const std::size_t end = package.find("JEV-mark=7zipdataB\x01");
  return start == std::string::npos || end == std::string::npos
             ? std::string()
             : package.substr(start, end - start);
}

// A configuration that uses every kind of setting, in the forms the builder writes.
void write_rich_config(const fs::path& config, const fs::path& scratch) {
  // Numbered lists carry a count key and then keys ending in 1, 2 and so on, so a new entry needs
  // the count raised too. Inside values, ** is the stored form of a double quote, and %AC% that of
  // a full-width comma, because a plain full-width comma separates the locations of a shortcut.
  std::string ini = g(
      "[木鱼软件安装配置]\r\n木鱼软件名称=往返\r\n软件版本=3.2\r\n公司名称=工作室\r\n"
      "包内的程序名=bin\\app.exe\r\n压缩包文件名=data.7z\r\n安装位置=%ProgramFiles%\\往返\r\n"
      "选择框_优先二次路径=假\r\n自动添加路径=真\r\n浏览目录自动添加=往返\r\n安装模式=直接安装\r\n"
      "安装后是否显示完成界面=真\r\n选择框_显示空间=真\r\n压缩原大小=123456\r\nI_reg=真\r\n"
      "安装密码=900150983cd24fb0d6963f7d28e17f72\r\n同意条款k=假\r\n基本组件勾选=真，假，真\r\n"
      "是否生成卸载程序=1\r\n卸载模式=后台卸载\r\n安装包封装模式=copy-50\r\n压缩分卷数=2\r\n"
      "压缩分卷文件名=a.001+a.002\r\n分卷大小=64K\r\n"
      "[ml]\r\nch=真\r\nzwj=真,need.dll\r\nfb=s\r\n"
      "[安装包命令行]\r\np=/D=\r\njp=/J\r\nhideend=/H\r\nhp=/Q\r\n"
      "[界面_可视]\r\n选择组件可视=假\r\n"
      "[完成后选项_主运行程序]\r\n显示=真\r\n"
      "[完成后选项_执行程序]\r\n显示=真\r\n文件路径=bin\\readme.txt\r\n选项标题=读我\r\n"
      "[完成后选项_访问网络]\r\n显示=假\r\n网页地址=example.com\r\n选项标题=网站\r\n"
      "[完成后选项_列表]\r\ny=20\r\n次数=1\r\n标题1=运行工具\r\n可视1=真\r\n选中1=假\r\n"
      "程序1=**%InstallPath%\\bin\\tool.exe** /x\r\n"
      "[新建快捷方式参数]\r\n欲运行的次数=2\r\n参数快捷方式名1=应用\r\n参数文件名1=bin\\app.exe\r\n"
      "参数命令行1=-a\r\n参数生成位置1=%Desktop%，C:\\a%AC%b\r\n参数是否卸载1=真\r\n"
      "快捷方式图标1=bin\\app.exe\r\n快捷方式描述1=说明\r\n参数快捷方式名2=卸载\r\n"
      "参数文件名2=%Uninst.exe%\r\n参数生成位置2=%Desktop%\r\n"
      "[解压后运行的参数]\r\n欲运行的次数=2\r\n是否外部运行1=真\r\n"
      "参数运行文件名1=**C:\\setup tools\\x.exe** /s\r\n是否隐藏窗口1=真\r\n是否等待返回1=假\r\n"
      "作用方案1=解压后运行\r\n是否外部运行2=假\r\n参数运行文件名2=bin\\prep.bat\r\n"
      "是否隐藏窗口2=假\r\n是否等待返回2=真\r\n作用方案2=\r\n"
      "[卸载时运行命令]\r\n欲运行的次数=1\r\n是否外部运行1=假\r\n参数运行文件名1=bin\\clean.bat\r\n"
      "是否隐藏窗口1=真\r\n是否等待返回1=真\r\n");
  // The licence spans several lines, so it cannot be a key=value line; it goes into the same text
  // as a keyed record.
  common::set_record(ini, g("自述文本_开始"), g("许可\r\n第二行\r\n"));
  spill(config / "data.ini", ini);

  std::string registry;
  common::set_record(registry, "num", "4");
  // The columns follow the order of the keys array below: path, type, data, removal flag, name,
  // view. The rows cover a string, a number in the 64-bit view without a name, raw bytes, and the
  // text of a whole .reg file.
  const char* items[][6] = {
      {"HKEY_CURRENT_USER\\Software\\往返", "REG_SZ", "QFT(%InstallPath%)", "真", "路径", ""},
      {"HKEY_LOCAL_MACHINE\\Software\\往返", "REG_DWORD", "42", "假", "", "64"},
      {"HKEY_CURRENT_USER\\Software\\往返", "REG_BINARY", "\x01\xFF", "真", "b", ""},
      {"HKEY_CURRENT_USER\\Software\\往返", "file", "REGEDIT4\r\n[HKEY_CURRENT_USER\\x]\r\n", "假",
       "", ""}};
  for (int i = 0; i < 4; ++i) {
    const std::string n = std::to_string(i + 1);
    const char* keys[] = {"REGpath", "REGtype", "REGdata", "REGoff", "REGname", "REGws"};
    for (int k = 0; k < 6; ++k) {
      // Data of the third item is the raw bytes 01 FF, which are not UTF-8 text, so it skips the
      // conversion to GBK. Keys count from 1: row 0 becomes REGpath1, REGtype1 and so on, matching
      // the num record of 4.
      common::set_record(registry, keys[k] + n, k == 2 && i == 2 ? items[i][k] : g(items[i][k]));
    }
  }
  spill(config / "JEVREG.db", common::pack_data(registry));
  // A line ending in -1 opens a group with its directory, and the lines ending in 0 are the files
  // in it.
  spill(
      config / "Except.ini",
      common::des_encrypt_text("C:\\Fonts,-1\r\na.ttf,0\r\nsub\\b.ttf,0\r\n", JEV_EXCEPT_PASSWORD));
  spill(config / "GUItext.ini",
        common::des_encrypt_text(g("[界面]\r\n标题=安装\r\n"), JEV_GUITEXT_PASSWORD));
  // The built-in variables have a section with an empty value; Vendor holds its text, and Blob
  // only the name of a record in var_data.ini. compare_configs does not decode this file, so the
  // sections and their order must come back exactly as they stand here.
  spill(config / "variable.ini", g("[%InstallPath%]\r\n数据=\r\n[%Vendor%]\r\n数据=工作室\r\n[%"
                                   "Blob%]\r\n数据=#资源数据_Blob\r\n"
                                   "[%Desktop%]\r\n数据=\r\n[%AC%]\r\n数据=\r\n[%ProgramFiles%]"
                                   "\r\n数据=\r\n[%ProductName%]\r\n数据=\r\n"));
  // The length is passed because the value begins with a zero byte, at which a plain C string
  // would end. The record name must equal the value that variable.ini gives for Blob.
  std::string var_data;
  common::set_record(var_data, g("#资源数据_Blob"), std::string("\x00\x01zz", 4));
  spill(config / "var_data.ini", var_data);
  std::string skin;
  common::set_record(skin, g("按钮_立即安装1"), "\x89PNG one");
  // Picture 2 of the button is left out on purpose of the round trip: the gap must stay a gap, and
  // picture 3 must not move up.
  common::set_record(skin, g("按钮_立即安装3"), "\x89PNG three");
  common::set_record(skin, g("进度条_进度皮肤1"), "\x89PNG back");
  common::set_record(skin, g("进度条_进度皮肤2"), "\x89PNG bar");
  // Read from the left: position 117 and 195, two texts each closed by ￥ (the second empty), font
  // size 12, glow, effect 0 and colour 16777215.
  common::set_record(skin, g("文本_I1"),
                     g("117$,195$,√ %ProductName%￥,￥,$,12$,发光$,0$,16777215"));
  // Text that does not follow the layout of the line above must still come back unchanged.
  common::set_record(skin, g("文本_I2"), g("odd layout"));
  spill(config / "xgn.skn", skin);
  spill(config / "界面大图片.jpg", "\xFF\xD8 large");
  spill(config / "setup.ico", std::string("\0\0\1\0icon", 8));
  // The library lies outside the configuration directory, so that only what write_plugin_files
  // makes of it becomes part of the configuration.
  spill(scratch / "plugin.dll", "MZ plug-in image");
  std::string error;
  // A fatal failure leaves only this function; the calling test goes on with an incomplete
  // configuration, and its later failures may then be a consequence of this one.
  ASSERT_TRUE(write_plugin_files({{(scratch / "plugin.dll").string(),
                                   "init",
                                   {{"int", "7"}, {"text", "文"}, {"bytes", "0a0b"}, {"none", ""}},
                                   1}},
                                 config.string(), true, error))
      << error;
}

// GoogleTest creates a new fixture object for each test, so each one works in a directory of its
// own and no package or report passes from one test to the next.
class ProjectRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp skips the test body, so a missing 7zz shows up as this one message
    // and not as a row of failed builds.
    ASSERT_EQ(run_program({"7zz", "i"}), 0) << "7zz is needed for this test (package 7zip)";
    std::string pattern = (fs::temp_directory_path() / "jevroundtrip.XXXXXX").string();
    // mkdtemp writes the final name over the six X characters, hence the writable buffer of a
    // std::string.
    dir = mkdtemp(pattern.data());
    spill(dir / "setup.exe", testing::make_pe_fixture());
    // The three files hold 6, 7 and 0 bytes, 13 together, a total the info tests expect in their
    // reports. An empty file and non-ASCII names are in every payload as edge cases.
    spill(dir / "payload" / "bin" / "app.exe", "MZ app");
    spill(dir / "payload" / "bin" / "readme.txt", "read me");
    spill(dir / "payload" / "数据" / "空.dat", "");
  }
  void TearDown() override { fs::remove_all(dir); }

  // Packs `config` the old way, takes it apart into a project, builds that project again and
  // compares the two packages.
  void round_trip(const fs::path& config) {
    round_trip_of({"build", "--image", (dir / "setup.exe").string(), "--payload",
                   (dir / "payload").string(), "--config", config.string(), "--key", "0a0b0c"});
  }

  // The same for a first package that `pack FIRST_BUILD -o FIRST` makes.
  void round_trip_of(std::vector<std::string> first_build) {
    const fs::path first = dir / "first.exe", second = dir / "second.exe";
    // The list was taken by value, so adding the output path does not change the caller's
    // arguments.
    first_build.push_back("-o");
    first_build.push_back(first.string());
    ASSERT_EQ(run(JEV_PACK_EXE, first_build, dir / "out.txt"), 0) << slurp(dir / "out.txt");
    ASSERT_EQ(run(JEV_SETUPX_EXE, {"project", first.string(), "-o", (dir / "project").string()},
                  dir / "out.txt"),
              0)
        << slurp(dir / "out.txt");
    // Exit code 0 is not enough here: a note: line in the output of the conversion fails the round
    // trip as well.
    EXPECT_EQ(slurp(dir / "out.txt").find("note:"), std::string::npos) << slurp(dir / "out.txt");
    // Only the project file and the image are passed. The payload, the settings and the key have
    // to come from the project directory, otherwise the comparison below would not test the
    // conversion.
    ASSERT_EQ(run(JEV_PACK_EXE,
                  {"build", (dir / "project" / "project.toml").string(), "--image",
                   (dir / "setup.exe").string(), "-o", second.string()},
                  dir / "out.txt"),
              0)
        << slurp(dir / "out.txt") << slurp(dir / "project" / "project.toml");
    // The first package is expected to hold its payload inside even when its settings name
    // volumes, while the second may have been cut, so only the second is read with its volumes
    // joined.
    EXPECT_EQ(payload_of(slurp(first)), payload_or_volumes(second));
    // Two packages without a payload section would compare equal above, so the first must be shown
    // to have one.
    EXPECT_FALSE(payload_of(slurp(first)).empty());
    for (const char* name : {"first", "second"}) {
      ASSERT_EQ(run(JEV_SETUPX_EXE,
                    {"config", (dir / (std::string(name) + ".exe")).string(), "-o",
                     (dir / (std::string(name) + "-config")).string()},
                    dir / "out.txt"),
                0)
          << slurp(dir / "out.txt");
    }
    compare_configs(dir / "first-config", dir / "second-config");
  }

  // A value as the installer reads it: an empty switch text is its default, which a project
  // build stores (the uninstaller has no defaults of its own).
  static std::string as_read(const std::string& section, const std::string& key,
                             const std::string& value) {
    // Example: the first package has no jp key and the second stores the default; both sides come
    // out as the default and compare equal. The path switch p has no default, so an empty p stays
    // empty.
    if (section != g("安装包命令行") || !value.empty()) return value;
    if (key == "jp") return std::string(config::k_default_direct_switch);
    if (key == "hp") return std::string(config::k_default_background_switch);
    if (key == "hideend") return std::string(config::k_default_hide_finish_switch);
    return value;
  }

  // The payload section of `package`, or when it is empty (the payload was cut into volumes),
  // the section as it would hold the volumes beside it (a.001, a.002, ...) joined.
  std::string payload_or_volumes(const fs::path& package) {
    std::string section = payload_of(slurp(package));
    if (section != "JEV-mark=7zipdataA\x01") return section;
    // The volume names are those in write_rich_config, and joining stops at the first number that
    // does not exist. The parts go behind the opening marker, so the result has the same form as a
    // section that holds its payload: marker, a.001, a.002.
    for (int i = 1; fs::exists(package.parent_path() / ("a.00" + std::to_string(i))); ++i) {
      section += slurp(package.parent_path() / ("a.00" + std::to_string(i)));
    }
    return section;
  }

  // Every data.ini value reads the same, and every companion file decodes to the same content.
  void compare_configs(const fs::path& a, const fs::path& b) {
    ConfigContent ca, cb;
    std::string error;
    ASSERT_TRUE(read_config_dir(a.string(), ca, error)) << error;
    ASSERT_TRUE(read_config_dir(b.string(), cb, error)) << error;
    EXPECT_EQ(ca.licence, cb.licence);
    // Both sides are written out as data.ini bytes and parsed again, so the comparison uses the
    // values a parser finds and not the entry lists.
    const auto ia = config::IniFile::parse(data_ini_bytes(ca));
    const auto ib = config::IniFile::parse(data_ini_bytes(cb));
    std::set<std::pair<std::string, std::string>> keys;
    // The keys of both sides are gathered, because going through one side alone would miss a
    // setting that exists only in the other package.
    for (const IniEntry& e : ca.ini) keys.insert({e.section, e.key});
    for (const IniEntry& e : cb.ini) keys.insert({e.section, e.key});
    for (const auto& [section, key] : keys) {
      EXPECT_EQ(as_read(section, key, ia.value(section, key)),
                as_read(section, key, ib.value(section, key)))
          << common::gbk_to_utf8(section) << " / " << common::gbk_to_utf8(key);
    }
    std::set<std::string> names;
    for (const auto& [name, bytes] : ca.files) names.insert(name);
    for (const auto& [name, bytes] : cb.files) names.insert(name);
    for (const std::string& name : names) {
      // Files with this ending are not compared, so a difference in them does not fail the test.
      if (name.ends_with(".plain")) continue;
      SCOPED_TRACE(name);
      // Both lookups below use at(), which throws for a missing name; a file that only one package
      // has ends the comparison here with its name in the trace.
      ASSERT_TRUE(ca.files.count(name) && cb.files.count(name));
      std::string x = ca.files.at(name), y = cb.files.at(name);
      if (name == "JEVREG.db" || name == "JEVDLL.db") {
        // A store that already begins with DLLname is plain and is taken as it is; anything else
        // is unpacked first.
        x = x.starts_with("DLLname") ? x : common::unpack_data(x);
        y = y.starts_with("DLLname") ? y : common::unpack_data(y);
        // Two stores that both decode to nothing would otherwise pass as equal.
        EXPECT_FALSE(x.empty());
      } else if (name == "Except.ini") {
        x = common::des_decrypt_text(x, JEV_EXCEPT_PASSWORD);
        y = common::des_decrypt_text(y, JEV_EXCEPT_PASSWORD);
      } else if (name == "GUItext.ini") {
        x = common::des_decrypt_text(x, JEV_GUITEXT_PASSWORD);
        y = common::des_decrypt_text(y, JEV_GUITEXT_PASSWORD);
      }
      // Names without a branch above, such as variable.ini or xgn.skn, are compared byte for byte.
      EXPECT_EQ(x, y);
    }
  }

  fs::path dir;
};

TEST_F(ProjectRoundTrip, EverySettingSurvives) {
  // Enough incompressible bytes for the two 64 KiB volumes the configuration names.
  std::string noise(100000, '\0');
  std::uint32_t x = 12345;
  // The multiplication wraps modulo 2^32, which unsigned arithmetic defines, and the top byte is
  // used because the low bits of such a generator repeat after short cycles. The fixed seed gives
  // the same bytes on every run. 100000 bytes exceed one volume of 65536 but fit into two.
  for (char& c : noise) c = static_cast<char>((x = x * 1103515245 + 12345) >> 24);
  spill(dir / "payload" / "bin" / "noise.bin", noise);
  write_rich_config(dir / "config", dir);
  round_trip(dir / "config");
}

TEST_F(ProjectRoundTrip, TheSmallTestPackagesSurvive) {
  // The form the install tests build: a main section only.
  spill(dir / "config" / "data.ini",
        g("[木鱼软件安装配置]\r\n木鱼软件名称=测试\r\n安装位置=C:\\测试\r\n安装模式=后台安装\r\n"
          "同意条款k=真\r\n"));
  // This configuration has no switch section, while the rebuilt package stores the default
  // switches, so the test also depends on as_read.
  round_trip(dir / "config");
}

TEST_F(ProjectRoundTrip, TheDemoProjectSurvives) {
  const char* source = std::getenv("JEV_SOURCE_DIR");
  // The variable must be set by whoever starts the tests; the check comes before the path is
  // built, as a null pointer cannot become one.
  ASSERT_NE(source, nullptr);
  round_trip_of({"build", (fs::path(source) / "examples/demo/project.toml").string(), "--image",
                 (dir / "setup.exe").string()});
}

TEST_F(ProjectRoundTrip, InfoShowsWhatThePackageDoes) {
  write_rich_config(dir / "config", dir);
  ASSERT_EQ(run(JEV_PACK_EXE,
                {"build", "--image", (dir / "setup.exe").string(), "--payload",
                 (dir / "payload").string(), "--config", (dir / "config").string(), "--key",
                 "0a0b0c", "-o", (dir / "p.exe").string()},
                dir / "out.txt"),
            0);
  ASSERT_EQ(run(JEV_SETUPX_EXE, {"info", (dir / "p.exe").string()}, dir / "out.txt"), 0)
      << slurp(dir / "out.txt");
  const std::string report = slurp(dir / "out.txt");
  // The labels are padded to 23 columns and the padding is part of the expected text, so a change
  // to the report's layout has to be made here too. The second registry item has no name and is
  // shown as (default); %AC% is shown as stored.
  for (const char* expected :
       {"product                往返 3.2", "install location       %ProgramFiles%\\往返",
        "shortcuts              2", "应用 -> bin\\app.exe in %Desktop%，C:\\a%AC%b",
        "registry items         4", "HKEY_LOCAL_MACHINE\\Software\\往返\\(default) (dword)",
        "programs               4", "at uninstall: bin\\clean.bat",
        "payload                3 files, 13 bytes"}) {
    EXPECT_NE(report.find(expected), std::string::npos) << expected << "\n" << report;
  }
}

TEST_F(ProjectRoundTrip, BuildWritesNothingWhenTheProjectHasErrors) {
  spill(dir / "project.toml",
        "[package]\npayload = \"payload\"\n[product]\nname = \"x\"\ncolour = 1\n"
        "[[shortcut]]\nname = \"s\"\ntarget = \"gone.exe\"\nlocations = [\"x\"]\n");
  EXPECT_EQ(run(JEV_PACK_EXE,
                {"build", (dir / "project.toml").string(), "--image", (dir / "setup.exe").string(),
                 "-o", (dir / "out.exe").string()},
                dir / "out.txt"),
            1);
  const std::string report = slurp(dir / "out.txt");
  EXPECT_NE(report.find("project.toml:5: error: unknown field product.colour"), std::string::npos)
      << report;
  EXPECT_NE(
      report.find("project.toml:8: error: shortcut 1: target: gone.exe is not in the payload"),
      std::string::npos)
      << report;
  EXPECT_FALSE(fs::exists(dir / "out.exe"));
}

TEST_F(ProjectRoundTrip, BuildDrawsAKeyAndPrintsASummary) {
  // The target is in TOML single quotes, where a backslash is an ordinary character; in double
  // quotes it would start an escape.
  spill(dir / "project.toml",
        "[package]\npayload = \"payload\"\n[product]\nname = \"x\"\nversion = \"1\"\n"
        "[[shortcut]]\nname = \"s\"\ntarget = 'bin\\app.exe'\nlocations = [\"%Desktop%\"]\n");
  ASSERT_EQ(run(JEV_PACK_EXE,
                {"build", (dir / "project.toml").string(), "--image", (dir / "setup.exe").string(),
                 "-o", (dir / "out.exe").string()},
                dir / "out.txt"),
            0)
      << slurp(dir / "out.txt");
  // The report is copied before info runs, which writes into the same file.
  const std::string report = slurp(dir / "out.txt");
  EXPECT_NE(report.find(": x 1\n"), std::string::npos) << report;
  EXPECT_NE(report.find("s -> bin\\app.exe in %Desktop%"), std::string::npos) << report;
  EXPECT_NE(report.find("compression  LZMA2, 16 MiB blocks, decodes in parallel"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("reproducible no: the key is random"), std::string::npos) << report;
  // The package opens with the key the image now carries.
  ASSERT_EQ(run(JEV_SETUPX_EXE, {"info", (dir / "out.exe").string()}, dir / "out.txt"), 0)
      << slurp(dir / "out.txt");
  EXPECT_NE(slurp(dir / "out.txt").find("configuration archive  opens"), std::string::npos);
}

TEST_F(ProjectRoundTrip, APackageCutIntoVolumesComesBackWhole) {
  std::string noise(100000, '\0');
  std::uint32_t x = 99;
  for (char& c : noise) c = static_cast<char>((x = x * 1103515245 + 12345) >> 24);
  spill(dir / "payload" / "noise.bin", noise);
  // The key is fixed, so the build reports itself as reproducible. No volume names are given; they
  // come from the product's name, 卷.001 and 卷.002.
  spill(dir / "project.toml",
        "[package]\npayload = \"payload\"\nkey = \"0a0b0c\"\n[product]\nname = \"卷\"\n"
        "[payload]\nvolume_size = \"64K\"\n");
  // The first and the repeated build write volumes of the same names beside their packages, so
  // each needs its own directory, or the second would overwrite what it is compared with.
  fs::create_directories(dir / "cut");
  ASSERT_EQ(run(JEV_PACK_EXE,
                {"build", (dir / "project.toml").string(), "--image", (dir / "setup.exe").string(),
                 "-o", (dir / "cut" / "setup.exe").string()},
                dir / "out.txt"),
            0)
      << slurp(dir / "out.txt");
  EXPECT_NE(slurp(dir / "out.txt").find("reproducible yes"), std::string::npos);
  const std::string volumes = slurp(dir / "cut" / "卷.001") + slurp(dir / "cut" / "卷.002");
  // Noise does not shrink, so the archive must be larger than its 100000 bytes. One volume holds
  // at most 65536, so this also proves that the second one was read.
  ASSERT_GT(volumes.size(), noise.size());
  ASSERT_EQ(run(JEV_SETUPX_EXE, {"info", (dir / "cut" / "setup.exe").string()}, dir / "out.txt"),
            0);
  EXPECT_NE(slurp(dir / "out.txt").find("payload                4 files, 100013 bytes"),
            std::string::npos)
      << slurp(dir / "out.txt");
  ASSERT_EQ(run(JEV_SETUPX_EXE,
                {"project", (dir / "cut" / "setup.exe").string(), "-o", (dir / "back").string()},
                dir / "out.txt"),
            0)
      << slurp(dir / "out.txt");
  // The conversion joins the volumes into a single archive, and the build further down has to cut
  // it again at the same place.
  EXPECT_EQ(slurp(dir / "back" / "payload.7z"), volumes);
  fs::create_directories(dir / "again");
  ASSERT_EQ(run(JEV_PACK_EXE,
                {"build", (dir / "back" / "project.toml").string(), "--image",
                 (dir / "setup.exe").string(), "-o", (dir / "again" / "setup.exe").string()},
                dir / "out.txt"),
            0)
      << slurp(dir / "out.txt");
  EXPECT_EQ(slurp(dir / "again" / "卷.001") + slurp(dir / "again" / "卷.002"), volumes);

  // Without its second volume the package still describes itself, and says what is missing.
  fs::remove(dir / "cut" / "卷.002");
  // The exit code is left unchecked; only the report counts. Converting the same package must
  // fail, because a project needs the whole payload.
  run(JEV_SETUPX_EXE, {"info", (dir / "cut" / "setup.exe").string()}, dir / "out.txt");
  EXPECT_NE(slurp(dir / "out.txt").find("  卷.002  missing"), std::string::npos)
      << slurp(dir / "out.txt");
  EXPECT_NE(run(JEV_SETUPX_EXE,
                {"project", (dir / "cut" / "setup.exe").string(), "-o", (dir / "gone").string()},
                dir / "out.txt"),
            0);
}

TEST_F(ProjectRoundTrip, OneBlockFromTheProjectOrTheCommandLine) {
  const std::string head = "[package]\npayload = \"payload\"\n[product]\nname = \"x\"\n";
  struct Case {
    std::string project;
    std::vector<std::string> more;
    const char* compression;
  };
  // The rows are the default, the switch, and the field set to true and to false. The last row
  // shows that writing false gives the same blocks as leaving the field out.
  const Case cases[] = {
      {head, {}, "LZMA2, 16 MiB blocks, decodes in parallel"},
      {head, {"--one-block"}, "LZMA2, one solid block"},
      {head + "[payload]\none_block = true\n", {}, "LZMA2, one solid block"},
      {head + "[payload]\none_block = false\n", {}, "LZMA2, 16 MiB blocks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.project);
    spill(dir / "project.toml", c.project);
    std::vector<std::string> args = {"build",   (dir / "project.toml").string(),
                                     "--image", (dir / "setup.exe").string(),
                                     "-o",      (dir / "out.exe").string()};
    // Extra switches go behind the complete command, so they are also tested after the output
    // option.
    args.insert(args.end(), c.more.begin(), c.more.end());
    ASSERT_EQ(run(JEV_PACK_EXE, args, dir / "out.txt"), 0) << slurp(dir / "out.txt");
    EXPECT_NE(slurp(dir / "out.txt").find(c.compression), std::string::npos)
        << slurp(dir / "out.txt");
  }
}

}  // namespace
}  // namespace jev::tools
