// Biplanar 4:2:0. A thread writes a block of two by two pixels.

RWTexture2D<float> outY REGISTER(u0);
RWTexture2D<float2> outCbCr REGISTER(u1);

void storeLuma(uint x, uint y, float4 pair)
{
    float4 codes = toCodeRange(pair);
    outY[uint2(x, y)] = codes.x;
    outY[uint2(x + 1, y)] = codes.z;
}

COMPUTE_MAIN(16, 16, id)
{
    float4 top = loadPair(2 * id.x, 2 * id.y);
    float4 bottom = loadPair(2 * id.x, 2 * id.y + 1);
    float4 mean = toCodeRange(lerp(top, bottom, 0.5f));
    outCbCr[uint2(id.x, id.y)] = float2(mean.y, mean.w);
    storeLuma(2 * id.x, 2 * id.y, top);
    storeLuma(2 * id.x, 2 * id.y + 1, bottom);
}
