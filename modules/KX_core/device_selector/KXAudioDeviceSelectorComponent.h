#pragma once

#include "KX_core/device_selector/KXDeviceSelector.h"
