#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One named field of a parameter record: where it is stored, how it is stored,
// the range and choice labels the property sheets offer and the value of a new
// record. The tables in recordfields are the one list of the fields: the
// property sheets, the command-line tool's JSON and the damaged-value checks
// are driven from them.
struct RecordField
{
    enum class Type
    {
        i32,
        u32,
        f32,
        i64
    };
    enum class Kind
    {
        number,
        onOff,  // 0 or 1
        choice, // index into `choices`
    };

    const char* name = nullptr;
    size_t offset = 0;
    Type type = Type::i32;
    Kind kind = Kind::number;
    // The range a property row offers; with `editable` false no row edits the
    // field (the engine's active copies, the theme colour, the reverb send).
    double minimum = 0.0;
    double maximum = 0.0;
    double step = 0.0;
    // A new record's value (0 where the sample file decides it).
    double defaultValue = 0.0;
    bool editable = true;
    // Sample positions: the range is 0 to the zone's frames - 1.
    bool rangeIsFrames = false;
    std::vector<std::string> choices;

    double read(const void* record) const;
    // Stores `value` converted to the field's type (truncated towards zero for
    // integers, saturated to the type's limits; not-a-number stores 0).
    void write(void* record, double value) const;

    template <typename T>
    T* in(void* record) const
    {
        return reinterpret_cast<T*>(static_cast<unsigned char*>(record) + offset);
    }

    // A value no editor or engine writes: a float that is no finite number, a
    // switch other than 0 or 1, a choice outside its list. Only damaged files
    // hold such values.
    bool isDamaged(double value) const;
    // What a row shows for a stored value: clamped to the range, and the
    // default (clamped) for a value that is no number.
    double shown(double value) const;
    double shown(double value, double rangeMaximum) const;
};

namespace recordfields
{
// In stored order; reserved bytes left out.
const std::vector<RecordField>& instrument();
const std::vector<RecordField>& group();
const std::vector<RecordField>& zone();

// The field with this name; null when the table has none.
const RecordField* find(const std::vector<RecordField>& table, std::string_view name);
// Same, for names the caller knows to exist (a typo is a programming error: it
// throws std::out_of_range).
const RecordField& get(const std::vector<RecordField>& table, std::string_view name);

// The fields of `record` that hold damaged values (see RecordField::isDamaged).
std::vector<const RecordField*> damagedFields(const void* record, const std::vector<RecordField>& table);

// The item texts of the controller choice: the framework's standard controller
// name for n, else "MIDI CC#" followed by n.
std::vector<std::string> controllerNames();
} // namespace recordfields
