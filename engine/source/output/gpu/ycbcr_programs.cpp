/*
 * Defines the compute programs, each a shader text paired with a function instantiated from a
 * shader source that is included as C++. The sources become members of structs and share
 * transform.hlsli through a common base, so an edit to a shader must remain valid in both
 * languages.
 */
#include "engine/source/output/gpu/ycbcr_programs.h"

#include "platform/hlsl.h"
#include "shader_texts.h"

namespace Tollerwyn::Video {

namespace {

using namespace Platform::Hlsl;

struct YCbCrSource : Shader {
#include "engine/source/output/gpu/shaders/transform.hlsli"
};

struct PackedSource : YCbCrSource {
#include "engine/source/output/gpu/shaders/packed.hlsl"
};

struct V210Source : YCbCrSource {
#include "engine/source/output/gpu/shaders/v210.hlsl"
};

struct PlanarSource : YCbCrSource {
#include "engine/source/output/gpu/shaders/planar.hlsl"
};

} // namespace

// constinit requires initialisation at compile time, so other static objects can refer to these
// whatever the order of start-up.
constinit const Platform::ComputeProgram kPackedProgram{ShaderText::packed, runGroups<PackedSource>};
constinit const Platform::ComputeProgram kV210Program{ShaderText::v210, runGroups<V210Source>};
constinit const Platform::ComputeProgram kPlanarProgram{ShaderText::planar, runGroups<PlanarSource>};

} // namespace Tollerwyn::Video
