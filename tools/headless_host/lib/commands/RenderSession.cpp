/*
 * Runs one render. It opens the plug-in, the input and, for a mixer given --input2, a second
 * input, then resolves the --set values and the sound feed and checks the output folder. For each
 * frame it uploads the picture, sets time, beat and audio, clears the target, calls process, reads
 * the result back and writes a numbered PNG. After the loop it fills the summary, writes the
 * contact sheet, notes frame files left by an older render and encodes the GIF and MP4 from the
 * frames collected in VideoFrames. Warnings found before the first frame go to the warn callback,
 * or into the notes when there is none.
 */
#include "commands/RenderSession.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "host/AudioFeed.h"
#include "host/EntrySlips.h"
#include "media/ContactSheet.h"
#include "host/HostContext.h"
#include "system/HostError.h"
#include "host/HostTarget.h"
#include "host/InputTexture.h"
#include "system/OutputFiles.h"
#include "host/ParameterGuide.h"
#include "host/PluginDescription.h"
#include "host/PluginInstance.h"
#include "host/PluginLibrary.h"
#include "media/PngFile.h"
#include "media/VideoEncoder.h"
#include "host/StateGuard.h"
#include "system/TextParsing.h"
#include "media/VideoFrames.h"

namespace ffglhost {

namespace fs = std::filesystem;

namespace {

// Pads the frame number to five digits; an index above 99999 just gets more digits, which
// NoteLeftoverFrames still parses.
constexpr const char* kFramePattern = "frame_%05d.png";
constexpr size_t kFramePrefixLength = 6;  // "frame_"
constexpr size_t kPngSuffixLength = 4;    // ".png"
// Upper bound for a parsed index: a longer run of digits fails ParseInteger, and the file is then
// counted as a leftover.
constexpr long kMaxFrameIndex = 1L << 30;
constexpr const char* kContactSheetName = "contact_sheet.png";
constexpr const char* kPreviewName = "preview.gif";
constexpr const char* kVideoName = "preview.mp4";

// Frame files of an earlier, longer render that this one left in place: the
// count and the first name, for a note.
void NoteLeftoverFrames(const fs::path& folder, int written, std::vector<std::string>& notes) {
  // With the error_code form a folder that cannot be read ends the loop at once instead of
  // throwing.
  std::error_code error;
  std::vector<std::string> leftovers;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().u8string();
    if (!IsFrameFileName(name)) continue;
    // "frame_" and ".png" around the number; a number too long to read is no frame of this render.
    long index = 0;
    const std::string digits = name.substr(kFramePrefixLength, name.size() - kFramePrefixLength - kPngSuffixLength);
    // A frame file is a leftover when its number cannot be read or is at least `written`. Example:
    // after 10 frames, frame_00010.png and frame_00012.png are leftovers, while frame_00003.png
    // was replaced by this run.
    if (!ParseInteger(digits, 0, kMaxFrameIndex, index) || index >= written) leftovers.push_back(name);
  }
  if (leftovers.empty()) return;
  // Sorted so the note names the lowest leftover; zero padding keeps text order equal to number
  // order up to 99999.
  std::sort(leftovers.begin(), leftovers.end());
  // Example: "2 frame files of an earlier render stay in out (frame_00010.png ..); this render
  // wrote frame_00000.png .. frame_00009.png".
  notes.push_back(std::to_string(leftovers.size()) + " frame file" + (leftovers.size() == 1 ? "" : "s") +
                  " of an earlier render stay in " + folder.u8string() + " (" + leftovers.front() +
                  (leftovers.size() == 1 ? "" : " ..") + "); this render wrote " + FrameFileName(0) +
                  (written > 1 ? " .. " + FrameFileName(written - 1) : std::string()));
}

// Resolves each "Name=value" in the given order, and errors from ResolveAssignment pass through. A
// value outside the declared range only adds a warning from RangeNote.
std::vector<ParameterValue> ResolveAll(const PluginDescription& info, const std::vector<std::string>& sets,
                                       std::vector<std::string>& warnings) {
  std::vector<ParameterValue> values;
  for (const std::string& set : sets) {
    values.push_back(ResolveAssignment(info.parameters, set));
    // Uses the resolved index as a position in info.parameters, so each parameter's index must
    // equal its place in that vector.
    const std::string note = RangeNote(info.parameters[values.back().index], values.back());
    if (!note.empty()) warnings.push_back(note);
  }
  return values;
}

// The names of the extra files this run will write, so that PrepareRenderFolder can check them
// against files already in the folder.
std::vector<std::string> OutputNames(const RenderOptions& options) {
  std::vector<std::string> names;
  if (options.contactSheet) names.push_back(kContactSheetName);
  if (options.preview) names.push_back(kPreviewName);
  if (options.video) names.push_back(kVideoName);
  return names;
}

}  // namespace

