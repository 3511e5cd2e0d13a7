#include "shell/gtk/language_tags.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace kavri::shell::gtk {
namespace {

using Names = std::vector<std::string_view>;
using Tags = std::vector<std::string>;

// The inputs are what GLib makes of the locale settings: each name, then its shorter forms, then "C".
TEST(LanguageTags, RewritesLocaleNamesAsTagsInTheirOrder) {
  const struct {
    Names names;
    Tags tags;
  } cases[] = {
      {{"de_AT.UTF-8", "de_AT", "de.UTF-8", "de", "C"}, {"de-AT", "de"}},
      {{"fr", "de", "C"}, {"fr", "de"}},
      {{"C.UTF-8", "C"}, {"en-US"}},
      {{"POSIX"}, {"en-US"}},
      {{}, {"en-US"}},
      // A name that is no locale is left out, not passed on.
      {{"en_gb.utf8", "C", "english", "e", "de_AUT", "fr_C1", "C"}, {"en-GB"}},
      {{"sr_RS.UTF-8@latin", "sr_RS@latin", "sr@latin", "sr_RS", "sr"},
       {"sr-Latn-RS", "sr-Latn", "sr-RS", "sr"}},
      {{"ca_ES@valencia", "de_DE@euro", "es_419"}, {"ca-ES-valencia", "de-DE", "es-419"}},
      {{"pt_BR", "C", "pt_BR"}, {"pt-BR"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(language_tags(c.names), c.tags) << (c.names.empty() ? "(none)" : c.names.front());
  }
}

TEST(DictionaryNames, KeepLanguageAndRegionOnly) {
  EXPECT_EQ(dictionary_names(Tags{"de-AT", "de", "sr-Latn-RS", "sr-RS", "ca-ES-valencia", "es-419"}),
            (Tags{"de_AT", "de", "sr_RS", "ca_ES", "es_419"}));
}

// The tags are the locale's, but the script is code: whatever a tag holds stays inside its string.
TEST(LanguagesScript, HoldsTheTagsAsOneJsonArrayInTheirOrder) {
  const std::string script = languages_script(Tags{"de-AT", "de", "x\"]);alert(1);//\\", "\n</script>"});
  EXPECT_NE(script.find(R"(Object.freeze(["de-AT","de","x\"]);alert(1);//\\","\n</script>"]))"),
            std::string::npos)
      << script;
}

}  // namespace
}  // namespace kavri::shell::gtk
