// Debris atlas: 12 x 8 tiles of 32 x 32 texels, piece i in column i mod 12,
// row i div 12 (embedded after debris_common.glsl). A piece that spawned in
// this frame takes a square of side 2 x size (frame heights) of the effect
// picture around its spawn point; every other tile keeps its picture.
uniform sampler2D fxTex;      // this frame's effect picture
uniform sampler2D prevAtlas;  // the atlas of the current set
uniform sampler2D s0Tex;      // stage 0 of the next set: the spawn point
uniform sampler2D s2Tex;      // stage 2 of the next set: size, spawned flag
uniform float aspect;
in vec2 uv;
out vec4 fragColor;

void main()
{
    vec2 t = clamp(floor(uv * kAtlasTiles), vec2(0.0), kAtlasTiles - 1.0);
    int i = int(t.y) * kAtlasColumns + int(t.x);
    vec4 S2 = texelFetch(s2Tex, ivec2(i, 0), 0);
    if (S2.z < 0.5) {
        fragColor = texelFetch(prevAtlas, ivec2(gl_FragCoord.xy), 0);
        return;
    }
    vec2 loc = fract(uv * kAtlasTiles) * 2.0 - 1.0;
    vec2 c = texelFetch(s0Tex, ivec2(i, 0), 0).xy;
    fragColor = texture(fxTex, c + loc * S2.x * vec2(1.0 / max(aspect, 1e-4), 1.0));
}
