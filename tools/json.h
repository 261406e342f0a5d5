#pragma once
// A small writer of compact JSON text: members keep the order they are written in.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kldsheet {

// The text as a JSON string literal with its quotes. Quotes, backslashes and
// control characters are escaped; UTF-8 passes through unchanged. Bytes that are
// not valid UTF-8 are read as Windows-1252, so the result is always valid JSON.
std::string jsonQuote(std::string_view text);

class JsonWriter {
public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    // The name of the next member of the open object.
    JsonWriter& key(std::string_view name);
    JsonWriter& string(std::string_view text);
    JsonWriter& number(int64_t value);
    JsonWriter& boolean(bool value);
    JsonWriter& null();

    const std::string& text() const { return m_out; }

private:
    void beforeValue();
    std::string m_out;
    std::vector<bool> m_empty; // per open object or array: nothing written in it yet
    bool m_afterKey = false;
};

} // namespace kldsheet
