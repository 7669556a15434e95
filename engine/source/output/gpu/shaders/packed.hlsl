// Packed 4:2:2. A thread writes one texel, which holds two pixels.

RWTexture2D<float4> outCbYCrY REGISTER(u0);

COMPUTE_MAIN(16, 16, id)
{
    float4 pair = toCodeRange(loadPair(2 * id.x, id.y));
    outCbYCrY[uint2(id.x, id.y)] = transform.isYCbYCr != 0 ? pair : float4(pair.y, pair.x, pair.w, pair.z);
}
