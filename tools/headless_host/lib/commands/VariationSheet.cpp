/*
 * Builds the sheet in three stages. First the --vary text is split into one assignment per value,
 * and every --vary and --set assignment is resolved against the plug-in's parameters. The output
 * path is checked before any frame. Then each variation gets a fresh instance that runs the input
 * from its first frame up to the chosen moment. Finally the pictures are laid out in a grid,
 * labelled, and written as one PNG. One StateGuard serves every render, and RenderOne points it at
 * each picture's target in turn.
 */
#include "commands/VariationSheet.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <sstream>

#include "media/FrameSource.h"
#include "host/HostContext.h"
#include "system/HostError.h"
#include "host/HostTarget.h"
#include "host/InputTexture.h"
#include "media/Label.h"
#include "system/OutputFiles.h"
#include "host/ParameterAssignment.h"
#include "host/PluginDescription.h"
#include "host/PluginInstance.h"
#include "host/PluginLibrary.h"
#include "media/PngFile.h"
#include "commands/RenderSession.h"
#include "host/StateGuard.h"
#include "system/TextParsing.h"

namespace ffglhost {

namespace {

// Pixels between cells and around the sheet's edge; half of it also separates a picture from its
// label.
constexpr int kGap = 6;
constexpr int kLabelScale = 2;
constexpr uint8_t kBackground = 16;

// Each call opens the input from its start, so RenderOne can reopen through it when a finite
// sequence runs out.
SourceRequest InputRequest(const SheetOptions& options) {
  SourceRequest request;
  request.input = options.input;
  request.width = options.width;
  request.height = options.height;
  request.fps = options.fps;
  return request;
}

// One picture: a fresh instance runs the input from its start up to the moment.
Image RenderOne(PluginLibrary& library, StateGuard& guard, const std::vector<ParameterValue>& values,
                const SheetOptions& options, int frames) {
  // A new target per picture; the guard checks this picture's frames against its bindings and is
  // reset to empty bindings once the picture is read.
  HostTarget target(options.width, options.height);
  guard.Rebind(target.bindings());
  std::unique_ptr<FrameSource> source = OpenFrameSource(InputRequest(options));
  InputTexture input(source->width(), source->height());
  PluginInstance instance(library, target.viewport());
  for (const ParameterValue& value : values) instance.SetParameter(value);
  for (int index = 0; index < frames; ++index) {
    std::optional<Image> picture = source->Next();
    // Only a source with a positive length is reopened; any other source that yields nothing falls
    // through to the error below.
    if (!picture && source->length() > 0) {
      source = OpenFrameSource(InputRequest(options));  // a finite sequence loops
      picture = source->Next();
    }
    if (!picture) throw HostError("the input gave no frame " + std::to_string(index) + ": " + source->describe());
    input.Upload(*picture);
    // Time and bar phase come from the frame index, not the wall clock, so every picture reaches
    // the same moment on the same timeline.
    const double seconds = FrameTime(index, options.fps);
    instance.SetTime(seconds);
    instance.SetBeatInfo(static_cast<float>(options.bpm), BarPhase(seconds, options.bpm));
    // Cleared before every frame, so the read picture holds only the last frame's output.
    target.Clear();
    if (!instance.ProcessFrame(input, target.framebuffer()).succeeded)
      throw HostError("the plug-in failed to process frame " + std::to_string(index) + " (process frame, code 17)");
  }
  // Read before the instance is released, while the target still holds the last frame.
  Image picture = target.Read();
  instance.Release();
  guard.Rebind(HostBindings{});
  return picture;
}

// Each picture over a dark background with its label underneath.
Image Compose(const std::vector<Image>& pictures, const std::vector<std::string>& labels, int columns) {
  // Every picture was rendered at options.width x options.height, so the first one's size fits
  // every cell.
  const int w = pictures.front().width, h = pictures.front().height;
  const int count = static_cast<int>(pictures.size());
  // Columns below 1 become 1, and more columns than pictures shrink to the count. For example, 7
  // pictures with 5 columns give 2 rows and a width of 6 + 5 * (480 + 6) = 2436.
  const int cols = std::max(1, std::min(columns, count));
  const int rows = (count + cols - 1) / cols;
  const int cellH = h + kGap + LabelHeight(kLabelScale);
  Image sheet(kGap + cols * (w + kGap), kGap + rows * (cellH + kGap));
  for (size_t i = 0; i < sheet.rgba.size(); i += 4) {
    sheet.rgba[i] = sheet.rgba[i + 1] = sheet.rgba[i + 2] = kBackground;
    sheet.rgba[i + 3] = 255;
  }
  for (int n = 0; n < count; ++n) {
    const int left = kGap + (n % cols) * (w + kGap), top = kGap + (n / cols) * (cellH + kGap);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t* src = pictures[n].pixel(x, y);
        uint8_t* dst = sheet.pixel(left + x, top + y);
        // Premultiplied "over" the opaque background.
        for (int c = 0; c < 3; ++c)
          dst[c] = static_cast<uint8_t>(std::min(255u, src[c] + (kBackground * (255u - src[3]) + 127) / 255));
      }
    // Centred under the picture; a label wider than the picture starts at the cell's left edge.
    const int labelLeft = left + std::max(0, (w - LabelWidth(labels[n], kLabelScale)) / 2);
    DrawLabel(sheet, labelLeft, top + h + kGap / 2, labels[n], kLabelScale);
  }
  return sheet;
}

}  // namespace

