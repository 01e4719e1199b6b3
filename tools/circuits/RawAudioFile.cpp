/*
 * Copies float vectors to and from disk as bare bytes, with no header and no byte swapping, so the
 * file has the host's byte order. Failures surface as exceptions that name the path.
 */
#include "RawAudioFile.h"

#include <fstream>
#include <stdexcept>

namespace tonewick::circuits
{
std::vector<float> readRawFloats (const std::string& path)
{
    // Opening at the end lets tellg report the size, so seekg must rewind before the read. An
    // empty file yields an empty vector.
    std::ifstream in (path, std::ios::binary | std::ios::ate);
    if (! in)
        throw std::runtime_error ("cannot open " + path);
    const auto bytes = static_cast<size_t> (in.tellg());
    if (bytes % sizeof (float) != 0)
        throw std::runtime_error (path + " is not a whole number of float32 samples");
    std::vector<float> samples (bytes / sizeof (float));
    in.seekg (0);
    in.read (reinterpret_cast<char*> (samples.data()), static_cast<std::streamsize> (bytes));
    if (! in)
        throw std::runtime_error ("cannot read " + path);
    return samples;
}

void writeRawFloats (const std::string& path, const std::vector<float>& samples)
{
    // Truncation discards an existing file's contents, so no old samples trail a shorter take.
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out.write (reinterpret_cast<const char*> (samples.data()),
               static_cast<std::streamsize> (samples.size() * sizeof (float)));
    if (! out)
        throw std::runtime_error ("cannot write " + path);
}
} // namespace tonewick::circuits
