#include "platform/compute_program.h"

#include <d3dcompiler.h>

namespace Tollerwyn::Platform {

namespace {

ComPtr<ID3DBlob> compile(std::string_view hlsl)
{
    ComPtr<ID3DBlob> code;
    const HRESULT result = D3DCompile(hlsl.data(), hlsl.size(), nullptr, nullptr, nullptr, "main", "cs_5_0",
                                      D3DCOMPILE_OPTIMIZATION_LEVEL3, 0, code.put(), nullptr);
    return SUCCEEDED(result) ? code : nullptr;
}

} // namespace

ComPtr<ID3D11ComputeShader> createComputeShader(ID3D11Device& device, const ComputeProgram& program)
{
    ComPtr<ID3D11ComputeShader> shader;
    if (const ComPtr<ID3DBlob> code = compile(program.hlsl))
        device.CreateComputeShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr, shader.put());
    return shader;
}

bool canCompileComputeShaders()
{
    static const bool compiles = compile("Texture2D<float4> source : register(t0);"
                                         "RWTexture2D<float4> target : register(u0);"
                                         "[numthreads(16, 16, 1)] void main(uint3 id : SV_DispatchThreadID)"
                                         "{ target[id.xy] = source[id.xy]; }") != nullptr;
    return compiles;
}

bool computeShadersRunOnProcessor()
{
    return false;
}

} // namespace Tollerwyn::Platform
