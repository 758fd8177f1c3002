// Debris culling: one fragment per screen tile of the output (a square of
// tilePixels pixels; the last row and column may be cut short). It lists the
// pieces that can change any pixel of its tile, so that the drawing pass
// (debris_draw.frag) reads the state of those pieces only instead of all 96.
// Embedded after debris_common.glsl and debris_placement.glsl.
//
// A piece is listed when its reach (pieceReach, as the drawing pass computes
// it) may cover a part of the tile, or when its floor shadow may be above
// zero there. The test is conservative: the tile is widened by a pixel on
// every side and the reach by a small factor, so that rounding differences
// between the two programs never drop a piece; the drawing pass repeats the
// exact per-pixel tests, so a listed piece that does not reach a pixel
// changes nothing. A piece whose state is not finite cannot be bounded and is
// listed everywhere; the simulation kills such a piece with a finite state,
// so this stays a safeguard.
//
// Output: pieces kPiecesPerChannel k .. kPiecesPerChannel (k + 1) - 1 as the
// bits of channel k, a whole number below 2^24, which a 32-bit float holds
// exactly.
uniform sampler2D s0Tex;     // pos.xy, vel.xy
uniform sampler2D s1Tex;     // life, gravity, angle, spin
uniform sampler2D s2Tex;     // size, phase seed, spawned, life scale
uniform sampler2D s3Tex;     // depth z, depth speed, tilt, tilt speed
uniform float aspect;        // W / H of the render size
uniform vec2 outputSize;     // the host viewport, pixels
uniform float tilePixels;    // side of a tile, pixels
out vec4 fragColor;

const float kShadowRows = 0.08;   // the floor shadow lies in the bottom 8 % of the frame
const float kShadowHeight = 0.2;  // and is cast by pieces below this height above the floor
// exp(-x) is exactly 0 in 32-bit float for x above about 103.3 (the smallest
// denormal): beyond this the shadow's bell is 0.
const float kShadowZero = 110.0;
const float kReachMargin = 1.001;  // on the squared reach

// Squared distance from p to the rectangle lo..hi (0 inside).
float distance2(vec2 p, vec2 lo, vec2 hi)
{
    vec2 d = p - clamp(p, lo, hi);
    return dot(d, d);
}

void main()
{
    float asp = max(aspect, 1e-3);
    vec2 pixel = 1.0 / outputSize;
    vec2 tile = floor(gl_FragCoord.xy);
    vec2 uvLo = tile * tilePixels * pixel - pixel;
    vec2 uvHi = min((tile + 1.0) * tilePixels, outputSize) * pixel + pixel;
    vec2 lo = vec2(uvLo.x * asp, uvLo.y);
    vec2 hi = vec2(uvHi.x * asp, uvHi.y);
    vec2 ctr = vec2(asp * 0.5, 0.5);
    bool shadowTile = uvLo.y < kShadowRows;
    // The shadow's vertical term, (P.y - floor) x 5, at its smallest over the tile.
    float shadowY = 5.0 * max(max(lo.y - kFloorY, kFloorY - hi.y), 0.0);

    uint bits[4] = uint[4](0u, 0u, 0u, 0u);
    for (int i = 0; i < kPieces; ++i) {
        vec4 s0 = texelFetch(s0Tex, ivec2(i, 0), 0);
        vec4 s1 = texelFetch(s1Tex, ivec2(i, 0), 0);
        vec4 s2 = texelFetch(s2Tex, ivec2(i, 0), 0);
        vec4 s3 = texelFetch(s3Tex, ivec2(i, 0), 0);
        bool listed;
        if (!finite(s0) || !finite(s1) || !finite(s2) || !finite(s3)) {
            listed = true;
        } else {
            Placed p = placePiece(s0, s1, s2, s3, ctr, asp);
            float reach = pieceReach(p);
            float life = s1.x;

            // Drawn: alive, and its reach not provably away from the tile.
            bool drawn = life > 0.0 && !(distance2(p.cp, lo, hi) > reach * reach * kReachMargin);

            // Floor shadow: alive, low, and its bell not provably 0 over the tile.
            float dx = p.cp.x - clamp(p.cp.x, lo.x, hi.x);
            float bell = (dx * dx + shadowY * shadowY) / max(2.0 * p.sz0 * p.sz0, 1e-6);
            bool shades = shadowTile && s0.y - kFloorY < kShadowHeight && life >= 0.001 && !(bell >= kShadowZero);

            listed = drawn || shades;
        }
        if (listed)
            bits[i / kPiecesPerChannel] |= 1u << uint(i % kPiecesPerChannel);
    }
    fragColor = vec4(float(bits[0]), float(bits[1]), float(bits[2]), float(bits[3]));
}
