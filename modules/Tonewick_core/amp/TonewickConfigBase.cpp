/*
 * Creates the model states under the manager's engine pointers, so models must be registered
 * first.
 */
#include "Tonewick_core/amp/TonewickConfigBase.h"

void TonewickConfigBase::setupModelStates (KorvaneDigital::ModelsManager& manager, ModelStates& states) const
{
    for (const auto& [id, params] : modelParams)
        states.try_emplace (manager.findEngine (id), std::make_unique<AmpModelState> (params));
}
