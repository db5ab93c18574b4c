// The project-file reader: fields and the stored forms they become (data.ini values in GBK,
// keyed records, packed and encrypted companion files), and invalid inputs with the message
// and the line they are reported at.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "common/codepage.h"
#include "common/des_text.h"
#include "common/keyed_record.h"
#include "common/packed_data.h"
#include "config/ini_file.h"
#include "project.h"

namespace jev::tools {
namespace {

namespace fs = std::filesystem;

// Writes small project files into a temporary directory, passes them to read_project and checks
// what comes back: the configuration in its stored form, or the list of problems with their lines.
// ProjectDir supplies the side files, and its read puts a fixed head before the tested text, which
// is why the expected line numbers start at 5. The tests that go through a table make a new
// directory, Project and problem list for each row, so no row sees the results of another.
// Expected texts are written in UTF-8 and converted with g wherever the stored form is GBK.
std::string g(std::string_view utf8) {
  return common::utf8_to_gbk(utf8);
}

// A project directory with a small payload; removed when the test ends.
struct ProjectDir {
  fs::path path;
  ProjectDir() {
    std::string pattern = (fs::temp_directory_path() / "jevproject.XXXXXX").string();
    path = mkdtemp(pattern.data());
    // Creating the inner folder creates payload as well. The two files in it are the targets that
    // main_program and shortcuts may name; any other name counts as missing from the payload.
    fs::create_directories(path / "payload" / "工具");
    std::ofstream(path / "payload" / "app.exe") << "MZ";
    std::ofstream(path / "payload" / "工具" / "问候.bat") << "@echo hi";
    // The line ends are bare LF, so the tests can tell where text is converted to CRLF and where
    // bytes are kept.
    std::ofstream(path / "licence.txt") << "第一行\n第二行\n";
    // These four bytes serve as variable data, skin picture, plug-in library and ready archive in
    // different tests; the last byte is not printable, so a text conversion would show.
    std::ofstream(path / "data.bin") << "raw\x01";
  }
  // A failed ASSERT returns from the test function, which still destroys this object, so the
  // directory is removed then as well.
  ~ProjectDir() { fs::remove_all(path); }

