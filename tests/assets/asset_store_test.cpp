#include "context/asset_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "build_settings.h"
#include "tests/assets/fixture_assets.h"

namespace kavri {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::string text(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string replace_all(std::string s, std::string_view from, std::string_view to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
  }
  return s;
}

std::optional<Bytes> get_one(std::string_view key, const Bytes& stream) {
  const AssetStore::Entry entries[] = {{key, stream}};
  return AssetStore(entries).get(key);
}

constexpr char kFrontEnd[] = KAVRI_SOURCE_DIR "/tests/assets/front_end/";

TEST(AssetStoreTest, EveryFileOfTheFolderIsAKey) {
  const AssetStore store = test::fixture_assets();
  std::vector<std::string> keys;
  for (const auto& file : std::filesystem::recursive_directory_iterator(test::utf8_path(kFrontEnd))) {
    if (file.is_regular_file()) {
      const std::u8string relative =
          file.path().lexically_relative(test::utf8_path(kFrontEnd)).generic_u8string();
      keys.push_back("/" + std::string(relative.begin(), relative.end()));
      EXPECT_TRUE(store.get(keys.back())) << keys.back();
    }
  }
  // The folder is the one that the tests below expect.
  std::ranges::sort(keys);
  EXPECT_EQ(keys, (std::vector<std::string>{"/caf\xc3\xa9.txt", "/clip.mp4", "/empty.txt", "/index.html",
                                            "/latin1.html", "/logo.png", "/style.css", "/sub/index.html"}));
}

TEST(AssetStoreTest, OnlyPagesGetTheServiceOrigin) {
  const AssetStore store = test::fixture_assets();
  const auto page = store.get("/index.html");
  ASSERT_TRUE(page);
  const std::string expected = replace_all(read_file(std::string(kFrontEnd) + "index.html"),
                                           "@KAVRI_SERVICE_ORIGIN@", settings::kServiceOrigin);
  EXPECT_EQ(text(*page), expected);
  EXPECT_NE(expected.find("\r\n"), std::string::npos);
  EXPECT_NE(expected.find("@KAVRI_ASSET_SCHEME@ ${KAVRI_SERVICE_ORIGIN}"), std::string::npos);

  for (const char* name :
       {"style.css", "logo.png", "empty.txt", "caf\xc3\xa9.txt", "sub/index.html", "latin1.html"}) {
    const auto bytes = store.get(std::string("/") + name);
    ASSERT_TRUE(bytes) << name;
    EXPECT_EQ(text(*bytes), read_file(std::string(kFrontEnd) + name)) << name;
  }
}

TEST(AssetStoreTest, TheBuiltinStoreHoldsTheLauncherPage) {
  const auto page = AssetStore::builtin().get("/index.html");
  ASSERT_TRUE(page);
  EXPECT_EQ(text(*page), replace_all(read_file(KAVRI_SOURCE_DIR "/src/index.html"), "@KAVRI_SERVICE_ORIGIN@",
                                     settings::kServiceOrigin));
}

// The stream header's window field: 1 then 22 - 17 in three bits, least significant bit first.
TEST(AssetStoreTest, StreamsUseA22BitWindow) {
  std::size_t streams = 0;
  for (const char* folder : {KAVRI_BUILTIN_STREAMS, KAVRI_FIXTURE_STREAMS}) {
    for (const auto& file : std::filesystem::recursive_directory_iterator(test::utf8_path(folder))) {
      if (!file.is_regular_file()) {
        continue;
      }
      ++streams;
      const Bytes stream = test::read_stream(file.path());
      ASSERT_FALSE(stream.empty()) << file.path();
      if (file.path().filename() != "empty.txt.br") {  // an empty file's stream carries no meaningful window
        EXPECT_EQ(stream[0] & 0x0F, 0x0B) << file.path();
      }
    }
  }
  EXPECT_EQ(streams, 9U);  // the launcher page and the fixture's eight files
}

TEST(AssetStoreTest, FindsOnlyTheExactKey) {
  const AssetStore store = test::fixture_assets();
  EXPECT_TRUE(store.get("/index.html"));
  for (const char* key :
       {"index.html", "/INDEX.HTML", "/index.html/", "/index.htm", "//index.html", "/", ""}) {
    EXPECT_FALSE(store.get(key)) << key;
  }
  EXPECT_FALSE(AssetStore({}).get("/index.html"));
}

TEST(AssetStoreTest, EveryTruncatedStreamIsAbsent) {
  const Bytes stream = test::fixture_stream("/index.html");
  ASSERT_TRUE(get_one("/k", stream));
  for (std::size_t length = 0; length < stream.size(); ++length) {
    EXPECT_FALSE(get_one("/k", Bytes(stream.begin(), stream.begin() + length))) << length;
  }
}

TEST(AssetStoreTest, CorruptStreamsAreAbsent) {
  const Bytes page = test::fixture_stream("/index.html");
  Bytes trailing = page;
  trailing.push_back(0x00);
  Bytes scrambled = page;
  std::fill(scrambled.begin() + 4, scrambled.end(), 0xFF);
  const struct {
    const char* name;
    Bytes stream;
  } cases[] = {
      {"reserved window size", {0x11}},
      {"text, not a stream", Bytes{'h', 'e', 'l', 'l', 'o'}},
      {"bytes after the last block", trailing},
      {"scrambled blocks", scrambled},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(get_one("/k", c.stream)) << c.name;
  }
}

}  // namespace
}  // namespace kavri
