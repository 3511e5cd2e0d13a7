// The URL Standard's conformance data: every case of urltestdata.json, toascii.json and IdnaTestV2.json.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

#include "idna_skip.h"
#include "url/url.h"
#include "wpt_data.h"

namespace kavri::url {
namespace {

using nlohmann::json;
using testing::IdnaSkips;
using testing::load_wpt;

// The parts as the URL API shows them, for comparison with the data's fields.
struct Parts {
  std::string href, protocol, username, password, host, hostname, port, pathname, search, hash;
  bool operator==(const Parts&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Parts& p) {
  return os << "{href=" << p.href << " protocol=" << p.protocol << " username=" << p.username
            << " password=" << p.password << " host=" << p.host << " hostname=" << p.hostname
            << " port=" << p.port << " pathname=" << p.pathname << " search=" << p.search
            << " hash=" << p.hash << "}";
}

Parts parts_of(const Url& url) {
  Parts p;
  p.href = url.href();
  p.protocol = std::string(url.scheme()) + ":";
  p.username = url.username();
  p.password = url.password();
  p.hostname = url.host();
  p.port = url.port() ? std::to_string(*url.port()) : "";
  p.host = p.hostname + (url.port() ? ":" + p.port : "");
  p.pathname = url.path();
  p.search = url.query() && !url.query()->empty() ? "?" + std::string(*url.query()) : "";
  p.hash = url.fragment() && !url.fragment()->empty() ? "#" + std::string(*url.fragment()) : "";
  return p;
}

Parts parts_of(const json& c) {
  Parts p;
  for (auto [field, name] :
       std::initializer_list<std::pair<std::string*, const char*>>{{&p.href, "href"},
                                                                   {&p.protocol, "protocol"},
                                                                   {&p.username, "username"},
                                                                   {&p.password, "password"},
                                                                   {&p.host, "host"},
                                                                   {&p.hostname, "hostname"},
                                                                   {&p.port, "port"},
                                                                   {&p.pathname, "pathname"},
                                                                   {&p.search, "search"},
                                                                   {&p.hash, "hash"}}) {
    *field = c.at(name).get<std::string>();
  }
  return p;
}

// The serialisation put together again from the accessors: a wrong offset shows up as a difference.
std::string reassemble(const Url& url) {
  std::string s = std::string(url.scheme()) + ":";
  if (url.host_kind() != HostKind::kNone) {
    s += "//";
    if (!url.username().empty() || !url.password().empty()) {
      s += std::string(url.username()) + (url.password().empty() ? "" : ":" + std::string(url.password())) +
           "@";
    }
    s += url.host();
    if (url.port()) {
      s += ":" + std::to_string(*url.port());
    }
  } else if (!url.has_opaque_path() && url.path().starts_with("//")) {
    s += "/.";
  }
  s += url.path();
  if (url.query()) {
    s += "?" + std::string(*url.query());
  }
  if (url.fragment()) {
    s += "#" + std::string(*url.fragment());
  }
  return s;
}

// Parses input against the case's base: no result when either fails.
std::optional<Url> parse_case(std::string_view input, const json& c) {
  if (c.at("base").is_null()) {
    return parse(input);
  }
  const std::optional<Url> base = parse(c.at("base").get<std::string>());
  return base ? parse(input, &*base) : std::nullopt;
}

void expect_case(const json& c, std::string_view input) {
  const std::optional<Url> url = parse_case(input, c);
  if (c.contains("failure")) {
    EXPECT_FALSE(url) << "parsed: " << url->href();
    return;
  }
  ASSERT_TRUE(url);
  EXPECT_EQ(parts_of(*url), parts_of(c));
  EXPECT_EQ(reassemble(*url), url->href());
}

std::vector<json> cases_of(const json& data) {
  std::vector<json> cases;
  for (const json& item : data) {
    if (item.is_object()) {
      cases.push_back(item);
    }
  }
  return cases;
}

TEST(WptUrlTestData, EveryCaseParsesAsExpected) {
  const std::vector<json> cases = cases_of(load_wpt("urltestdata.json"));
  ASSERT_GT(cases.size(), 800u);
  IdnaSkips skips;
  for (const json& c : cases) {
    const std::string input = c.at("input").get<std::string>();
    if (skips.leave_out(input + c.at("base").dump())) {
      continue;
    }
    SCOPED_TRACE("input: " + input + " base: " + c.at("base").dump());
    expect_case(c, input);
  }
  skips.report();
}

// The parser drops tabs and newlines wherever they are, so every case must come out the same with one put
// in at any code point boundary.
TEST(WptUrlTestData, TabOrNewlineAnywhereChangesNothing) {
  const std::vector<json> cases = cases_of(load_wpt("urltestdata.json"));
  ASSERT_FALSE(cases.empty());
  IdnaSkips skips;
  for (const json& c : cases) {
    const std::string input = c.at("input").get<std::string>();
    if (skips.leave_out(input + c.at("base").dump())) {
      continue;
    }
    for (std::size_t i = 0; i <= input.size(); ++i) {
      if (i < input.size() && (static_cast<unsigned char>(input[i]) & 0xC0) == 0x80) {
        continue;
      }
      for (const char inserted : {'\t', '\n', '\r'}) {
        const std::string variant = input.substr(0, i) + inserted + input.substr(i);
        SCOPED_TRACE("input: " + json(variant).dump() + " base: " + c.at("base").dump());
        expect_case(c, variant);
      }
    }
  }
  skips.report();
}

// Host cases: "https://" + input + "/x" parses to the output as host, or fails when the output is null.
void expect_host_case(const json& c) {
  const std::string input = c.at("input").get<std::string>();
  SCOPED_TRACE("host input: " + json(input).dump());
  const std::optional<Url> url = parse("https://" + input + "/x");
  if (c.at("output").is_null()) {
    EXPECT_FALSE(url) << "parsed: " << url->href();
    return;
  }
  const std::string output = c.at("output").get<std::string>();
  ASSERT_TRUE(url);
  EXPECT_EQ(url->host(), output);
  EXPECT_EQ(url->path(), "/x");
  EXPECT_EQ(url->href(), "https://" + output + "/x");
}

// Left out: cases that expect success for an input with a code point whose UTS 46 status changed after
// Unicode 15.0. ICU 72, Debian's, has the 15.0 tables, and so has the web engine that links the same ICU;
// the data follows a later revision. The cases that expect failure still run.
struct ChangedCodePoints {
  char32_t first, last;
  const char* change;
};
constexpr ChangedCodePoints kChangedAfterUnicode15[] = {
    {0x04C0, 0x04C0, "mapped to U+04CF, was disallowed"},
    {0x10A0, 0x10C5, "Georgian capitals mapped to lower case, were disallowed"},
    {0x115F, 0x1160, "Hangul fillers ignored, were disallowed"},
    {0x17B4, 0x17B5, "Khmer inherent vowels ignored, were disallowed"},
    {0x180E, 0x180E, "ignored, was disallowed"},
    {0x1E9E, 0x1E9E, "mapped to U+00DF, was mapped to \"ss\""},
    {0x206B, 0x206B, "ignored, was disallowed"},
    {0x2132, 0x2132, "mapped to U+214E, was disallowed"},
    {0x2183, 0x2183, "mapped to U+2184, was disallowed"},
    {0x3164, 0x3164, "Hangul filler ignored, was disallowed"},
    {0xFFA0, 0xFFA0, "Hangul filler ignored, was disallowed"},
    {0x1D173, 0x1D17A, "musical format controls ignored, were disallowed"},
    {0x2F868, 0x2F868, "mapped to U+36FC, was disallowed"},
    {0x323B0, 0x3347F, "CJK Extension J, unassigned in 15.0"},
};

std::u32string code_points(std::string_view utf8) {
  std::u32string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t cp = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    out += cp;
    i += length;
  }
  return out;
}

bool changed_after_unicode_15(std::string_view input) {
  for (const char32_t cp : code_points(input)) {
    for (const ChangedCodePoints& changed : kChangedAfterUnicode15) {
      if (cp >= changed.first && cp <= changed.last) {
        return true;
      }
    }
  }
  return false;
}

// Runs every host case but those left out, and returns how many were left out.
int run_host_cases(const std::vector<json>& cases, IdnaSkips& skips) {
  int left_out = 0;
  for (const json& c : cases) {
    const std::string input = c.at("input").get<std::string>();
    if (skips.leave_out(input)) {
      continue;
    }
    // Left out: an empty host cannot be written in a URL ("https:///x" has the host "x").
    if (input.empty() || (!c.at("output").is_null() && changed_after_unicode_15(input))) {
      ++left_out;
      continue;
    }
    expect_host_case(c);
  }
  return left_out;
}

TEST(WptToAscii, EveryCase) {
  const std::vector<json> cases = cases_of(load_wpt("toascii.json"));
  ASSERT_GT(cases.size(), 80u);
  IdnaSkips skips;
  RecordProperty("left_out", run_host_cases(cases, skips));
  skips.report();
}

TEST(WptIdnaTestV2, EveryCase) {
  const std::vector<json> cases = cases_of(load_wpt("IdnaTestV2.json"));
  ASSERT_GT(cases.size(), 2000u);
  IdnaSkips skips;
  RecordProperty("left_out", run_host_cases(cases, skips));
  skips.report();
}

}  // namespace
}  // namespace kavri::url
