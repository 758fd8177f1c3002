#version 410 core
// Reveal trail at input resolution: r = fading trail of motion, g = raw motion
// of this frame. A texel counts as moving when enough of its 3 x 3
// neighbourhood changed, so single noisy texels never reveal the effect.
uniform sampler2D curTex;
uniform sampler2D prevTex;
uniform sampler2D histTex;
uniform vec2 texel;
uniform float thr;
uniform float decay;
uniform float warm;
in vec2 uv;
out vec4 fragColor;

const vec3 kLumaWeights = vec3(0.299, 0.587, 0.114);

float changedAt(vec2 q)
{
    vec4 c = texture(curTex, q);
    vec4 p = texture(prevTex, q);
    float change = max(abs(dot(c.rgb, kLumaWeights) - dot(p.rgb, kLumaWeights)), 0.8 * abs(c.a - p.a));
    return step(thr, change);
}

void main()
{
    float n = 0.0;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i)
            n += changedAt(uv + vec2(i, j) * texel);
    float raw = smoothstep(2.5, 5.0, n) * warm;

    float hb = 0.5 * texture(histTex, uv).r +
               0.125 * (texture(histTex, uv + vec2(2.0 * texel.x, 0.0)).r +
                        texture(histTex, uv - vec2(2.0 * texel.x, 0.0)).r +
                        texture(histTex, uv + vec2(0.0, 2.0 * texel.y)).r +
                        texture(histTex, uv - vec2(0.0, 2.0 * texel.y)).r);
    float h = max(raw, hb * decay);

    fragColor = vec4(h, raw, 0.0, 1.0);
}
