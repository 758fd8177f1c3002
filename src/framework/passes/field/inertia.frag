#version 410 core
// Low-pass of the inertial displacement for big outputs: a 9-tap golden-angle
// disc of radius 0.04 frame heights, circular on screen. rg = displacement.
uniform sampler2D physTex;
uniform float aspYX;  // host viewport height / width
in vec2 uv;
out vec4 fragColor;

void main()
{
    vec2 sum = vec2(0.0);
    float total = 0.0;
    for (int k = 0; k < 9; ++k) {
        float a = 2.39996 * float(k);
        float r = k == 0 ? 0.0 : 0.04 * sqrt(float(k) / 8.0);
        vec2 o = vec2(cos(a) * r * aspYX, sin(a) * r);
        float w = k == 0 ? 2.0 : 1.0;
        sum += texture(physTex, clamp(uv + o, 0.0, 1.0)).ba * w;
        total += w;
    }
    fragColor = vec4(sum / total, 0.0, 1.0);
}
