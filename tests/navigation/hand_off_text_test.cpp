#include "src/hand_off_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace kavri {
namespace {

TEST(HandOffText, EncodesEveryByteThatIsNotAUrlCodePoint) {
  const struct {
    std::string_view url;
    std::string_view text;
  } cases[] = {
      // Serialisations that need nothing: every URL code point stays, and so do escapes, the fragment
      // and an IPv6 host.
      {"https://example.com/a/b?q=1&r=2#part", "https://example.com/a/b?q=1&r=2#part"},
      {"https://u:p@[2001:db8::1]:8443/!$&'()*+,-./:;=?@_~",
       "https://u:p@[2001:db8::1]:8443/!$&'()*+,-./:;=?@_~"},
      {"https://example.com/%20%22?%zz#a#b", "https://example.com/%20%22?%zz#a#b"},
      {"mailto:books@example.com?subject=Invoice%2042", "mailto:books@example.com?subject=Invoice%2042"},
      // What an opaque path keeps: a quoted switch, backslashes before a quote, shell and cmd.exe
      // characters, controls.
      {"mailto:x\" /switch \"y", "mailto:x%22%20/switch%20%22y"},
      {"tel:1\\\" --x", "tel:1%5C%22%20--x"},
      {"mailto:a<b>c^d`e{f|g}h", "mailto:a%3Cb%3Ec%5Ed%60e%7Bf%7Cg%7Dh"},
      {std::string_view("tel:1\t2\n3\r\x7f\0004", 13), "tel:1%092%0A3%0D%7F%004"},  // \000, then 4
      // Bytes outside ASCII, one escape each.
      {"mailto:b\xc3\xbc"
       "cher@example.com",
       "mailto:b%C3%BCcher@example.com"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.url));
    EXPECT_EQ(hand_off_text(c.url), c.text);
    EXPECT_EQ(hand_off_text(c.text), c.text) << "a second pass changed the text";
  }
}

}  // namespace
}  // namespace kavri
