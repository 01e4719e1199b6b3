#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Turns a PNG into the archive's decoded-image form (nimbleworks/packedassets/PackedImageFormat.h):
// the pixels the plug-in's PNG reader would make of it, compressed with zstd. Returns an empty
// vector and sets error when the bytes are not a readable PNG.
std::vector<std::uint8_t> decodedImageFromPng (const std::vector<std::uint8_t>& png, std::string& error);

// Whether an asset of this name is stored decoded: the names ending in ".png", any case.
bool isPngName (const std::string& name);
