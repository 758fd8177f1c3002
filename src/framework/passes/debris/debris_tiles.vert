#version 410 core
// Debris drawing geometry: two triangles per screen tile of the output, in
// the order of the tile list (row by row from the bottom), drawn without
// vertex data (six vertices per tile, found from gl_VertexID). A tile that
// lists no piece collapses to one point outside the view, so the drawing
// program (debris_draw.frag) runs only over the tiles that a piece or a floor
// shadow can reach. It finds uv from the pixel's position: nothing to pass on.
uniform sampler2D tileTex;   // per tile: the listed pieces (debris_cull.frag)
uniform vec2 outputSize;     // the host viewport, pixels
uniform float tilePixels;    // side of a tile, pixels

const vec2 kCorners[6] = vec2[6](vec2(0.0, 0.0), vec2(1.0, 0.0), vec2(1.0, 1.0),
                                 vec2(0.0, 0.0), vec2(1.0, 1.0), vec2(0.0, 1.0));

void main()
{
    int columns = textureSize(tileTex, 0).x;
    int index = gl_VertexID / 6;
    ivec2 tile = ivec2(index % columns, index / columns);
    if (texelFetch(tileTex, tile, 0) == vec4(0.0)) {
        // All six at one point beyond the clip volume: nothing is drawn.
        gl_Position = vec4(2.0, 2.0, 0.0, 1.0);
        return;
    }
    // The last row and column end at the output's edge.
    vec2 corner = min((vec2(tile) + kCorners[gl_VertexID % 6]) * tilePixels, outputSize);
    gl_Position = vec4(corner / outputSize * 2.0 - 1.0, 0.0, 1.0);
}
