#pragma once

#include "KX_core/assets/ResourceTable.h"

namespace TonewickGemel
{
/** The product's compiled-in resource table (BinaryData). */
ResourceTable compiledInResourceTable() noexcept;

/** What the product hands its processor's core: the resource table and the metronome's clicks.
    The first call also installs the table for lookups that have no processor at hand. */
const CoreResources& coreResources();
} // namespace TonewickGemel
