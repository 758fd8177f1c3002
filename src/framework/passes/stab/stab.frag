#version 410 core
// Input stabilisation: smooths the input's alpha over time while keeping the
// current colour, so keyer flicker at the person's edges calms down but real
// changes of coverage pass at once. Output is premultiplied.
uniform sampler2D inputTexture;
uniform sampler2D prevTex;
uniform float amin;
uniform float warm;
in vec2 uv;
out vec4 fragColor;

void main()
{
    // The whole hardware texture, no maxUV: the stabilised picture replaces the
    // input and is addressed exactly like it by every later pass.
    vec4 c = texture(inputTexture, uv);
    vec4 p = texture(prevTex, uv);

    float k = clamp(amin + smoothstep(0.1, 0.45, abs(c.a - p.a)), 0.0, 1.0);
    float a = warm > 0.5 ? mix(p.a, c.a, k) : c.a;

    // Where the current pixel is nearly transparent its colour is unreliable;
    // the previous frame's colour keeps a fading edge from turning black.
    vec3 straight = vec3(0.0);
    if (c.a > 0.02)
        straight = c.rgb / c.a;
    else if (p.a > 0.001)
        straight = p.rgb / p.a;

    fragColor = vec4(straight * a, a);
}
