
void main()
{
    fragColor = safePM( srcPM( i_uv / maxUV ) );
}
