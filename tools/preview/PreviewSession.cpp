/*
 * Runs the preview session. The plug-in library, its description, the --set values, the screenshot
 * path, the input and the sound are all prepared before the window opens, so their failures end
 * the run early. In the loop, each drawn frame ticks PreviewClock, moves the input to the clock's
 * frame and calls the plug-in with the time, bpm and bar phase. The control panel and keys then
 * return requests for pause, step, retry, saving and printing the settings. While paused, a frame
 * is drawn only when drawDue is set by a step, a retry or a value changed in the panel.
 */
#include "PreviewSession.h"

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "ControlPanel.h"
#include "system/HostError.h"
#include "host/InputTexture.h"
#include "LiveInput.h"
#include "LivePlugin.h"
#include "system/OutputFiles.h"
#include "host/ParameterAssignment.h"
#include "host/PluginDescription.h"
#include "host/PluginInstance.h"
#include "host/PluginLibrary.h"
#include "media/PngFile.h"
#include "PreviewWindow.h"
#include "system/Process.h"
#include "commands/RenderSession.h"
#include "SetLine.h"

namespace ffglhost::preview {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// A stall (a dragged window, a slow frame) moves the clock on by at most this.
constexpr double kMaxClockStep = 0.25;

// The host clock: the wall clock while playing, frozen while paused, one
// frame at a time when stepping; a fixed step of 1 / fps in a scripted run.
class PreviewClock {
 public:
  // With fixedStep the time comes from the frame count alone, so a scripted run gives the same
  // times however slow its frames are.
  PreviewClock(double fps, bool fixedStep) : fps_(fps), fixedStep_(fixedStep), last_(Clock::now()) {}
  void Tick(bool paused) {
    const Clock::time_point now = Clock::now();
    // Even a paused tick moves last_ on, and a gap between ticks adds at most kMaxClockStep, so
    // resuming after a long pause or a 3 s stall adds only 0.25 s.
    const double elapsed = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    if (fixedStep_) {
      // Read before frames_ is counted, so the first frame is at 0: at 30 fps the third tick gives
      // 2 / 30 s.
      seconds_ = frames_ / fps_;
    } else if (!paused) {
      seconds_ += std::min(elapsed, kMaxClockStep);
    }
    ++frames_;
  }
  // One frame's worth of time; the paused Tick that follows leaves it as it is.
  void Step() { seconds_ += 1.0 / fps_; }
  double seconds() const { return seconds_; }
  // The input frame for the current time.
  long sourceFrame() const { return std::lround(std::floor(seconds_ * fps_ + 1e-6)); }

 private:
  double fps_;
  bool fixedStep_;
  Clock::time_point last_;
  double seconds_ = 0.0;
  long frames_ = 0;
};

// Loop iterations per second, over the last second.
class RateMeter {
 public:
  // The rate changes only once a full second has passed and reads 0 before that; 61 ticks over
  // 1.016 s give about 60.
  void Tick() {
    ++count_;
    const Clock::time_point now = Clock::now();
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    if (elapsed >= 1.0) {
      rate_ = count_ / elapsed;
      count_ = 0;
      start_ = now;
    }
  }
  double rate() const { return rate_; }

 private:
  Clock::time_point start_ = Clock::now();
  int count_ = 0;
  double rate_ = 0.0;
};

// Exact comparison: any change to a number or a text made through the panel counts, which is what
// makes a paused preview redraw.
bool SameValues(const std::vector<CurrentValue>& a, const std::vector<CurrentValue>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].number != b[i].number || a[i].text != b[i].text) return false;
  return true;
}

// A new file each time: a picture saved in an earlier session keeps its name.
std::string SavePicture(const LivePlugin& plugin, const std::string& outDir, long frame) {
  std::error_code error;
  fs::create_directories(outDir, error);
  // The stem is FrameFileName's name for this frame without its extension, after a preview_
  // prefix.
  const std::string stem = "preview_" + fs::path(FrameFileName(static_cast<int>(frame))).stem().string();
  const std::string path = FreeFileName(outDir, stem, ".png");
  WritePng(path, plugin.output().Read());
  return path;
}

