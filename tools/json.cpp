/*
 * Builds JSON by appending to one string, with commas placed automatically. Every value and key
 * passes through beforeValue(), which consults a stack holding one flag per open object or array.
 * The caller keeps the structure right: a key before each object member, and one matching end call
 * per begin, since the end calls pop the stack unchecked.
 */
#include "tools/json.h"

#include "platform/rtl/codepage.h"

namespace kldsheet {

std::string jsonQuote(std::string_view text)
{
    const std::string recoded = kld::isValidUtf8(text) ? std::string() : kld::cp1252ToUtf8(text);
    // The view points into text or recoded, so recoded must live until the loop ends.
    const std::string_view in = recoded.empty() ? text : std::string_view(recoded);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(in.size() + 2);
    out += '"';
    for (char ch : in) {
        // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass the control
        // character test below.
        const auto b = static_cast<unsigned char>(ch);
        switch (ch) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (b < 0x20) {
                out += "\\u00";
                out += kHex[b >> 4];
                out += kHex[b & 0x0F];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
    return out;
}

void JsonWriter::beforeValue()
{
    // The key already placed the comma, so its value must not add one: {"a":1,"b":2} gets its
    // single comma from key("b").
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_empty.empty()) {
        if (!m_empty.back()) m_out += ',';
        m_empty.back() = false;
    }
}

JsonWriter& JsonWriter::beginObject()
{
    beforeValue();
    m_out += '{';
    // Pushed after beforeValue(), so the comma is decided by the enclosing level.
    m_empty.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::endObject()
{
    m_out += '}';
    m_empty.pop_back();
    return *this;
}

JsonWriter& JsonWriter::beginArray()
{
    beforeValue();
    m_out += '[';
    m_empty.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::endArray()
{
    m_out += ']';
    m_empty.pop_back();
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name)
{
    beforeValue();
    m_out += jsonQuote(name);
    m_out += ':';
    m_afterKey = true;
    return *this;
}

JsonWriter& JsonWriter::string(std::string_view text)
{
    beforeValue();
    m_out += jsonQuote(text);
    return *this;
}

JsonWriter& JsonWriter::number(int64_t value)
{
    beforeValue();
    m_out += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::boolean(bool value)
{
    beforeValue();
    m_out += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::null()
{
    beforeValue();
    m_out += "null";
    return *this;
}

} // namespace kldsheet
