/*
 * Checks that one X-macro list gives an enum its names, its lower-case words and its entry in the
 * reflection registry, both at namespace scope and nested in a struct.
 */
#include "platform/core/enum_names.h"

#include <gtest/gtest.h>

#include "platform/core/reflection.h"

using namespace eng;

namespace {

#define TEST_OUTCOMES(X) X(Earned) X(Skipped) X(DisplayFail)
ENG_ENUM(Outcome, TEST_OUTCOMES)
REGISTER_ENUM(Outcome);

struct Holder {
#define TEST_SPACES(X) X(Local) X(World)
    ENG_NESTED_ENUM(Space, TEST_SPACES)
};
REGISTER_ENUM(Holder::Space);

TEST(EnumNames, OneListGivesNamesLookupWordsAndRegistration) {
    struct Case {
        Outcome value;
        const char* name;
        const char* word;
    };
    for (auto [value, name, word] :
         {Case{Outcome::Earned, "Earned", "earned"}, Case{Outcome::Skipped, "Skipped", "skipped"},
          Case{Outcome::DisplayFail, "DisplayFail", "displayfail"}}) {
        EXPECT_EQ(enumName(value), name);
        EXPECT_EQ(enumFromName<Outcome>(name), value);
        EXPECT_EQ(enumWord(value), word);
        EXPECT_EQ(enumFromWord<Outcome>(word), value);
    }
    // Names and words are separate, case-sensitive spellings: "displayfail" is a word but no name,
    // and the next line checks the reverse.
    EXPECT_FALSE(enumFromName<Outcome>("displayfail"));
    EXPECT_FALSE(enumFromWord<Outcome>("DisplayFail")) << "only the lower-case word";
    EXPECT_FALSE(enumFromName<Outcome>(""));
    // No enumerator has the value 7, so the name comes back empty.
    EXPECT_EQ(enumName(static_cast<Outcome>(7)), "");

    // Scene files and the console read the same names.
    const auto* registered = Registry::enumNames(typeid(Outcome));
    // An ASSERT, because the next line dereferences the pointer.
    ASSERT_NE(registered, nullptr);
    EXPECT_EQ(*registered, (std::vector<std::string>{"Earned", "Skipped", "DisplayFail"}));
    EXPECT_EQ(fromText<Outcome>("Skipped"), Outcome::Skipped);

    EXPECT_EQ(enumName(Holder::Space::World), "World");
    EXPECT_EQ(fromText<Holder::Space>("Local"), Holder::Space::Local);
}

}  // namespace
