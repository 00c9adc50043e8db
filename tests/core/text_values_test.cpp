// The one rule per type for values typed as text: console lines, the services' commands and
// the command line all read through these codecs.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/core/reflection.h"

using namespace eng;

namespace {

enum class Gear { Low, High };
// The names stand in the order of the enumerators, so Low is 0 and High is 1. The codec takes
// either the exact name or a number that belongs to an enumerator.
REGISTER_ENUM(Gear, "Low", "High");

struct TextCase {
    const char* text;
    bool accepted;
};

// Runs one table of texts through the codec of T. The trace names the type and the quoted text, so
// a failing row can be found, and an empty text or a trailing space stays visible.
template <class T>
void expectRule(const char* type, std::initializer_list<TextCase> cases) {
    for (const TextCase& c : cases) {
        SCOPED_TRACE(std::string(type) + " \"" + c.text + "\"");
        auto v = fromText<T>(c.text);
        EXPECT_EQ(v.has_value(), c.accepted);
        // What is accepted reads back as the same value.
        if (v) {
            // Both sides are optionals, so a written form that can't be read back fails here as
            // well as one that reads back as another value.
            EXPECT_EQ(fromText<T>(toText(*v)), v);
        }
    }
}

TEST(TextValues, OneRulePerType) {
    expectRule<bool>("bool", {{"true", true},
                              {"false", true},
                              {"1", false},
                              {"0", false},
                              {"yes", false},
                              {"True", false},
                              {"", false}});
    // The whole text has to be a decimal number that fits: 2147483647 is the largest 32-bit int
    // and one more is refused, not wrapped. A plus sign, a trailing space or a hex prefix is
    // refused too.
    expectRule<int>("int", {{"42", true},
                            {"-7", true},
                            {"2147483647", true},
                            {"2147483648", false},
                            {"+5", false},
                            {"1.5", false},
                            {"5 ", false},
                            {"0x10", false},
                            {"", false}});
    // Both types share one table, so double also refuses 1e39, which it could hold but a float
    // can't.
    for (auto* rule : {"float", "double"}) {
        std::initializer_list<TextCase> numbers = {{"1.5", true},  {"-2", true},    {"3e2", true},
                                                   {".5", true},   {"1e38", true},  {"1e39", false},
                                                   {"nan", false}, {"-inf", false}, {"inf", false},
                                                   {"1,5", false}, {"1.5x", false}, {"", false}};
        if (std::string(rule) == "float")
            expectRule<float>(rule, numbers);
        else
            expectRule<double>(rule, numbers);
    }
    expectRule<Gear>("enum",
                     {{"High", true}, {"1", true}, {"2", false}, {"high", false}, {"", false}});
    expectRule<std::string>("text", {{"two words", true}, {"", true}});
}

// Vectors, colours and rotations (Euler degrees): numbers joined by commas, each read by the
// number rule, so a value fits in one console word.
TEST(TextValues, VectorsAreNumbersJoinedByCommas) {
    EXPECT_EQ(fromText<Vector3>("1,-2.5,3e2"), (Vector3{1, -2.5f, 300}));
    EXPECT_EQ(fromText<Vector2>(".5,2"), (Vector2{0.5f, 2}));
    EXPECT_EQ(fromText<Color>("1,0.5,0"), (Color{1, 0.5f, 0, 1})) << "alpha 1 when left out";
    EXPECT_EQ(fromText<Color>("1,0.5,0,0.25"), (Color{1, 0.5f, 0, 0.25f}));
    // Each row breaks one thing: the count of parts, an empty part, spaces, a part the number rule
    // refuses, brackets or another separator.
    for (const char* bad : {"", "1,2", "1,2,3,4", "1,,3", "1,2,", ",1,2", "1, 2, 3", "1 2 3",
                            "1,2,nan", "1,2,1e39", "[1,2,3]", "1;2;3"})
        EXPECT_FALSE(fromText<Vector3>(bad)) << bad;
    for (const char* bad : {"1", "1,2,3"}) EXPECT_FALSE(fromText<Vector2>(bad)) << bad;
    for (const char* bad : {"1,0", "1,0,0,1,1"}) EXPECT_FALSE(fromText<Color>(bad)) << bad;

    EXPECT_EQ(toText(Vector3{1, -2.5f, 300}), "1,-2.5,300");
    EXPECT_EQ(toText(Vector2{0.1f, 0}), "0.1,0");
    EXPECT_EQ(toText(Color{1, 0.5f, 0, 1}), "1,0.5,0,1");
    EXPECT_EQ(toText(Quaternion::Euler(30, 0, 0)), "30,0,0");
    // -90 and 270 degrees are the same turn, but their quaternions may differ in sign or rounding,
    // so the angle between them is compared and not the parts.
    auto q = fromText<Quaternion>("0,-90,0");
    ASSERT_TRUE(q);
    EXPECT_LT(Quaternion::Angle(*q, Quaternion::Euler(0, 270, 0)), 0.05f);
    EXPECT_FALSE(fromText<Quaternion>("0,90"));
}

TEST(TextValues, ValuesReadAsWritten) {
    EXPECT_EQ(fromText<float>("-3.25e2"), -325.0f);
    // Reading through a float on the way would give about 0.0099999998 and fail this.
    EXPECT_EQ(fromText<double>("0.01"), 0.01) << "a double keeps the digits it was given";
    EXPECT_EQ(fromText<Gear>("High"), Gear::High);
    EXPECT_EQ(toText(Gear::Low), "Low");
    EXPECT_EQ(toText(true), "true");
    EXPECT_EQ(toText(0.1f), "0.1");
}

}  // namespace
