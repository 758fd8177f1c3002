// Debris simulation: advances the 96 pieces by one frame step. One fragment
// per piece (texel i of the 96 x 1 targets), drawn once into the four stages
// of the next set at once (outputs 0..3, the stages as debris_common.glsl,
// embedded before this text, lists them).
uniform sampler2D fxTex;      // this frame's effect picture (premultiplied)
uniform sampler2D s0Tex;
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;
uniform sampler2D physTex;    // rg body velocity
uniform sampler2D fieldTex;   // r mask, g small blur, b wide blur
uniform sampler2D motionTex;  // r motion trail (the mask field when the effect has no motion)
uniform float useMotion;
uniform float dt;
uniform float amount;
uniform float inertia;
uniform float seed;
uniform float aspect;
uniform float mG, mTau, mInherit, mPop, mSpin, mLife, mSizeMin, mSizeMax, mSpawn, mDrip, mTurb, mSizeBy, mRest,
    mFric, mCollide, mFloor;
in vec2 uv;
layout(location = 0) out vec4 stage0;
layout(location = 1) out vec4 stage1;
layout(location = 2) out vec4 stage2;
layout(location = 3) out vec4 stage3;

const float kGradientStep = 0.004;
const int kCandidates = 24;

// Central difference of the wide blur: points into the body.
vec2 wideGradient(vec2 q)
{
    vec2 ex = vec2(kGradientStep, 0.0), ey = vec2(0.0, kGradientStep);
    return vec2(texture(fieldTex, q + ex).b - texture(fieldTex, q - ex).b,
                texture(fieldTex, q + ey).b - texture(fieldTex, q - ey).b);
}

