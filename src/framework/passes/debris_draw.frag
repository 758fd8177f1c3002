#version 410 core
// Debris drawing: the effect picture with the live pieces, over the host
// viewport. Stand-in until the full drawing lands: it draws the effect
// picture alone, and declares and reads every input of the full program so
// that the pipeline sets the same interface.
uniform sampler2D fxTex;     // unit 0: the effect picture (premultiplied, render size)
uniform sampler2D atlasTex;  // unit 1: the piece atlas just written
uniform sampler2D s0Tex;     // units 2..5: the piece state just written
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;
uniform float aspect;
uniform float ptime;
uniform float lastDt;
uniform float mLife, mStretch, mExpand, mTwinkle, mAdditive, mQuant, mFlutA, mFlutW;
uniform int mShape;
in vec2 uv;
out vec4 fragColor;

void main()
{
    vec4 f = texture(fxTex, uv);
    vec4 inputs = texture(atlasTex, uv) + texelFetch(s0Tex, ivec2(0), 0) + texelFetch(s1Tex, ivec2(0), 0) +
                  texelFetch(s2Tex, ivec2(0), 0) + texelFetch(s3Tex, ivec2(0), 0);
    float values = aspect + ptime + lastDt + mLife + mStretch + mExpand + mTwinkle + mAdditive + mQuant + mFlutA +
                   mFlutW + float(mShape);
    float unused = clamp(dot(inputs, vec4(1.0)) + values, -1.0, 1.0) * 0.0;
    float a = clamp(f.a + unused, 0.0, 1.0);
    fragColor = vec4(clamp(f.rgb, vec3(0.0), vec3(a)), a);
}
