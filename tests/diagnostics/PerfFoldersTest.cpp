// Where the diagnostics look for "perf_on" and write "perf.log" on Linux: the
// user's documents folder + "/KivFX/", then $HOME/Documents/KivFX/ when that
// is another folder. Paths are UTF-8 and opened as they are.
#include <gtest/gtest.h>

#include <fstream>

#include "DiagnosticsSupport.h"
#include "platform/Platform.h"

namespace {

using diagtest::ScopedVariable;
using Folders = std::vector<std::string>;

// A temporary home with the XDG variables cleared.
struct Home {
  // Declaration order matters: folder exists before path reads it and HOME is pointed at it; both
  // XDG variables are removed so only HOME decides, and each ScopedVariable restores the old value
  // when the Home goes.
  diagtest::TempFolder folder;
  std::string path = folder.path().string();
  ScopedVariable home{"HOME", path.c_str()};
  ScopedVariable documents{"XDG_DOCUMENTS_DIR", nullptr};
  ScopedVariable config{"XDG_CONFIG_HOME", nullptr};

  // Writes a user-dirs.dirs file into configFolder, creating the folder first; the tests use
  // $HOME/.config or a folder named by XDG_CONFIG_HOME.
  void UserDirs(const std::string& configFolder, const std::string& text) const {
    std::filesystem::create_directories(configFolder);
    std::ofstream(configFolder + "/user-dirs.dirs") << text;
  }
};

// With only HOME set, the one folder is HOME + "/Documents/KivFX/".
TEST(PerfFoldersTest, DocumentsUnderTheHomeFolder) {
  Home home;
  EXPECT_EQ(platform::FindPerfFolders(), Folders{home.path + "/Documents/KivFX/"});
  // Nothing is created.
  EXPECT_FALSE(std::filesystem::exists(home.path + "/Documents"));
}

// The variable ends in a slash, yet the result is "/Dokumente/KivFX/" with no doubled slash; the
// Documents fallback still follows.
TEST(PerfFoldersTest, DocumentsFromTheEnvironmentComeFirst) {
  Home home;
  ScopedVariable documents("XDG_DOCUMENTS_DIR", (home.path + "/Dokumente/").c_str());
  EXPECT_EQ(platform::FindPerfFolders(), (Folders{home.path + "/Dokumente/KivFX/", home.path + "/Documents/KivFX/"}));
}

// In every case the $HOME/Documents fallback is last, and when the first folder is that same path
// it appears once, so size is 1, otherwise 2.
TEST(PerfFoldersTest, DocumentsFromUserDirs) {
  struct Case {
    const char* what;
    std::string text;
    std::string first;  // relative to the home folder
  };
  const Case cases[] = {
      {"$HOME form", "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Papiers\"\n",
       "/Papiers/KivFX/"},
      {"the last assignment wins", "XDG_DOCUMENTS_DIR=\"$HOME/A\"\nXDG_DOCUMENTS_DIR=\"$HOME/B\"\n", "/B/KivFX/"},
      {"escaped characters and a space", "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n", "/My \"Docs\"/KivFX/"},
      {"UTF-8 names", "XDG_DOCUMENTS_DIR=\"$HOME/Документы\"\n", "/Документы/KivFX/"},
      {"a relative value is ignored", "XDG_DOCUMENTS_DIR=\"Docs\"\n", "/Documents/KivFX/"},
      {"commented out", "#XDG_DOCUMENTS_DIR=\"$HOME/Papiers\"\n", "/Documents/KivFX/"},
  };
  // A fresh Home per case, so no user-dirs file or variable from one case reaches the next.
  for (const Case& c : cases) {
    Home home;
    home.UserDirs(home.path + "/.config", c.text);
    const Folders folders = platform::FindPerfFolders();
    ASSERT_FALSE(folders.empty()) << c.what;
    EXPECT_EQ(folders.front(), home.path + c.first) << c.what;
    EXPECT_EQ(folders.back(), home.path + "/Documents/KivFX/") << c.what;
    EXPECT_EQ(folders.size(), c.first == "/Documents/KivFX/" ? 1u : 2u) << c.what;
  }
}

// XDG_CONFIG_HOME takes precedence over $HOME/.config, and an absolute value is used as it stands.
TEST(PerfFoldersTest, UserDirsUnderXdgConfigHome) {
  Home home;
  home.UserDirs(home.path + "/.config", "XDG_DOCUMENTS_DIR=\"$HOME/Wrong\"\n");
  home.UserDirs(home.path + "/cfg", "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n");
  ScopedVariable config("XDG_CONFIG_HOME", (home.path + "/cfg").c_str());
  EXPECT_EQ(platform::FindPerfFolders(), (Folders{"/srv/docs/KivFX/", home.path + "/Documents/KivFX/"}));
}

// Without HOME there is no fallback folder and no file to read, so the list is empty.
TEST(PerfFoldersTest, NoHomeNoFolder) {
  ScopedVariable home("HOME", nullptr);
  ScopedVariable documents("XDG_DOCUMENTS_DIR", nullptr);
  ScopedVariable config("XDG_CONFIG_HOME", nullptr);
  EXPECT_TRUE(platform::FindPerfFolders().empty());
}

// PerfFolders keeps its first answer; a later change of XDG_DOCUMENTS_DIR does not alter it within
// the process.
TEST(PerfFoldersTest, KeptForTheProcess) {
  Home home;
  const Folders first = platform::PerfFolders();
  ASSERT_FALSE(first.empty());
  ScopedVariable documents("XDG_DOCUMENTS_DIR", "/elsewhere");
  EXPECT_EQ(platform::PerfFolders(), first);
}

// Text that is valid UTF-8 is decoded; when it is not, as the expected strings show, each byte
// becomes the wide character of the same value.
TEST(Utf8ToWideTest, StrictUtf8ElseByteForByte) {
  struct Case {
    const char* what;
    std::string text;
    std::wstring wide;
  };
  const Case cases[] = {
      {"empty", "", L""},
      {"ASCII", "/home/a/perf.log", L"/home/a/perf.log"},
      {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xA5", L"\u00E9\u20AC\U0001F3A5"},
      {"Latin-1 byte is not UTF-8", "caf\xE9", L"caf\u00E9"},
      {"cut off at the end", "a\xE2\x82", L"a\u00E2\u0082"},
      {"overlong slash", "\xC0\xAF", L"\u00C0\u00AF"},
      {"UTF-16 surrogate", "\xED\xA0\x80", L"\u00ED\u00A0\u0080"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::Utf8ToWide(c.text), c.wide) << c.what;
}

// The name holds non-ASCII characters and must be opened as given; "ab" creates the file, an empty
// path never exists, and a missing parent folder makes OpenFile fail with nullptr instead of
// creating it.
TEST(PerfFilesTest, Utf8PathsOpenAsTheyAre) {
  diagtest::TempFolder folder;
  const std::string path = folder.File("Vidéo ✓ perf.log");
  EXPECT_FALSE(platform::PathExists(path));
  std::FILE* file = platform::OpenFile(path, "ab");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  EXPECT_TRUE(platform::PathExists(path));
  EXPECT_FALSE(platform::PathExists(""));
  EXPECT_EQ(platform::OpenFile(folder.File("missing/perf.log"), "ab"), nullptr);
}

}  // namespace
