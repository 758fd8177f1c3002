// Debris drawing: the frame's final picture at the host's viewport. The
// effect picture (render size, scaled up by the linear filter) with the 96
// pieces behind it or in front of it in a simple perspective: each cut out in
// its material's shape, textured with its atlas tile, lit like an object in
// the room or glowing by itself, blurred by its motion, melting into a blur at
// the end of its life, plus a soft floor shadow under pieces close to the
// floor. Output: premultiplied RGBA, always valid (rgb within 0..alpha).
// Embedded after debris_common.glsl (the pieces' state, the shapes) and
// debris_placement.glsl (placement and reach, and their uniforms).
//
// The culling pass (debris_cull.frag) lists, per screen tile, the pieces that
// can change a pixel of the tile; a pixel reads only those. Of a listed piece
// only its state is read and its reach computed before the exact reach test,
// and only the floor shadow (bottom 8 % of the frame) is computed before it.
// The plain pass (debris_plain.frag) has filled the output before, and this
// program is drawn only over the tiles that list a piece (debris_tiles.vert):
// the pixels there that no piece reaches and no shadow darkens are discarded.
uniform sampler2D fxTex;     // the effect picture, premultiplied
uniform sampler2D atlasTex;  // the piece tiles, premultiplied
uniform sampler2D s0Tex;
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;
uniform float aspect;        // W / H of the render size
uniform float ptime;         // particle time, seconds
uniform float mLife;
uniform float mAdditive;
uniform sampler2D tileTex;   // per tile: the listed pieces, kPiecesPerChannel bits per channel
uniform vec2 tileGrid;       // tiles per uv unit: the output's pixels / tile side
// The output's viewport. uv is the pixel's place in it, found from the
// pixel's position rather than interpolated over the tile triangles (whose
// rounding would differ from one full-screen quad's by the last bit), so that
// every pass of the drawing sees the same uv at a pixel.
uniform vec2 outputOrigin;   // the output's viewport: uv is the pixel's place in it
uniform vec2 outputSize;
out vec4 fragColor;

const vec3 kKeyLight = vec3(-0.4472, 0.6202, 0.6202);  // as the 3D conversion's key light
const float kPi = 3.14159;
const float kTwoPi = 6.28318;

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

