/*
 * Supplies raw client outputs with the lines expected from each, as rows for value-parameterized
 * tests. A row's name is both its printed form and its test name suffix, so it must be unique and
 * alphanumeric.
 */
#pragma once
// What a client may write, and the lines that the list must cut it into.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace test {

struct LineCase {
    const char* name;
    std::string output;
    std::vector<std::string> lines;
};

inline std::ostream& operator<<(std::ostream& out, const LineCase& c) { return out << c.name; }

inline std::vector<LineCase> LineCases()
{
    using namespace std::string_literals;
    // A break at the end opens no further line, and LF followed by CR is two breaks. Rows with NUL
    // bytes need the s suffix, since a plain literal would be cut at its first NUL.
    return {
        {"Lf", "203.0.113.7\n", {"203.0.113.7"}},
        {"CrLf", "203.0.113.7\r\n", {"203.0.113.7"}},
        {"LoneCr", "203.0.113.7\r", {"203.0.113.7"}},
        {"NoBreak", "203.0.113.7", {"203.0.113.7"}},
        {"TwoLines", "203.0.113.7\n198.51.100.1\n", {"203.0.113.7", "198.51.100.1"}},
        {"LeadingBreak", "\n203.0.113.7\n", {"", "203.0.113.7"}},
        {"SpacesAround", " \t203.0.113.7  \n", {" \t203.0.113.7  "}},
        {"NulBytes", "203\0.113\0.7\n\0"s, {"203\0.113\0.7"s, "\0"s}},
        {"LfCrMakesTwoBreaks", "a\n\rb", {"a", "", "b"}},
        {"CrCrLfMakesTwoBreaks", "a\r\r\nb", {"a", "", "b"}},
        {"OneBreakOnly", "\n", {""}},
        {"BreaksOnly", "\r\n\r\n", {"", ""}},
        {"Ampersand", "a&b\n", {"a&b"}},
        {"Empty", "", {}},
    };
}

inline std::string LineCaseName(const testing::TestParamInfo<LineCase>& info) { return info.param.name; }

} // namespace test
