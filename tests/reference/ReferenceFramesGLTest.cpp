// Reference frames: "Kiv Lumivane" renders a few frames of the performer clip
// through the strict host for each parameter set below, and the last picture
// must match the saved one within 1/255 per channel. Faster code paths must
// keep these pictures; a deliberate change of the look regenerates them:
//
//   KIV_UPDATE_REFERENCES=1 build/test_reference
//
// writes tests/fixtures/reference_frames/<name>.png in the source tree (the
// test then passes); commit the new pictures with the change that made them.
// KIV_UPDATE_REFERENCES=<name>,<name>... writes only the cases named (new
// cases, without touching the others).
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "media/PerformerClip.h"
#include "media/PngFile.h"
#include "StrictHost.h"

namespace {

using ffglhost::Image;
using kivtest::StrictHost;

// The plug-in clock follows the host time. Set before the first frame.
const bool kDemoClock = [] { return setenv("FX_DEMO_CLOCK", "1", 1) == 0; }();

constexpr int kWidth = 96;
constexpr int kHeight = 64;
constexpr int kFirstFrame = 20;  // the figure mid-stride, moving
constexpr int kFrames = 6;       // past every warm-up, with motion history
constexpr int kTolerance = 1;    // per channel, in 1/255

struct ReferenceCase {
  const char* name;  // file stem
  std::vector<const char*> settings;
  int width = kWidth;
  int height = kHeight;
  int frames = kFrames;
};

// Debris needs a few more frames for the body to shed pieces and for them to
// fly, fall, turn and fade.
constexpr int kDebrisFrames = 14;

// Each case switches on one feature of the main program or the pipeline.
const ReferenceCase kCases[] = {
    {"defaults", {}},
    {"studio_3d", {"Studio_3D=0.8"}},
    {"volume_3d", {"Volume_3D=0.9"}},
    {"motion_reveal", {"Motion_Mode=Motion", "Motion=0.7"}},
    {"motion_mode", {"Motion_Mode=Motion"}},
    {"all_main_features", {"Studio_3D=0.6", "Volume_3D=0.5", "Motion_Mode=Motion", "Inertia=2"}},
    {"inertia_off", {"Inertia=0"}},
    {"render_scale_full", {"Render_Scale=Full"}},
    {"render_scale_75", {"Render_Scale=75%"}},
    {"render_scale_50", {"Render_Scale=50%"}},
    {"luma_key_smooth_off", {"Mask_Source=Luma Key", "Edge_Smooth=0", "Reach=1"}},
    {"full_frame", {"Scope=Full Frame", "Rate=9"}},
    // Debris: every material, drawn over the effect picture at the output
    // size; odd sizes cut the last screen tiles short.
    {"debris_auto", {"Material=Auto", "Debris=1"}, kWidth, kHeight, kDebrisFrames},
    {"debris_fragment", {"Material=Fragment", "Debris=1"}, kWidth, kHeight, kDebrisFrames},
    {"debris_solid", {"Material=Solid", "Debris=1"}, 100, 60, kDebrisFrames},
    {"debris_leaf_paper", {"Material=Leaf Paper", "Debris=1"}, kWidth, kHeight, kDebrisFrames},
    {"debris_water", {"Material=Water", "Debris=1"}, kWidth, kHeight, kDebrisFrames},
    {"debris_viscous", {"Material=Viscous", "Debris=1", "Render_Scale=50%"}, kWidth, kHeight, kDebrisFrames},
    {"debris_gas_fire", {"Material=Gas Fire", "Debris=1"}, 100, 60, kDebrisFrames},
    {"debris_light", {"Material=Light", "Debris=1"}, kWidth, kHeight, kDebrisFrames},
    {"debris_sparks", {"Material=Sparks", "Debris=1"}, kWidth, kHeight, kDebrisFrames},
    {"debris_sand_dust", {"Material=Sand Dust", "Debris=1", "Ground=0"}, kWidth, kHeight, kDebrisFrames},
    {"debris_digital", {"Material=Digital", "Debris=1"}, kWidth, kHeight, kDebrisFrames},
};

std::string ReferencePath(const char* name) {
  return kivtest::BuildPath("KIV_SOURCE_DIR") + "/tests/fixtures/reference_frames/" + name + ".png";
}

Image Render(const ReferenceCase& c) {
  StrictHost host(c.width, c.height);
  for (const char* setting : c.settings) host.Set(setting);
  const ffglhost::PerformerClip clip(c.width, c.height);
  for (int i = 0; i < c.frames; ++i) {
    const int index = kFirstFrame + i;
    EXPECT_TRUE(host.Process(clip.Frame(index), 1.0 + index / ffglhost::PerformerClip::kDefaultFps));
  }
  return host.output();
}

// "" when within tolerance; else the count of differing pixels and the worst one.
std::string Compare(const Image& want, const Image& got) {
  if (want.width != got.width || want.height != got.height) return "sizes differ";
  int differing = 0, worst = 0, worstX = 0, worstY = 0;
  for (int y = 0; y < want.height; ++y)
    for (int x = 0; x < want.width; ++x) {
      int d = 0;
      for (int ch = 0; ch < 4; ++ch) d = std::max(d, std::abs(int(want.pixel(x, y)[ch]) - int(got.pixel(x, y)[ch])));
      if (d > kTolerance) ++differing;
      if (d > worst) worst = d, worstX = x, worstY = y;
    }
  if (differing == 0) return "";
  std::ostringstream out;
  out << differing << " pixels differ by more than " << kTolerance << "/255; the most, by " << worst << ", at ("
      << worstX << ", " << worstY << ")";
  return out.str();
}

// "1" updates every case, else a comma-separated list names the cases.
bool Updates(const std::string& list, const std::string& name) {
  if (list == "1") return true;
  std::istringstream names(list);
  for (std::string item; std::getline(names, item, ',');)
    if (item == name) return true;
  return false;
}

class ReferenceFramesGLTest : public kivtest::GLTest {};

TEST_F(ReferenceFramesGLTest, PicturesMatchTheSavedReferences) {
  const char* const update = std::getenv("KIV_UPDATE_REFERENCES");
  for (const ReferenceCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const Image got = Render(c);
    // A PNG keeps straight alpha; ReadPng premultiplies back to the same bytes.
    const std::string path = ReferencePath(c.name);
    if (update != nullptr && Updates(update, c.name)) {
      ffglhost::WritePng(path, got);
      continue;
    }
    const Image want = ffglhost::ReadPng(path);
    EXPECT_EQ(Compare(want, got), "") << "against " << path;
  }
}

}  // namespace
