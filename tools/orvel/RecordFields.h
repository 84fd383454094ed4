#pragma once

#include "JsonWriter.h"

#include "model/RecordField.h"

#include <vector>

namespace orvel
{
// Writes the fields of `record` (one of the model's field tables) as one JSON
// object, choices and switches as integers, each value as stored.
void writeRecord(JsonWriter& json, const void* record, const std::vector<RecordField>& fields);
} // namespace orvel
