#version 410 core
// Debris drawing: the frame's final picture at the host's viewport. The
// effect picture (render size, scaled up by the linear filter) with the 96
// pieces behind it or in front of it in a simple perspective: each cut out in
// its material's shape, textured with its atlas tile, lit like an object in
// the room or glowing by itself, blurred by its motion, melting into a blur at
// the end of its life, plus a soft floor shadow under pieces close to the
// floor. Output: premultiplied RGBA, always valid (rgb within 0..alpha).
//
// Piece i lives in texel (i, 0) of the four state textures:
//   s0Tex  pos.xy (uv), vel.xy (uv per second)
//   s1Tex  life (1 at spawn .. 0 dead), gravity, angle, spin
//   s2Tex  size (half-extent in frame heights), phase seed, spawned, life scale
//   s3Tex  depth z (frame heights, negative towards the camera), depth speed, tilt, tilt speed
// and its tile is column i mod 12, row i div 12 of the 12 x 8 atlas.
//
// The culling pass (debris_cull.frag) lists, per screen tile, the pieces that
// can change a pixel of the tile; a pixel reads only those. Of a listed piece
// only its position, size and depth are read before the exact reach test, and
// only the floor shadow (bottom 8 % of the frame) is computed before it. The
// plain pass (debris_plain.frag) has filled the output before: pixels that no
// piece reaches and no shadow darkens are discarded here.
uniform sampler2D fxTex;     // the effect picture, premultiplied
uniform sampler2D atlasTex;  // the piece tiles, premultiplied
uniform sampler2D s0Tex;
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;
uniform float aspect;        // W / H of the render size
uniform float ptime;         // particle time, seconds
uniform float lastDt;        // frame step, seconds
uniform float mLife;
uniform float mStretch;
uniform float mExpand;
uniform float mTwinkle;
uniform float mAdditive;
uniform float mQuant;
uniform float mFlutA;
uniform float mFlutW;
uniform int mShape;          // 0 shard, 1 polygon, 2 leaf, 3 drop, 4 cloud, 5 light, 6 spark, 7 grain, other block
uniform sampler2D tileTex;   // per tile: the listed pieces, 24 bits per channel
uniform vec2 tileGrid;       // tiles per uv unit: the output's pixels / tile side
in vec2 uv;
out vec4 fragColor;

const int kPiecesPerChannel = 24;
const vec2 kAtlasTiles = vec2(12.0, 8.0);
const float kCamera = 2.0;                          // camera distance in frame heights
const vec3 kKeyLight = vec3(-0.4472, 0.6202, 0.6202);  // as the 3D conversion's key light
const float kFloorY = 0.03;
const float kPi = 3.14159;
const float kTwoPi = 6.28318;

float h21(vec2 p)
{
    p = fract(p * vec2(123.34, 456.21));
    p += dot(p, p + 45.32);
    return fract(p.x * p.y);
}

// Straight colour of a premultiplied one, `d` where it is (nearly) transparent.
vec3 unpm(vec4 c, vec3 d)
{
    return c.a > 1e-3 ? c.rgb / c.a : d;
}

// atan(y, x) with a fixed answer at the origin, where drivers differ.
float satan(float y, float x)
{
    return abs(x) + abs(y) < 1e-20 ? 0.0 : atan(y, x);
}

vec4 atlasAt(vec2 tile, vec2 q)
{
    return texture(atlasTex, (tile + q) / kAtlasTiles);
}

// Premultiplied "over".
vec4 over(vec4 top, vec4 below)
{
    return top + below * (1.0 - top.a);
}

// What a shape gives at one pixel: coverage m, colour c (premultiplied for
// painted shapes, straight with alpha 1 for self-lit ones), how much of the
// side face shows, how much of its light is glow, and the surface for lighting.
struct Surface {
    float m;
    vec4 c;
    float thick;
    float emissive;
    vec3 n;
    float dif;
    float backside;
};

// Where piece i is drawn: perspective about the frame centre (nearer is
// bigger), its projected velocity and size, and how far from its centre it
// can reach (stretch, growth, flutter and one frame of motion).
struct Placed {
    vec4 s0, s2, s3;
    float persp;
    vec2 cp;
    vec2 vP;
    float spd;
    float sz0;
    float ext;
    vec2 dp0;  // from the projected centre to the pixel
};

