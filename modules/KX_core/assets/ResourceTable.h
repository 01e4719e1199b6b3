#pragma once

#include "KX_core/metronome/MetronomeSoundTable.h"

/** A compiled-in resource table of the shape the resource generator writes (BinaryData): the
    identifiers in table order, the lookup of a resource's bytes by identifier and of its file
    name. The product owns its table and hands it to the core; the core never names it. A table
    left empty finds nothing. */
struct ResourceTable
{
    using FileNameLookup = const char* (*) (const char* resourceName);

    const char* const* namedResourceList = nullptr;
    int namedResourceListSize = 0;
    NamedResourceLookup getNamedResource = nullptr;
    FileNameLookup getNamedResourceOriginalFilename = nullptr;

    bool isEmpty() const noexcept { return namedResourceList == nullptr || namedResourceListSize <= 0 || getNamedResource == nullptr; }
};

/** The table lookups without a processor at hand (RawData, the image helpers) read: the one the
    product installed, or an empty table. The product installs its table before its processor or
    editor asks for a resource; the table's arrays must outlive every lookup (static data). */
void installCompiledInResources (const ResourceTable& table) noexcept;
ResourceTable getCompiledInResources() noexcept;

/** What a product hands its processor's core: its compiled-in resources (the main skin's images)
    and the metronome's click sounds. */
struct CoreResources
{
    ResourceTable table;
    MetronomeSoundTable metronomeSounds {};

    /** The installed table, with the click sounds it holds (tests and tools without a product). */
    static CoreResources fromInstalledTable();
};
