// The information property lists that the programs carry: well-formed, exactly the keys they need.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <map>
#include <optional>
#include <string>

namespace {

using Entries = std::map<std::string, std::string>;

std::string text(xmlNode* node) {
  xmlChar* content = xmlNodeGetContent(node);
  std::string value = content ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  return value;
}

bool named(xmlNode* node, const char* name) {
  return xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

xmlNode* nextElement(xmlNode* node) {
  while (node && node->type != XML_ELEMENT_NODE) node = node->next;
  return node;
}

// Reads a property list whose top level is a dictionary of strings and booleans; none when the
// file is not well-formed XML, not a version 1.0 plist, or holds anything else (a repeated key too).
std::optional<Entries> readPlist(const std::string& path) {
  xmlDoc* doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR |
                                                       XML_PARSE_NOWARNING | XML_PARSE_NOBLANKS);
  if (!doc) return std::nullopt;
  std::optional<Entries> entries;
  xmlNode* root = xmlDocGetRootElement(doc);
  xmlChar* version = root ? xmlGetProp(root, reinterpret_cast<const xmlChar*>("version")) : nullptr;
  xmlNode* dict = root ? nextElement(root->children) : nullptr;
  bool shaped = root && named(root, "plist") && version &&
                xmlStrcmp(version, reinterpret_cast<const xmlChar*>("1.0")) == 0 && dict &&
                named(dict, "dict") && !nextElement(dict->next) && doc->intSubset;
  xmlFree(version);
  if (shaped) {
    entries.emplace();
    for (xmlNode* key = nextElement(dict->children); key;) {
      xmlNode* value = nextElement(key->next);
      if (!named(key, "key") || !value || entries->count(text(key))) {
        entries.reset();
        break;
      }
      if (named(value, "string"))
        (*entries)[text(key)] = text(value);
      else if (named(value, "true") || named(value, "false"))
        (*entries)[text(key)] = reinterpret_cast<const char*>(value->name);
      else {
        entries.reset();
        break;
      }
      key = nextElement(value->next);
    }
  }
  xmlFreeDoc(doc);
  return entries;
}

const char* const kCalendarUse =
    "Tremona reads the calendars you choose so they show as busy time on this Mac. Practice "
    "bookings are not added to Apple Calendar.";

struct PlistCase {
  const char* file;
  Entries expected;
};

class PlistTest : public testing::TestWithParam<PlistCase> {};

// Each list holds exactly its program's keys, with the product's name and an identifier of its own.
TEST_P(PlistTest, HoldsExactlyTheProgramsKeys) {
  std::optional<Entries> entries = readPlist(std::string(PLIST_DIR "/") + GetParam().file);
  ASSERT_TRUE(entries) << GetParam().file << " is not a well-formed property list";
  EXPECT_EQ(*entries, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, PlistTest,
    testing::Values(PlistCase{"calendar-reader.plist",
                              {{"CFBundleName", "Tremona"},
                               {"CFBundleIdentifier", "app.tremona.calendar-reader"},
                               {"NSCalendarsUsageDescription", kCalendarUse},
                               {"NSCalendarsFullAccessUsageDescription", kCalendarUse}}},
                    PlistCase{"globe-watch.plist",
                              {{"CFBundleName", "Tremona"},
                               {"CFBundleIdentifier", "app.tremona.globe-watch"},
                               {"LSUIElement", "true"}}},
                    PlistCase{"unlock.plist",
                              {{"CFBundleName", "Tremona"},
                               {"CFBundleIdentifier", "app.tremona.unlock"}}}));

// The reader itself rejects what is not a property list of this shape.
TEST(PlistReaderTest, RejectsMalformedLists) {
  const char* bad[] = {
      "<plist version=\"1.0\"><dict><key>a</key><string>b</string></dict>",  // not closed
      ("<!DOCTYPE plist><plist version=\"1.0\"><dict><key>a</key><string>b</string>"
       "<key>a</key><string>c</string></dict></plist>"),  // repeated key
      "<!DOCTYPE plist><plist version=\"1.0\"><dict><key>a</key></dict></plist>",  // no value
      "<!DOCTYPE plist><plist version=\"1.0\"><array/></plist>",                  // not a dict
  };
  for (const char* content : bad) {
    std::string path = testing::TempDir() + "bad.plist";
    FILE* file = fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    fputs(content, file);
    fclose(file);
    EXPECT_FALSE(readPlist(path)) << content;
  }
}

}  // namespace
