/*
 * Checks a render's outputs before any frame is made. PrepareRenderFolder and CheckOutputFile
 * refuse existing files of this tool's naming unless overwrite is given, create the needed folders
 * and prove that they take a file by opening one. CheckOutputBesideInput compares resolved paths
 * to keep the frames written away from the frames read, and FreeFileName picks a name that is not
 * taken. The only file made is the probe, which is removed unless it existed before.
 */
#include "system/OutputFiles.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <cstdio>
#include <regex>

#include "system/HostError.h"
#include "system/HostPlatform.h"

namespace ffglhost {

namespace fs = std::filesystem;

namespace {

// How many of the clashing names a refusal lists before "and N more".
constexpr size_t kNamesShown = 2;

std::string Lower(std::string text) {
  // Each char passes through unsigned char because std::tolower is undefined for negative values
  // other than EOF.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The absolute form of a path that may not exist yet, with "." and ".."
// and symbolic links of its existing part resolved.
fs::path Resolved(const fs::path& path) {
  std::error_code error;
  fs::path resolved = fs::weakly_canonical(fs::absolute(path, error), error);
  if (error) resolved = fs::absolute(path, error).lexically_normal();
  // "dir/" and "dir" are one folder.
  if (!resolved.has_filename() && resolved.has_parent_path()) resolved = resolved.parent_path();
  return resolved;
}

// Compares whole components: /a/b/c is inside /a/b, and /a/b is the same as itself, but /a/bc is
// not inside /a/b because "bc" differs from "b".
bool IsSameOrInside(const fs::path& inner, const fs::path& outer) {
  auto o = outer.begin();
  for (auto i = inner.begin(); o != outer.end(); ++i, ++o)
    if (i == inner.end() || *i != *o) return false;
  return true;
}

bool HasGlobCharacters(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

// Opens (and so creates) a file to learn that the folder takes files; a file
// made here is removed again.
void ProbeWritable(const fs::path& file, bool existed, const std::string& what) {
  std::FILE* probe = os::OpenFile(file.u8string(), "ab");
  if (!probe) throw HostError("cannot write " + what + " " + file.u8string() + " (no permission, or not a folder?)");
  std::fclose(probe);
  std::error_code error;
  if (!existed) fs::remove(file, error);
}

}  // namespace

bool IsFrameFileName(const std::string& name) {
  // regex_match must match the whole name, case-sensitively: frame_00042.png and frame_123456.png
  // match, but frame_42.png and Frame_00042.png do not.
  static const std::regex ownFrame("frame_[0-9]{5,}\\.png");
  return std::regex_match(name, ownFrame);
}

void PrepareRenderFolder(const std::string& folderText, const std::string& option,
                         const std::vector<std::string>& names, bool overwrite) {
  // An empty value means the current folder.
  const fs::path folder = fs::u8path(folderText.empty() ? "." : folderText).make_preferred();
  std::error_code error;
  // The error_code overloads give false for a path that cannot be read instead of throwing.
  if (fs::exists(folder, error) && !fs::is_directory(folder, error))
    throw HostError(option + " " + folder.u8string() + " is a file; give a folder for the frames");
  std::vector<std::string> clashes;
  if (fs::is_directory(folder, error)) {
    // If the folder cannot be listed, the iterator is empty and nothing counts as a clash.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
      const std::string name = entry.path().filename().u8string();
      // Any frame file clashes, even one numbered beyond the frames this render writes.
      if (IsFrameFileName(name) || std::find(names.begin(), names.end(), name) != names.end()) clashes.push_back(name);
    }
  }
  if (!clashes.empty() && !overwrite) {
    std::sort(clashes.begin(), clashes.end());
    std::string listed;
    // Example: the clashes a.txt, frame_00001.png and frame_00002.png are listed as "a.txt,
    // frame_00001.png and 1 more".
    for (size_t i = 0; i < std::min(clashes.size(), kNamesShown); ++i) listed += (i ? ", " : "") + clashes[i];
    if (clashes.size() > kNamesShown) listed += " and " + std::to_string(clashes.size() - kNamesShown) + " more";
    throw HostError(folder.u8string() + " already holds " + listed + "; give an empty or new folder with " + option +
                    ", or " + kOverwriteOption + " to replace the files this render writes (nothing else is deleted)");
  }
  fs::create_directories(folder, error);
  // create_directories returns false for a folder that already exists, so the result is judged by
  // is_directory instead.
  if (!fs::is_directory(folder, error))
    throw HostError("cannot create the output folder " + folder.u8string() + (error ? ": " + error.message() : ""));
  // A free name means the probe never touches an existing file, which is why `existed` is false.
  const fs::path probe = fs::u8path(FreeFileName(folder.u8string(), ".ffglhost-write-test", ""));
  ProbeWritable(probe, false, "into the output folder, e.g.");
}

void CheckOutputBesideInput(const std::string& folderText, const std::string& input) {
  // These inputs have no folder of frames to compare with.
  if (input.empty() || input == "clip" || input.rfind("/dev/", 0) == 0) return;
  const fs::path folder = Resolved(fs::u8path(folderText.empty() ? "." : folderText));
  std::error_code error;
  fs::path inputFolder;
  const fs::path inputPath = fs::u8path(input);
  // A folder input is its own folder, and a glob uses the pattern's parent folder (or the current
  // one).
  if (fs::is_directory(inputPath, error))
    inputFolder = Resolved(inputPath);
  else if (HasGlobCharacters(input))
    inputFolder = Resolved(inputPath.parent_path().empty() ? fs::path(".") : inputPath.parent_path());
  if (!inputFolder.empty() && IsSameOrInside(folder, inputFolder))
    throw HostError("--out " + folderText + " is inside the input folder " + inputFolder.u8string() +
                    "; the frames written would mix with the frames read; give an output folder outside it");
  // A single input file is refused only when it lies in the output folder and has a frame name
  // that a frame of this render could replace.
  if (inputFolder.empty() && fs::is_regular_file(inputPath, error)) {
    const fs::path file = Resolved(inputPath);
    if (file.parent_path() == folder && IsFrameFileName(file.filename().u8string()))
      throw HostError("--out " + folderText + " holds the input " + input +
                      ", which a frame of this render would replace; give another output folder");
  }
}

void CheckOutputFile(const std::string& pathText, const std::string& option, const std::string& extension,
                     bool overwrite) {
  const fs::path path = fs::u8path(pathText);
  // The case is ignored, so "clip.PNG" passes for ".png".
  if (Lower(path.extension().u8string()) != Lower(extension))
    throw UsageError(option + " " + pathText + ": only " + extension + " files can be written; give a name ending in " +
                     extension);
  std::error_code error;
  if (fs::is_directory(path, error)) throw HostError(option + " " + pathText + " is a folder; give a file name");
  const bool exists = fs::exists(path, error);
  if (exists && !overwrite)
    throw HostError(pathText + " exists already; give another " + option + ", or " + kOverwriteOption +
                    " to replace it");
  const fs::path parent = path.parent_path();
  if (!parent.empty()) {
    fs::create_directories(parent, error);
    if (!fs::is_directory(parent, error))
      throw HostError("cannot create the folder " + parent.u8string() + " for " + option +
                      (error ? ": " + error.message() : ""));
  }
  // Passing `exists` keeps an existing file, which "ab" leaves unchanged.
  ProbeWritable(path, exists, option);
}

std::string FreeFileName(const std::string& folder, const std::string& stem, const std::string& extension) {
  std::error_code error;
  // In the platform's own separators: the name is printed.
  fs::path candidate = (fs::u8path(folder) / fs::u8path(stem + extension)).make_preferred();
  // Numbering starts at 2. Example: with report.txt present, report_2.txt and then report_3.txt
  // are tried until one is free. A failing exists check counts as free.
  for (int n = 2; fs::exists(candidate, error); ++n)
    candidate = (fs::u8path(folder) / fs::u8path(stem + "_" + std::to_string(n) + extension)).make_preferred();
  return candidate.u8string();
}

}  // namespace ffglhost
