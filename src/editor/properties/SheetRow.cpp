/*
 * Turns one declared sheet row into the property component for its kind, bound to one field across
 * a list of records. `targets` collects each record's address of that field and `items` converts
 * the field's choice texts. `make` picks the component class by the row's kind and takes range,
 * step and choice texts from the field table. The returned component is a fresh allocation that
 * passes to the caller, or null when there is nothing to build.
 */
#include "editor/properties/SheetRow.h"

#include "editor/properties/CBarProperty.h"
#include "editor/properties/CBooleanProperty.h"
#include "editor/properties/CChoiceProperty.h"
#include "editor/properties/CNoteProperty.h"
#include "editor/properties/CPropertyReload.h"
#include "editor/properties/CPropertyUpdate.h"
#include "editor/properties/CRangeProperty.h"

namespace sheetrows
{
namespace
{
// Collects the address of `field` inside each record, in the records' order, so one component can
// write the same field of every bound record.
template <typename T>
std::vector<T*> targets(const RecordField& field, const std::vector<void*>& records)
{
    std::vector<T*> out;
    out.reserve(records.size());
    for (void* record : records)
        out.push_back(field.in<T>(record));
    return out;
}

// Converts the field's UTF-8 choice texts to juce strings, keeping their order; a field with no
// choices gives an empty list.
juce::StringArray items(const RecordField& field)
{
    juce::StringArray out;
    for (const std::string& item : field.choices)
        out.add(juce::String::fromUTF8(item.c_str()));
    return out;
}
} // namespace

juce::PropertyComponent* make(const SheetRow& row, const std::vector<RecordField>& table,
                              const std::vector<void*>& records, CUIListener& listener)
{
    using Kind = SheetRow::Kind;
    // Custom rows are built by the sheet itself, and an empty record list leaves nothing to bind
    // (and no `records.front()` for the single-record kinds below), so both return null before the
    // table is consulted.
    if (row.kind == Kind::custom || records.empty())
        return nullptr;
    const RecordField& f = recordfields::get(table, row.field);
    const juce::String label = juce::String::fromUTF8(row.label);
    const juce::String tooltip = juce::String::fromUTF8(row.tooltip);
    switch (row.kind)
    {
        case Kind::note:
            return new CNoteProperty(listener, label, tooltip, targets<int32_t>(f, records));
        case Kind::range:
        {
            // The high bound's pointers come from `highField`, but the minimum and maximum of both
            // ends come from the low field `f`.
            const RecordField& high = recordfields::get(table, row.highField);
            return new CRangeProperty(listener, label, tooltip, (int) f.minimum, (int) f.maximum,
                                      targets<int32_t>(f, records), targets<int32_t>(high, records));
        }
        // Slider and bar share one class; the flag tells them apart, and the field descriptor
        // itself is passed along.
        case Kind::slider:
        case Kind::bar:
            return new CPropertyUpdate(listener, label, tooltip, row.suffix, f.minimum, f.maximum, f.step,
                                       targets<float>(f, records), row.kind == Kind::bar, row.skew,
                                       row.groupLevel, &f);
        case Kind::reload:
            return new CPropertyReload(listener, label, tooltip, row.suffix, f.minimum, f.maximum, f.step,
                                       targets<int64_t>(f, records));
        // This kind, `intBar`, `choice` and `updateChoice` bind only the first record's field; any
        // further records are ignored.
        case Kind::floatBar:
            return new CBarProperty(listener, label, tooltip, f.minimum, f.maximum, f.step,
                                    f.in<float>(records.front()), row.skew, &f);
        case Kind::intBar:
            return new CBarProperty(listener, label, tooltip, f.minimum, f.maximum, f.step,
                                    f.in<int32_t>(records.front()));
        case Kind::choice:
        case Kind::updateChoice:
            return new CChoiceProperty(listener, label, tooltip, items(f), f.in<int32_t>(records.front()),
                                       row.kind == Kind::updateChoice);
        // Unlike the two single-field choice kinds, this one writes the field of every bound
        // record.
        case Kind::zonesChoice:
            return new CChoiceProperty(listener, label, tooltip, items(f), targets<int32_t>(f, records));
        case Kind::onOff:
            return new CBooleanProperty(listener, label, tooltip, targets<int32_t>(f, records));
        // Custom rows already returned null above; this case only keeps the switch covering every
        // enumerator.
        case Kind::custom:
            break;
    }
    return nullptr;
}
} // namespace sheetrows
