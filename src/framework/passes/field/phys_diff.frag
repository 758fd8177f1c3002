#version 410 core
// Differences of the tracked signal, once per field texel, for the flow
// window of the physics pass:
//   r = signal one texel right minus one texel left,
//   g = signal one texel up minus one texel down,
//   b = signal now minus the previous frame's, a = 0.
// Neighbours beyond the border repeat the edge texel (clamp to edge), as
// sampling the signal there would. The physics pass samples this picture
// bilinearly: filtering is linear and the offsets are whole texels, so a
// sample of a difference equals the difference of samples, except beyond the
// centre of an edge texel, which the physics pass weights for.
uniform sampler2D fieldTex;  // newest mask field
uniform sampler2D physVTex;  // previous spring picture: b, a the previous soft mask and luma
out vec4 fragColor;

// The tracked signal: the soft mask with a little luma.
float signalNow(ivec2 texel)
{
    vec4 f = texelFetch(fieldTex, texel, 0);
    return 0.75 * f.g + 0.25 * f.a;
}

float signalBefore(ivec2 texel)
{
    vec4 v = texelFetch(physVTex, texel, 0);
    return 0.75 * v.b + 0.25 * v.a;
}

void main()
{
    ivec2 last = textureSize(fieldTex, 0) - 1;
    ivec2 at = min(ivec2(gl_FragCoord.xy), last);
    ivec2 left = ivec2(max(at.x - 1, 0), at.y);
    ivec2 right = ivec2(min(at.x + 1, last.x), at.y);
    ivec2 down = ivec2(at.x, max(at.y - 1, 0));
    ivec2 up = ivec2(at.x, min(at.y + 1, last.y));
    fragColor = vec4(signalNow(right) - signalNow(left),
                     signalNow(up) - signalNow(down),
                     signalNow(at) - signalBefore(at),
                     0.0);
}
