/*
 * Instantiates the template for float, so that all its members are compiled here.
 */
#include "KX_dsp_modules/envelope/EnvelopeFollower.h"

template class EnvelopeFollower<float>;
