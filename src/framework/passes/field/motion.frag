#version 410 core
// Motion field: r = fading, spreading trail of motion, g = raw motion of this
// frame, b = luma of the input (the next frame's reference), a = 1.
uniform sampler2D lumaTex;  // r: the mask pass's mean luma of its four input taps
uniform sampler2D prevTex;
uniform vec2 fieldTexel;
uniform float sens;
uniform float decay;
uniform float warm;
in vec2 uv;
out vec4 fragColor;

void main()
{
    // The luma of the premultiplied input as read, four taps inside the
    // visible image, taken by the mask pass at this texel (same size).
    float Lc = texelFetch(lumaTex, ivec2(gl_FragCoord.xy), 0).r;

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
