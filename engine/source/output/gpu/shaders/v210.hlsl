// 'v210'. A thread writes a block of six pixels: four words of three 10-bit samples.

RWTexture2D<float4> outCbYCrY REGISTER(u0);

COMPUTE_MAIN(16, 16, id)
{
    uint width;
    uint height;
    outCbYCrY.GetDimensions(width, height);
    uint word = 4 * id.x;
    if (word + 3 >= width || id.y >= height)
        return;

    float4 a = toCodeRange(loadPair(6 * id.x, id.y));
    float4 b = toCodeRange(loadPair(6 * id.x + 2, id.y));
    float4 c = toCodeRange(loadPair(6 * id.x + 4, id.y));
    outCbYCrY[uint2(word, id.y)] = float4(a.y, a.x, a.w, 0);
    outCbYCrY[uint2(word + 1, id.y)] = float4(a.z, b.y, b.x, 0);
    outCbYCrY[uint2(word + 2, id.y)] = float4(b.w, b.z, c.y, 0);
    outCbYCrY[uint2(word + 3, id.y)] = float4(c.x, c.w, c.z, 0);
}
