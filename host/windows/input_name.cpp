#include "host/input_name.h"

namespace Tollerwyn::Host {

// Names here are UTF-16 already.
InputName::InputName(const std::filesystem::path& path) : text_(path.u16string()) {}

InputName::~InputName() = default;

} // namespace Tollerwyn::Host
