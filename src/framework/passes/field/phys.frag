#version 410 core
// Body physics at field size, one draw into two targets, both outputs from
// the same previous pictures. The flow reads the signal's differences that
// phys_diff.frag stored this frame, once per window position:
//   location 0 -> spring picture: rg spring velocity, b the soft mask g, a the
//                 luma a of this frame's field (the next frame's flow reference);
//   location 1 -> physics picture: rg body velocity, ba inertial displacement.
// Velocities are uv per second, displacements uv.
uniform sampler2D fieldTex;   // newest mask field
uniform sampler2D physTex;    // previous physics picture
uniform sampler2D physVTex;   // previous spring picture
uniform sampler2D diffTex;    // signal differences per texel (phys_diff.frag)
uniform vec2 fieldTexel;
uniform float dt;
uniform float warm;
uniform float inertia;
in vec2 uv;
layout(location = 0) out vec4 springColor;
layout(location = 1) out vec4 physicsColor;

const float kStiffness = 101.0;                        // about 1.6 Hz
const float kDamping = 2.0 * 0.35 * sqrt(kStiffness);  // damping ratio 0.35: visible overshoot

// How much of a stored spatial difference a window position q keeps.
// Sampling the signal one texel either side of q repeats the edge texel
// beyond the border, so past the centre of an edge texel that difference
// fades linearly to zero within one texel; a sample of the stored
// differences there still reads the edge texel's whole difference.
vec2 borderWeight(vec2 q, vec2 size)
{
    vec2 c = q * size - 0.5;  // texel coordinate, texel centres at whole numbers
    return clamp(min(c + 1.0, size - c), 0.0, 1.0);
}

void main()
{
    vec2 e = fieldTexel;
    // The frame step is at least 1/240 s; the floor only keeps a zero step
    // from dividing by zero.
    float h = max(dt, 1e-4);
    vec2 twoE = max(2.0 * e, vec2(1e-6));

    vec4 F = texture(fieldTex, uv);
    vec4 Pp = texture(physTex, uv);
    vec4 Vp = texture(physVTex, uv);

    // Lucas-Kanade over a 5 x 5 window (solves the aperture problem of normal
    // flow), one read of the stored differences per window position.
    vec2 size = vec2(textureSize(diffTex, 0));
    float Sxx = 0.0, Sxy = 0.0, Syy = 0.0, Sxt = 0.0, Syt = 0.0;
    for (int j = -2; j <= 2; ++j) {
        for (int i = -2; i <= 2; ++i) {
            vec2 q = uv + vec2(i, j) * e * 1.5;
            vec3 d = texture(diffTex, q).rgb;
            vec2 g = d.xy * borderWeight(q, size) / twoE;
            float t = d.z / h;
            float wq = exp(-float(i * i + j * j) * 0.25);
            Sxx += g.x * g.x * wq;
            Sxy += g.x * g.y * wq;
            Syy += g.y * g.y * wq;
            Sxt += g.x * t * wq;
            Syt += g.y * t * wq;
        }
    }

    float tr = Sxx + Syy;
    float lambda = 0.02 * tr + 0.001;  // Tikhonov regularisation
    float det = (Sxx + lambda) * (Syy + lambda) - Sxy * Sxy;
    vec2 vn = -vec2((Syy + lambda) * Sxt - Sxy * Syt, (Sxx + lambda) * Syt - Sxy * Sxt) / max(det, 1e-6);
    vn = clamp(vn, -4.0, 4.0);
    vn *= smoothstep(0.03, 0.09, length(vn));  // keying and sensor noise is no motion

    // Flow counts only where there is structure to track.
    float w = smoothstep(20.0, 200.0, tr) * warm;

    // Velocities from inside the body weigh more: limbs move as a whole.
    vec2 nbrSum = vec2(0.0);
    float nbrWeight = 0.0;
    for (int k = 0; k < 8; ++k) {
        float angle = 6.2831853 * float(k) / 8.0;
        vec2 q = uv + vec2(cos(angle), sin(angle)) * e * 2.5;
        float wk = 0.3 + texture(fieldTex, q).g;
        nbrSum += wk * texture(physTex, q).rg;
        nbrWeight += wk;
    }
    vec2 nbr = nbrSum / max(nbrWeight, 1e-4);

    // The body keeps its velocity longer than empty space.
    float inside = smoothstep(0.3, 0.7, F.g);
    float keep = exp(-h * mix(4.0, 1.5, inside));

    vec2 vel = mix(mix(nbr, Pp.rg, 0.35) * keep, vn, 0.6 * w) * warm;
    vec2 acc = clamp((vel - Pp.rg) / h, -6.0, 6.0);

    // The body's acceleration pushes the spring against the motion (lag); the
    // spring then swings back with overshoot.
    vec2 sv = Vp.rg + (-kStiffness * Pp.ba - kDamping * Vp.rg - 3.0 * inertia * acc) * h;
    vec2 D = clamp(Pp.ba + sv * h, -0.08, 0.08);

    springColor = vec4(sv * warm, F.g, F.a);
    physicsColor = vec4(vel, D * warm);
}
