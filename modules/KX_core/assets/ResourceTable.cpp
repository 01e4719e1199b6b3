#include "KX_core/assets/ResourceTable.h"

#include <atomic>

namespace
{
// Written once at start-up, read from any thread: each field is published on its own, and a
// reader that sees the list also sees its size and lookups (release/acquire on the list).
std::atomic<int> installedSize { 0 };
std::atomic<NamedResourceLookup> installedLookup { nullptr };
std::atomic<ResourceTable::FileNameLookup> installedFileNameLookup { nullptr };
std::atomic<const char* const*> installedList { nullptr };
} // namespace

void installCompiledInResources (const ResourceTable& table) noexcept
{
    installedSize.store (table.namedResourceListSize, std::memory_order_relaxed);
    installedLookup.store (table.getNamedResource, std::memory_order_relaxed);
    installedFileNameLookup.store (table.getNamedResourceOriginalFilename, std::memory_order_relaxed);
    installedList.store (table.namedResourceList, std::memory_order_release);
}

ResourceTable getCompiledInResources() noexcept
{
    ResourceTable table;
    table.namedResourceList = installedList.load (std::memory_order_acquire);
    table.namedResourceListSize = installedSize.load (std::memory_order_relaxed);
    table.getNamedResource = installedLookup.load (std::memory_order_relaxed);
    table.getNamedResourceOriginalFilename = installedFileNameLookup.load (std::memory_order_relaxed);
    return table;
}

CoreResources CoreResources::fromInstalledTable()
{
    const auto table = getCompiledInResources();
    return { table, makeMetronomeSoundTable (table.getNamedResource) };
}
