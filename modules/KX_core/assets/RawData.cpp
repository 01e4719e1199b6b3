#include "KX_core/assets/RawData.h"

#include "BinaryData.h"

#include <cstring>

RawData::RawData (const char* resourceName)
{
    if (resourceName == nullptr)
        return;

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        if (std::strcmp (BinaryData::namedResourceList[i], resourceName) == 0)
        {
            data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);
            return;
        }
    }
}