// An empty input is written as clip, the same default the preview command uses; the audio path
// goes after the render line, shell-quoted, since RenderCommandLine takes no audio.
std::string SettingsLine(const PreviewOptions& options, const LivePlugin& plugin, int width, int height) {
  return RenderCommandLine(options.plugin, options.source.input.empty() ? "clip" : options.source.input, width, height,
                           ChangedAssignments(plugin.info(), plugin.values())) +
         (options.audio.empty() ? "" : " --audio " + ShellWord(options.audio));
}

void PrintSummary(const PreviewOptions& options, const LivePlugin& plugin, const LiveInput& input,
                  const PanelStatus& status) {
  const int width = status.width, height = status.height;
  std::printf("Previewed %d frame%s (%dx%d) of %s through %s.\n", plugin.frames(), plugin.frames() == 1 ? "" : "s",
              width, height, input.description().c_str(), plugin.info().name.c_str());
  std::printf("OpenGL: %s; last frame %.1f ms in the plug-in.\n", status.renderer.c_str(), plugin.lastMilliseconds());
  if (!options.screenshot.empty()) std::printf("Screenshot: %s\n", options.screenshot.c_str());
  // With no state differences, one line reports how many calls were checked instead.
  if (plugin.stateDifferences().empty())
    std::printf("GL state: the host's default state after every call (%d calls checked).\n", plugin.callsChecked());
  for (const std::string& difference : plugin.stateDifferences())
    std::printf("GL state: %s\n", difference.c_str());
  if (!plugin.failure().empty()) std::printf("Plug-in: %s\n", plugin.failure().c_str());
  std::printf("Settings: %s\n", SettingsLine(options, plugin, width, height).c_str());
}

}  // namespace

