
void main()
{
    vec2 uv0 = i_uv / maxUV;
    fxUV = i_uv;
    fxUV0 = i_uv;
#if FX_GENERIC_INERTIA
    if( Inertia > 0.0 )
    {
        // A lean variant keeps one of the two ways and compiles the other out.
#ifndef FX_INERTIA_FIELD
#define FX_INERTIA_FIELD 1
#endif
#ifndef FX_INERTIA_TAPS
#define FX_INERTIA_TAPS 1
#endif
#if FX_INERTIA_FIELD && FX_INERTIA_TAPS
        bool fromField = fxInertiaPre > 0.5;
#else
        const bool fromField = FX_INERTIA_FIELD != 0;
#endif
        vec2 Dm;
        if( fromField )
        {
            Dm = texture( inertiaField, clamp( uv0, 0.0, 1.0 ) ).rg;
        }
        else
        {
            // Nine golden-angle taps over a disc of 0.04 frame heights.
            float yx = resolution.y / max( resolution.x, 1.0 );
            vec2 sum = inertiaD( uv0 ) * 2.0;
            for( int k = 1; k < 9; ++k )
            {
                float a = 2.39996 * float( k );
                float r = 0.04 * sqrt( float( k ) / 8.0 );
                sum += inertiaD( uv0 + vec2( cos( a ) * r * yx, sin( a ) * r ) );
            }
            Dm = sum / 10.0;
        }
        float dl = length( Dm );
        if( dl > 0.02 ) Dm *= 0.02 / dl;
        // A body at rest shows no jitter.
        Dm *= smoothstep( 0.0015, 0.005, dl );
        fxUV = i_uv - Dm * Inertia * maxUV;
    }
#endif
    fxMainKiv();
#if FX_MAKE_3D
    // Far out-of-range values (a Studio_3D of 11) push the relief above 1,
    // which a float host framebuffer would keep: guarded like the body.
    if( Studio_3D > 0.001 )
        fragColor = safePM( make3DPM( fragColor, uv0, Studio_3D * 0.9, Studio_3D * 0.6, Studio_3D * 0.7 ) );
#endif
#if FX_MOTION_REVEAL
    if( Motion_Mode > 0.5 && Motion > 0.001 )
    {
        // revealField is laid out like the input texture: sampled at i_uv.
        float mv = smoothstep( 0.02, 0.5, texture( revealField, i_uv ).r );
        fragColor = mix( srcPM( uv0 ), fragColor, mix( 1.0, mv, Motion ) );
    }
#endif
#if FX_BRAND
    fragColor = brandScreen( fragColor, uv0 );
#endif
}
