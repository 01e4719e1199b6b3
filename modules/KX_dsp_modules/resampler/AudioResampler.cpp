#include "KX_dsp_modules/resampler/AudioResampler.h"

namespace KorvaneDigital
{
// Instantiates every member of the 8-tap, 32-phase resampler here, including those no caller uses.
template class AudioResampler<8, 32, 8, false>;
}
