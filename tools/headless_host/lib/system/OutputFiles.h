// What a run may write. A run writes only files of its own naming, replaces
// an existing file only when the user asked for it (--overwrite) and never
// deletes anything. Every check runs before the first frame, so that a long
// render never ends in a refusal.
#pragma once
#include <string>
#include <vector>

namespace ffglhost {

// The option that lets a run replace files of its own naming.
constexpr const char* kOverwriteOption = "--overwrite";

// Whether `name` is a frame file of ffglhost's naming ("frame_00042.png").
bool IsFrameFileName(const std::string& name);

// Makes `folder` (the value of `option`) ready for a render that writes
// numbered frames and the files `names`: refuses (HostError) a file in its
// place, a folder that holds such frames or files already (unless
// `overwrite`), and a folder that cannot be made.
void PrepareRenderFolder(const std::string& folder, const std::string& option, const std::vector<std::string>& names,
                         bool overwrite);

// Refuses (HostError) an output folder that is the folder of PNG frames the
// input reads (a folder or a glob), or inside it, and one whose frames would
// replace the input file itself. `input` is the --input value.
void CheckOutputBesideInput(const std::string& folder, const std::string& input);

// Checks an output file before any work: its extension (`extension`, e.g.
// ".png", any case), that it is no folder, that it does not exist yet
// (unless `overwrite`), and that its folder exists or can be made and takes
// a file. Throws UsageError for the extension, HostError for the rest.
void CheckOutputFile(const std::string& path, const std::string& option, const std::string& extension, bool overwrite);

// A name in `folder` for a new file "<stem><extension>" that does not exist
// yet ("<stem>_2<extension>", "<stem>_3<extension>", ... when it does).
std::string FreeFileName(const std::string& folder, const std::string& stem, const std::string& extension);

}  // namespace ffglhost
