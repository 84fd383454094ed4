/*
 * Turns a raw record into one JSON object by walking a field table. Each entry gives a key, a byte
 * offset into the record and one of four types. The value is copied out with memcpy at that
 * offset, so the record needs no particular alignment, and is then written with the JsonWriter
 * overload for its type, in table order.
 */
#include "RecordFields.h"

#include <cstring>

namespace orvel
{
void writeRecord(JsonWriter& json, const void* record, const std::vector<RecordField>& fields)
{
    const auto* bytes = static_cast<const unsigned char*>(record);
    json.beginObject();
    for (const RecordField& f : fields)
    {
        json.key(f.name);
        switch (f.type)
        {
            case RecordField::Type::i32:
            {
                int32_t v;
                // Reads the bytes in host byte order; each offset plus the field's width must lie
                // inside the record.
                std::memcpy(&v, bytes + f.offset, 4);
                json.value(v);
                break;
            }
            case RecordField::Type::u32:
            {
                uint32_t v;
                std::memcpy(&v, bytes + f.offset, 4);
                json.value(v);
                break;
            }
            case RecordField::Type::f32:
            {
                float v;
                std::memcpy(&v, bytes + f.offset, 4);
                json.value(v);
                break;
            }
            case RecordField::Type::i64:
            {
                int64_t v;
                std::memcpy(&v, bytes + f.offset, 8);
                json.value(v);
                break;
            }
        }
    }
    json.endObject();
}
} // namespace orvel
