/*
 * Creates compute shaders from plain function pointers that run on the processor.
 */
#include "platform/compute_program.h"

namespace Tollerwyn::Platform {

ComPtr<ID3D11ComputeShader> createComputeShader(ID3D11Device& device, const ComputeProgram& program)
{
    ComPtr<ID3D11ComputeShader> shader;
    // The byte code is the kernel pointer itself, so its address and size are passed.
    device.CreateComputeShader(&program.kernel, sizeof program.kernel, nullptr, shader.put());
    return shader;
}

bool canCompileComputeShaders()
{
    return true;
}

bool computeShadersRunOnProcessor()
{
    return true;
}

} // namespace Tollerwyn::Platform
