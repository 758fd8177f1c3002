// The mask and motion passes as they were before the mask pass handed its
// luma to the motion pass, which read the same four input taps again. Kept to
// show that the leaner passes give the same fields.
#pragma once

namespace passtest {

inline const char kPreviousMaskFS[] = R"(#version 410 core
// Mask pass: reduces the input to the person field at field size.
// r = person mask (mean of four taps), a = premultiplied luma; g and b are
// filled by the blur passes.
uniform sampler2D inputTexture;
uniform vec2 maxUV;
uniform vec2 fieldTexel;
uniform float maskMode;   // 0 alpha, 1 luma key, 2 whole frame
uniform float lumaKey;
in vec2 uv;
out vec4 fragColor;

const vec3 kLumaWeights = vec3(0.299, 0.587, 0.114);

void main()
{
    int mode = int(maskMode + 0.5);
    vec2 o = fieldTexel * 0.25;
    vec2 taps[4] = vec2[4](vec2(-o.x, -o.y), vec2(o.x, -o.y), vec2(-o.x, o.y), vec2(o.x, o.y));

    float m = 0.0;
    float l = 0.0;
    for (int i = 0; i < 4; ++i) {
        // Clamped before scaling by maxUV: never reads outside the visible image.
        vec4 c = texture(inputTexture, clamp(uv + taps[i], 0.0, 1.0) * maxUV);
        vec3 s = c.a > 1e-4 ? c.rgb / c.a : vec3(0.0);
        float y = dot(s, kLumaWeights);
        float mm = c.a;
        if (mode == 1)
            mm = smoothstep(lumaKey - 0.04, lumaKey + 0.04, y) * step(1e-4, c.a);
        else if (mode == 2)
            mm = 1.0;
        m += mm;
        l += y * c.a;
    }
    fragColor = vec4(m * 0.25, 0.0, 0.0, l * 0.25);
}
)";

// Luma here is read straight from the premultiplied input, with no division by alpha, over the
// same four taps. It is compared with b of prevTex, so prevTex must be this pass's own output from
// the last frame. With sens 1 the ramp runs from 0.012 to 0.05, so a luma change of 0.05 gives raw
// 1. When warm is 0, raw is 0 and only the decaying trail remains, itself half the texel's own
// trail and half its four neighbours' mean.
inline const char kPreviousMotionFS[] = R"(#version 410 core
// Motion field: r = fading, spreading trail of motion, g = raw motion of this
// frame, b = luma of the input (the next frame's reference), a = 1.
uniform sampler2D inputTexture;
uniform sampler2D prevTex;
uniform vec2 maxUV;
uniform vec2 fieldTexel;
uniform float sens;
uniform float decay;
uniform float warm;
in vec2 uv;
out vec4 fragColor;

const vec3 kLumaWeights = vec3(0.299, 0.587, 0.114);

// Luma of the premultiplied input as read, inside the visible image.
float inputLuma(vec2 q)
{
    return dot(texture(inputTexture, clamp(q, 0.0, 1.0) * maxUV).rgb, kLumaWeights);
}

void main()
{
    vec2 o = fieldTexel * 0.25;
    float Lc = 0.25 * (inputLuma(uv + vec2(-o.x, -o.y)) + inputLuma(uv + vec2(o.x, -o.y)) +
                       inputLuma(uv + vec2(-o.x, o.y)) + inputLuma(uv + vec2(o.x, o.y)));

    vec4 p = texture(prevTex, uv);
    // Sensitivity outside 0..1 would bring the two smoothstep edges together
    // (a division by zero inside smoothstep); the range the host shows is kept.
    float thr = mix(0.14, 0.012, clamp(sens, 0.0, 1.0));
    float raw = smoothstep(thr, thr * 2.5 + 0.02, abs(Lc - p.b)) * warm;

    // A little spatial spread, so moving limbs read as solid regions.
    float nb = 0.25 * (texture(prevTex, uv + vec2(fieldTexel.x, 0.0)).r +
                       texture(prevTex, uv - vec2(fieldTexel.x, 0.0)).r +
                       texture(prevTex, uv + vec2(0.0, fieldTexel.y)).r +
                       texture(prevTex, uv - vec2(0.0, fieldTexel.y)).r);
    float hist = max(raw, mix(p.r, nb, 0.5) * decay);

    fragColor = vec4(hist, raw, Lc, 1.0);
}
)";

}  // namespace passtest
