/*
 * Checks how text becomes a 32-bit number and how 32-bit arithmetic behaves at its limits. Each
 * row goes through lenientToInt, which returns what it has read up to the first character that
 * does not fit, and through strictToInt, which must give the same number or throw a ConvertError
 * that quotes the text.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "platform/rtl/errors.h"
#include "platform/rtl/intconv.h"
#include "../param_print.h"

namespace {

struct ConvCase {
    const char* name;
    const char* text;
    int32_t lenient;
    bool strictOk;
};

// Reading stops before a digit that would leave the range: 2147483648 gives 214748364, because the
// final 8 would pass the maximum. Hex digits are taken as a bit pattern, so $FFFFFFFF is -1. A
// ninth hex digit is not read, which turns $100000000 into 0x10000000, but leading zeros do not
// count towards the eight.
const ConvCase kCases[] = {
    {"plain", "12", 12, true},
    {"zero", "0", 0, true},
    {"empty", "", 0, false},
    {"leadingBlanks", "  7", 7, true},
    {"trailingBlank", "7 ", 7, false},
    {"plus", "+5", 5, true},
    {"minus", "-5", -5, true},
    {"signAlone", "-", 0, false},
    {"blanksOnly", "   ", 0, false},
    {"trailingText", "1a", 1, false},
    {"leadingText", "a1", 0, false},
    {"dollarHex", "$1F", 31, true},
    {"xHex", "x10", 16, true},
    {"upperXHex", "X10", 16, true},
    {"zeroXHex", "0x1f", 31, true},
    {"zeroUpperXHex", "0XFF", 255, true},
    {"negativeHex", "-$10", -16, true},
    {"hexAllOnes", "$FFFFFFFF", -1, true},
    {"hexMin", "$80000000", std::numeric_limits<int32_t>::min(), true},
    {"hexNineDigits", "$100000000", 0x10000000, false},
    {"hexLeadingZeros", "$000000000001", 1, true},
    {"dollarAlone", "$", 0, false},
    {"zeroXAlone", "0x", 0, false},
    {"max", "2147483647", 2147483647, true},
    {"min", "-2147483648", std::numeric_limits<int32_t>::min(), true},
    {"maxPlusOne", "2147483648", 214748364, false},
    {"minMinusOne", "-2147483649", -214748364, false},
    {"hugeDecimal", "99999999999", 999999999, false},
    {"leadingZeros", "0007", 7, true},
    {"innerBlank", "1 2", 1, false},
    {"tabNotBlank", "\t1", 0, false},
    {"doubleSign", "--1", 0, false},
    {"umlaut", "Größe", 0, false},
};

class ConversionTest : public ::testing::TestWithParam<ConvCase> {};

TEST_P(ConversionTest, LenientAndStrict)
{
    const ConvCase& c = GetParam();
    EXPECT_EQ(kld::lenientToInt(c.text), c.lenient);
    if (c.strictOk) {
        EXPECT_EQ(kld::strictToInt(c.text), c.lenient);
    } else {
        try {
            kld::strictToInt(c.text);
            ADD_FAILURE() << "strict conversion accepted '" << c.text << "'";
        } catch (const kld::ConvertError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("'") + c.text + "' ist kein gültiger Integerwert");
        }
    }
}

void PrintTo(const ConvCase& row, std::ostream* os) { ::kldtest::printRow(row, os); }
INSTANTIATE_TEST_SUITE_P(Table, ConversionTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WrappingArithmetic, WrapsLikeTwosComplement)
{
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    EXPECT_EQ(kld::add32(kMax, 1), kMin);
    EXPECT_EQ(kld::sub32(kMin, 1), kMax);
    EXPECT_EQ(kld::mul32(kMax, 2), -2);
    // Division drops the fraction towards zero, so -3.5 becomes -3 and not -4.
    EXPECT_EQ(kld::div32(-7, 2), -3);
    // The true quotient 2147483648 does not fit and wraps to the minimum; the built-in division
    // would be undefined here.
    EXPECT_EQ(kld::div32(kMin, -1), kMin);
}

} // namespace
