#version 410 core
// What every debris program shares, put in front of each of them when they
// are embedded (CMakeLists.txt). The numbers are the C++ constants of
// framework/DebrisMaterials.h, whose names the comments give; a test reads
// them back from a compiled program and compares.
//
// Piece i lives in texel (i, 0) of the four 96 x 1 state textures:
//   stage 0  pos.xy (uv), vel.xy (uv per second)
//   stage 1  life (1 at spawn .. 0 dead), gravity, angle, spin
//   stage 2  size (half-extent in frame heights), phase seed, spawned (1 in
//            the spawn frame), life scale
//   stage 3  depth z (frame heights, negative towards the camera), depth
//            speed, tilt, tilt speed
// and its atlas tile is column i mod 12, row i div 12 of the 12 x 8 atlas.

const int kPieces = 96;           // kDebrisPieces
const int kAtlasColumns = 12;     // kDebrisAtlasColumns
const int kAtlasRows = 8;         // kDebrisAtlasRows
const vec2 kAtlasTiles = vec2(float(kAtlasColumns), float(kAtlasRows));
const int kPiecesPerChannel = 24; // kDebrisPiecesPerTileChannel: the tile list's bits per channel
const float kCamera = 2.0;        // kDebrisCamera: camera distance in frame heights
const float kFloorY = 0.03;       // kDebrisFloor: the floor's height in uv

// The shapes a material's pieces are drawn in (DebrisShape, the `mShape`
// uniform); any other value draws a block.
const int kShapeShard = 0;
const int kShapePolygon = 1;
const int kShapeLeaf = 2;
const int kShapeDrop = 3;
const int kShapeCloud = 4;
const int kShapeLight = 5;
const int kShapeSpark = 6;
const int kShapeGrain = 7;
const int kShapeBlock = 8;

// The pieces' random numbers: 0..1 from two numbers.
float h21(vec2 p)
{
    p = fract(p * vec2(123.34, 456.21));
    p += dot(p, p + 45.32);
    return fract(p.x * p.y);
}

bool finite(vec4 v)
{
    return !any(isnan(v)) && !any(isinf(v));
}

// The atlas tile of piece i: its column and row.
vec2 atlasTile(int i)
{
    return vec2(float(i % kAtlasColumns), float(i / kAtlasColumns));
}
