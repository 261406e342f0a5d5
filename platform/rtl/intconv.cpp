/*
 * Parses whole numbers from text by hand, without locale or errno. One scanner yields both a value
 * and a verdict: lenientToInt takes the value whatever the verdict, strictToInt throws unless the
 * verdict is good. digitsValue stands apart, accepting neither sign, blank nor prefix.
 */
#include "platform/rtl/intconv.h"

#include "platform/rtl/errors.h"

namespace kld {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

namespace {

struct Scan {
    int32_t value = 0;
    bool complete = false; // the whole text was one well-formed number in range
};

// One scanner for both conversions, so that they agree wherever the strict one
// accepts a text.
Scan scan(std::string_view s)
{
    Scan r;
    size_t i = 0;
    const size_t n = s.size();
    while (i < n && s[i] == ' ') ++i;
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < n && s[i] == '$') {
        hex = true;
        ++i;
    } else if (i < n && (s[i] == 'x' || s[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // Remembered so that a sign or prefix with no digit after it can be told from a number.
    const size_t digitsStart = i;
    bool overflow = false;
    if (hex) {
        uint32_t v = 0;
        int count = 0;
        while (i < n && hexDigit(s[i]) >= 0) {
            // Leading zeros do not count; a ninth significant digit leaves 32 bits.
            if (count == 8) { overflow = true; break; }
            v = (v << 4) | static_cast<uint32_t>(hexDigit(s[i]));
            // Counting starts at the first nonzero digit, so "$00000000FF" is read in full as 255.
            if (v != 0) ++count;
            ++i;
        }
        // Negating in unsigned arithmetic is defined for every bit pattern. Hexadecimal digits
        // fill all 32 bits, so "$FFFFFFFF" gives -1.
        r.value = static_cast<int32_t>(negative ? 0u - v : v);
    } else {
        // The negative side reaches one further, so "-2147483648" is accepted.
        const uint32_t limit = negative ? 2147483648u : 2147483647u;
        uint32_t v = 0;
        while (i < n && s[i] >= '0' && s[i] <= '9') {
            const uint32_t d = static_cast<uint32_t>(s[i] - '0');
            // Tests before multiplying, so v itself cannot wrap. For "2147483648" v is 214748364
            // and d is 8; (2147483647 - 8) / 10 is 214748363, so reading stops and the value stays
            // 214748364. With a last digit 7 the quotient is 214748364 and the digit is taken.
            if (v > (limit - d) / 10) { overflow = true; break; }
            v = v * 10 + d;
            ++i;
        }
        r.value = static_cast<int32_t>(negative ? 0u - v : v);
    }
    // Refuses "", "-" and "$" for want of a digit, and "12 " because a trailing blank is left
    // over.
    r.complete = !overflow && i > digitsStart && i == n;
    return r;
}

} // namespace

int32_t lenientToInt(std::string_view text) { return scan(text).value; }

int32_t strictToInt(std::string_view text)
{
    const Scan r = scan(text);
    if (!r.complete) throw ConvertError(std::string(text));
    return r.value;
}

std::string intToStr(int64_t value) { return std::to_string(value); }

// Leading zeros count towards maxDigits: "007" is refused when maxDigits is 2.
std::optional<int64_t> digitsValue(std::string_view text, size_t maxDigits)
{
    // Eighteen digits always fit in 64 signed bits.
    if (text.empty() || text.size() > maxDigits || text.size() > 18) return std::nullopt;
    int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace kld