  // Reads `body` behind a head of 4 lines (the body starts at line 5); the product's name is
  // added to the body's [product] table, or as one of its own after the body.
  bool read(std::string body, Project& project, std::vector<Problem>& problems) {
    // A TOML table may be defined only once, so a body with its own [product] gets the name put
    // into that table and not a second table behind it. The search needs the line break right
    // after the bracket.
    const std::size_t product = body.find("[product]\n");
    if (product == std::string::npos) {
      // Added behind the body, the table leaves the body's line numbers as they are. The leading
      // line break ends a last line that has none.
      body += "\n[product]\nname = \"演示\"\n";
    } else {
      body.insert(product + 10, "name = \"演示\"\n");
    }
    // The two blank lines fill the head up to four lines. Changing their number shifts the line
    // expected in every table below.
    const std::string text = "[package]\npayload = \"payload\"\n\n\n" + body;
    std::ofstream(path / "project.toml", std::ios::binary) << text;
    return read_project((path / "project.toml").string(), project, problems);
  }
};

std::string ini_value(const Project& project, std::string_view section, std::string_view key) {
  // The value takes the way through the written bytes and the ini parser, so a setting that is
  // stored but cannot be read back fails too. Section and key are converted because the file holds
  // them in GBK.
  return config::IniFile::parse(data_ini_bytes(project.config)).value(g(section), g(key));
}

// The section and key say where in data.ini the setting has to arrive; a row checks this one value
// and nothing else the text may produce.
struct FieldCase {
  const char* toml;
  const char* section;
  const char* key;
  const char* stored;  // UTF-8, compared in GBK
};

TEST(ProjectReader, FieldsBecomeTheirStoredForms) {
  // The rows show the conversions: true and false become 真 and 假, but 1 and 0 for
  // uninstaller.create; slashes become backslashes; the install password is stored as its MD5
  // digest, while payload_password stays as written. In commands a double quote becomes **, so
  // "C:\tool.exe" /s is stored as **C:\tool.exe** /s. Locations are joined with a full-width
  // comma, so one inside a path turns into %AC%.
  const FieldCase cases[] = {
      {"[product]\nversion = \"2.1\"", "木鱼软件安装配置", "软件版本", "2.1"},
      {"[product]\nmain_program = \"工具/问候.bat\"", "木鱼软件安装配置", "包内的程序名",
       "工具\\问候.bat"},
      {"[install]\nshow_finish_page = false", "木鱼软件安装配置", "安装后是否显示完成界面", "假"},
      {"[install]\nshow_finish_page = true", "木鱼软件安装配置", "安装后是否显示完成界面", "真"},
      {"[install]\nmode = \"background\"", "木鱼软件安装配置", "安装模式", "后台安装"},
      {"[install]\npayload_size = 123456789012", "木鱼软件安装配置", "压缩原大小", "123456789012"},
      {"[install]\nregistry_64bit = true", "木鱼软件安装配置", "I_reg", "真"},
      {"[install]\npassword = \"abc\"", "木鱼软件安装配置", "安装密码",
       "900150983cd24fb0d6963f7d28e17f72"},
      {"[install]\npayload_password = \"pw\"", "木鱼软件安装配置", "safe", "pw"},
      {"[install]\nrequired_entry = \"a.dll\"", "ml", "zwj", "真,a.dll"},
      {"[install]\nno_chinese_path = true", "ml", "ch", "真"},
      {"[install]\npath_hint = \"always\"", "ml", "fb", "e"},
      {"[switches]\nbackground = \"/silent\"", "安装包命令行", "hp", "/silent"},
      // Switches the project leaves out get the installer's defaults, which the uninstaller
      // has not got of its own.
      {"", "安装包命令行", "jp", "-jp"},
      {"", "安装包命令行", "hp", "-hp"},
      {"", "安装包命令行", "hideend", "-hideend"},
      {"[switches]\nbackground = \"/S\"", "安装包命令行", "jp", "-jp"},
      {"[switches]\ndirect = \"\"", "安装包命令行", "jp", "-jp"},
      {"[switches]\npath = \"/D=\"", "安装包命令行", "p", "/D="},
      {"[licence]\nagreed = true", "木鱼软件安装配置", "同意条款k", "真"},
      {"[components]\ndesktop = true\nquick_launch = true", "木鱼软件安装配置", "基本组件勾选",
       "真，假，真"},
      {"[components]\nbutton_visible = false", "界面_可视", "选择组件可视", "假"},
      {"[uninstaller]\ncreate = true", "木鱼软件安装配置", "是否生成卸载程序", "1"},
      {"[uninstaller]\ncreate = false", "木鱼软件安装配置", "是否生成卸载程序", "0"},
      {"[uninstaller]\nmode = \"background\"", "木鱼软件安装配置", "卸载模式", "后台卸载"},
      {"[payload]\ncopy_out_mib = 100", "木鱼软件安装配置", "安装包封装模式", "copy-100"},
      {"[payload]\nvolumes = 3", "木鱼软件安装配置", "压缩分卷数", "3"},
      {"[payload]\nvolume_files = [\"a.001\", \"b.7z\"]", "木鱼软件安装配置", "压缩分卷文件名",
       "a.001+b.7z"},
      {"[finish]\nwebsite = \"example.com\"", "完成后选项_访问网络", "网页地址", "example.com"},
      {"[finish]\noptions_top = 40", "完成后选项_列表", "y", "40"},
      {"[[shortcut]]\nname = \"甲\"\ntarget = \"app.exe\"\nlocations = [\"%Desktop%\", "
       "\"C:\\\\a，b\"]",
       "新建快捷方式参数", "参数生成位置1", "%Desktop%，C:\\a%AC%b"},
      {"[[shortcut]]\nname = \"甲\"\ntarget = \"app.exe\"\nlocations = [\"%Desktop%\"]\n"
       "remove_on_uninstall = true",
       "新建快捷方式参数", "参数是否卸载1", "真"},
      {"[[shortcut]]\nname = \"甲\"\ntarget = \"%Uninst.exe%\"\nlocations = [\"x\"]",
       "新建快捷方式参数", "欲运行的次数", "1"},
      {"[[run]]\ncommand = '\"C:\\tool.exe\" /s'\nexternal = true\nwhen = \"after_install\"",
       "解压后运行的参数", "参数运行文件名1", "**C:\\tool.exe** /s"},
      {"[[run]]\ncommand = '\"%InstallPath%\\tools\\reg.exe\" add x'\nexternal = true",
       "解压后运行的参数", "参数运行文件名1", "**%InstallPath%\\tools\\reg.exe** add x"},
      {"[[uninstall_run]]\ncommand = '%ProgramFiles%\\x.exe'\nexternal = true", "卸载时运行命令",
       "是否外部运行1", "真"},
      // Relative commands, a variable that is no folder among them.
      {"[[run]]\ncommand = '%ProductName%.exe /s'", "解压后运行的参数", "是否外部运行1", "假"},
      {"[[run]]\ncommand = 'tools\\x.exe \"a b\"'", "解压后运行的参数", "参数运行文件名1",
       "tools\\x.exe **a b**"},
      {"[[run]]\ncommand = \"setup.bat\"\nwhen = \"after_install\"", "解压后运行的参数",
       "作用方案1", "解压后运行"},
      {"[[run]]\ncommand = \"setup.bat\"\nwait = true", "解压后运行的参数", "是否等待返回1", "真"},
      {"[[uninstall_run]]\ncommand = \"clean.bat\"\nhidden = true", "卸载时运行命令",
       "是否隐藏窗口1", "真"},
      {"[[finish.option]]\ncaption = \"看\"\ncommand = \"x.txt\"", "完成后选项_列表", "选中1",
       "假"},
      {"[[finish.option]]\ncaption = \"看\"\ncommand = \"x.txt\"\nticked = true", "完成后选项_列表",
       "选中1", "真"},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.toml);
    ProjectDir dir;
    Project project;
    std::vector<Problem> problems;
    // A successful read may still have added warnings, so only the return value is tested. The
    // list is checked for being empty before its first entry is used for the message.
    EXPECT_TRUE(dir.read(std::string(c.toml) + "\n", project, problems))
        << (problems.empty() ? "" : format_problem(problems[0]));
    EXPECT_EQ(ini_value(project, c.section, c.key), g(c.stored));
  }
}

TEST(ProjectReader, CompanionFilesAreStoredInTheirForms) {
  ProjectDir dir;
  Project project;
  std::vector<Problem> problems;
  // The raw string hands backslashes to TOML unchanged, and the single quotes keep them there too.
  // One project covers all the companion files, because the variables to declare are gathered from
  // texts in several tables.
  ASSERT_TRUE(dir.read(R"([licence]
file = "licence.txt"
[[registry]]
key = 'HKEY_CURRENT_USER\Software\演示'
name = "目录"
value = '%InstallPath%'
remove_on_uninstall = true
[[registry]]
key = 'HKEY_LOCAL_MACHINE\Software\演示'
type = "dword"
value = 7
view_64bit = true
[[registry]]
key = 'HKEY_CURRENT_USER\Software\演示'
name = "b"
type = "binary"
value = "00ff"
[[variable]]
name = "Vendor"
value = "示例"
[[variable]]
name = "Blob"
file = "data.bin"
[[exception_group]]
directory = '%InstallPath%\fonts'
files = ["a.ttf", "sub/b.ttf"]
[skin]
install_button = ["licence.txt", "", "data.bin"]
info_label = { left = 1, top = 2, texts = ["%ProductName%", "b"], font_size = 12, glow = true, effect = 0, colour = 255 }
)",
                       project, problems))
      << format_problem(problems.at(0));
  const auto& files = project.config.files;
  // The licence goes through a text conversion: LF becomes CRLF and UTF-8 becomes GBK. The same
  // file used as a skin picture further down keeps its bytes.
  EXPECT_EQ(project.config.licence, g("第一行\r\n第二行\r\n"));
  // In data.ini the licence is a keyed record: its name, a byte 01, then the text.
  EXPECT_NE(data_ini_bytes(project.config).find(g("自述文本_开始") + "\x01" + g("第一行")),
            std::string::npos);

