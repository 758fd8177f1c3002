
// ---------------------------------------------------------------------------
// Kiv Lumivane: bars of one hue flicker over the person on 40 rows, striped
// by scan-lines and modulated by a sideways-shifted copy of the picture; the
// rest of the picture is dimmed by Keep.
// ---------------------------------------------------------------------------

void main()
{
    SETUP

    // Influence: the wide mask here and on a circle of Reach * 0.15 frame
    // heights around, so bars reach beyond the silhouette.
    float infl = field(uv).b;
    for (int i = 0; i < 6; ++i) {
        float angle = TAU * float(i) / 6.0;
        vec2 probe = vec2(cos(angle) / max(ASPECT(), 1e-6), sin(angle)) * Reach * 0.15;
        infl = max(infl, 0.8 * field(uv + probe).b);
    }

    float t = tick(Rate);
    float row = floor(uv.y * 40.0);
    vec3 h = hash32(vec2(row, t));

    // A row carries a bar when its random value is below 0.7 * Amount. Strictly
    // below: the hash of row 0 in time step 0 is exactly 0, and Amount 0 must
    // still draw no bar there (Rate 0 would keep that bar for good).
    float rowOn = h.x < 0.7 * Amount ? 1.0 : 0.0;

    // A span 0.2 to 0.7 wide from a random start; it may run past the right edge.
    float x0 = h.y;
    float x1 = x0 + 0.2 + 0.5 * h.z;
    float bar = rowOn * step(x0, uv.x) * step(uv.x, x1) * smoothstep(0.05, 0.3, infl);

    // Every second pixel row of the target, 70% of its 3-pixel cells.
    float scan = step(0.5, fract(gl_FragCoord.y / 2.0)) *
                 step(0.3, hash21(floor(gl_FragCoord.xy / vec2(3.0, 1.0)) + t));

    vec3 pc = hueRGB(Hue + (h.x - 0.5) * 0.08, 0.7) * (0.6 + 0.6 * scan);

    vec3 col = s * Keep;
    float al = a;

    vec3 sh = S(uv + vec2((h.z - 0.5) * 0.05, 0.0));
    col = mix(col, mix(pc, pc * luma(sh) * 2.0, 0.4), bar * (0.55 + 0.45 * scan));
    al = max(al, 0.9 * bar);

    fragColor = finish(col, al, uv);
}
