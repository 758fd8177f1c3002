// Where a piece is drawn and how far from its centre it can change a pixel:
// shared by the culling pass, which lists per screen tile the pieces that can
// reach it, and the drawing pass, which draws them (both embedded after
// debris_common.glsl). One text for both, so that the list never misses what
// the drawing touches.
uniform float lastDt;    // frame step, seconds
uniform int mShape;      // kShape...
uniform float mStretch;
uniform float mExpand;
uniform float mFlutA;
uniform float mFlutW;
uniform float mTwinkle;
uniform float mQuant;

// The drawing leaves a pixel as it is where a piece's mass is not above this.
const float kLeastMass = 0.001;
// On the reach, for the rounding of the bounds below.
const float kReachSlack = 1.01;

// A piece placed in the picture: perspective about the frame centre (nearer
// is bigger), its projected velocity and size.
struct Placed {
    vec4 s0, s1, s2, s3;  // its four stages
    float persp;
    vec2 cp;   // projected centre, in P = (uv.x x aspect, uv.y)
    vec2 vP;   // projected velocity
    float spd;
    float sz0; // projected size
};

Placed placePiece(vec4 s0, vec4 s1, vec4 s2, vec4 s3, vec2 ctr, float asp)
{
    Placed p;
    p.s0 = s0;
    p.s1 = s1;
    p.s2 = s2;
    p.s3 = s3;
    p.persp = kCamera / max(kCamera + s3.x, 0.35);
    p.cp = ctr + (vec2(s0.x * asp, s0.y) - ctr) * p.persp;
    p.vP = vec2(s0.z * asp, s0.w) * p.persp;
    p.spd = length(p.vP);
    p.sz0 = s2.x * p.persp;
    return p;
}

// The piece's size at this point of its life, with the growth of its
// material and the swelling of its end.
float endBlur(float life)
{
    return 1.0 - smoothstep(0.0, 0.5, life);
}
float grownSize(float sz0, float life)
{
    return max(sz0 * (1.0 + mExpand * (1.0 - life)) * (1.0 + 0.35 * endBlur(life)), 1e-6);
}
// Motion blur over one frame of shutter, in sizes.
float blurLength(float spd, float sz)
{
    return spd * lastDt * 0.5 / max(sz, 1e-4);
}

// Beyond radius r a bell peak x exp(-rate r^2) is at most `limit` (> 0).
float bellRadius(float peak, float rate, float limit)
{
    return peak > limit ? sqrt(log(peak / limit) / rate) : 0.0;
}

// How far from its projected centre the piece can change a pixel. At most its
// cut-off, which the drawing applies (stretch, growth, flutter and a frame
// of motion); within it, no further than where the material's shape, the
// blur of its end, its fade and its motion blur leave a mass above
// kLeastMass, which is what the drawing keeps: `circle` bounds that all
// round (0 for a piece that draws nothing). Where the motion blur alone
// lengthens the piece (no flutter, no snapping) the bound is an ellipse
// along the motion: the distance with its part along the motion divided by
// `stretch` is at most `core` (0 elsewhere).
struct Reach {
    float cutOff;  // not a number for a state that is not finite
    float circle;
    float core;
    float stretch;
};

float cutOffOf(Placed p)
{
    return p.sz0 * (1.0 + mStretch * p.spd * 8.0) * (1.0 + mExpand) * 1.7 + mFlutA * 0.2 + p.spd * lastDt * 1.5;
}

