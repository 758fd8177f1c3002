// The fragment and vertex texts of the framework's pass programs, embedded at
// build time from the .vert and .frag files beside this header. Every pass but
// the debris drawing draws a full-screen quad with kQuadVS, so `uv` runs 0..1
// over its target; the debris drawing covers only the listed screen tiles
// (kDebrisTilesVS) and takes its `uv` from the pixel's position.
#pragma once

extern const char kQuadVS[];        // shared vertex text: vPosition, vUV -> uv
extern const char kDebrisTilesVS[]; // debris drawing: two triangles per listed screen tile, uv as the quad's

extern const char kCopyFS[];        // blit: `src` unchanged (scaled picture to the host)
extern const char kStabFS[];        // input stabilisation: time-smoothed alpha, current colour
extern const char kMaskFS[];        // mask pass: r person mask, a premultiplied luma; motion luma
extern const char kBlurFS[];        // mask blur, one axis: g small, b large Gaussian
extern const char kFieldStabFS[];   // field smoothing: mask field smoothed over time
extern const char kMotionFS[];      // motion field: r trail, g raw motion, b luma
extern const char kRevealFS[];      // reveal: r trail, g raw motion at input size
extern const char kPhysDiffFS[];    // physics differences: rg the signal's x and y, b its change since the last frame
extern const char kPhysFS[];        // physics: spring (location 0) and velocity + displacement (location 1)
extern const char kInertiaFS[];     // inertia low-pass: rg smoothed displacement
extern const char kEchoCopyFS[];    // echo capture: the visible input resampled to an echo slot
// The debris programs' shared constants and helpers (debris_common.glsl),
// embedded in front of each debris program; alone for tests that check it.
extern const char kDebrisCommon[];
extern const char kDebrisSimFS[];    // debris simulation: the four stages of the 96 pieces in one draw
extern const char kDebrisAtlasFS[];  // debris atlas: the picture each new piece takes with it
extern const char kDebrisDrawFS[];   // debris drawing: effect picture and pieces, final premultiplied picture
extern const char kDebrisCullFS[];   // debris culling: the pieces that can touch each screen tile of the output
extern const char kDebrisPlainFS[];  // debris drawing where no piece touches: the effect picture alone
