#version 410 core
// Echo capture: the visible part of the current input, resampled to the echo
// slot's size, so that echo frames hold only the picture and are read with
// plain uv.
uniform sampler2D inputTexture;
uniform vec2 maxUV;
in vec2 uv;
out vec4 fragColor;

void main()
{
    fragColor = texture(inputTexture, uv * maxUV);
}
