#pragma once

/** Compile-time neural networks for the audio path: LSTM, dense and tanh layers, the model that
    chains them, and the loaders of PyTorch state dicts and of the layered JSON format. */

#include "neural_net/cpu/KernelSelection.h"
#include "neural_net/layers/DenseT.h"
#include "neural_net/layers/LSTMLayerT.h"
#include "neural_net/layers/TanhActivationT.h"
#include "neural_net/loaders/JsonValues.h"
#include "neural_net/loaders/LayeredModelLoader.h"
#include "neural_net/loaders/StateDictLoader.h"
#include "neural_net/model/ModelT.h"
