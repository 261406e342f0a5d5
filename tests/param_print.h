/*
 * Formats an aggregate without any description of its members: the number of fields is found at
 * compile time, the row is unpacked with structured bindings of that size, and the fields are
 * written in turn. Control runs from printRow through fieldCount and aggregate to fields, which
 * hands each field to value. For a nested aggregate value goes back to aggregate, so rows inside
 * rows and inside lists print by the same rules. Nothing is shared between calls but the output
 * stream, and a type's format is chosen by the first matching branch in value.
 */
#pragma once
// Prints a row of a parameterised test's table: every field in order, strings
// quoted, numbers as numbers, nested rows and lists in braces. A test file gives
// each row type a one-line PrintTo that calls printRow, so that a failing case
// shows which row it was and the values it expected, e.g.
//   [  FAILED  ] Table/Figure.Table/figc, where GetParam() = {"figc", 5, 170, ...}
// (A row holding a C array gives its field count: printRow<4>(row, os).)
#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string_view>
#include <type_traits>
#include <utility>

namespace kldtest {
namespace rowprint {

// Converts to any field type: counts the fields an aggregate takes.
struct AnyField {
    // Neither conversion has a body, because they are named only inside an unevaluated requires
    // expression. This one lets a field that is a non-const lvalue reference be initialised.
    template <class T>
    operator T&() const;
    // Covers rvalue reference fields, which cannot bind to the lvalue the other conversion yields.
    template <class T>
    operator T&&() const;
};

// Starts with an empty Fields pack and adds one AnyField per recursion while T still accepts one
// initialiser more. A struct of three plain fields accepts 1, 2 and 3 initialisers and refuses 4,
// so the result is 3.
template <class T, class... Fields>
consteval std::size_t fieldCount()
{
    // A C array cannot be converted to as a whole, so brace elision gives each element its own
    // initialiser: { int a[2]; int b; } counts as 3 although it has two members.
    if constexpr (requires { T{Fields{}..., AnyField{}}; })
        return fieldCount<T, Fields..., AnyField>();
    else
        return sizeof...(Fields);
}

// Declared ahead because fields calls it and it calls fields back through aggregate. For a type
// such as int, argument-dependent lookup would not find a later definition.
template <class T>
void value(const T& v, std::ostream* os);

template <class... F>
void fields(std::ostream* os, const F&... f)
{
    *os << '{';
    // Empty before the first field and ", " after it. The comma fold runs strictly left to right,
    // so 1, 2, 3 becomes {1, 2, 3} with no trailing separator.
    const char* sep = "";
    ((*os << sep, value(f, os), sep = ", "), ...);
    *os << '}';
}

// N must equal the number of names a structured binding of T needs, or the chosen branch does not
// compile. A new case needs the longer name list, the matching fields call and a higher limit in
// the assertion. The bindings refer to the row, so no field is copied. With N 0 the last branch is
// taken and nothing is written.
template <std::size_t N, class T>
void aggregate(const T& r, std::ostream* os)
{
    // The branches must be if constexpr: a binding list of the wrong length is an error even in
    // code that would not run.
    if constexpr (N == 1) {
        const auto& [f0] = r;
        fields(os, f0);
    }
    else if constexpr (N == 2) {
        const auto& [f0, f1] = r;
        fields(os, f0, f1);
    }
    else if constexpr (N == 3) {
        const auto& [f0, f1, f2] = r;
        fields(os, f0, f1, f2);
    }
    else if constexpr (N == 4) {
        const auto& [f0, f1, f2, f3] = r;
        fields(os, f0, f1, f2, f3);
    }
    else if constexpr (N == 5) {
        const auto& [f0, f1, f2, f3, f4] = r;
        fields(os, f0, f1, f2, f3, f4);
    }
    else if constexpr (N == 6) {
        const auto& [f0, f1, f2, f3, f4, f5] = r;
        fields(os, f0, f1, f2, f3, f4, f5);
    }
    else if constexpr (N == 7) {
        const auto& [f0, f1, f2, f3, f4, f5, f6] = r;
        fields(os, f0, f1, f2, f3, f4, f5, f6);
    }
    else if constexpr (N == 8) {
        const auto& [f0, f1, f2, f3, f4, f5, f6, f7] = r;
        fields(os, f0, f1, f2, f3, f4, f5, f6, f7);
    }
    else if constexpr (N == 9) {
        const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8] = r;
        fields(os, f0, f1, f2, f3, f4, f5, f6, f7, f8);
    }
    else if constexpr (N == 10) {
        const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9] = r;
        fields(os, f0, f1, f2, f3, f4, f5, f6, f7, f8, f9);
    }
    else if constexpr (N == 11) {
        const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10] = r;
        fields(os, f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10);
    }
    else if constexpr (N == 12) {
        const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11] = r;
        fields(os, f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11);
    }
    else if constexpr (N == 13) {
        const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12] = r;
        fields(os, f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12);
    }
    else if constexpr (N == 14) {
        const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13] = r;
        fields(os, f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13);
    }
    else if constexpr (N == 15) {
        const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14] = r;
        fields(os, f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14);
    }
    else if constexpr (N == 16) {
        const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15] = r;
        fields(os, f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15);
    }
    else if constexpr (N == 17) {
        const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16] = r;
        fields(os, f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16);
    }
    else if constexpr (N == 18) {
        const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17] = r;
        fields(os, f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17);
    }
    else if constexpr (N == 19) {
        const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18] = r;
        fields(os, f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18);
    }
    else if constexpr (N == 20) {
        const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19] = r;
        fields(os, f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19);
    }
    else if constexpr (N == 21) {
        const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20] = r;
        fields(os, f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20);
    }
    else if constexpr (N == 22) {
        const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21] = r;
        fields(os, f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21);
    }
    else if constexpr (N == 23) {
        const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22] = r;
        fields(os, f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22);
    }
    else if constexpr (N == 24) {
        const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23] = r;
        fields(os, f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23);
    }
    else
        static_assert(N <= 24, "a row of more than 24 fields: add a case above");
}

