#pragma once

// The toggle lives in the core kit, where the recorder's buttons use it too.
#include "KX_core/buttons/SVGToggleButton.h"
