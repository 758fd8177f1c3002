#version 410 core
// Blit: draws a picture unchanged; when the target is larger than the picture
// the texture's linear filter does the up-scaling.
uniform sampler2D src;
in vec2 uv;
out vec4 fragColor;

void main()
{
    fragColor = texture(src, uv);
}
