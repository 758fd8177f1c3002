#version 410 core
// Mask pass: reduces the input to the person field at field size.
// r = person mask (mean of four taps), a = premultiplied luma; g and b are
// filled by the blur passes. A second output gives the motion pass the mean
// luma of the same four taps as read, without dividing by alpha (it differs
// from a where a host texture has colour at alpha 0), so that the motion pass
// need not read them again; without a second target it is dropped.
uniform sampler2D inputTexture;
uniform vec2 maxUV;
uniform vec2 fieldTexel;
uniform float maskMode;   // 0 alpha, 1 luma key, 2 whole frame
uniform float lumaKey;
in vec2 uv;
layout(location = 0) out vec4 fragColor;
layout(location = 1) out vec4 motionLuma;  // r: luma for the motion pass

const vec3 kLumaWeights = vec3(0.299, 0.587, 0.114);

void main()
{
    int mode = int(maskMode + 0.5);
    vec2 o = fieldTexel * 0.25;
    vec2 taps[4] = vec2[4](vec2(-o.x, -o.y), vec2(o.x, -o.y), vec2(-o.x, o.y), vec2(o.x, o.y));

    float m = 0.0;
    float l = 0.0;
    float moving = 0.0;
    for (int i = 0; i < 4; ++i) {
        // Clamped before scaling by maxUV: never reads outside the visible image.
        vec4 c = texture(inputTexture, clamp(uv + taps[i], 0.0, 1.0) * maxUV);
        moving += dot(c.rgb, kLumaWeights);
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
    motionLuma = vec4(0.25 * moving, 0.0, 0.0, 1.0);
}
