#pragma once

#include "JsonWriter.h"

#include "model/GroupParams.h"
#include "model/InstrumentParams.h"
#include "model/ZoneParams.h"

#include <cstddef>
#include <vector>

namespace orvel
{
// The named fields of a parameter record (reserved bytes left out).
struct RecordField
{
    enum Type
    {
        i32,
        u32,
        f32,
        i64
    };
    const char* name;
    size_t offset;
    Type type;
};

const std::vector<RecordField>& instrumentFields();
const std::vector<RecordField>& groupFields();
const std::vector<RecordField>& zoneFields();

// Writes the fields of `record` as one JSON object, choices and switches as integers.
void writeRecord(JsonWriter& json, const void* record, const std::vector<RecordField>& fields);
} // namespace orvel