Reach reachOf(Placed p)
{
    Reach reach;
    reach.cutOff = cutOffOf(p);
    reach.circle = 0.0;
    reach.core = 0.0;
    reach.stretch = 1.0;
    float life = p.s1.x;
    float endB = endBlur(life);
    float grow = 1.0 + mExpand * (1.0 - life);
    float sz = grownSize(p.sz0, life);
    float blurLen = blurLength(p.spd, sz);
    // The most that fading in and out, the end and the blur leave of the mass
    // (the depth of field only lowers it further).
    float gain = smoothstep(0.0, 0.3, life) / (1.0 + blurLen * 0.3) * (1.0 - 0.85 * endB);
    if (gain <= 0.0)
        return reach;
    float limit = kLeastMass / gain;
    // At the end the shape blurs into a blob that reaches beyond it, by at
    // most 0.35 x 0.85 exp(-1.6 r^2) x endB; a soft shape shares the limit with it.
    float blob = 0.2975 * endB;
    float softLimit = blob > 0.0 ? 0.5 * limit : limit;

    // The radius in sizes (|dp| / sz) beyond which the shape adds nothing.
    float r;
    bool blurred = true;  // drawn with the motion blur, which lengthens it
    if (mShape == kShapeShard) {
        r = max(0.95, bellRadius(blob, 1.6, limit));
    } else if (mShape == kShapePolygon) {
        r = max(0.83, bellRadius(blob, 1.6, limit));
    } else if (mShape == kShapeLeaf) {
        r = max(1.09, bellRadius(blob, 1.6, limit));
    } else if (mShape == kShapeDrop) {
        r = max(max(abs(1.0 + mStretch * p.spd * 8.0 + blurLen), 1.0), bellRadius(blob, 1.6, limit));
        blurred = false;
    } else if (mShape == kShapeCloud) {
        // Three lobes, the outer two 0.45 and 0.4 from the centre, each at
        // most a third of the limit; the mass keeps over the grown area.
        float area = 1.0 / (grow * grow);
        float third = softLimit / 3.0;
        r = max(max(bellRadius(0.32 * area, 2.2, third), 0.46 + bellRadius(0.224 * area, 3.0, third)),
                max(0.41 + bellRadius(0.192 * area, 3.5, third), bellRadius(blob, 1.6, softLimit)));
    } else if (mShape == kShapeLight) {
        // Core and star below 2 exp(-1.5 r^2) times the twinkle, and the halo,
        // each at most half the limit.
        float twinkle = max(1.0, abs(1.0 - 0.9 * mTwinkle));
        float each = 0.5 * softLimit;
        r = max(max(bellRadius(2.0 * twinkle, 1.5, each), sqrt(max(0.18 / each - 1.0, 0.0) / 10.0)),
                bellRadius(blob, 1.6, softLimit));
    } else if (mShape == kShapeSpark) {
        // Along the motion the streak's length, across it its bell.
        float twinkle = max(1.0, abs(1.0 - 0.6 * mTwinkle));
        float len = 1.0 + mStretch * p.spd * 14.0 + blurLen;
        float across = bellRadius(twinkle, 6.0, softLimit);
        r = max(sqrt(len * len + across * across), bellRadius(blob, 1.6, softLimit));
        blurred = false;
    } else {
        // Grain and block.
        r = max(1.0, bellRadius(blob, 1.6, limit));
    }

    if (mQuant > 0.5) {
        // The centre snaps to a grid of cells of the piece's size.
        reach.circle = (r * sz + 0.71 * max(sz, 0.004)) * kReachSlack;
    } else {
        float along = blurred ? max(abs(1.0 + blurLen), 1.0) : 1.0;
        reach.circle = (r * sz * along + abs(mFlutA) / max(mFlutW, 1e-3) * p.persp) * kReachSlack;
        if (blurred && mFlutA == 0.0 && p.spd > 1e-4) {
            reach.core = r * sz * kReachSlack;
            reach.stretch = along;
        }
    }
    return reach;
}

// The reach all round: for the culling.
float pieceReach(Placed p)
{
    Reach reach = reachOf(p);
    return reach.circle < reach.cutOff ? reach.circle : reach.cutOff;
}

// Whether the piece can change the pixel dp0 away from its projected
// centre: for the drawing. False for a state that is not finite, too.
bool pieceReaches(Placed p, vec2 dp0)
{
    // The cheap test first: a pixel beyond the cut-off needs no more (and for
    // a shape that reaches past its cut-off, a light's halo, it decides).
    float cutOff = cutOffOf(p);
    float d2 = dot(dp0, dp0);
    if (!(d2 <= cutOff * cutOff))
        return false;
    Reach reach = reachOf(p);
    if (reach.core > 0.0) {
        // The drawing shortens the part along the motion by `stretch`.
        float a = dot(dp0, p.vP / p.spd);
        return a * a / (reach.stretch * reach.stretch) + (d2 - a * a) <= reach.core * reach.core;
    }
    return d2 <= reach.circle * reach.circle;
}
