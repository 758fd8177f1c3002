// The platform module on this system's real services: the GL context handle
// that the program cache and the target pool key on, and the debug output that
// compile errors reach (OutputDebugStringA on Windows, standard error
// elsewhere). Built and run on Linux and, cross-compiled, under Wine.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/GLContext.h"
#include "GLTest.h"
#include "ffgl/FFGLShader.h"
#include "platform/Platform.h"

#if defined(_WIN32)
#include <windows.h>
#include <shlobj.h>
#endif

namespace {

// Collects what reaches the platform's debug output while it lives.
class DebugOutputCapture {
 public:
#if defined(_WIN32)
  // OutputDebugStringA raises DBG_PRINTEXCEPTION_C with the text; a vectored
  // handler sees it before the system's own handler, as a debugger would.
  DebugOutputCapture() {
    messages_ = &captured_;
    handler_ = AddVectoredExceptionHandler(1, &DebugOutputCapture::Handle);
  }
  ~DebugOutputCapture() {
    RemoveVectoredExceptionHandler(handler_);
    messages_ = nullptr;
  }
  std::vector<std::string> Messages() const { return captured_; }

 private:
  static LONG CALLBACK Handle(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    if (record->ExceptionCode != DBG_PRINTEXCEPTION_C || record->NumberParameters < 2 || !messages_)
      return EXCEPTION_CONTINUE_SEARCH;
    messages_->emplace_back(reinterpret_cast<const char*>(record->ExceptionInformation[1]),
                            static_cast<size_t>(record->ExceptionInformation[0]) - 1);
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  static inline std::vector<std::string>* messages_ = nullptr;
  void* handler_ = nullptr;
  std::vector<std::string> captured_;
#else
  DebugOutputCapture() { testing::internal::CaptureStderr(); }
  ~DebugOutputCapture() {
    if (!taken_) testing::internal::GetCapturedStderr();
  }
  // Standard error has no message boundaries: one text, whole.
  std::vector<std::string> Messages() {
    taken_ = true;
    return {testing::internal::GetCapturedStderr()};
  }

 private:
  bool taken_ = false;
#endif
};

std::string Joined(const std::vector<std::string>& messages) {
  std::string text;
  for (const std::string& message : messages) text += message;
  return text;
}

const char* const kVertex = "#version 410 core\nlayout(location = 0) in vec4 p;\nvoid main() { gl_Position = p; }\n";
const char* const kBrokenFragment = "#version 410 core\nout vec4 fragColor;\nvoid main() { fragColor = nothing; }\n";

using PlatformGLTest = kivtest::GLTest;

TEST_F(PlatformGLTest, TheContextKeyIsTheCurrentContextAndDiffersBetweenLiveContexts) {
  void* shared = platform::CurrentGLContext();
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared, kivtest::SharedContext().handle());
  {
    ffglhost::GLContext other;
    ASSERT_TRUE(other.valid()) << other.error();
    ASSERT_TRUE(other.makeCurrent());
    EXPECT_EQ(platform::CurrentGLContext(), other.handle());
    EXPECT_NE(platform::CurrentGLContext(), shared);
    ffglhost::GLContext::releaseCurrent();
    EXPECT_EQ(platform::CurrentGLContext(), nullptr) << "no context current";
  }
  ASSERT_TRUE(kivtest::SharedContext().makeCurrent());
  EXPECT_EQ(platform::CurrentGLContext(), shared);
}

TEST_F(PlatformGLTest, CompileErrorsReachTheDebugOutput) {
  ffglex::FFGLShader shader;
  std::vector<std::string> messages;
  testing::internal::CaptureStdout();  // the same report also goes to standard output
  {
    DebugOutputCapture capture;
    EXPECT_FALSE(shader.CompileProgram(kVertex, kBrokenFragment));
    messages = capture.Messages();
  }
  testing::internal::GetCapturedStdout();
  const std::string text = Joined(messages);
  EXPECT_EQ(text.rfind("Fragment Shader error: ", 0), 0u) << text;
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
#if defined(_WIN32)
  // The message, then a line feed of its own.
  ASSERT_EQ(messages.size(), 2u) << text;
  EXPECT_EQ(messages[1], "\n");
#endif
  shader.ReleaseProgram();
}

TEST(PlatformTest, DebugOutputCarriesTheTextUnchanged) {
  const std::string text = "compile report: 100% (\"quoted\") \xc3\xa9t\xc3\xa9";
  DebugOutputCapture capture;
  platform::DebugOutput(text);
  EXPECT_EQ(Joined(capture.Messages()), text + "\n");
}

#if defined(_WIN32)
TEST(PlatformTest, TheDocumentsFolderComesFromTheShellAndExists) {
  const std::filesystem::path documents = platform::DocumentsFolder();
  ASSERT_FALSE(documents.empty()) << "SHGetFolderPathW gave no Documents folder";
  EXPECT_TRUE(documents.is_absolute()) << documents.string();
  std::error_code error;
  EXPECT_TRUE(std::filesystem::is_directory(documents, error)) << documents.string();
}

TEST(PlatformTest, PerfFoldersStartWithTheShellsDocumentsFolderThenTheEnvironment) {
  wchar_t shell[MAX_PATH] = {};
  ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, shell)));
  std::vector<std::wstring> expected{std::wstring(shell) + L"\\KivFX\\"};
  for (const wchar_t* name : {L"OneDrive", L"USERPROFILE", L"PUBLIC"}) {
    wchar_t value[MAX_PATH] = {};
    if (GetEnvironmentVariableW(name, value, MAX_PATH) > 0)
      expected.push_back(std::wstring(value) + L"\\Documents\\KivFX\\");
  }
  std::vector<std::wstring> folders;
  for (const std::string& folder : platform::FindPerfFolders()) folders.push_back(platform::Utf8ToWide(folder));
  EXPECT_EQ(folders, expected);
}

TEST(PlatformTest, AUtf8PathWithNonAsciiCharactersIsOpenedThroughTheWideFunctions) {
  // "Vidéo ĳ 日本": Latin-1, beyond Latin-1 and beyond the basic plane's CJK.
  const std::string name = "Vid\xc3\xa9o \xc4\xb3 \xe6\x97\xa5\xe6\x9c\xac";
  const std::wstring wideName = L"Vid\u00e9o \u0133 \u65e5\u672c";
  EXPECT_EQ(platform::Utf8ToWide(name), wideName);
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / wideName;
  std::filesystem::create_directories(folder);
  const std::wstring wideFolder = folder.wstring();
  std::string utf8Folder(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, wideFolder.c_str(), -1, nullptr, 0,
                                                                 nullptr, nullptr)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wideFolder.c_str(), -1, &utf8Folder[0], static_cast<int>(utf8Folder.size()),
                      nullptr, nullptr);
  utf8Folder.pop_back();  // the terminator
  const std::string file = utf8Folder + "\\perf.log";
  EXPECT_FALSE(platform::PathExists(file));
  std::FILE* out = platform::OpenFile(file, "ab");
  ASSERT_NE(out, nullptr) << "cannot open " << file;
  std::fputs("line\n", out);
  std::fclose(out);
  EXPECT_TRUE(platform::PathExists(file));
  // The file is where the wide name says, under its real name.
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / L"perf.log"));
  std::filesystem::remove_all(folder);
}
#endif

}  // namespace
