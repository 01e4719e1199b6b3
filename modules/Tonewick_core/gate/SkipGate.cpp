/*
 * Instantiates the silence detector for float, compiling its member functions here.
 */
#include "Tonewick_core/gate/SkipGate.h"

template class SkipGate<float>;