// "Material= Solid, Sparks" gives "Material=Solid" and "Material=Sparks". An empty item between
// commas throws, while a single trailing comma yields no item and is passed over by getline.
std::vector<std::string> VariationAssignments(const std::string& vary) {
  const size_t equals = vary.find('=');
  if (equals == std::string::npos || equals == 0 || Trim(vary.substr(equals + 1)).empty())
    throw UsageError("--vary \"" + vary + "\": give a parameter and its values, e.g. --vary \"Material=Solid,Sparks\"");
  const std::string name = Trim(vary.substr(0, equals));
  std::vector<std::string> assignments;
  std::stringstream items(vary.substr(equals + 1));
  std::string item;
  while (std::getline(items, item, ',')) {
    if (Trim(item).empty()) throw UsageError("--vary \"" + vary + "\" has an empty value");
    assignments.push_back(name + "=" + Trim(item));
  }
  return assignments;
}

SheetSummary RenderVariationSheet(const SheetOptions& options,
                                  const std::function<void(int, int, const std::string&)>& progress) {
  if (options.width < 1 || options.height < 1) throw UsageError("sheet: the picture size must be at least 1x1");
  const std::vector<std::string> variations = VariationAssignments(options.vary);
  HostContext context;
  PluginLibrary library(options.plugin);
  // The source is discarded; opening it only proves the input exists.
  OpenFrameSource(InputRequest(options));  // a missing input fails before the plug-in runs
  StateGuard guard(HostBindings{}, options.strict);
  ScopedObserver observing(library, guard);
  // Must stay alive through the description and every render; it is released once the last picture
  // is done, before composing.
  LibraryInitialisation initialisation(library);
  const PluginDescription info = ReadPluginDescription(library);

  // Every mistake is found before the first frame.
  std::vector<ParameterValue> common;
  // Resolving everything here makes a bad assignment throw before the output check and before any
  // frame.
  for (const std::string& set : options.sets) common.push_back(ResolveAssignment(info.parameters, set));
  std::vector<ParameterValue> varied;
  std::vector<std::string> labels;
  for (const std::string& assignment : variations) {
    varied.push_back(ResolveAssignment(info.parameters, assignment, "--vary"));
    // The value is the text after the first "=", which is the one VariationAssignments inserted
    // after the trimmed name.
    labels.push_back(info.parameters[varied.back().index].displayName + ": " +
                     assignment.substr(assignment.find('=') + 1));
  }
  CheckOutputFile(options.out, "--out", ".png", options.overwrite);

  // Frames 0 through lround(seconds * fps); 2.0 s at 30 fps gives 61 frames. A zero or negative
  // moment still renders one frame.
  const int frames = std::max(1, static_cast<int>(std::lround(options.seconds * options.fps)) + 1);
  std::vector<Image> pictures;
  for (size_t n = 0; n < varied.size(); ++n) {
    if (progress) progress(static_cast<int>(n) + 1, static_cast<int>(varied.size()), labels[n]);
    std::vector<ParameterValue> values = common;
    // Appended after the --set values, so the varied value is applied last if --set names the same
    // parameter.
    values.push_back(varied[n]);
    pictures.push_back(RenderOne(library, guard, values, options, frames));
  }
  initialisation.Release();

  const Image sheet = Compose(pictures, labels, options.columns);
  WritePng(options.out, sheet);

  SheetSummary summary;
  summary.pluginName = info.name;
  summary.path = options.out;
  summary.pictures = static_cast<int>(pictures.size());
  summary.framesEach = frames;
  summary.width = sheet.width;
  summary.height = sheet.height;
  return summary;
}

}  // namespace ffglhost