  const std::string registry = common::unpack_data(files.at("JEVREG.db"));
  // Items are numbered from 1 in the order of the file, so the suffixes 1, 2 and 3 below belong to
  // the string, the dword and the binary item.
  EXPECT_EQ(common::get_record(registry, "num"), "3");
  EXPECT_EQ(common::get_record(registry, "REGpath1"), g("HKEY_CURRENT_USER\\Software\\演示"));
  EXPECT_EQ(common::get_record(registry, "REGtype1"), "REG_SZ");
  EXPECT_EQ(common::get_record(registry, "REGdata1"), "%InstallPath%");
  EXPECT_EQ(common::get_record(registry, "REGoff1"), g("真"));
  EXPECT_EQ(common::get_record(registry, "REGname1"), g("目录"));
  // A setting that was left out is stored as the placeholder and not as an empty record. It
  // applies to the view here and to the missing name of the second item.
  EXPECT_EQ(common::get_record(registry, "REGws1"), common::k_empty_placeholder);
  EXPECT_EQ(common::get_record(registry, "REGtype2"), "REG_DWORD");
  EXPECT_EQ(common::get_record(registry, "REGdata2"), "7");
  EXPECT_EQ(common::get_record(registry, "REGname2"), common::k_empty_placeholder);
  EXPECT_EQ(common::get_record(registry, "REGoff2"), g("假"));
  EXPECT_EQ(common::get_record(registry, "REGws2"), "64");
  // The hex text 00ff becomes two bytes; the length is given because the first of them is zero.
  EXPECT_EQ(common::get_record(registry, "REGdata3"), std::string("\x00\xFF", 2));

