#version 410 core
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