Placed place(int i, vec2 P, vec2 ctr, float asp)
{
    Placed p;
    p.s0 = texelFetch(s0Tex, ivec2(i, 0), 0);
    p.s2 = texelFetch(s2Tex, ivec2(i, 0), 0);
    p.s3 = texelFetch(s3Tex, ivec2(i, 0), 0);
    vec2 pos = p.s0.xy;
    vec2 vel = p.s0.zw;
    p.persp = kCamera / max(kCamera + p.s3.x, 0.35);
    p.cp = ctr + (vec2(pos.x * asp, pos.y) - ctr) * p.persp;
    p.vP = vec2(vel.x * asp, vel.y) * p.persp;
    p.spd = length(p.vP);
    p.sz0 = p.s2.x * p.persp;
    p.ext = p.sz0 * (1.0 + mStretch * p.spd * 8.0) * (1.0 + mExpand) * 1.7 + mFlutA * 0.2 + p.spd * lastDt * 1.5;
    p.dp0 = P - p.cp;
    return p;
}

void main()
{
    // An aspect of 0 (never sent) would divide by zero below.
    float asp = max(aspect, 1e-3);
    vec4 f = texture(fxTex, uv);
    vec2 P = vec2(uv.x * asp, uv.y);
    vec2 ctr = vec2(asp * 0.5, 0.5);
    bool shiny = mShape == 1 || mShape == 3 || mShape == 8;
    bool shadowRow = uv.y < 0.08;

    vec4 front = vec4(0.0);
    vec4 back = vec4(0.0);
    vec3 frontGlow = vec3(0.0);
    vec3 backGlow = vec3(0.0);
    float floorShadow = 0.0;

    // The room around the pixel, shared by every piece that covers it: read
    // on the first such piece only, as most pixels have none.
    bool roomRead = false;
    vec3 env = vec3(0.0);
    vec3 floorLight = vec3(0.0);

    // First the cheap reach test of the pieces listed for this pixel's tile
    // (and the floor shadow), then the full drawing of only those pieces that
    // reach this pixel, in ascending order. Every pixel of a tile runs the
    // same first loop, which suits branches taken in lock-step by neighbouring
    // pixels (GPU warps, or all lanes of a software rasteriser).
    ivec2 tile = min(ivec2(uv * tileGrid), textureSize(tileTex, 0) - 1);
    vec4 listed = texelFetch(tileTex, tile, 0);
    // Where nothing can touch the pixel the plain pass (debris_plain.frag)
    // already wrote what this program would. A discard lets a software
    // rasteriser skip the rest for a whole block of pixels; a loop or a branch
    // would still run its body once, masked.
    if (listed == vec4(0.0))
        discard;
    uvec3 reach = uvec3(0u);
    for (int channel = 0; channel < 4; ++channel) {
        uint candidates = uint(listed[channel]);
        while (candidates != 0u) {
            int i = channel * kPiecesPerChannel + findLSB(candidates);
            candidates &= candidates - 1u;
            Placed piece = place(i, P, ctr, asp);

            // Floor contact shadow, wider than the piece's reach.
            float hgt = piece.s0.y - kFloorY;
            if (shadowRow && hgt < 0.2) {
                float alive = texelFetch(s1Tex, ivec2(i, 0), 0).x >= 0.001 ? 1.0 : 0.0;
                vec2 sp = vec2(P.x - piece.cp.x, (P.y - kFloorY) * 5.0);
                float spread = exp(-dot(sp, sp) / max(2.0 * piece.sz0 * piece.sz0, 1e-6));
                floorShadow = max(floorShadow, spread * exp(-max(hgt, 0.0) * 12.0) * alive * 0.5);
            }

            // False for a piece whose state is not finite, too.
            if (dot(piece.dp0, piece.dp0) <= piece.ext * piece.ext)
                reach[i >> 5] |= 1u << uint(i & 31);
        }
    }

    if (reach == uvec3(0u) && floorShadow == 0.0)
        discard;

    // One loop over all words, so that the drawing code stands once; tested at
    // its end, as a software rasteriser runs a loop's body once more, masked,
    // to find that no pixel goes on.
    if (reach != uvec3(0u)) do {
        int word = reach.x != 0u ? 0 : reach.y != 0u ? 1 : 2;
        uint bits = reach[word];
        int i = word * 32 + findLSB(bits);
        reach[word] = bits & (bits - 1u);
        Placed piece = place(i, P, ctr, asp);
        vec2 pos = piece.s0.xy;
        float ph = piece.s2.y;
        float z = piece.s3.x;
        float persp = piece.persp;
        vec2 cp = piece.cp;
        vec2 vP = piece.vP;
        float spd = piece.spd;
        float sz0 = piece.sz0;
        vec2 dp0 = piece.dp0;

        vec4 s1 = texelFetch(s1Tex, ivec2(i, 0), 0);
        float life = s1.x;
        if (!(life > 0.0))
            continue;
        // A Digital piece blinks out in about 18 % of the fifteenths of a second.
        if (mShape < 0 || mShape > 7) {
            if (h21(vec2(float(i), floor(ptime * 15.0))) < 0.18)
                continue;
        }

        if (!roomRead) {
            // Bounce light from the effect around the pixel, and from the floor below it.
            vec2 ox = vec2(0.05 / asp, 0.0);
            vec2 oy = vec2(0.0, 0.05);
            vec4 envS = texture(fxTex, uv + ox) + texture(fxTex, uv - ox)
                      + texture(fxTex, uv + oy) + texture(fxTex, uv - oy);
            env = unpm(envS * 0.25, vec3(0.0)) * min(envS.a * 0.25 + 0.15, 1.0);
            floorLight = unpm(texture(fxTex, vec2(uv.x, 0.04)), env);
            roomRead = true;
        }

        float age = (1.0 - life) * mLife;
        float endB = 1.0 - smoothstep(0.0, 0.5, life);  // melting into a blur at the end
        float sz = max(sz0 * (1.0 + mExpand * (1.0 - life)) * (1.0 + 0.35 * endB), 1e-6);

        // Flutter: the side-to-side sway of falling leaves.
        vec2 fl = vec2(mFlutA / max(mFlutW, 1e-3) * sin(mFlutW * age + ph), 0.0) * persp;
        vec2 dp = dp0 - fl;

        // Motion blur over one frame of shutter: longer along the motion.
        // Drops and sparks stretch by their own rule instead.
        float blurLen = spd * lastDt * 0.5 / max(sz, 1e-4);
        if (spd > 1e-4 && mShape != 3 && mShape != 6) {
            vec2 e = vP / spd;
            dp -= e * dot(dp, e) * (1.0 - 1.0 / (1.0 + blurLen));
        }

        // Digital blocks: the centre snaps to a grid of the piece's own size.
        if (mQuant > 0.5) {
            float cell = max(sz, 0.004);
            dp = P - (floor(cp / cell) + 0.5) * cell;
        }

        float ang = s1.z;
        float tilt = piece.s3.z;
        if (mFlutW > 0.0) {
            ang += 0.7 * sin(mFlutW * age + 1.3 * ph);
            tilt += 0.9 * sin(0.7 * mFlutW * age + ph);
        }
        float ct = cos(tilt);
        // Seen edge-on a piece is thin; leaves glide mostly face-on.
        float fore = max(abs(ct), mShape == 2 ? 0.38 : 0.2);

        float ca = cos(ang);
        float sa = sin(ang);
        vec2 l = vec2(ca * dp.x + sa * dp.y, -sa * dp.x + ca * dp.y) / sz;
        vec2 lf = vec2(l.x / fore, l.y);

        Surface s;
        s.m = 0.0;
        s.c = vec4(0.0);
        s.thick = 0.0;
        s.emissive = 0.0;
        s.n = normalize(vec3(ca * sin(tilt), sa * sin(tilt), ct));
        s.dif = abs(dot(s.n, kKeyLight));  // both faces take light
        s.backside = ct < 0.0 ? 0.62 : 1.0;

        vec2 tile = vec2(float(i % 12), float(i / 12));
        vec2 tuv = clamp(lf * 0.5 + 0.5, 0.02, 0.98);
        const vec2 centre = vec2(0.5);

        if (mShape == 0) {
            // Shard: an irregular round outline.
            float th = satan(lf.y, lf.x);
            float rr = 0.72 + 0.14 * sin(3.0 * th + ph) + 0.08 * sin(5.0 * th + 1.7 * ph);
            float r = length(lf);
            s.m = 1.0 - smoothstep(rr - 0.06, rr, r);
            s.thick = smoothstep(rr - 0.12 - (1.0 - fore) * 0.25, rr - 0.04, r) * 0.35;
            s.c = atlasAt(tile, tuv);
        } else if (mShape == 1) {
            // Cut polygon with 3, 4 or 5 sides; the polished cut edge catches light.
            float nn = 3.0 + floor(fract(ph * 0.37) * 3.0);
            float th = satan(lf.y, lf.x) + ph;
            float rEdge = 0.82 * cos(kPi / nn) / cos(mod(th, kTwoPi / nn) - kPi / nn);
            float r = length(lf);
            s.m = 1.0 - smoothstep(rEdge - 0.03, rEdge, r);
            s.thick = smoothstep(rEdge - 0.1 - (1.0 - fore) * 0.35, rEdge - 0.02, r);
            s.c = atlasAt(tile, tuv);
            s.c.rgb += 0.3 * s.thick * s.c.a;
        } else if (mShape == 2) {
            // Leaf with a lit side and a midrib.
            float w = 0.42 * pow(max(1.0 - lf.y * lf.y, 0.0), 0.7);
            s.m = (1.0 - smoothstep(w - 0.05, w, abs(lf.x))) * (abs(lf.y) <= 1.0 ? 1.0 : 0.0);
            s.thick = smoothstep(w - 0.1, w - 0.02, abs(lf.x)) * 0.25;
            s.c = atlasAt(tile, tuv);
            s.c.rgb *= 0.85 + 0.3 * smoothstep(-0.4, 0.4, lf.x);
            s.c.rgb += vec3(0.12, 0.14, 0.05) * exp(-90.0 * lf.x * lf.x) * s.c.a;
        } else if (mShape == 3) {
            // Drop: a small clear sphere stretched by its speed, with a bright
            // rim that reflects the room.
            vec2 e = spd > 1e-4 ? vP / spd : vec2(0.0, -1.0);
            vec2 q = vec2(dot(dp, e), e.x * dp.y - e.y * dp.x) / sz;
            q.x /= 1.0 + mStretch * spd * 8.0 + blurLen;
            s.m = 1.0 - smoothstep(0.85, 1.0, length(q));
            vec3 body = unpm(atlasAt(tile, centre), vec3(0.6));
            vec3 nd = vec3(0.9 * q, sqrt(max(1.0 - 0.81 * dot(q, q), 0.0)));
            float fr = pow(1.0 - nd.z, 3.0);
            vec3 colour = mix(body * 1.05 + 0.08, env + body * 0.6 + 0.25, fr);
            colour += vec3(1.0) * pow(max(dot(reflect(-kKeyLight, nd), vec3(0.0, 0.0, 1.0)), 0.0), 50.0) * 1.6;
            s.c = vec4(colour, 0.85 + 0.15 * fr);
            s.n = nd;
            s.dif = 1.0;
            s.backside = 1.0;
        } else if (mShape == 4) {
            // Small cloud: three soft lobes slowly rolling around each other.
            float rot = age * (0.6 + 0.4 * fract(ph));
            vec2 o1 = vec2(cos(ph + rot), sin(ph + rot)) * 0.45;
            vec2 o2 = vec2(cos(1.7 * ph - rot), sin(1.7 * ph - rot)) * 0.4;
            vec2 d1 = l - o1;
            vec2 d2 = l - o2;
            s.m = (exp(-2.2 * dot(l, l)) + 0.7 * exp(-3.0 * dot(d1, d1)) + 0.6 * exp(-3.5 * dot(d2, d2))) * 0.32;
            s.c = vec4(unpm(atlasAt(tile, clamp(l * 0.15 + 0.5, 0.02, 0.98)), vec3(0.5)), 1.0);
            s.emissive = mAdditive;
        } else if (mShape == 5) {
            // Twinkling light: a core with a four-pointed star.
            float tw = 0.55 + 0.45 * sin(ptime * (14.0 + 10.0 * fract(ph)) + 5.0 * ph);
            float star = exp(-22.0 * abs(l.x)) * exp(-1.5 * l.y * l.y)
                       + exp(-22.0 * abs(l.y)) * exp(-1.5 * l.x * l.x);
            s.m = (exp(-14.0 * dot(l, l)) + star * 0.5) * mix(1.0, tw, mTwinkle);
            s.c = vec4(mix(unpm(atlasAt(tile, centre), vec3(1.0)), vec3(1.0), 0.35) * 1.6, 1.0);
            s.emissive = 1.0;
        } else if (mShape == 6) {
            // Spark streak: a bright head with a tail behind it, cooling from
            // white through orange to red.
            vec2 e = spd > 1e-4 ? vP / spd : vec2(0.0, 1.0);
            vec2 q = vec2(dot(dp, e), e.x * dp.y - e.y * dp.x) / sz;
            float len = 1.0 + mStretch * spd * 14.0 + blurLen;
            float along = clamp(q.x / len, -1.0, 0.3);
            s.m = exp(-6.0 * q.y * q.y) * smoothstep(-1.0, -0.2, along) * (1.0 - smoothstep(0.0, 0.3, q.x / len));
            s.m *= mix(1.0, 0.7 + 0.3 * sin(ptime * 30.0 + 7.0 * ph), mTwinkle);
            float cool = smoothstep(0.0, 1.0, age / max(mLife, 1e-3));
            vec3 hot = mix(unpm(atlasAt(tile, centre), vec3(1.0, 0.7, 0.3)), vec3(1.0, 0.95, 0.8), 0.4) * 1.8;
            s.c = vec4(mix(hot, vec3(1.0, 0.35, 0.08), cool * 0.6), 1.0);
            s.emissive = 1.0;
        } else if (mShape == 7) {
            // Round grain.
            s.m = 1.0 - smoothstep(0.7, 1.0, length(l));
            s.c = vec4(unpm(atlasAt(tile, centre), vec3(0.7)) * (0.8 + 0.4 * h21(vec2(float(i), 3.0))), 1.0);
        } else {
            // Pixel block, neither turned nor foreshortened.
            vec2 lq = dp / sz;
            float d = max(abs(lq.x), abs(lq.y));
            s.m = d <= 0.7 ? 1.0 : 0.0;
            s.thick = d >= 0.55 ? 0.4 : 0.0;
            s.c = atlasAt(tile, clamp(lq * 0.5 + 0.5, 0.02, 0.98));
        }

        // Lit like an object in the room; self-lit pieces and drops (which
        // have their own shading) skip this.
        if (s.emissive < 0.5 && mShape != 3) {
            vec3 alb = unpm(s.c, vec3(0.5));
            float nearFloor = exp(-max(pos.y - kFloorY, 0.0) * 10.0);
            vec3 floorBounce = floorLight * 0.25 * nearFloor;
            vec3 colour = alb * (0.34 + 0.8 * s.dif) * s.backside + env * alb * 0.45 + floorBounce * alb;
            colour = mix(colour, colour * 0.55, s.thick);  // the side is in shade
            if (shiny)
                colour += vec3(1.0) * pow(max(dot(reflect(-kKeyLight, s.n), vec3(0.0, 0.0, 1.0)), 0.0), 40.0) * 0.8;
            s.c = vec4(min(colour, vec3(1.0)) * s.c.a, s.c.a);
        }

        // Natural variety.
        s.c.rgb *= 0.72 + 0.56 * fract(ph * 3.17);

        float m = s.m;
        if (mShape == 4) {
            // Gas keeps its mass over a growing area.
            float grow = 1.0 + mExpand * (1.0 - life);
            m /= grow * grow;
        } else if (mShape == 5) {
            // Inverse-square halo of a light.
            m += 0.18 / (1.0 + 10.0 * dot(l, l));
        }

        // End of life: the edges soften into a blur while the piece fades.
        float rb = length(lf);
        float blob = 0.85 * exp(-1.6 * rb * rb);
        m = mix(m, min(m, blob) + 0.35 * blob, endB) * (1.0 - 0.85 * endB);

        // Depth: near and far pieces a touch out of focus, far ones dimmer.
        float dof = clamp(abs(z) * 0.35, 0.0, 0.6);
        m *= 1.0 - dof * 0.35;
        if (z > 0.0)
            s.c.rgb *= 1.0 - clamp(z * 0.18, 0.0, 0.45);

        // Fade in and out.
        m *= smoothstep(0.0, 0.3, life) / (1.0 + blurLen * 0.3);
        if (!(m > 0.001))
            continue;

        // Pieces flying at the camera pass in front of the body.
        bool inFront = z < -0.05;
        vec4 c = s.c;
        if (s.emissive > 0.0) {
            vec3 glow = c.rgb * m * s.emissive;
            if (inFront)
                frontGlow += glow;
            else
                backGlow += glow;
            c *= 1.0 - s.emissive;
        }
        c *= m;
        // A piece with a higher number lies on top of lower-numbered ones.
        if (inFront)
            front = over(c, front);
        else
            back = over(c, back);
    } while (reach != uvec3(0u));

    vec4 gB = vec4(backGlow, clamp(max(max(backGlow.r, backGlow.g), backGlow.b), 0.0, 1.0));
    vec4 gF = vec4(frontGlow, clamp(max(max(frontGlow.r, frontGlow.g), frontGlow.b), 0.0, 1.0));
    vec4 behind = over(back, gB);
    behind += vec4(0.0, 0.0, 0.0, floorShadow) * (1.0 - behind.a);
    vec4 res = over(f, behind);  // the effect's picture over the pieces behind it and the floor shadow
    vec4 infront = over(front, gF);
    vec4 o = over(infront, res);
    // A piece state that went bad (NaN) must not reach the host's picture.
    if (any(isnan(o)))
        o = f;
    float alpha = clamp(o.a, 0.0, 1.0);
    fragColor = vec4(clamp(o.rgb, vec3(0.0), vec3(alpha)), alpha);
}
