#version 410 core
// Debris drawing where no piece touches the pixel: the effect picture alone
// (render size, scaled up by the linear filter), written exactly as the
// drawing pass (debris_draw.frag) writes it with nothing in front of it or
// behind it. This pass fills the output first; the drawing pass then
// overwrites the pixels that pieces or their floor shadows touch and discards
// the others, which a software rasteriser turns into skipped work.
uniform sampler2D fxTex;     // the effect picture, premultiplied
uniform vec2 outputOrigin;   // the output's viewport: uv is the pixel's place in it
uniform vec2 outputSize;
out vec4 fragColor;

void main()
{
    // As the drawing pass finds it, to the last bit.
    vec2 uv = (gl_FragCoord.xy - outputOrigin) / outputSize;
    vec4 o = texture(fxTex, uv);
    float alpha = clamp(o.a, 0.0, 1.0);
    fragColor = vec4(clamp(o.rgb, vec3(0.0), vec3(alpha)), alpha);
}