  const std::string variables = files.at("variable.ini");
  // A text variable holds its value directly, one from a file only a reference. The reference is
  // also the record name in var_data.ini, where the bytes are.
  EXPECT_NE(variables.find(g("[%Vendor%]\r\n数据=示例\r\n")), std::string::npos);
  EXPECT_NE(variables.find(g("[%Blob%]\r\n数据=#资源数据_Blob\r\n")), std::string::npos);
  // Built-ins the texts use are declared; the others are not.
  EXPECT_NE(variables.find(g("[%InstallPath%]")), std::string::npos);
  // %ProductName% occurs only in the label's texts, so this shows that the skin is searched for
  // variables as well.
  EXPECT_NE(variables.find(g("[%ProductName%]")), std::string::npos);
  EXPECT_EQ(variables.find(g("[%Desktop%]")), std::string::npos);
  EXPECT_EQ(common::get_record(files.at("var_data.ini"), g("#资源数据_Blob")), "raw\x01");

  // The directory line carries -1 and each file 0. The slash in sub/b.ttf has become a backslash.
  EXPECT_EQ(common::des_decrypt_text(files.at("Except.ini"), JEV_EXCEPT_PASSWORD),
            "%InstallPath%\\fonts,-1\r\na.ttf,0\r\nsub\\b.ttf,0\r\n");

  const std::string skin = files.at("xgn.skn");
  EXPECT_EQ(common::get_record(skin, g("按钮_立即安装1")),
            "第一行\n第二行\n");  // bytes as they are
  // The empty entry in the middle keeps its place, so the third file is still stored as picture 3
  // and does not move up.
  EXPECT_EQ(common::get_record(skin, g("按钮_立即安装2")), "");
  EXPECT_EQ(common::get_record(skin, g("按钮_立即安装3")), "raw\x01");
  // The fields in order: left 1, top 2, the two texts each closed by ￥, font size 12, glow, effect
  // 0 and colour 255.
  EXPECT_EQ(common::get_record(skin, g("文本_I1")),
            g("1$,2$,%ProductName%￥,b￥,$,12$,发光$,0$,255"));
}

