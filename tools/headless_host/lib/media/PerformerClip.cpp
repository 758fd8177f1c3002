#include "media/PerformerClip.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ffglhost {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Vec {
  double x, y;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(Vec a, double s) { return {a.x * s, a.y * s}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
double Length(Vec a) { return std::sqrt(Dot(a, a)); }

struct Colour {
  double r, g, b;
};

enum class Fabric { Skin, Shirt, Trousers, Shoe };

// A body part: a round-ended segment from a to b of the given radius (a == b
// gives a disc). Positions and radius in pixels, y down.
struct Part {
  Vec a, b;
  double radius;
  Fabric fabric;
  double shade;  // limbs on the far side are darker
};

// Signed distance from p to the part's outline (negative inside), and where
// along the segment the nearest point lies (0 at a, 1 at b).
double Distance(const Part& part, Vec p, double& along) {
  const Vec ab = part.b - part.a;
  const double length2 = Dot(ab, ab);
  along = length2 > 0 ? std::clamp(Dot(p - part.a, ab) / length2, 0.0, 1.0) : 0.0;
  return Length(p - (part.a + ab * along)) - part.radius;
}

// Straight colour of a part at pixel p; `depth` is 0 at the outline and 1 on the
// centre line, so each part looks rounded and luma varies across the figure.
Colour Shade(const Part& part, Vec p, double depth, double height) {
  Colour c{};
  switch (part.fabric) {
    case Fabric::Skin: c = {0.92, 0.72, 0.58}; break;
    case Fabric::Trousers: c = {0.16, 0.22, 0.48}; break;
    case Fabric::Shoe: c = {0.10, 0.08, 0.07}; break;
    case Fabric::Shirt: {
      // Horizontal stripes, a warm red and an off-white.
      const bool stripe = std::fmod(p.y / (0.035 * height), 2.0) < 1.0;
      c = stripe ? Colour{0.85, 0.18, 0.16} : Colour{0.95, 0.93, 0.86};
      break;
    }
  }
  const double light = part.shade * (0.55 + 0.45 * std::sqrt(std::clamp(depth, 0.0, 1.0)));
  return {c.r * light, c.g * light, c.b * light};
}

// A two-segment limb hanging from `root` at angle `swing` (0 = straight down,
// positive forward) with the lower segment bent by `bend`; `facing` is +1 when
// the figure walks to the right and -1 when it walks back.
void AddLimb(std::vector<Part>& parts, Vec root, double upper, double lower, double swing, double bend, double radius,
             Fabric fabric, Fabric end, double shade, double facing) {
  const Vec joint = root + Vec{facing * std::sin(swing), std::cos(swing)} * upper;
  const Vec tip = joint + Vec{facing * std::sin(swing + bend), std::cos(swing + bend)} * lower;
  parts.push_back({root, joint, radius, fabric, shade});
  parts.push_back({joint, tip, radius * 0.9, fabric, shade});
  parts.push_back({tip, tip + Vec{facing * radius * 0.8, 0}, radius * 0.85, end, shade});
}

// The figure at time t seconds, back to front.
std::vector<Part> Pose(double t, int width, int height) {
  const double h = height;
  const double loop = PerformerClip::kSeconds;
  const double walk = std::sin(2 * kPi * t / loop);            // across the frame and back
  const double facing = std::cos(2 * kPi * t / loop) >= 0 ? 1.0 : -1.0;
  const double stride = 2 * kPi * 4 * t / loop;                // four strides per loop
  const double x = width * 0.5 + walk * std::min(width * 0.28, h * 0.6);
  const double bob = std::abs(std::sin(stride)) * 0.012 * h;   // the body rises on each step
  const Vec hip{x, 0.60 * h - bob}, neck{x, 0.31 * h - bob}, shoulder{x, 0.34 * h - bob};
  const double legSwing = 0.42 * std::sin(stride);
  const double armSwing = 0.50 * std::sin(stride);
  const double kneeBack = 0.35 * (1 + std::sin(stride + kPi / 2));
  const double kneeFront = 0.35 * (1 + std::sin(stride - kPi / 2));

  std::vector<Part> parts;
  AddLimb(parts, shoulder, 0.13 * h, 0.12 * h, -armSwing, 0.35, 0.026 * h, Fabric::Shirt, Fabric::Skin, 0.75, facing);
  AddLimb(parts, hip, 0.16 * h, 0.16 * h, -legSwing, -kneeBack, 0.036 * h, Fabric::Trousers, Fabric::Shoe, 0.75, facing);
  parts.push_back({hip, neck, 0.075 * h, Fabric::Shirt, 1.0});
  parts.push_back({neck, neck + Vec{0, -0.03 * h}, 0.028 * h, Fabric::Skin, 1.0});
  const Vec head = neck + Vec{facing * 0.01 * h, -0.095 * h};
  parts.push_back({head, head, 0.065 * h, Fabric::Skin, 1.0});
  AddLimb(parts, hip, 0.16 * h, 0.16 * h, legSwing, -kneeFront, 0.036 * h, Fabric::Trousers, Fabric::Shoe, 1.0, facing);
  AddLimb(parts, shoulder, 0.13 * h, 0.12 * h, armSwing, 0.35, 0.026 * h, Fabric::Shirt, Fabric::Skin, 1.0, facing);
  return parts;
}

}  // namespace

