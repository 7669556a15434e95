// Stands before a shader's source when that is compiled as HLSL. hlsl.h defines the same macros for C++.
#define REGISTER(slot) : register(slot)
#define CONSTANT_BUFFER(bufferName, Type, name, slot) cbuffer bufferName : register(slot) { Type name; }
#define COMPUTE_MAIN(across, down, id) [numthreads(across, down, 1)] void main(uint3 id : SV_DispatchThreadID)
