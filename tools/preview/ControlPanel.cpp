/*
 * Draws the preview's fixed control panel each frame with Dear ImGui. DrawControlPanel lays out
 * the status lines and buttons, then DrawHealth, then a scrolling child with one DrawParameter row
 * per parameter of the plug-in's description. Parameter edits and resets call LivePlugin directly,
 * while pause, step, save, print and retry come back as flags in PanelRequests for the caller to
 * act on after the frame. It must run between the ImGui frame's begin and end.
 */
#include "ControlPanel.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "host/FFGLABI.h"

namespace ffglhost::preview {

namespace {

const ImVec4 kGood(0.45f, 0.85f, 0.45f, 1.0f);
const ImVec4 kWarning(0.95f, 0.80f, 0.30f, 1.0f);
const ImVec4 kError(1.0f, 0.40f, 0.35f, 1.0f);

// FFGL parameter types the panel draws with their own widget.
constexpr uint32_t kBoolean = 0, kEvent = 1, kInteger = 13;

// The least height of the parameter list, in window units.
constexpr float kMinParameterHeight = 160.0f;

// The part after "##" is hidden by ImGui but keeps the widget ID unique when two parameters share
// a display name.
std::string Label(const ParameterInfo& parameter) {
  return (parameter.displayName.empty() ? parameter.name : parameter.displayName) + "##" +
         std::to_string(parameter.index);
}

// Matches by exact float equality; returns null when no option has the value.
const char* OptionName(const ParameterInfo& parameter, float value) {
  for (const OptionInfo& option : parameter.options)
    if (option.value == value) return option.name.c_str();
  return nullptr;
}

void DrawOption(LivePlugin& plugin, size_t i, const ParameterInfo& parameter, float value) {
  char number[32];
  std::snprintf(number, sizeof number, "%g", value);
  const char* current = OptionName(parameter, value);
  // A value that is no option is shown as its number, printed with %g.
  if (ImGui::BeginCombo(Label(parameter).c_str(), current ? current : number)) {
    for (const OptionInfo& option : parameter.options) {
      const bool selected = option.value == value;
      if (ImGui::Selectable(option.name.c_str(), selected)) plugin.SetNumber(i, option.value);
      if (selected) ImGui::SetItemDefaultFocus();
    }
    ImGui::EndCombo();
  }
}

void DrawText(LivePlugin& plugin, size_t i, const ParameterInfo& parameter) {
  // Text longer than 255 characters is shown cut short; the buffer keeps a closing zero.
  std::vector<char> buffer(256, '\0');
  const std::string& text = plugin.values()[i].text;
  text.copy(buffer.data(), buffer.size() - 1);
  // The edit reaches the plug-in only when Enter is pressed, not on each keystroke.
  if (ImGui::InputText(Label(parameter).c_str(), buffer.data(), buffer.size(), ImGuiInputTextFlags_EnterReturnsTrue))
    plugin.SetText(i, buffer.data());
}

void DrawParameter(LivePlugin& plugin, size_t i) {
  const ParameterInfo& parameter = plugin.info().parameters[i];
  const float value = plugin.values()[i].number;
  // The ID scope gives every row's "R" button its own ID, since all of them share that label.
  ImGui::PushID(static_cast<int>(i));
  if (ImGui::SmallButton("R")) plugin.Reset(i);
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Reset %s to its default", parameter.name.c_str());
  ImGui::SameLine();
  ImGui::PopID();
  const std::string label = Label(parameter);
  // A parameter without a range gets the sliders' range 0..1.
  const float minimum = parameter.minimum.value_or(0.0f);
  const float maximum = parameter.maximum.value_or(1.0f);
  // Options win over the type: an option parameter with an empty option list falls through to the
  // type checks.
  if (parameter.isOption() && !parameter.options.empty()) {
    DrawOption(plugin, i, parameter, value);
  } else if (parameter.takesText()) {
    DrawText(plugin, i, parameter);
  } else if (parameter.type == kBoolean) {
    // Any value of 0.5 or more shows as ticked; a toggle sends exactly 1 or 0.
    bool on = value >= 0.5f;
    if (ImGui::Checkbox(label.c_str(), &on)) plugin.SetNumber(i, on ? 1.0f : 0.0f);
  } else if (parameter.type == kEvent) {
    ImGui::Button(label.c_str());
    // Sent only when it changes, so holding the button sends 1 once and letting go sends 0 once.
    const float pressed = ImGui::IsItemActive() ? 1.0f : 0.0f;  // held down: 1, released: 0
    if (pressed != value) plugin.SetNumber(i, pressed);
  } else if (parameter.type == kInteger) {
    // The float is cut toward zero for the slider, and the bounds are cut the same way.
    int whole = static_cast<int>(value);
    if (ImGui::SliderInt(label.c_str(), &whole, static_cast<int>(minimum), static_cast<int>(maximum)))
      plugin.SetNumber(i, static_cast<float>(whole));
  } else {
    float edited = value;
    if (ImGui::SliderFloat(label.c_str(), &edited, minimum, maximum, "%.3f")) plugin.SetNumber(i, edited);
  }
  // Refers to the row's widget, drawn last; the tooltip gives the internal name when the display
  // name differs.
  if (ImGui::IsItemHovered() && parameter.displayName != parameter.name)
    ImGui::SetTooltip("%s", parameter.name.c_str());
}

void DrawHealth(LivePlugin& plugin, PanelRequests& requests) {
  // A failure stays until an instantiation succeeds; the button's label depends on whether an
  // instance still exists.
  if (!plugin.failure().empty()) {
    ImGui::PushStyleColor(ImGuiCol_Text, kError);
    ImGui::TextWrapped("Plug-in: %s", plugin.failure().c_str());
    ImGui::PopStyleColor();
    if (plugin.failedFrames() > 0) ImGui::Text("Failed frames: %d of %d", plugin.failedFrames(), plugin.frames());
    if (ImGui::Button(plugin.instantiated() ? "Instantiate again" : "Retry")) requests.retry = true;
  }
  // A clean result is green and ends here; otherwise each recorded difference is listed in the
  // warning colour.
  if (plugin.stateDifferences().empty()) {
    ImGui::TextColored(kGood, "GL state: default after every call (%d checked)", plugin.callsChecked());
    return;
  }
  ImGui::PushStyleColor(ImGuiCol_Text, kWarning);
  ImGui::TextWrapped("GL state: the plug-in left the host's default state (restored each time):");
  for (const std::string& difference : plugin.stateDifferences()) ImGui::BulletText("%s", difference.c_str());
  ImGui::PopStyleColor();
}

}  // namespace

PanelRequests DrawControlPanel(LivePlugin& plugin, const PanelStatus& status, float x, float height, float width) {
  PanelRequests requests;
  ImGui::SetNextWindowPos(ImVec2(x, 0.0f));
  ImGui::SetNextWindowSize(ImVec2(width, height));
  // The window is named after the plug-in and fixed to the given place and size.
  ImGui::Begin(plugin.info().name.c_str(), nullptr,
               ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse);

  ImGui::TextWrapped("%s", status.input.c_str());
  ImGui::Text("%dx%d   frame %ld", status.width, status.height, status.frame);
  ImGui::Text("%.1f ms per frame (plug-in)   %.1f fps", plugin.lastMilliseconds(), status.framesPerSecond);
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", status.renderer.c_str());
  if (!status.inputProblem.empty()) ImGui::TextColored(kError, "Input: %s", status.inputProblem.c_str());

  if (ImGui::Button(status.paused ? "Play" : "Pause")) requests.togglePause = true;
  ImGui::SameLine();
  // Step is only usable while paused.
  ImGui::BeginDisabled(!status.paused);
  if (ImGui::Button("Step")) requests.step = true;
  ImGui::EndDisabled();
  ImGui::SameLine();
  if (ImGui::Button("Save PNG")) requests.savePng = true;
  ImGui::SameLine();
  if (ImGui::Button("--set line")) requests.printSetLine = true;
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Print the render command for these settings (and copy it)");
  ImGui::SameLine();
  // Resets at once through the plug-in rather than as a request.
  if (ImGui::Button("Reset all")) plugin.ResetAll();
  if (!status.message.empty()) ImGui::TextWrapped("%s", status.message.c_str());

  DrawHealth(plugin, requests);
  ImGui::Separator();

  // At least a few rows high: when the lines above take the room, the whole
  // panel scrolls instead of the last parameters vanishing.
  ImGui::BeginChild("parameters", ImVec2(0.0f, std::max(ImGui::GetContentRegionAvail().y, kMinParameterHeight)));
  // A negative item width leaves 45% of the child's width to the right of each widget for its
  // label.
  ImGui::PushItemWidth(-ImGui::GetContentRegionAvail().x * 0.45f);
  for (size_t i = 0; i < plugin.info().parameters.size(); ++i) DrawParameter(plugin, i);
  ImGui::PopItemWidth();
  ImGui::EndChild();
  ImGui::End();
  return requests;
}

}  // namespace ffglhost::preview