PerformerClip::PerformerClip(int width, int height, double fps)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      fps_(fps > 0 ? fps : kDefaultFps),
      frameCount_(static_cast<int>(std::lround(std::clamp(kSeconds * fps_, 1.0, 1e6)))) {}

Image PerformerClip::Frame(int index) const {
  const int wrapped = ((index % frameCount_) + frameCount_) % frameCount_;
  const double t = wrapped / fps_;
  // One and a half pixels of soft edge at any picture size.
  const double feather = 1.5;
  std::vector<float> premultiplied(static_cast<size_t>(width_) * height_ * 4, 0.0f);
  for (const Part& part : Pose(t, width_, height_)) {
    const double reach = part.radius + feather;
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min(part.a.x, part.b.x) - reach)));
    const int x1 = std::min(width_ - 1, static_cast<int>(std::ceil(std::max(part.a.x, part.b.x) + reach)));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min(part.a.y, part.b.y) - reach)));
    const int y1 = std::min(height_ - 1, static_cast<int>(std::ceil(std::max(part.a.y, part.b.y) + reach)));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const Vec p{x + 0.5, y + 0.5};
        double along = 0;
        const double d = Distance(part, p, along);
        const double coverage = std::clamp(0.5 - d / feather, 0.0, 1.0);
        if (coverage <= 0) continue;
        const Colour c = Shade(part, p, -d / part.radius, height_);
        float* out = &premultiplied[(static_cast<size_t>(y) * width_ + x) * 4];
        // "Over" in premultiplied form: the nearer part covers what is behind.
        const double keep = 1 - coverage;
        out[0] = static_cast<float>(c.r * coverage + out[0] * keep);
        out[1] = static_cast<float>(c.g * coverage + out[1] * keep);
        out[2] = static_cast<float>(c.b * coverage + out[2] * keep);
        out[3] = static_cast<float>(coverage + out[3] * keep);
      }
  }
  Image image(width_, height_);
  for (size_t i = 0; i < premultiplied.size(); i += 4) {
    const float alpha = std::clamp(premultiplied[i + 3], 0.0f, 1.0f);
    image.rgba[i + 3] = static_cast<uint8_t>(std::lround(alpha * 255));
    // Colour never exceeds alpha after rounding: a valid premultiplied pixel.
    for (int c = 0; c < 3; ++c)
      image.rgba[i + c] = static_cast<uint8_t>(
          std::min<long>(std::lround(std::clamp(premultiplied[i + c], 0.0f, 1.0f) * 255), image.rgba[i + 3]));
  }
  return image;
}

}  // namespace ffglhost
