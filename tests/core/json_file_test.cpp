// The one JSON reader every file of the game goes through: where a text goes wrong is told as
// an editor counts it, and a value of the wrong kind is refused by its key.
#include "platform/core/json_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace eng {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Each text must throw a JsonError whose line, column and detail match the row. Columns count from
// 1 in the text as an editor shows it: in the first row the second ']' is the 16th character.
TEST(JsonFile, MalformedTextIsRefusedWithItsLineAndColumn) {
    struct Case {
        const char* what;
        std::string text;
        std::size_t line, column;
        std::string detail;
    };
    const std::string deep =
        std::string(kMaxJsonDepth + 1, '[') + std::string(kMaxJsonDepth + 1, ']');
    const Case cases[] = {
        {"a stray bracket", R"({"objects": [ ]] })", 1, 16,
         "malformed JSON: parse error at line 1, column 16: syntax error while parsing object - "
         "unexpected ']'; expected '}'"},
        {"on a later line", "{\n  \"a\": 1,\n  \"b\" 2\n}", 3, 7,
         "malformed JSON: parse error at line 3, column 7: syntax error while parsing object "
         "separator - unexpected number literal; expected ':'"},
        // The library counts the line break as column 0 of the next line; an editor does not.
        {"a line break inside a string", "{\"a\": \"open\n}", 1, 12,
         "malformed JSON: parse error at line 1, column 12: syntax error while parsing value - "
         "invalid string: control character U+000A (LF) must be escaped to \\u000A or \\n; "
         "last read: '\"open<U+000A>'"},
        {"cut short", "{ \"axes\": ", 1, 11,
         "malformed JSON: parse error at line 1, column 11: syntax error while parsing value - "
         "unexpected end of input; expected '[', '{', or a literal"},
        {"empty", "", 1, 1,
         "malformed JSON: parse error at line 1, column 1: syntax error while parsing value - "
         "unexpected end of input; expected '[', '{', or a literal"},
        {"text after the value", "{}\n{}", 2, 1,
         "malformed JSON: parse error at line 2, column 1: syntax error while parsing value - "
         "unexpected '{'; expected end of input"},
        // No double holds it: pointed at where the number starts.
        {"a number beyond a double", "{\"position\": [0,\n  1e400, 0]}", 2, 3,
         "malformed JSON: parse error at line 2, column 3: number overflow parsing '1e400'"},
        {"too deep", "\n " + deep, 2, kMaxJsonDepth + 2,
         "nested deeper than 256 levels at line 2, column 258"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            parseJson(c.text, "Some.json");
            // Reached only if nothing was thrown; without it a text that parses would pass the row
            // unnoticed.
            ADD_FAILURE() << "parsed";
        } catch (const JsonError& e) {
            EXPECT_EQ(e.file, "Some.json");
            EXPECT_EQ(e.line, c.line);
            EXPECT_EQ(e.column, c.column);
            EXPECT_EQ(e.detail, c.detail);
            // The full message is the file label, a colon and the detail, so the label given to
            // parseJson must not appear in detail as well.
            EXPECT_EQ(e.what(), "Some.json: " + c.detail);
        }
    }
    EXPECT_EQ(parseJson(R"({"a": [1, 2.5, "x"]})", "Ok.json"),
              json::parse(R"({"a": [1, 2.5, "x"]})"));
    // The same 257 brackets inside a quoted string: a depth count that ignored quotes would refuse
    // this text.
    EXPECT_NO_THROW(parseJson("{\"s\": \"" + deep + "\"}", "Ok.json")) << "brackets in strings";
}

// Gives each test a folder of its own, with the process id in its name so that two runs at once do
// not share files.
class JsonFileOnDisk : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(dir_); }
    void TearDown() override { fs::remove_all(dir_); }
    // Replaces f.json on each call. The temporary stream closes at the end of its statement, so
    // the text is on disk before the path is returned, and binary mode keeps line breaks as given,
    // which the column checks need.
    fs::path write(const std::string& text) {
        std::ofstream(dir_ / "f.json", std::ios::binary) << text;
        return dir_ / "f.json";
    }
    fs::path dir_ = fs::temp_directory_path() / ("gearloft-json-" + std::to_string(getpid()));
};

TEST_F(JsonFileOnDisk, AFileIsNamedByItsLabelAndAMissingOneByItsPath) {
    const fs::path p = write("[1, 2]");
    EXPECT_EQ(readJson(p, "f.json"), json::array({1, 2}));
    try {
        readJsonObject(p, "f.json");
        ADD_FAILURE() << "an array read as an object";
    } catch (const JsonError& e) {
        EXPECT_STREQ(e.what(), "f.json: expected a JSON object, got array");
    }
    // A label is passed here too, yet the message must show the full path, which tells where the
    // file was looked for.
    try {
        readJson(dir_ / "none.json", "none.json");
        ADD_FAILURE() << "read a file that is not there";
    } catch (const JsonError& e) {
        EXPECT_EQ(e.what(), (dir_ / "none.json").string() + ": cannot be read");
    }
    write("{\n  \"a\": tru\n}");
    try {
        readJson(p);
        ADD_FAILURE();
    } catch (const JsonError& e) {
        EXPECT_EQ(e.file, p.string()) << "no label: the path";
        EXPECT_EQ(e.line, 2u);
        EXPECT_EQ(e.column, 11u);
    }
}

TEST(JsonFile, AMemberOfTheWrongKindIsRefusedByItsKey) {
    // Named rather than passed as a temporary, because jsonMember returns a reference into the
    // document.
    const json doc = json::parse(R"({"name": "x", "count": 3, "on": true, "ratio": 0.5})");
    struct Case {
        const char* key;
        JsonKind want;
        const char* error;  // nullptr: taken
    };
    // An integer passes as a Number, but a refusal still tells int from float: "count" is reported
    // as int and "ratio" as float.
    const Case cases[] = {
        {"name", JsonKind::String, nullptr},
        {"on", JsonKind::Boolean, nullptr},
        {"ratio", JsonKind::Number, nullptr},
        {"count", JsonKind::Number, nullptr},
        {"count", JsonKind::String, "f.json: count: expected string, got int"},
        {"ratio", JsonKind::Boolean, "f.json: ratio: expected boolean, got float"},
        {"name", JsonKind::Array, "f.json: name: expected array, got string"},
        {"on", JsonKind::Object, "f.json: on: expected object, got boolean"},
        {"gone", JsonKind::String, "f.json: gone: missing, expected string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        try {
            const json& got = jsonMember(doc, c.key, c.want, "f.json");
            // Getting here means the member was taken, so a row that expects an error fails now;
            // the catch below checks the opposite.
            ASSERT_EQ(c.error, nullptr);
            // Compares addresses, not values: the result must be the member itself and not a copy.
            EXPECT_EQ(&got, &doc.at(c.key));
        } catch (const JsonError& e) {
            ASSERT_NE(c.error, nullptr) << e.what();
            EXPECT_STREQ(e.what(), c.error);
        }
    }
    // An absent optional member is null and no error, but a document that is not an object still
    // throws.
    EXPECT_EQ(jsonOptionalMember(doc, "gone", JsonKind::String, "f.json"), nullptr);
    EXPECT_THROW(jsonOptionalMember(json::array(), "a", JsonKind::String, "f.json"), JsonError);
}

}  // namespace
}  // namespace eng