std::string FrameFileName(int index) {
  char name[64];
  std::snprintf(name, sizeof name, kFramePattern, index);
  return name;
}

// Frame 0 is at 0 s; at 30 fps, frame 45 is at 1.5 s.
double FrameTime(int index, double fps) { return index / fps; }

// Four beats to the bar: at 120 bpm a bar lasts 2 s, so 1.5 s is 0.75 bars (phase 0.75) and 5 s is
// 2.5 bars (phase 0.5).
float BarPhase(double seconds, double bpm) {
  const double bars = seconds * bpm / 60.0 / 4.0;
  return static_cast<float>(bars - std::floor(bars));
}

RenderSummary Render(const RenderOptions& options, const std::function<void(const RenderProgress&)>& progress) {
  RenderSummary summary;
  HostContext context;
  PluginLibrary library(options.plugin);
  std::unique_ptr<FrameSource> source = OpenFrameSource(options.source);
  summary.inputDescription = source->describe();
  const int width = options.outputWidth > 0 ? options.outputWidth : source->width();
  const int height = options.outputHeight > 0 ? options.outputHeight : source->height();
  const std::vector<const EntrySlip*> slips = SlipsNamed(options.slips);
  HostTarget target(width, height, FramebufferFor(slips));
  StateGuard guard(target.bindings(), options.strict);
  std::optional<EntrySlipper> slipper;
  if (!slips.empty()) slipper.emplace(width, height);
  std::optional<SlippingGuard> slipping;
  if (slipper) slipping.emplace(guard, *slipper, slips);
  // With slips the SlippingGuard, built on the guard, observes the plug-in's calls; without them
  // the guard observes them itself.
  ScopedObserver observing(library, slipping ? static_cast<CallObserver&>(*slipping) : guard);

  LibraryInitialisation initialisation(library);
  const PluginDescription info = ReadPluginDescription(library);
  summary.pluginName = info.name;
  // Sources get no input and mixers two, as hosts drive them.
  const uint32_t inputCount = InputsToSend(info);
  std::unique_ptr<FrameSource> second;
  SourceRequest secondRequest = options.source;
  secondRequest.input = options.input2;
  // A second source is opened only for a mixer given --input2; otherwise `second` stays null and
  // SetSecondInput gets null.
  if (inputCount >= 2 && !options.input2.empty()) second = OpenFrameSource(secondRequest);
  if (inputCount == 0)
    summary.notes.push_back(info.name + " is a source: it gets no input (the input only sets the size and length)");
  else if (inputCount >= 2)
    summary.notes.push_back(info.name + " is a mixer: its second input is " +
                            (second ? second->describe() : std::string("the built-in pattern (choose one with --input2)")));
  std::vector<std::string> warnings;
  if (inputCount < 2 && !options.input2.empty())
    warnings.push_back("--input2 is not used: " + info.name + " takes " + (inputCount ? "one input" : "no input"));
  const std::vector<ParameterValue> values = ResolveAll(info, options.sets, warnings);
  for (const std::string& warning : SettingWarnings(info, values)) warnings.push_back(warning);
  // Read even when nothing takes it: a wrong path is said before any frame.
  AudioFeed audio(library, info, LoadSound(options.audio));
  if (audio.active())
    summary.notes.push_back("sound: " + audio.describe());
  else if (!options.audio.empty())
    warnings.push_back("--audio is not used: " + info.name + " has no FFT buffer parameter");
  // Both output checks come before PrepareRenderFolder, so a bad --out fails before any frame is
  // drawn or file written.
  CheckOutputBesideInput(options.outDir, options.source.input);
  if (second) CheckOutputBesideInput(options.outDir, options.input2);
  PrepareRenderFolder(options.outDir, "--out", OutputNames(options), options.overwrite);
  // In the platform's own separators, so that the paths it prints are of one kind.
  const fs::path folder = fs::u8path(options.outDir.empty() ? "." : options.outDir).make_preferred();
  const auto warn = [&options, &summary](const std::string& warning) {
    if (options.warn)
      options.warn(warning);
    else
      summary.notes.push_back(warning);
  };
  for (const std::string& warning : warnings) warn(warning);
  std::optional<VideoFrames> encoderFrames;
  // VideoFrames gets the background colour and is made only when a GIF or an MP4 is asked for.
  if (options.preview || options.video) encoderFrames.emplace(options.background);

  InputTexture input(source->width(), source->height(), options.textureWidth, options.textureHeight);
  std::unique_ptr<InputTexture> input2;
  if (second) input2 = std::make_unique<InputTexture>(second->width(), second->height());
  // The slipper gets the handle of each input texture the plug-in receives: none for a source, and
  // the second only when a second texture exists.
  if (slipping && inputCount > 0)
    slipping->SetInputs(input2 ? std::vector<uint32_t>{input.record().Handle, input2->record().Handle}
                               : std::vector<uint32_t>{input.record().Handle});
  PluginInstance instance(library, target.viewport());
  instance.SetSecondInput(input2.get());
  for (const ParameterValue& value : values) instance.SetParameter(value);

  // A total of 0 means the length is not known, e.g. a source of length 0 with no --frames, and
  // the loop then runs until the source ends.
  const int total = options.frames > 0 ? options.frames : source->length();
  std::vector<std::string> written;
  double processMilliseconds = 0.0;
  for (int index = 0; total == 0 || index < total; ++index) {
    std::optional<Image> picture = source->Next();
    // A finite source that has run out is reopened from its start, so --frames 100 over a 40-frame
    // clip plays the clip 2.5 times.
    if (!picture && source->length() > 0) {
      source = OpenFrameSource(options.source);  // a finite sequence loops
      picture = source->Next();
    }
    // Still no picture: the source is endless and has ended, or it gave nothing even after
    // reopening. With no frame at all the render fails.
    if (!picture) {
      if (index == 0) throw HostError("the input gave no frame: " + summary.inputDescription);
      if (total > 0) summary.notes.push_back("the input ended after " + std::to_string(index) + " frames");
      break;
    }
    // Only the first picture is checked, and an empty warning is dropped.
    if (index == 0 && IsOpaque(*picture)) {
      const std::string warning = OpaqueInputWarning(info, values);
      if (!warning.empty()) warn(warning);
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
    audio.Feed(instance, seconds);
    // Cleared before every frame so that nothing from the previous frame shows where the plug-in
    // draws nothing.
    target.Clear();
    const FrameResult frame = instance.ProcessFrame(input, target.framebuffer());
    if (!frame.succeeded)
      throw HostError("the plug-in failed to process frame " + std::to_string(index) + " (process frame, code 17)");
    processMilliseconds += frame.milliseconds;
    const fs::path file = folder / FrameFileName(index);
    const Image output = target.Read();
    WritePng(file.u8string(), output);
    if (encoderFrames) encoderFrames->Add(FrameFileName(index), output);
    written.push_back(file.u8string());
    if (progress) progress({index + 1, total, frame.milliseconds});
  }
  // The instance is released before the library's initialisation, the reverse of the order they
  // were made in.
  instance.Release();
  initialisation.Release();

  // At least one frame was written here, since a missing first frame throws, so front, back and
  // the division by the count are well defined.
  summary.frames = static_cast<int>(written.size());
  summary.width = width;
  summary.height = height;
  summary.outDir = folder.u8string();
  summary.firstFrame = written.front();
  summary.lastFrame = written.back();
  summary.meanProcessMilliseconds = processMilliseconds / summary.frames;
  if (options.contactSheet) {
    summary.contactSheet = (folder / kContactSheetName).u8string();
    WriteContactSheet(written, summary.contactSheet);
  }
  // Runs after all frames are written, so only numbers at or above this run's count, or unreadable
  // ones, are named.
  NoteLeftoverFrames(folder, summary.frames, summary.notes);
  if (options.preview) {
    const std::string gif = (folder / kPreviewName).u8string();
    // A failed encoding is not fatal: its note goes into the summary and the preview path stays
    // empty.
    const EncodedVideo preview =
        WriteGifPreview(encoderFrames->folder(), kFramePattern, summary.frames, options.source.fps, gif);
    if (preview.written)
      summary.preview = gif;
    else
      summary.notes.push_back(preview.note);
  }
  if (options.video) {
    const std::string mp4 = (folder / kVideoName).u8string();
    const EncodedVideo video =
        WriteMp4Video(encoderFrames->folder(), kFramePattern, summary.frames, options.source.fps, mp4);
    if (video.written)
      summary.video = mp4;
    else
      summary.notes.push_back(video.note);
  }
  return summary;
}

}  // namespace ffglhost
