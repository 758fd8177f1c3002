#include "framework/core/DataFlowPicture.h"

#include <array>

#include "framework/core/PassList.h"

namespace kivfx {

namespace {

const char* ConditionName(When when) {
  switch (when) {
    case When::Always: return "";
    case When::Motion: return "motion";
    case When::InertiaLowPass: return "inertia low-pass";
    case When::MotionReveal: return "motion reveal";
    case When::Echo: return "echo";
    case When::PreStage: return "pre";
    case When::StateStage: return "state";
  }
  return "";
}

std::string PassNode(Pass pass) { return "p" + std::to_string(static_cast<int>(pass)); }
std::string TextureNode(Texture texture) { return "t" + std::to_string(static_cast<int>(texture)); }

// Rounded: this frame's; a cylinder: a history; a stadium: the host's.
std::string TextureShape(const TextureDeclaration& t) {
  const std::string name = std::string("\"") + t.name + "\"";
  switch (t.lifetime) {
    case Lifetime::History: return "[(" + name + ")]";
    case Lifetime::FromHost: return "([" + name + "])";
    default: return "(" + name + ")";
  }
}

std::string Arrow(const std::string& from, const std::string& to, const TextureUse& use) {
  std::string label = ConditionName(use.when);
  if (use.over) label += label.empty() ? "over" : ", over";
  if (label.empty()) return "  " + from + " --> " + to + "\n";
  return "  " + from + " -. \"" + label + "\" .-> " + to + "\n";
}

// Whether a pass declared before `pass` writes `texture`.
bool WrittenBefore(Pass pass, Texture texture) {
  for (const PassDeclaration& d : kPassDeclarations) {
    if (d.pass == pass) return false;
    for (const TextureUse& use : d.writes)
      if (use.texture == texture) return true;
  }
  return false;
}

std::string UseList(const PassDeclaration& d, const std::array<TextureUse, kMaxPassReads>& uses, bool reads) {
  std::string text;
  for (const TextureUse& use : uses) {
    if (use.texture == Texture::None) continue;
    const TextureDeclaration& t = Declaration(use.texture);
    if (!text.empty()) text += ", ";
    text += t.name;
    if (reads && t.lifetime == Lifetime::History && !WrittenBefore(d.pass, use.texture)) text += " (last frame's)";
    if (use.when != When::Always) text += std::string(" [") + ConditionName(use.when) + "]";
    if (use.over) text += " (over)";
  }
  return text;
}

std::array<TextureUse, kMaxPassReads> Widen(const std::array<TextureUse, kMaxPassWrites>& writes) {
  std::array<TextureUse, kMaxPassReads> uses{};
  for (int i = 0; i < kMaxPassWrites; ++i) uses[i] = writes[i];
  return uses;
}

}  // namespace

std::string DataFlowMarkdown() {
  std::string md =
      "<!-- Drawn from the pass list (src/framework/core/PassList.cpp) by tools/frame_dataflow; do not edit.\n"
      "     Renew: cmake --build build --target frame_dataflow && build/frame_dataflow > docs/frame-dataflow.md -->\n"
      "# The frame's data flow\n\n"
      "Every pass a frame may run, in the order a frame runs them, with the textures it reads and writes. "
      "The plan of a frame leaves out the passes of what is off (the reveal, the motion field, the effect "
      "memory, scaling, debris); the main pass is one of its three forms. A dotted arrow is a use under the "
      "condition it names. A history (a cylinder) keeps its last picture: a pass that reads it before this "
      "frame's write sees the last frame's. The frame input is the stabilised input when \"stab\" runs, the "
      "host's input otherwise.\n\n"
      "```mermaid\nflowchart LR\n";
  for (int g = 0; g < kPassGroupCount; ++g) {
    md += "  subgraph g" + std::to_string(g) + "[\"" + kPassGroupLabels[g] + "\"]\n";
    for (const PassDeclaration& d : kPassDeclarations)
      if (static_cast<int>(d.group) == g) md += "    " + PassNode(d.pass) + "[\"" + d.name + "\"]\n";
    md += "  end\n";
  }
  for (const TextureDeclaration& t : kTextureDeclarations) md += "  " + TextureNode(t.texture) + TextureShape(t) + "\n";
  md += "  " + TextureNode(Texture::HostInput) + " -. \"no stab\" .-> " + TextureNode(Texture::FrameInput) + "\n";
  md += "  " + TextureNode(Texture::StabilisedInput) + " -. \"stab\" .-> " + TextureNode(Texture::FrameInput) + "\n";
  for (const PassDeclaration& d : kPassDeclarations) {
    for (const TextureUse& use : d.reads)
      if (use.texture != Texture::None) md += Arrow(TextureNode(use.texture), PassNode(d.pass), use);
    for (const TextureUse& use : d.writes)
      if (use.texture != Texture::None) md += Arrow(PassNode(d.pass), TextureNode(use.texture), use);
  }
  md += "```\n\n| pass | group | reads | writes | size |\n|---|---|---|---|---|\n";
  for (const PassDeclaration& d : kPassDeclarations) {
    const SizeRule size = Declaration(d.writes[0].texture).size;
    md += std::string("| ") + d.name + " | " + kPassGroupLabels[static_cast<int>(d.group)] + " | " +
          UseList(d, d.reads, true) + " | " + UseList(d, Widen(d.writes), false) + " | " +
          kSizeRuleNames[static_cast<int>(size)] + " |\n";
  }
  md +=
      "\nSizes: input, the input's hardware size; stabilised input, the same within the render size below "
      "full scale; field, 480 x the field height; render, the host viewport times the render scale; echo, "
      "pre and state, the effect memory's sizes within its budgets; debris tiles, one texel per screen tile "
      "of the host viewport.\n";
  return md;
}

}  // namespace kivfx
