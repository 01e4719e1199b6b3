#pragma once

#include <complex>

namespace stft
{
/** Complex product without the library's inf/NaN recovery path, which std::complex's
    operator* calls out of line and which costs more than the product itself. */
inline std::complex<float> multiply (std::complex<float> a, std::complex<float> b) noexcept
{
    return { a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real() };
}

} // namespace stft