TEST(ProjectReader, PluginsBecomeTheStoreAndItsSettings) {
  ProjectDir dir;
  Project project;
  std::vector<Problem> problems;
  ASSERT_TRUE(dir.read(R"([[plugin]]
dll = "data.bin"
export = "init"
mode = "install"
arguments = [{ int = 5 }, { text = "文" }, { bytes = "0a0b" }, { none = true }]
)",
                       project, problems))
      << format_problem(problems.at(0));
  // The plug-in is stored twice: packed together with the library in the store, and unpacked
  // without it in the settings file.
  const std::string store = common::unpack_data(project.config.files.at("JEVDLL.db"));
  const std::string settings = project.config.files.at("JEVDLL_s.ini");
  // Each argument is its number, its type and its value, and DLL标记$ on a new line begins the next
  // one. The hex text 0a0b becomes the bytes \n and \v, so the line break right after them belongs
  // to the separator. An argument of kind none keeps its number but has an empty value.
  const std::string descriptor =
      g("arg1$参数，整数型$参数，5\r\nDLL标记$arg2$参数，文本型$参数，文\r\nDLL标记$arg3$"
        "参数，字节集$"
        "参数，\n\v\r\nDLL标记$arg4$参数，none$参数，");
  // The library's bytes follow the last marker and run to the end of the store.
  EXPECT_EQ(store, "DLLnameinitDLLname_endDLLparam" + descriptor + "DLLparam_endraw\x01");
  // The settings end with the mode in place of the library; install is stored as 0.
  EXPECT_EQ(settings,
            "DLLnameinitDLLname_endDLLparam" + descriptor + "DLLparam_endDLLmd0DLLmd_end");
}

struct BadCase {
  const char* toml;  // starts at line 5
  int line;
  const char* message;  // part of the message
};

TEST(ProjectReader, InvalidInputsAreReportedWithTheirLine) {
  // Count lines from 5, and one more below [product]: a bad target in a shortcut table is on 7,
  // behind the table and its name. Limits are tested one step outside: 4294967296 is one above the
  // largest 32-bit number, and 16 arguments are one too many. The run commands fail because
  // external is not true although they begin with an absolute location; %Tools% counts as one
  // because its own value begins with %WindowsDir%, and a [sys=64] prefix does not hide the drive
  // behind it.
  const BadCase cases[] = {
      {"[install]\ncolour = 1", 6, "unknown field install.colour"},
      {"[installer]\nmode = 1", 5, "unknown field installer"},
      {"[install]\nshow_finish_page = \"yes\"", 6,
       "install.show_finish_page must be true or false"},
      {"[install]\nmode = \"quiet\"", 6, "install.mode must be one of normal, direct, background"},
      {"[install]\npayload_size = -1", 6, "install.payload_size must be between"},
      {"[payload]\none_block = \"yes\"", 6, "payload.one_block must be true or false"},
      {"[product]\nversion = \"\xF0\x9F\x98\x80\"", 7, "outside code page 936"},
      {"[product]\nmain_program = 'C:\\app.exe'", 7, "must be relative to the install directory"},
      {"[product]\nmain_program = 'missing.exe'", 7, "missing.exe is not in the payload"},
      {"[licence]\nfile = \"nowhere.txt\"", 6, "licence.file: file not found"},
      {"[[shortcut]]\nname = \"a\"\ntarget = \"gone.exe\"\nlocations = [\"x\"]", 7,
       "shortcut 1: target: gone.exe is not in the payload"},
      {"[[shortcut]]\nname = \"a\"\ntarget = \"app.exe\"\nlocations = [\"x,y\"]", 8,
       "a location cannot hold ','"},
      {"[[registry]]\nkey = 'Software\\x'\nvalue = \"v\"", 6, "key must begin with HKEY_"},
      {"[[registry]]\nkey = 'HKEY_USERS\\x'\ntype = \"dword\"\nvalue = 4294967296", 8,
       "value must be between 0 and 4294967295"},
      {"[[registry]]\nkey = 'HKEY_USERS\\x'\ntype = \"qword\"", 7, "type must be string, dword"},
      {"[[run]]\ncommand = 'C:\\x.exe'", 6, "set external = true"},
      // Commands the installer would put the install directory in front of, to no effect.
      {"[[run]]\ncommand = '\"%InstallPath%\\tools\\reg.exe\" add x'", 6,
       "run 1: command begins with a double quote, but external is false"},
      {"[[uninstall_run]]\ncommand = '%ProgramFiles%\\x.exe'", 6,
       "uninstall_run 1: command begins with %ProgramFiles%, an absolute folder"},
      {"[[run]]\ncommand = '%InstallPath%\\x.exe'\nexternal = false", 6,
       "begins with %InstallPath%, an absolute folder"},
      {"[[run]]\ncommand = '\\\\server\\share\\x.exe'", 6, "begins with a UNC path"},
      {"[[run]]\ncommand = '[sys=64]D:\\x.exe'", 6, "begins with a drive"},
      {"[[run]]\ncommand = '\\x.exe'", 6, "begins with a root folder"},
      {"[[variable]]\nname = \"Tools\"\nvalue = '%WindowsDir%\\tools'\n[[run]]\n"
       "command = '%Tools%\\x.exe'",
       9, "begins with %Tools%, an absolute folder"},
      {"[[plugin]]\ndll = \"data.bin\"\nexport = \"f\"\narguments = [{int=1},{int=1},{int=1},"
       "{int=1},{int=1},{int=1},{int=1},{int=1},{int=1},{int=1},{int=1},{int=1},{int=1},"
       "{int=1},{int=1},{int=1}]",
       8, "at most 15 arguments are passed (16 given)"},
      {"[install]\nmode = ", 6, ""},  // TOML syntax error: its own message
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.toml);
    ProjectDir dir;
    Project project;
    std::vector<Problem> problems;
    EXPECT_FALSE(dir.read(std::string(c.toml) + "\n", project, problems));
    // The check has to be fatal, since the next line takes the first entry. Only that entry is
    // compared, so a row may cause further problems without failing.
    ASSERT_FALSE(problems.empty());
    const Problem& p = problems[0];
    // The return value alone does not show which entry made the read fail; the first one must be
    // an error and not a warning.
    EXPECT_FALSE(p.warning);
    EXPECT_EQ(p.line, c.line) << p.message;
    EXPECT_NE(p.message.find(c.message), std::string::npos) << p.message;
  }
}

