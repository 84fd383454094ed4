#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvel
{
// Writes indented JSON in the order it is given. Floats use their shortest
// exact form (0.7, not 0.699999988); invalid UTF-8 becomes U+FFFD.
class JsonWriter
{
public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    JsonWriter& key(std::string_view name);

    JsonWriter& value(std::string_view text);
    JsonWriter& value(const char* text) { return value(std::string_view(text)); }
    JsonWriter& value(int64_t number);
    JsonWriter& value(int32_t number) { return value((int64_t) number); }
    JsonWriter& value(uint32_t number) { return value((int64_t) number); }
    JsonWriter& value(float number);
    JsonWriter& value(bool flag);

    const std::string& text() const { return out; }

private:
    void beforeValue();
    void newline();
    void open(char bracket);
    void close(char bracket);

    std::string out;
    // Per open container: whether it already holds an item.
    std::vector<bool> hasItems;
    bool afterKey = false;
};
} // namespace orvel
