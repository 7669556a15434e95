#pragma once

#include "platform/direct3d.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace Tollerwyn::Platform {

/// A texture, or one plane of it, as a shader on the processor sees it. A slot with nothing bound has no texels.
struct TexelView {
    std::byte* data = nullptr;
    size_t rowPitch = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
};

/// What is bound to the compute stage, by register.
struct ComputeBindings {
    TexelView t0;
    TexelView u0;
    TexelView u1;
    std::span<const std::byte> b0; ///< The bytes of the constant buffer.
};

/// Runs the first `groupsAcross` thread groups of one row of the grid.
using ComputeKernel = void (*)(const ComputeBindings& bindings, uint32_t groupsAcross, uint32_t groupRow);

/// One compute shader in both of its forms: as text for a graphics processor, and compiled as C++ (see hlsl.h).
struct ComputeProgram {
    std::string_view hlsl; ///< Shader model 5.0, with the entry point "main".
    ComputeKernel kernel;
};

/// Null if the program does not compile or the device refuses it.
ComPtr<ID3D11ComputeShader> createComputeShader(ID3D11Device& device, const ComputeProgram& program);

/// False where the system's shader compiler lacks compute shaders, as Wine's does.
bool canCompileComputeShaders();

/// True where there is no graphics processor behind Direct3D.
bool computeShadersRunOnProcessor();

} // namespace Tollerwyn::Platform