// Side text files as editors save them: the UTF-8 byte order mark Notepad writes is dropped;
// a file in another encoding is named as such, and a character without a GBK form is shown
// with its line, never the bytes as garbled text.
TEST(ProjectReader, TextFilesAreTakenAsUtf8WithoutTheirMark) {
  struct Case {
    std::string bytes;
    const char* stored;   // UTF-8 of the GBK licence; nullptr: refused
    const char* message;  // part of the message when refused
  };
  // A file with nothing but the mark is accepted as an empty licence, and text that already has
  // CRLF does not get a second CR. The bytes FF FE begin UTF-16 text; the literal is split after
  // them because a hex escape would take the following a as another digit. A line named in a
  // message is the line inside the text file.
  const Case cases[] = {
      {"\xEF\xBB\xBF第一行\n第二行\n", "第一行\r\n第二行\r\n", nullptr},
      {"\xEF\xBB\xBF", "", nullptr},
      {"plain\r\n", "plain\r\n", nullptr},
      {g("第一行\n第二行\n"), nullptr, "licence.file: the file is not UTF-8 text (line 1"},
      {"ok\n\xB5\xDA\n", nullptr, "not UTF-8 text (line 2 holds bytes"},
      {"\xFF\xFE"
       "a",
       nullptr, "licence.file: the file is UTF-16 text: save it as UTF-8"},
      {"ok\nsmile \xF0\x9F\x98\x80\n", nullptr,
       "licence.file: line 2 has a character outside code page 936: \xF0\x9F\x98\x80"},
      {"\xED\xA0\x80", nullptr, "not UTF-8 text"},  // a surrogate written as UTF-8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    ProjectDir dir;
    // Replaces the licence that ProjectDir wrote, so each row tests exactly its own bytes.
    std::ofstream(dir.path / "licence.txt", std::ios::binary | std::ios::trunc) << c.bytes;
    Project project;
    std::vector<Problem> problems;
    const bool read = dir.read("[licence]\nfile = \"licence.txt\"\n", project, problems);
    // The pointer is tested and not the text: the empty string of the second row is an accepted,
    // empty licence, while nullptr marks a refusal.
    if (c.stored) {
      EXPECT_TRUE(read) << format_problem(problems.at(0));
      EXPECT_EQ(project.config.licence, g(c.stored));
      continue;
    }
    EXPECT_FALSE(read);
    ASSERT_EQ(problems.size(), 1u);
    // The problem is reported at the line of project.toml that names the file; the line within the
    // text file is in the message only.
    EXPECT_EQ(problems[0].line, 6);
    EXPECT_NE(problems[0].message.find(c.message), std::string::npos) << problems[0].message;
    // The message is UTF-8 with none of the file's own bytes in it.
    EXPECT_EQ(problems[0].message.find(c.bytes), std::string::npos);
  }
  // The interface texts and .reg files are read the same way.
  ProjectDir dir;
  std::ofstream(dir.path / "texts.ini", std::ios::binary) << "\xEF\xBB\xBF[a]\nb=文\n";
  std::ofstream(dir.path / "a.reg", std::ios::binary) << "\xEF\xBB\xBFREGEDIT4\n";
  Project project;
  std::vector<Problem> problems;
  ASSERT_TRUE(
      dir.read("[skin]\ninterface_texts = \"texts.ini\"\n[[registry]]\n"
               "key = 'HKEY_CURRENT_USER\\x'\ntype = \"reg_file\"\nfile = \"a.reg\"\n",
               project, problems))
      << format_problem(problems.at(0));
  // Interface texts lose the mark and get CRLF line ends and GBK, like the licence.
  EXPECT_EQ(common::des_decrypt_text(project.config.files.at("GUItext.ini"), JEV_GUITEXT_PASSWORD),
            g("[a]\r\nb=文\r\n"));
  // The .reg text loses the mark too but keeps its bare LF, so the two kinds of file do not share
  // every step.
  EXPECT_EQ(
      common::get_record(common::unpack_data(project.config.files.at("JEVREG.db")), "REGdata1"),
      "REGEDIT4\n");
}

