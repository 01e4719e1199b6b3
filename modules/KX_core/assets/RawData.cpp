/*
 * Looks a resource up by a linear scan of the installed name list.
 */
#include "KX_core/assets/RawData.h"

#include "KX_core/assets/ResourceTable.h"

#include <cstring>

RawData::RawData (const char* resourceName)
{
    if (resourceName == nullptr)
        return;

    const auto table = getCompiledInResources();

    // Also rules out a null lookup function, which the loop calls on a match.
    if (table.isEmpty())
        return;

    for (int i = 0; i < table.namedResourceListSize; ++i)
    {
        if (std::strcmp (table.namedResourceList[i], resourceName) == 0)
        {
            data = table.getNamedResource (table.namedResourceList[i], size);
            return;
        }
    }
}