int RunPreviewSession(const PreviewOptions& options) {
  // Everything that can stop the preview fails here, before the window opens.
  PluginLibrary library(options.plugin);
  // Released explicitly at the end, after the plug-in instance has been destroyed in the inner
  // scope.
  LibraryInitialisation initialisation(library);
  const PluginDescription info = ReadPluginDescription(library);
  std::vector<ParameterValue> sets;
  // Each --set is resolved against the parameter table here, so a bad name or value stops the run
  // before the window opens.
  for (const std::string& set : options.sets) sets.push_back(ResolveAssignment(info.parameters, set));
  if (!options.screenshot.empty()) CheckOutputFile(options.screenshot, "--screenshot", ".png", options.overwrite);
  LiveInput input(options.source);
  const std::shared_ptr<const Sound> sound = LoadSound(options.audio);
  // The window, the texture and the plug-in all take the size of the input's picture.
  const int width = input.picture().width, height = input.picture().height;
  // KivFX plug-ins then follow the host clock, so pausing and stepping hold
  // and move the effect's own time as well.
  SetEnvironmentVariable("FX_DEMO_CLOCK", "1");

  // The window makes its GL context current, which the texture and LivePlugin below need.
  PreviewWindow window(width, height, "ffglhost preview - " + info.name);
  bool failed = false;
  {
    // This scope ends the texture and the plug-in while the window, and so the GL context, still
    // exists.
    InputTexture texture(width, height);
    texture.Upload(input.picture());
    LivePlugin plugin(library, info, width, height);
    plugin.SetSound(sound);
    // Values set before Instantiate reach the first instance, since instantiating sends every
    // current value.
    for (const ParameterValue& set : sets) {
      if (set.isText)
        plugin.SetText(set.index, set.text);
      else
        plugin.SetNumber(set.index, set.number);
    }
    // A refusal is not checked here: it stays in failure() for the panel, and Retry can
    // instantiate again.
    plugin.Instantiate();

    const bool scripted = options.frames > 0;
    PreviewClock clock(options.source.fps, scripted);
    RateMeter rate;
    PanelStatus status;
    status.input = input.description();
    status.renderer = window.renderer();
    status.width = width;
    status.height = height;
    bool inputStopped = false;
    bool drawDue = true;  // while paused: a step or a changed parameter draws one frame
    long drawn = 0;
    // A scripted run stops after options.frames drawn frames; either kind stops when the window is
    // to close.
    while (!window.ShouldClose() && (!scripted || drawn < options.frames)) {
      const bool drawing = !status.paused || drawDue;
      // When not drawing, BeginFrame waits briefly for events instead of spinning.
      window.BeginFrame(!drawing);
      // Paused, the picture, the clock and the counters stand still.
      if (drawing) {
        clock.Tick(status.paused);
        if (!inputStopped) {
          try {
            // The texture is uploaded only when AdvanceTo reports a new picture.
            if (input.AdvanceTo(clock.sourceFrame())) texture.Upload(input.picture());
          } catch (const std::exception& error) {
            // An input error is kept for the panel and the input is not read again; the plug-in
            // keeps getting the last uploaded picture.
            status.inputProblem = error.what();
            inputStopped = true;
          }
        }
        // Bars of four beats: seconds times bpm over 60 gives beats, and over 4 gives bars. At 120
        // bpm and 3 s that is 1.5 bars, so the bar phase is 0.5.
        const double bars = clock.seconds() * options.bpm / 240.0;
        plugin.ProcessFrame(texture, clock.seconds(), static_cast<float>(options.bpm),
                            static_cast<float>(bars - std::floor(bars)));
        status.frame = ++drawn;
        rate.Tick();
        status.framesPerSecond = rate.rate();
        drawDue = false;
      }

      const ImGuiIO& io = ImGui::GetIO();
      // Copied before the panel draws, so a value changed through it can be detected afterwards.
      const std::vector<CurrentValue> before = plugin.values();
      PanelRequests requests =
          DrawControlPanel(plugin, status, window.panelX(), window.panelHeight(), PreviewWindow::kPanelWidth);
      // While ImGui wants the keyboard, Space and Right Arrow are left to it.
      if (!io.WantCaptureKeyboard) {
        requests.togglePause |= ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Space));
        requests.step |= status.paused && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_RightArrow));
      }
      // Escape closes the window unless a text field is being typed into.
      if (!io.WantTextInput && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) window.Close();
      if (requests.togglePause) status.paused = !status.paused;
      if (requests.step) {
        clock.Step();
        drawDue = true;
      }
      if (requests.retry || !SameValues(plugin.values(), before)) drawDue = true;
      // Instantiated again with drawDue already set, so even a paused preview shows the new
      // instance's frame.
      if (requests.retry) plugin.Instantiate();
      if (requests.savePng) {
        try {
          // The file is named after the count of drawn frames.
          status.message = "Saved " + SavePicture(plugin, options.outDir, drawn);
        } catch (const std::exception& error) {
          status.message = error.what();
        }
      }
      if (requests.printSetLine) {
        const std::string line = SettingsLine(options, plugin, width, height);
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
        // Printed and copied to the clipboard, so the line can be pasted into a terminal.
        ImGui::SetClipboardText(line.c_str());
        status.message = "Printed and copied: " + line;
      }
      // Drawn every iteration, paused or not: the plug-in's framebuffer keeps the last frame it
      // drew.
      window.Draw(plugin.output().framebuffer(), width, height);
      window.Present();
    }

    if (!options.screenshot.empty()) {
      // One more panel frame: ImGui lays some widgets out a frame late.
      window.BeginFrame();
      DrawControlPanel(plugin, status, window.panelX(), window.panelHeight(), PreviewWindow::kPanelWidth);
      window.Draw(plugin.output().framebuffer(), width, height);
      // Read from the back buffer before Present swaps it; no plug-in frame is drawn in this extra
      // pass, so the picture is the last one from the loop.
      WritePng(options.screenshot, window.ReadBack());
      window.Present();
    }
    // A scripted run prints the summary; an interactive one prints only the settings line, and
    // only when some value differs from its default.
    if (scripted)
      PrintSummary(options, plugin, input, status);
    else if (!ChangedAssignments(info, plugin.values()).empty())  // the look found live is not lost
      std::printf("Settings: %s\n", SettingsLine(options, plugin, width, height).c_str());
    // Any plug-in failure, input problem or GL state left behind counts as failed.
    failed = !plugin.failure().empty() || !status.inputProblem.empty() || !plugin.stateDifferences().empty();
  }
  // Only after the inner scope, so the plug-in instance is gone before the library's
  // initialisation is released.
  initialisation.Release();
  // An interactive run exits 0 whatever went wrong; only a scripted one reports failure.
  return options.frames > 0 && failed ? 1 : 0;
}

}  // namespace ffglhost::preview
