#pragma once
// Whole-number conversions of entry-field texts and wrapping 32-bit arithmetic.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kld {

// The value of one hexadecimal digit (0-9, a-f, A-F); -1 for any other character.
int hexDigit(char c);

// Lenient conversion: leading blanks, an optional sign, then decimal digits or
// hexadecimal digits after "$", "x", "X", "0x" or "0X". Reading stops at the first
// character that does not fit, or where a decimal value would leave 32 signed bits
// (a hexadecimal one after eight digits); the digits read up to there count.
// Never fails; an empty text gives 0.
int32_t lenientToInt(std::string_view text);

// Strict conversion: the same syntax, but the whole text must be such a number
// and a decimal value must fit in 32 signed bits. Otherwise throws ConvertError
// ("'%s' ist kein gültiger Integerwert").
int32_t strictToInt(std::string_view text);

// A text of ASCII digits "0" to "9" and nothing else, at most `maxDigits` of
// them (at most 18), as its value; nothing for any other text ("", "+1", "1a",
// "١").
std::optional<int64_t> digitsValue(std::string_view text, size_t maxDigits);

// Decimal text with a leading "-" for negatives.
std::string intToStr(int64_t value);

// 32-bit two's complement arithmetic that wraps instead of overflowing.
constexpr int32_t wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }
constexpr int32_t add32(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
constexpr int32_t sub32(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
constexpr int32_t mul32(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
// Integer division truncating toward zero; the one quotient that does not fit
// (minimum divided by -1) wraps to the minimum. The divisors used are constants.
constexpr int32_t div32(int32_t a, int32_t b) { return (b == -1) ? sub32(0, a) : a / b; }

} // namespace kld
