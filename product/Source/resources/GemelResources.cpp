/*
 * Wraps the generated resource data in a table of pointers and builds the core's resources from it
 * once.
 */
#include "resources/GemelResources.h"

#include "BinaryData.h"

namespace TonewickGemel
{
ResourceTable compiledInResourceTable() noexcept
{
    ResourceTable table;
    table.namedResourceList = BinaryData::namedResourceList;
    table.namedResourceListSize = BinaryData::namedResourceListSize;
    table.getNamedResource = BinaryData::getNamedResource;
    table.getNamedResourceOriginalFilename = BinaryData::getNamedResourceOriginalFilename;
    return table;
}

const CoreResources& coreResources()
{
    // A function-local static: the installation runs on the first call only, and concurrent first
    // callers wait until it is done.
    static const CoreResources resources = [] {
        const auto table = compiledInResourceTable();
        installCompiledInResources (table);
        return CoreResources { table, makeMetronomeSoundTable (table.getNamedResource) };
    }();

    return resources;
}
} // namespace TonewickGemel
