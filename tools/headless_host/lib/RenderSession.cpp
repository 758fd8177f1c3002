/*
 * Renders a plug-in over a frame source into numbered PNG files and, on request, a contact sheet,
 * a GIF preview and an MP4 video. Render sets up the context, library, target and state guard,
 * initialises the library, reads its description, resolves the --set values and clears old frames.
 * Then, for each frame, it uploads the input, sets time and beat, processes and writes the target.
 * The optional outputs are made from the written files once the instance and the initialisation
 * are released.
 */
#include "RenderSession.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>

#include "ContactSheet.h"
#include "HostContext.h"
#include "HostError.h"
#include "HostTarget.h"
#include "InputTexture.h"
#include "PluginInfo.h"
#include "PluginInstance.h"
#include "PluginLibrary.h"
#include "PngFile.h"
#include "Preview.h"
#include "StateGuard.h"

namespace ffglhost {

namespace fs = std::filesystem;

namespace {

// The same printf pattern names the files in FrameFileName and is handed to ffmpeg as its image
// sequence pattern, so both agree; it must also match the regex in RemoveOldFrames.
constexpr const char* kFramePattern = "frame_%05d.png";
constexpr const char* kContactSheetName = "contact_sheet.png";
constexpr const char* kPreviewName = "preview.gif";
constexpr const char* kVideoName = "preview.mp4";

// Frames of an earlier, longer render would otherwise mix with this one's in
// the folder and in the preview. Only files of our own naming are removed.
void RemoveOldFrames(const fs::path& folder) {
  // Five or more digits, since %05d widens past 99999 (frame_100000.png); regex_match needs the
  // whole name to match.
  static const std::regex ownFrame("frame_[0-9]{5,}\\.png");
  // Error-code overloads: a folder that cannot be listed gives an empty loop, and a file that
  // cannot be removed stays; neither throws.
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
    if (entry.is_regular_file() && std::regex_match(entry.path().filename().string(), ownFrame))
      fs::remove(entry.path(), error);
}

fs::path PrepareOutputFolder(const std::string& outDir) {
  const fs::path folder(outDir.empty() ? "." : outDir);
  std::error_code error;
  // The result of create_directories is not checked on its own: an existing folder is fine, and
  // is_directory decides.
  fs::create_directories(folder, error);
  if (!fs::is_directory(folder, error))
    throw HostError("cannot create the output folder " + folder.string() + (error ? ": " + error.message() : ""));
  RemoveOldFrames(folder);
  return folder;
}

// Resolves each --set text in order; a duplicate is kept, so both reach SetParameter and the later
// one is sent last. A value outside its parameter's range adds a note here instead of stopping the
// render.
std::vector<ParameterValue> ResolveAll(const PluginInfo& info, const std::vector<std::string>& sets,
                                       std::vector<std::string>& notes) {
  std::vector<ParameterValue> values;
  for (const std::string& set : sets) {
    values.push_back(ResolveAssignment(info.parameters, set));
    const std::string note = RangeNote(info.parameters[values.back().index], values.back());
    if (!note.empty()) notes.push_back(note);
  }
  return values;
}

}  // namespace

// FrameFileName(7) gives frame_00007.png and FrameFileName(123456) gives frame_123456.png; 64
// bytes hold the name for any int.
std::string FrameFileName(int index) {
  char name[64];
  std::snprintf(name, sizeof name, kFramePattern, index);
  return name;
}

// Time follows the frame index, not the clock: frame 45 at 30 fps is 1.5 s, however fast the
// render runs.
double FrameTime(int index, double fps) { return index / fps; }

// Four beats to a bar, and only the fractional part is kept: 3 s at 120 bpm is 1.5 bars, phase
// 0.5.
float BarPhase(double seconds, double bpm) {
  const double bars = seconds * bpm / 60.0 / 4.0;
  return static_cast<float>(bars - std::floor(bars));
}

RenderSummary Render(const RenderOptions& options, const std::function<void(const RenderProgress&)>& progress) {
  RenderSummary summary;
  // Declared first, so it is destroyed after every GL object declared below.
  HostContext context;
  PluginLibrary library(options.plugin);
  std::unique_ptr<FrameSource> source = OpenFrameSource(options.source);
  summary.inputDescription = source->describe();
  const int width = options.outputWidth > 0 ? options.outputWidth : source->width();
  const int height = options.outputHeight > 0 ? options.outputHeight : source->height();
  HostTarget target(width, height);
  StateGuard guard(target.bindings(), options.strict);
  ScopedObserver observing(library, guard);

  LibraryInitialisation initialisation(library);
  const PluginInfo info = ReadPluginInfo(library);
  summary.pluginName = info.name;
  // Sources get no input and mixers two, as hosts drive them.
  const uint32_t inputCount = InputsToSend(info);
  std::unique_ptr<FrameSource> second;
  // The second request copies the first's settings and changes only the input.
  SourceRequest secondRequest = options.source;
  secondRequest.input = options.input2;
  if (inputCount >= 2 && !options.input2.empty()) second = OpenFrameSource(secondRequest);
  if (inputCount == 0)
    summary.notes.push_back(info.name + " is a source: it gets no input (the input only sets the size and length)");
  else if (inputCount >= 2)
    summary.notes.push_back(info.name + " is a mixer: its second input is " +
                            (second ? second->describe() : std::string("the built-in pattern (choose one with --input2)")));
  else if (!options.input2.empty())
    summary.notes.push_back("--input2 is not used: " + info.name + " takes one input");
  // Resolved before the output folder is prepared, so a bad --set throws before old frames are
  // deleted.
  const std::vector<ParameterValue> values = ResolveAll(info, options.sets, summary.notes);
  const fs::path folder = PrepareOutputFolder(options.outDir);

  InputTexture input(source->width(), source->height(), options.textureWidth, options.textureHeight);
  std::unique_ptr<InputTexture> input2;
  if (second) input2 = std::make_unique<InputTexture>(second->width(), second->height());
  PluginInstance instance(library, target.viewport());
  instance.SetSecondInput(input2.get());
  for (const ParameterValue& value : values) instance.SetParameter(value);

  // A total of 0 (no --frames and a source of length 0) makes the loop run until the source gives
  // no frame.
  const int total = options.frames > 0 ? options.frames : source->length();
  std::vector<std::string> written;
  double processMilliseconds = 0.0;
  for (int index = 0; total == 0 || index < total; ++index) {
    std::optional<Image> picture = source->Next();
    // Only a source with a length above 0 is reopened from its start; for one of length 0 the end
    // is final.
    if (!picture && source->length() > 0) {
      source = OpenFrameSource(options.source);  // a finite sequence loops
      picture = source->Next();
    }
    if (!picture) {
      // No frame at all is an error; an input shorter than --frames asked for stops the render
      // with a note.
      if (index == 0) throw HostError("the input gave no frame: " + summary.inputDescription);
      if (total > 0) summary.notes.push_back("the input ended after " + std::to_string(index) + " frames");
      break;
    }
    input.Upload(*picture);
    if (second) {
      std::optional<Image> other = second->Next();
      if (!other && second->length() > 0) {
        second = OpenFrameSource(secondRequest);  // a finite second input loops too
        other = second->Next();
      }
      if (!other) throw HostError("the second input gave no frame: " + second->describe());
      input2->Upload(*other);
    }
    const double seconds = FrameTime(index, options.source.fps);
    instance.SetTime(seconds);
    instance.SetBeatInfo(static_cast<float>(options.bpm), BarPhase(seconds, options.bpm));
    // Cleared each frame, so nothing drawn in the previous frame shows through where the plug-in
    // draws nothing now.
    target.Clear();
    const FrameResult frame = instance.ProcessFrame(input, target.framebuffer());
    if (!frame.succeeded)
      throw HostError("the plug-in failed to process frame " + std::to_string(index) + " (process frame, code 17)");
    processMilliseconds += frame.milliseconds;
    const fs::path file = folder / FrameFileName(index);
    WritePng(file.string(), target.Read());
    written.push_back(file.string());
    if (progress) progress({index + 1, total, frame.milliseconds});
  }
  // The instance is released before the library's initialisation is undone.
  instance.Release();
  initialisation.Release();

  summary.frames = static_cast<int>(written.size());
  summary.width = width;
  summary.height = height;
  summary.outDir = folder.string();
  summary.firstFrame = written.front();
  summary.lastFrame = written.back();
  // The mean is over the frames actually written, which can be fewer than asked for when the input
  // ended early.
  summary.meanProcessMilliseconds = processMilliseconds / summary.frames;
  if (options.contactSheet) {
    summary.contactSheet = (folder / kContactSheetName).string();
    WriteContactSheet(written, summary.contactSheet);
  }
  if (options.preview) {
    const std::string gif = (folder / kPreviewName).string();
    // Given the printf pattern, not a file name, so ffmpeg reads frame_00000.png onwards; a failed
    // preview or video becomes a note, not an error.
    const PreviewResult preview =
        WriteGifPreview(folder.string(), kFramePattern, summary.frames, options.source.fps, gif);
    if (preview.written)
      summary.preview = gif;
    else
      summary.notes.push_back(preview.note);
  }
  if (options.video) {
    const std::string mp4 = (folder / kVideoName).string();
    const PreviewResult video = WriteMp4Video(folder.string(), kFramePattern, summary.frames, options.source.fps, mp4);
    if (video.written)
      summary.video = mp4;
    else
      summary.notes.push_back(video.note);
  }
  return summary;
}

}  // namespace ffglhost
