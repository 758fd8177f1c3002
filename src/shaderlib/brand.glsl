
// ---------------------------------------------------------- KivFX brand kit
// Editable text lines and a logo. An effect built with the brand kit fills
// these uniforms before its main draw; unbound they read as zero, which means
// no lines and no logo, and every function here is inert.
uniform sampler2D brandTex;      // text lines, one per horizontal band, coverage in r
uniform vec4 brandRow[16];       // per line: x used width in u, y band top v, z band bottom v, w width in line heights
uniform int brandLines;          // valid lines, at most 16
uniform sampler2D brandLogo;     // premultiplied, mipmapped, top row at v = 0
uniform vec4 brandLogoInfo;      // x loaded, y aspect (w / h), z placement, w opacity
uniform vec4 brandLogoPos;       // xy offset in screen fractions, z size, w line spacing

// Lines beyond the array never index it, whatever brandLines says.
bool _brandLineValid( int k ) { return k >= 0 && k < min( brandLines, 16 ); }
int _brandPlacement() { return int( floor( brandLogoInfo.z + 0.5 ) ); }

// ---- Text, measured in line heights
float brandW( int k ) { return _brandLineValid( k ) ? brandRow[k].w : 0.0; }

float brandInk( int k, vec2 q )
{
    if( !_brandLineValid( k ) ) return 0.0;
    vec4 row = brandRow[k];
    // Written as "inside" so that a NaN position counts as outside.
    if( !( q.y >= 0.0 && q.y <= 1.0 && q.x >= 0.0 && q.x <= row.w ) ) return 0.0;
    vec2 t = vec2( q.x / max( row.w, 1e-4 ) * row.x, mix( row.z, row.y, q.y ) );
    return texture( brandTex, t ).r;
}

float brandText( int k, vec2 P, vec2 org, float h ) { return brandInk( k, ( P - org ) / h ); }
float brandL( int k, vec2 P, vec2 org, float h ) { return brandText( k, P, org, h ); }
float brandR( int k, vec2 P, vec2 org, float h )
{
    return brandText( k, P, org - vec2( brandW( k ) * h, 0.0 ), h );
}
float brandC( int k, vec2 P, vec2 org, float h )
{
    return brandText( k, P, org - vec2( brandW( k ) * h * 0.5, 0.0 ), h );
}
// Bold thickens the strokes away from the aligned end, by up to 0.075 lines.
float brandLB( int k, vec2 P, vec2 org, float h, float b )
{
    if( b > 0.0 ) return max( brandL( k, P, org, h ), brandL( k, P - vec2( b * 0.075 * h, 0.0 ), org, h ) );
    return brandL( k, P, org, h );
}
float brandRB( int k, vec2 P, vec2 org, float h, float b )
{
    if( b > 0.0 ) return max( brandR( k, P, org, h ), brandR( k, P + vec2( b * 0.075 * h, 0.0 ), org, h ) );
    return brandR( k, P, org, h );
}

// ---- Logo
bool brandHasLogo() { return brandLogoInfo.x >= 0.5; }
bool brandWithText() { return brandHasLogo() && _brandPlacement() == 1; }
float brandLogoAsp() { return max( brandLogoInfo.y, 0.05 ); }

// The level is explicit: logos are drawn inside per-pixel branches, where
// automatic derivatives are undefined on some drivers.
vec4 brandLogoPML( vec2 q, float lod )
{
    if( !brandHasLogo() ) return vec4( 0.0 );
    if( !( q.x >= 0.0 && q.x <= 1.0 && q.y >= 0.0 && q.y <= 1.0 ) ) return vec4( 0.0 );
    return textureLod( brandLogo, vec2( q.x, 1.0 - q.y ), lod ) * brandLogoInfo.w;
}
vec4 brandLogoPM( vec2 q ) { return brandLogoPML( q, 0.0 ); }

float brandLogoLod( float h )
{
    return max( 0.0, log2( max( brandLogoPos.w, 1.0 ) / max( h * resolution.y, 1.0 ) ) );
}

vec4 brandLogoAt( vec2 P, vec2 org, float h )
{
    return brandLogoPML( ( P - org ) / vec2( h * brandLogoAsp(), h ), brandLogoLod( h ) );
}

float brandLogoGap( float h )
{
    return brandWithText() ? h * 1.25 * brandLogoPos.z * brandLogoAsp() + h * 0.35 : 0.0;
}

vec4 brandLogoBeside( vec2 P, vec2 textOrg, float h )
{
    if( !brandWithText() ) return vec4( 0.0 );
    float lh = h * 1.25 * brandLogoPos.z;
    vec2 org = vec2( textOrg.x - brandLogoGap( h ), textOrg.y + ( h - lh ) * 0.5 ) + brandLogoPos.xy * h * 3.0;
    return brandLogoAt( P, org, lh );
}

vec4 brandLogoAfter( vec2 P, vec2 textOrg, float h, float textW )
{
    if( !brandWithText() ) return vec4( 0.0 );
    float lh = h * 1.25 * brandLogoPos.z;
    vec2 org = vec2( textOrg.x + textW + h * 0.35, textOrg.y + ( h - lh ) * 0.5 ) + brandLogoPos.xy * h * 3.0;
    return brandLogoAt( P, org, lh );
}

// The screen-anchored logo over the finished picture c (premultiplied).
vec4 brandScreen( vec4 c, vec2 uv )
{
    int pl = _brandPlacement();
    if( brandLogoInfo.x < 0.5 || pl < 2 ) return c;
    float A = ASPECT();
    float h = 0.16 * brandLogoPos.z;
    float w = h * brandLogoAsp();
    // Never wider than 92 % of the screen.
    if( w > 0.92 * A )
    {
        h *= 0.92 * A / w;
        w = 0.92 * A;
    }
    float m = 0.045;
    vec2 org;
    if( pl == 2 )      org = vec2( m, 1.0 - m - h );
    else if( pl == 3 ) org = vec2( A - m - w, 1.0 - m - h );
    else if( pl == 4 ) org = vec2( m, m );
    else if( pl == 5 ) org = vec2( A - m - w, m );
    else               org = vec2( ( A - w ) * 0.5, ( 1.0 - h ) * 0.5 );
    org += brandLogoPos.xy * vec2( A, 1.0 );
    vec4 l = brandLogoAt( toP( uv ), org, h );
    return l + c * ( 1.0 - l.a );
}