void main()
{
    int i = clamp(int(gl_FragCoord.x), 0, kPieces - 1);
    float fi = float(i);
    float asp = max(aspect, 1e-4);
    vec2 toUV = vec2(1.0 / asp, 1.0);

    vec4 S0 = texelFetch(s0Tex, ivec2(i, 0), 0);
    vec4 S1 = texelFetch(s1Tex, ivec2(i, 0), 0);
    vec4 S2 = texelFetch(s2Tex, ivec2(i, 0), 0);
    vec4 S3 = texelFetch(s3Tex, ivec2(i, 0), 0);
    // A piece whose state is not a finite number can be neither drawn nor
    // bounded by the culling: it is dead, its whole state zero, so that no
    // screen tile lists it (as a dead piece it may break off anew).
    if (!finite(S0) || !finite(S1) || !finite(S2) || !finite(S3))
        S0 = S1 = S2 = S3 = vec4(0.0);
    vec2 pos = S0.xy, vel = S0.zw;
    float life = S1.x, grav = S1.y, ang = S1.z, spin = S1.w;
    float size = S2.x, sd = S2.y, spawned = 0.0, lifeScale = S2.w;
    float lifeS = lifeScale > 0.1 ? lifeScale : 1.0;
    float z = S3.x, vz = S3.y, tilt = S3.z, tspd = S3.w;

    if (life > 0.0) {
        // Drag towards the terminal velocity, solved exactly: the motion does
        // not depend on the frame rate. Bigger pieces are heavier for their area.
        float sizeMid = 0.5 * (mSizeMin + mSizeMax);
        float tau = max(mTau * clamp(size / max(sizeMid, 1e-4), 0.35, 2.8), 1e-4);
        float k = exp(-dt / tau);
        vec2 gv = vec2(0.0, -grav * tau);
        vec2 v0 = vel;
        vel = gv + (v0 - gv) * k;
        vel += vec2(h21(vec2(fi, seed)) - 0.5, h21(vec2(seed, fi + 5.0)) - 0.5) * mTurb * toUV * sqrt(dt) * 4.0;
        pos += gv * dt + (v0 - gv) * tau * (1.0 - k);

        // The moving body: a piece at its depth bounces off it and takes the
        // limb's momentum, then is pushed back out.
        float age = (1.0 - life) * mLife;
        if (mCollide > 0.0 && age > 0.08 && abs(z) < 0.28) {
            vec4 Fc = texture(fieldTex, pos);
            if (Fc.r > 0.5) {
                vec2 gn = wideGradient(pos);
                vec2 gP = vec2(gn.x / asp, gn.y);
                float gl = length(gP);
                if (gl > 1e-6) {
                    vec2 n = -gP / gl;
                    vec2 vP = vec2(vel.x * asp, vel.y);
                    vec2 bP = texture(physTex, pos).rg * 1.6;
                    bP.x *= asp;
                    vec2 vr = vP - bP;
                    float vn = dot(vr, n);
                    if (vn < 0.0) {
                        vec2 vt = vr - vn * n;
                        float r = mRest * mCollide;
                        float fr = mFric * mCollide;
                        vr = -r * vn * n + vt * (1.0 - fr);
                        spin += (vt.x * n.y - vt.y * n.x) * 40.0 * fr;
                        tspd += abs(vn) * 6.0 * fr;
                        vP = bP + vr;
                        vel = vec2(vP.x / asp, vP.y);
                    }
                    float pen = max((Fc.g - 0.5) * 0.03, 0.0) + 0.004;
                    pos += vec2(n.x / asp, n.y) * pen * mCollide;
                }
            }
        }

        // The floor: bounce, settle, slide, lie down flat.
        if (mFloor > 0.5 && mCollide > 0.0 && grav > 0.05) {
            float fy = kFloorY + 0.5 * size;
            if (pos.y < fy) {
                pos.y = fy;
                if (vel.y < 0.0) {
                    vel.y = -vel.y * mRest;
                    if (vel.y < 0.06) vel.y = 0.0;
                    vel.x *= 1.0 - 0.7 * mFric;
                    spin *= 0.4;
                    tspd *= 0.3;
                }
                vel.x *= exp(-dt * 6.0 * mFric);
                tilt = mix(tilt, floor(tilt / 3.14159 + 0.5) * 3.14159, 0.25);
            }
        }

        // The frame sides are walls.
        if (mCollide > 0.0) {
            if (pos.x < 0.0 && vel.x < 0.0) { pos.x = 0.0; vel.x = -vel.x * mRest; }
            if (pos.x > 1.0 && vel.x > 0.0) { pos.x = 1.0; vel.x = -vel.x * mRest; }
        }

        vz *= k;
        z = clamp(z + vz * dt, -1.1, 3.0);

        ang += spin * dt;
        spin *= exp(-dt / 1.5);
        tilt += tspd * dt;
        tspd *= exp(-dt / 2.0);

        life -= dt / max(mLife * lifeS, 1e-4);
        // Written as "not inside" so that a position that is not a number dies too.
        if (!(pos.x >= -0.2 && pos.x <= 1.2 && pos.y >= -0.2 && pos.y <= 1.35)) life = 0.0;
    } else if (h21(vec2(fi, seed)) < min(amount * 0.6 * mSpawn, 0.95)) {
        // A dead piece breaks off the outline of the moving body where the
        // effect's picture is mostly opaque; the first candidate that qualifies wins.
        for (int kc = 0; kc < kCandidates; ++kc) {
            float fk = float(kc);
            vec2 c = vec2(h21(vec2(fi * 1.37 + fk, seed * 1.1)), h21(vec2(fk * 2.11 + fi, seed * 1.7 + 3.0)));
            vec2 bv = texture(physTex, c).rg * 1.6;
            float spd = length(vec2(bv.x * asp, bv.y));
            float edge = 1.0 - abs(texture(fieldTex, c).b - 0.5) * 2.0;
            float mot = useMotion > 0.5 ? texture(motionTex, c).r : 1.0;
            if (edge < 0.35 || mot < 0.3 || texture(fxTex, c).a < 0.6) continue;

            vec2 gn = wideGradient(c);
            float gnl = length(gn);
            vec2 nout = gnl > 1e-5 ? -gn / gnl : vec2(0.0);
            bool drip = mDrip > 0.0 && nout.y < -0.55 && spd < 0.15;
            if (spd < 0.15 && !drip) continue;  // only a moving body sheds
            if (drip && h21(vec2(fi + 3.0, seed * 2.3)) > 0.25) continue;

            vec4 hh = vec4(h21(vec2(fi, seed + 7.0)), h21(vec2(fi + 9.0, seed)), h21(vec2(seed, fi * 3.0)),
                           h21(vec2(seed * 0.7, fi + 11.0)));
            float strong = smoothstep(0.15, 1.2, spd);

            pos = c;
            z = 0.0;
            life = 1.0;
            ang = 0.0;
            tilt = 0.0;
            vec2 B = bv * mInherit * inertia;
            if (drip) {
                vel = vec2(0.0, -0.05);
                vz = 0.0;
            } else {
                vel = B + nout * (mPop * (0.6 + 0.8 * hh.z) * (0.5 + strong)) * toUV * inertia +
                      (hh.xy - 0.5) * vec2(0.14 / asp, 0.14) * (0.5 + strong);
                vz = (hh.w - 0.5) * 2.0 * (mPop * 1.8 + 0.15) * (0.4 + strong) * inertia;
            }
            grav = (mG >= 0.0 && mG < 0.5) ? 0.02 + 0.12 * hh.x : mG * (0.8 + 0.4 * hh.x);
            spin = (hh.y - 0.5) * 2.0 * mSpin * (0.5 + strong);
            tspd = (hh.z - 0.5) * 2.0 * (mSpin * 1.2 + 0.4) * (0.4 + strong);

            // A wide log-normal spread of sizes: tiny bits and a few big chunks.
            float sMid = 0.5 * (mSizeMin + mSizeMax);
            float target = mSizeBy >= 0.0 ? mSizeMax : mSizeMin;
            size = mix(sMid, target, strong * abs(mSizeBy)) * (0.65 + 0.7 * hh.z);
            size *= exp((hh.w - 0.5) * 1.9);
            size = clamp(size, 0.4 * mSizeMin, 2.0 * mSizeMax);

            // Light pieces are flung harder, heavy ones lag.
            if (!drip) {
                float massK = clamp(size / max(sMid, 1e-4), 0.4, 2.5);
                vel = (vel - B) / sqrt(massK) + B * (0.7 + 0.6 * fract(hh.y * 5.3));
            }
            lifeScale = 0.6 + 0.8 * fract(hh.x * 7.31 + hh.w);
            sd = hh.x * 97.0;
            spawned = 1.0;
            break;
        }
    }

    vec4 next[4] = vec4[4](vec4(pos, vel), vec4(max(life, 0.0), grav, ang, spin), vec4(size, sd, spawned, lifeScale),
                           vec4(z, vz, tilt, tspd));
    // The same for a state that this step took out of range.
    if (!finite(next[0]) || !finite(next[1]) || !finite(next[2]) || !finite(next[3]))
        next = vec4[4](vec4(0.0), vec4(0.0), vec4(0.0), vec4(0.0));
    stage0 = next[0];
    stage1 = next[1];
    stage2 = next[2];
    stage3 = next[3];
}
