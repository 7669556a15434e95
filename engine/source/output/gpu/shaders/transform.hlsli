// What the YCbCr shaders have in common. All of their source is also compiled as C++, so it keeps to what
// platform/hlsl.h offers: no swizzles, no implicit conversions.

struct Limits {
    float4 min;
    float4 max;
};

// The offset and the limits are for {luma, chroma, luma, chroma}.
struct YCbCrColorMatrixUniform2 {
    float3x3 colorMatrix;
    float4 offset;
    Limits clamp;
    uint isYCbYCr;
};

CONSTANT_BUFFER(Transform, YCbCrColorMatrixUniform2, transform, b0);
Texture2D<float4> inBGRA REGISTER(t0);

// {Y0, Cb, Y1, Cr} of the pixel at (x, y) and its right neighbour, without the offset.
float4 loadPair(uint x, uint y)
{
    float4 left = inBGRA[uint2(x, y)];
    float4 right = inBGRA[uint2(x + 1, y)];
    float3 first = mul(transform.colorMatrix, float3(left.x, left.y, left.z));
    float3 second = mul(transform.colorMatrix, float3(right.x, right.y, right.z));
    float3 mean = lerp(first, second, 0.5f);
    return float4(first.x, mean.y, second.x, mean.z);
}

float4 toCodeRange(float4 pair)
{
    return clamp(pair + transform.offset, transform.clamp.min, transform.clamp.max);
}