// The order of the branches matters where a type fits several. Strings come before ranges, or "ab"
// would print as a list of character codes; bool and the character types come before the other
// numbers, so an unsigned char 7 prints as 7 and not as a control character. The test with width
// and height precedes the one with x and y alone, which would drop the size: 8, 24, 121, 13 gives
// 8,24 121x13. Ranges precede aggregates, so a std::array prints in square brackets. A nested
// aggregate is unpacked here even if it has its own PrintTo.
template <class T>
void value(const T& v, std::ostream* os)
{
    using V = std::remove_cvref_t<T>;
    // Character pointers are taken first because building a string_view from a null pointer is
    // undefined; a null one prints as null without quotes.
    if constexpr (std::is_pointer_v<V> && std::is_convertible_v<const V&, std::string_view>) {
        if (v)
            *os << '"' << std::string_view(v) << '"';
        else
            *os << "null";
    } else if constexpr (std::is_convertible_v<const V&, std::string_view>)
        *os << '"' << std::string_view(v) << '"';
    else if constexpr (requires { v.toStdString(); })
        *os << '"' << v.toStdString() << '"';
    else if constexpr (std::is_same_v<V, bool>)
        *os << (v ? "true" : "false");
    else if constexpr (std::is_same_v<V, char> || std::is_same_v<V, signed char> || std::is_same_v<V, unsigned char>)
        *os << static_cast<int>(v);
    else if constexpr (std::is_arithmetic_v<V>)
        *os << v;
    else if constexpr (std::is_enum_v<V>)
        *os << static_cast<long long>(v);
    else if constexpr (requires { v.x(); v.y(); v.width(); v.height(); })
        *os << v.x() << ',' << v.y() << ' ' << v.width() << 'x' << v.height();
    else if constexpr (requires { v.x(); v.y(); })
        *os << v.x() << ',' << v.y();
    else if constexpr (requires { std::begin(v); std::end(v); }) {
        *os << '[';
        const char* sep = "";
        for (const auto& e : v) {
            *os << sep;
            // The recursion formats elements like fields, so a list of two-field rows prints as
            // [{"a", 1}, {"b", 2}]; an empty list gives [].
            value(e, os);
            sep = ", ";
        }
        *os << ']';
    } else if constexpr (std::is_aggregate_v<V>)
        aggregate<fieldCount<V>()>(v, os);
    else
        *os << ::testing::PrintToString(v);
}

} // namespace rowprint

// The test name of a row that carries its own `name`.
template <class Row>
std::string rowName(const ::testing::TestParamInfo<Row>& info)
{
    // GoogleTest needs these names to be non-empty, unique within the suite and made of letters,
    // digits and underscores, so the rows' names must keep to that.
    return info.param.name;
}

// N stands before T so that a caller can give the count and still have T deduced. For { int a[2];
// int b; } the automatic count of 3 does not fit the two bindings, while printRow<2> does and
// prints {[1, 2], 3}.
template <std::size_t N = 0, class T>
void printRow(const T& row, std::ostream* os)
{
    if constexpr (N == 0)
        rowprint::aggregate<rowprint::fieldCount<T>()>(row, os);
    else
        rowprint::aggregate<N>(row, os);
}

} // namespace kldtest