TEST(ProjectReader, EveryProblemIsReportedAtOnce) {
  ProjectDir dir;
  Project project;
  std::vector<Problem> problems;
  EXPECT_FALSE(dir.read("[install]\ncolour = 1\nmode = \"quiet\"\n[[registry]]\nkey = 'HKCU\\x'\n",
                        project, problems));
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_EQ(problems[0].line, 6);
  EXPECT_EQ(problems[1].line, 7);
  EXPECT_EQ(problems[2].line, 9);
  // The printed form is the path as passed to read_project, the line, the severity and the
  // message, parted by colons.
  EXPECT_EQ(format_problem(problems[0]),
            (dir.path / "project.toml").string() + ":6: error: unknown field install.colour");
}

TEST(ProjectReader, SurprisingSettingsAreWarnings) {
  ProjectDir dir;
  Project project;
  std::vector<Problem> problems;
  // A warning leaves the result true, so a caller has to look at the list even after success.
  EXPECT_TRUE(
      dir.read("[install]\nmode = \"background\"\n[licence]\nfile = \"licence.txt\"\n"
               "agreed = false\n",
               project, problems));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_TRUE(problems[0].warning);
  EXPECT_EQ(problems[0].line, 6);
  EXPECT_NE(problems[0].message.find("never starts"), std::string::npos);

  // One solid block asked for a payload that is a ready archive.
  std::ofstream(dir.path / "ready.toml") << "[package]\npayload = \"data.bin\"\n[product]\n"
                                            "name = \"x\"\n[payload]\none_block = true\n";
  // The list still holds the first warning; clearing it makes the count below cover the second
  // project alone.
  problems.clear();
  EXPECT_TRUE(read_project((dir.path / "ready.toml").string(), project, problems));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_TRUE(problems[0].warning);
  EXPECT_EQ(problems[0].line, 6);
  EXPECT_NE(problems[0].message.find("a ready 7z archive"), std::string::npos);
}

}  // namespace
}  // namespace jev::tools
