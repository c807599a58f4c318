/*
 * Checks the JSON text inside a backup, apart from any encryption: what write_backup_envelope
 * produces, and what read_backup_envelope accepts, skips or refuses. The reader's cases separate
 * three outcomes: a map of string members, valid JSON without a usable `data` object, and text
 * that does not parse. Error texts get a test of their own because they could otherwise carry a
 * user's values.
 */
#include "backup_envelope.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace vtn {
namespace {

using Data = std::map<std::string, std::string>;

TEST(BackupEnvelope, WrittenCompactWithKeysInByteOrder) {
  // Byte order puts "Z" (0x5A) before "a" (0x61), and "é" last because its first byte is 0xC3. The
  // letter is written as it is, while the quote and the newline are escaped.
  const Data data = {{"b", "x\"y\n"}, {"a", "1"}, {"\u00e9", "\u00e9t\u00e9"}, {"Z", "data:image/png;base64,AA=="}};
  EXPECT_EQ(write_backup_envelope(BackupEnvelope{data}),
            std::string(R"({"data":{"Z":"data:image/png;base64,AA==","a":"1","b":"x\"y\n","é":"été"},"v":1})"));
  EXPECT_EQ(write_backup_envelope(BackupEnvelope{}), std::string(R"({"data":{},"v":1})"));
}

TEST(BackupEnvelope, ReadsOnlyTheStringMembersOfData) {
  struct Case {
    const char* text;
    Data data;
  };
  const std::vector<Case> cases = {
      {R"({"data":{"a":"1","b":"2"},"v":1})", {{"a", "1"}, {"b", "2"}}},
      {R"({"v":7,"data":{"a":"1"},"extra":[1,{"data":{"x":"y"}}]})", {{"a", "1"}}},
      // A key given twice keeps the value that comes last in the text.
      {R"({"data":{"k":"first","k":"last"}})", {{"k", "last"}}},
      // ...also when that last value is not a string: the key is then skipped altogether.
      {R"({"data":{"k":"first","k":5,"j":"kept"}})", {{"j", "kept"}}},
      {R"({"data":{"k":"first","k":{"deep":"no"}}})", {}},
      {R"({"data":{"k":"first","k":["no"],"k":null}})", {}},
      {R"({"data":{"k":5,"k":"last"}})", {{"k", "last"}}},
      // Numbers, objects, arrays, booleans and null are skipped.
      {R"({"data":{"n":5,"o":{"deep":"no"},"a":["no"],"t":true,"z":null,"s":"yes"}})", {{"s", "yes"}}},
      {R"({"data":{}})", {}},
      // So is a whole earlier "data" member.
      {R"({"data":5,"data":{"b":"x"}})", {{"b", "x"}}},
      {R"({"data":{"gone":"x"},"data":{"b":"y"}})", {{"b", "y"}}},
      {" \n{ \"data\" : { \"sp ace\" : \"\\u00e9\\t\" } } ", {{"sp ace", "\u00e9\t"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto read = read_backup_envelope(c.text);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->data, c.data);
  }
}

TEST(BackupEnvelope, NoDataObject) {
  // The last `data` member decides, so a final null hides the usable object before it. A `data`
  // object nested under another member is not searched for.
  for (const char* text : {R"([1,2])", R"("data")", R"({"v":1})", R"({"data":[]})", R"({"data":"x"})",
                           R"({"data":{"a":"1"},"data":null})", R"({"nested":{"data":{"a":"1"}}})"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(read_backup_envelope(text), std::unexpected(std::string("no data in backup")));
  }
}

TEST(BackupEnvelope, TextThatIsNotJsonGivesTheReadersText) {
  // The last text is well-formed apart from the byte 0xFF, which can never occur in UTF-8.
  for (const char* text : {"", "not json", R"({"data":{"a":"1"})", R"({"data":{}} trailing)", "{\"data\":{\"a\":\"\xff\"}}"}) {
    SCOPED_TRACE(text);
    auto read = read_backup_envelope(text);
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().find("parse error"), std::string::npos) << read.error();
  }
}

// The reader's own texts quote what it read last; a damaged backup's values must never show in an error.
TEST(BackupEnvelope, AnErrorTextHoldsNoValue) {
  const std::string secret = "Mara-Quill-123-45-6789";
  // Each text breaks inside or right after the secret, where a parser's message would quote it.
  for (const std::string& text : {"{\"data\":{\"ssn\":\"" + secret + "\u0001\"}}", "{\"data\":{\"ssn\":\"" + secret + "\"} x",
                                  "{\"data\":{\"ssn\":" + secret + "}}", "{\"data\":{\"ssn\":\"" + secret + "\xff\"}}",
                                  "{\"data\":{\"" + secret + "\"}}"}) {
    SCOPED_TRACE(text);
    auto read = read_backup_envelope(text);
    ASSERT_FALSE(read);
    // Two separate fragments are searched for, so a message quoting just the end or the middle of
    // the value is caught too.
    EXPECT_EQ(read.error().find("6789"), std::string::npos) << read.error();
    EXPECT_EQ(read.error().find("Quill"), std::string::npos) << read.error();
    // rfind with position 0 is a starts-with test.
    EXPECT_EQ(read.error().rfind("the backup's content is not valid JSON (parse error at byte ", 0), 0u) << read.error();
  }
  // The writer must not quote the value either: its error is a fixed text.
  auto written = write_backup_envelope(BackupEnvelope{{{"ssn", secret + "\xff"}}});
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "a value of the profile is not valid UTF-8 text");
}

}  // namespace
}  // namespace vtn
