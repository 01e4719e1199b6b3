/*
 * Explicitly instantiates the five-band equaliser; its member templates still instantiate on use.
 */
#include "KX_dsp_modules/equaliser/MultibandEQ.h"

namespace kx
{
template class MultibandEQ<5>;
}
