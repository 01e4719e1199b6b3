#pragma once

/** The bytes of one compiled-in resource, found by its exact identifier in the installed table's name
    list (byte comparison, table order). Null data and size 0 when no resource has that name. */
struct RawData
{
    explicit RawData (const char* resourceName);

    const char* data = nullptr;
    int size = 0;
};
