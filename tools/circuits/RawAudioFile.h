#pragma once

// Headerless little-endian float32 files: the exchange format between the renderers and the
// trainer (numpy reads them with fromfile).

#include <string>
#include <vector>

namespace tonewick::circuits
{
std::vector<float> readRawFloats (const std::string& path);
void writeRawFloats (const std::string& path, const std::vector<float>& samples);
} // namespace tonewick::circuits