Placed place(int i, vec2 ctr, float asp)
{
    return placePiece(texelFetch(s0Tex, ivec2(i, 0), 0), texelFetch(s1Tex, ivec2(i, 0), 0),
                      texelFetch(s2Tex, ivec2(i, 0), 0), texelFetch(s3Tex, ivec2(i, 0), 0), ctr, asp);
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

// The pixel as one piece sees it.
struct Local {
    int i;          // the piece
    vec2 dp;        // from the piece's centre, after flutter, motion blur and snapping
    vec2 l;         // dp turned into the piece's frame, in sizes
    vec2 lf;        // l foreshortened by the tilt
    float sz;       // size at this point of its life
    vec2 vP;        // projected velocity
    float spd;
    float blurLen;  // motion blur in sizes
    float ph;       // phase seed
    float age;      // seconds since the spawn
    float fore;     // foreshortening of the tilt
    vec2 tile;      // the piece's atlas tile
    vec2 tuv;       // the pixel's place in the tile
};

const vec2 kTileCentre = vec2(0.5);

// An irregular round outline.
void shard(Local p, inout Surface s)
{
    float th = satan(p.lf.y, p.lf.x);
    float rr = 0.72 + 0.14 * sin(3.0 * th + p.ph) + 0.08 * sin(5.0 * th + 1.7 * p.ph);
    float r = length(p.lf);
    s.m = 1.0 - smoothstep(rr - 0.06, rr, r);
    s.thick = smoothstep(rr - 0.12 - (1.0 - p.fore) * 0.25, rr - 0.04, r) * 0.35;
    s.c = atlasAt(p.tile, p.tuv);
}

// A cut polygon with 3, 4 or 5 sides; the polished cut edge catches light.
void polygon(Local p, inout Surface s)
{
    float nn = 3.0 + floor(fract(p.ph * 0.37) * 3.0);
    float th = satan(p.lf.y, p.lf.x) + p.ph;
    float rEdge = 0.82 * cos(kPi / nn) / cos(mod(th, kTwoPi / nn) - kPi / nn);
    float r = length(p.lf);
    s.m = 1.0 - smoothstep(rEdge - 0.03, rEdge, r);
    s.thick = smoothstep(rEdge - 0.1 - (1.0 - p.fore) * 0.35, rEdge - 0.02, r);
    s.c = atlasAt(p.tile, p.tuv);
    s.c.rgb += 0.3 * s.thick * s.c.a;
}

// A leaf with a lit side and a midrib.
void leaf(Local p, inout Surface s)
{
    vec2 lf = p.lf;
    float w = 0.42 * pow(max(1.0 - lf.y * lf.y, 0.0), 0.7);
    s.m = (1.0 - smoothstep(w - 0.05, w, abs(lf.x))) * (abs(lf.y) <= 1.0 ? 1.0 : 0.0);
    s.thick = smoothstep(w - 0.1, w - 0.02, abs(lf.x)) * 0.25;
    s.c = atlasAt(p.tile, p.tuv);
    s.c.rgb *= 0.85 + 0.3 * smoothstep(-0.4, 0.4, lf.x);
    s.c.rgb += vec3(0.12, 0.14, 0.05) * exp(-90.0 * lf.x * lf.x) * s.c.a;
}

// A small clear sphere stretched by its speed, with a bright rim that
// reflects the room `env`.
void drop(Local p, vec3 env, inout Surface s)
{
    vec2 e = p.spd > 1e-4 ? p.vP / p.spd : vec2(0.0, -1.0);
    vec2 q = vec2(dot(p.dp, e), e.x * p.dp.y - e.y * p.dp.x) / p.sz;
    q.x /= 1.0 + mStretch * p.spd * 8.0 + p.blurLen;
    s.m = 1.0 - smoothstep(0.85, 1.0, length(q));
    vec3 body = unpm(atlasAt(p.tile, kTileCentre), vec3(0.6));
    vec3 nd = vec3(0.9 * q, sqrt(max(1.0 - 0.81 * dot(q, q), 0.0)));
    float fr = pow(1.0 - nd.z, 3.0);
    vec3 colour = mix(body * 1.05 + 0.08, env + body * 0.6 + 0.25, fr);
    colour += vec3(1.0) * pow(max(dot(reflect(-kKeyLight, nd), vec3(0.0, 0.0, 1.0)), 0.0), 50.0) * 1.6;
    s.c = vec4(colour, 0.85 + 0.15 * fr);
    s.n = nd;
    s.dif = 1.0;
    s.backside = 1.0;
}

// A small cloud: three soft lobes slowly rolling around each other.
void cloud(Local p, inout Surface s)
{
    vec2 l = p.l;
    float rot = p.age * (0.6 + 0.4 * fract(p.ph));
    vec2 o1 = vec2(cos(p.ph + rot), sin(p.ph + rot)) * 0.45;
    vec2 o2 = vec2(cos(1.7 * p.ph - rot), sin(1.7 * p.ph - rot)) * 0.4;
    vec2 d1 = l - o1;
    vec2 d2 = l - o2;
    s.m = (exp(-2.2 * dot(l, l)) + 0.7 * exp(-3.0 * dot(d1, d1)) + 0.6 * exp(-3.5 * dot(d2, d2))) * 0.32;
    s.c = vec4(unpm(atlasAt(p.tile, clamp(l * 0.15 + 0.5, 0.02, 0.98)), vec3(0.5)), 1.0);
    s.emissive = mAdditive;
}

// A twinkling light: a core with a four-pointed star.
void light(Local p, inout Surface s)
{
    vec2 l = p.l;
    float tw = 0.55 + 0.45 * sin(ptime * (14.0 + 10.0 * fract(p.ph)) + 5.0 * p.ph);
    float star = exp(-22.0 * abs(l.x)) * exp(-1.5 * l.y * l.y)
               + exp(-22.0 * abs(l.y)) * exp(-1.5 * l.x * l.x);
    s.m = (exp(-14.0 * dot(l, l)) + star * 0.5) * mix(1.0, tw, mTwinkle);
    s.c = vec4(mix(unpm(atlasAt(p.tile, kTileCentre), vec3(1.0)), vec3(1.0), 0.35) * 1.6, 1.0);
    s.emissive = 1.0;
}

// A spark streak: a bright head with a tail behind it, cooling from white
// through orange to red.
void spark(Local p, inout Surface s)
{
    vec2 e = p.spd > 1e-4 ? p.vP / p.spd : vec2(0.0, 1.0);
    vec2 q = vec2(dot(p.dp, e), e.x * p.dp.y - e.y * p.dp.x) / p.sz;
    float len = 1.0 + mStretch * p.spd * 14.0 + p.blurLen;
    float along = clamp(q.x / len, -1.0, 0.3);
    s.m = exp(-6.0 * q.y * q.y) * smoothstep(-1.0, -0.2, along) * (1.0 - smoothstep(0.0, 0.3, q.x / len));
    s.m *= mix(1.0, 0.7 + 0.3 * sin(ptime * 30.0 + 7.0 * p.ph), mTwinkle);
    float cool = smoothstep(0.0, 1.0, p.age / max(mLife, 1e-3));
    vec3 hot = mix(unpm(atlasAt(p.tile, kTileCentre), vec3(1.0, 0.7, 0.3)), vec3(1.0, 0.95, 0.8), 0.4) * 1.8;
    s.c = vec4(mix(hot, vec3(1.0, 0.35, 0.08), cool * 0.6), 1.0);
    s.emissive = 1.0;
}

// A round grain.
void grain(Local p, inout Surface s)
{
    s.m = 1.0 - smoothstep(0.7, 1.0, length(p.l));
    s.c = vec4(unpm(atlasAt(p.tile, kTileCentre), vec3(0.7)) * (0.8 + 0.4 * h21(vec2(float(p.i), 3.0))), 1.0);
}

// A pixel block, neither turned nor foreshortened.
void block(Local p, inout Surface s)
{
    vec2 lq = p.dp / p.sz;
    float d = max(abs(lq.x), abs(lq.y));
    s.m = d <= 0.7 ? 1.0 : 0.0;
    s.thick = d >= 0.55 ? 0.4 : 0.0;
    s.c = atlasAt(p.tile, clamp(lq * 0.5 + 0.5, 0.02, 0.98));
}

// Every value of mShape that names no other shape draws a block.
bool drawsBlock(int shape)
{
    return shape < kShapeShard || shape > kShapeGrain;
}

void main()
{
    // An aspect of 0 (never sent) would divide by zero below.
    float asp = max(aspect, 1e-3);
    vec2 uv = (gl_FragCoord.xy - outputOrigin) / outputSize;
    vec4 f = texture(fxTex, uv);
    vec2 P = vec2(uv.x * asp, uv.y);
    vec2 ctr = vec2(asp * 0.5, 0.5);
    bool shiny = mShape == kShapePolygon || mShape == kShapeDrop || mShape == kShapeBlock;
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
            Placed piece = place(i, ctr, asp);
            vec2 dp0 = P - piece.cp;

            // Floor contact shadow, wider than the piece's reach.
            float hgt = piece.s0.y - kFloorY;
            if (shadowRow && hgt < 0.2) {
                float alive = piece.s1.x >= 0.001 ? 1.0 : 0.0;
                vec2 sp = vec2(P.x - piece.cp.x, (P.y - kFloorY) * 5.0);
                float spread = exp(-dot(sp, sp) / max(2.0 * piece.sz0 * piece.sz0, 1e-6));
                floorShadow = max(floorShadow, spread * exp(-max(hgt, 0.0) * 12.0) * alive * 0.5);
            }

            if (pieceReaches(piece, dp0))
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
        Placed piece = place(i, ctr, asp);
        vec2 pos = piece.s0.xy;
        float z = piece.s3.x;
        float persp = piece.persp;
        vec2 cp = piece.cp;

        vec4 s1 = piece.s1;
        float life = s1.x;
        if (!(life > 0.0))
            continue;
        // A Digital piece blinks out in about 18 % of the fifteenths of a second.
        if (drawsBlock(mShape)) {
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

        Local p;
        p.i = i;
        p.vP = piece.vP;
        p.spd = piece.spd;
        p.ph = piece.s2.y;
        p.age = (1.0 - life) * mLife;
        float endB = endBlur(life);  // melting into a blur at the end
        p.sz = grownSize(piece.sz0, life);

        // Flutter: the side-to-side sway of falling leaves.
        vec2 fl = vec2(mFlutA / max(mFlutW, 1e-3) * sin(mFlutW * p.age + p.ph), 0.0) * persp;
        p.dp = P - cp - fl;

        // Motion blur over one frame of shutter: longer along the motion.
        // Drops and sparks stretch by their own rule instead.
        p.blurLen = blurLength(p.spd, p.sz);
        if (p.spd > 1e-4 && mShape != kShapeDrop && mShape != kShapeSpark) {
            vec2 e = p.vP / p.spd;
            p.dp -= e * dot(p.dp, e) * (1.0 - 1.0 / (1.0 + p.blurLen));
        }

        // Digital blocks: the centre snaps to a grid of the piece's own size.
        if (mQuant > 0.5) {
            float cell = max(p.sz, 0.004);
            p.dp = P - (floor(cp / cell) + 0.5) * cell;
        }

        float ang = s1.z;
        float tilt = piece.s3.z;
        if (mFlutW > 0.0) {
            ang += 0.7 * sin(mFlutW * p.age + 1.3 * p.ph);
            tilt += 0.9 * sin(0.7 * mFlutW * p.age + p.ph);
        }
        float ct = cos(tilt);
        // Seen edge-on a piece is thin; leaves glide mostly face-on.
        p.fore = max(abs(ct), mShape == kShapeLeaf ? 0.38 : 0.2);

        float ca = cos(ang);
        float sa = sin(ang);
        p.l = vec2(ca * p.dp.x + sa * p.dp.y, -sa * p.dp.x + ca * p.dp.y) / p.sz;
        p.lf = vec2(p.l.x / p.fore, p.l.y);
        p.tile = atlasTile(i);
        p.tuv = clamp(p.lf * 0.5 + 0.5, 0.02, 0.98);

        Surface s;
        s.m = 0.0;
        s.c = vec4(0.0);
        s.thick = 0.0;
        s.emissive = 0.0;
        s.n = normalize(vec3(ca * sin(tilt), sa * sin(tilt), ct));
        s.dif = abs(dot(s.n, kKeyLight));  // both faces take light
        s.backside = ct < 0.0 ? 0.62 : 1.0;

        if (mShape == kShapeShard)
            shard(p, s);
        else if (mShape == kShapePolygon)
            polygon(p, s);
        else if (mShape == kShapeLeaf)
            leaf(p, s);
        else if (mShape == kShapeDrop)
            drop(p, env, s);
        else if (mShape == kShapeCloud)
            cloud(p, s);
        else if (mShape == kShapeLight)
            light(p, s);
        else if (mShape == kShapeSpark)
            spark(p, s);
        else if (mShape == kShapeGrain)
            grain(p, s);
        else
            block(p, s);

        // Lit like an object in the room; self-lit pieces and drops (which
        // have their own shading) skip this.
        if (s.emissive < 0.5 && mShape != kShapeDrop) {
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
        s.c.rgb *= 0.72 + 0.56 * fract(p.ph * 3.17);

        float m = s.m;
        if (mShape == kShapeCloud) {
            // Gas keeps its mass over a growing area.
            float grow = 1.0 + mExpand * (1.0 - life);
            m /= grow * grow;
        } else if (mShape == kShapeLight) {
            // Inverse-square halo of a light.
            m += 0.18 / (1.0 + 10.0 * dot(p.l, p.l));
        }

        // End of life: the edges soften into a blur while the piece fades.
        float rb = length(p.lf);
        float blob = 0.85 * exp(-1.6 * rb * rb);
        m = mix(m, min(m, blob) + 0.35 * blob, endB) * (1.0 - 0.85 * endB);

        // Depth: near and far pieces a touch out of focus, far ones dimmer.
        float dof = clamp(abs(z) * 0.35, 0.0, 0.6);
        m *= 1.0 - dof * 0.35;
        if (z > 0.0)
            s.c.rgb *= 1.0 - clamp(z * 0.18, 0.0, 0.45);

        // Fade in and out.
        m *= smoothstep(0.0, 0.3, life) / (1.0 + p.blurLen * 0.3);
        if (!(m > kLeastMass))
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
