#include "assets/asset_handler.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <thread>
#include <vector>

#include "tests/assets/fixture_assets.h"

namespace kavri::assets {
namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

constexpr std::string_view kOrigin = "http://kavri.localhost";

std::string text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

std::string file(const AssetStore& store, std::string_view key) {
  const auto bytes = store.get(key);
  EXPECT_TRUE(bytes) << key;
  return bytes ? text(*bytes) : "";
}

TEST(AssetHandlerTest, AnswersEveryPathFromTheStore) {
  const AssetStore store = test::fixture_assets();
  const std::string index = file(store, "/index.html");
  const std::string sub = file(store, "/sub/index.html");
  const struct {
    std::string_view url;
    std::string body;
    std::string_view type;
  } cases[] = {
      {"http://kavri.localhost", index, "text/html"},
      {"http://kavri.localhost/", index, "text/html"},
      {"kavri://localhost/", index, "text/html"},
      {"http://kavri.localhost/index.html?x=1#top", index, "text/html"},
      {"http://kavri.localhost/sub/index.html#top?x", sub, "text/html"},
      {"http://kavri.localhost/index.html/", index, "text/html"},
      {"http://kavri.localhost/%69ndex.html", index, "text/html"},
      {"http://kavri.localhost/sub/index", sub, "text/html"},  // name + ".html"
      {"kavri://localhost/sub", sub, "text/html"},             // name + "/index.html"
      {"kavri://localhost/sub/", sub, "text/html"},
      {"http://kavri.localhost/no/such/page", index, "text/html"},
      {"http://kavri.localhost/favicon.ico", index, "text/html"},  // the HTML signature wins
      {"http://kavri.localhost/picture.svg", index, "image/svg+xml"},
      {"http://kavri.localhost/a/../sub/index.html", index, "text/html"},  // ".." is not resolved
      {"http://kavri.localhost/sub%5Cindex.html", sub, "text/html"},
      {"http://kavri.localhost/./sub//index.html", sub, "text/html"},
      {"http://kavri.localhost/C:/sub/index.html", index, "text/html"},
      {"http://kavri.localhost/c%3A%5Csub%5Cindex.html", index, "text/html"},
      {"http://kavri.localhost/%5C%5Cserver%5Csub%5Cindex.html", index, "text/html"},
      {"http://kavri.localhost///sub/index.html", index, "text/html"},
      {"http://kavri.localhost/%ff%fe", index, "text/html"},
      {"http://kavri.localhost/style.css", file(store, "/style.css"), "text/css"},
      {"http://kavri.localhost/logo.png", file(store, "/logo.png"), "image/png"},
      // Binary, but no signature the sniffer knows: the name decides.
      {"http://kavri.localhost/clip.mp4", file(store, "/clip.mp4"), "video/mp4"},
      {"http://kavri.localhost/empty.txt", "", "text/plain"},
      {"http://kavri.localhost/caf%C3%A9.txt", "caf\xC3\xA9\n", "text/plain"},
      {"http://kavri.localhost/latin1.html", "<p>caf\xEF\xBF\xBD</p>\r\n", "text/html"},
  };
  for (const auto& c : cases) {
    const Response response = handle_asset_request(c.url, kOrigin, store);
    EXPECT_EQ(response.status, 200) << c.url;
    EXPECT_EQ(response.headers, (Headers{{"Access-Control-Allow-Origin", std::string(kOrigin)},
                                         {"Content-Type", std::string(c.type)}}))
        << c.url;
    EXPECT_EQ(text(response.body), c.body) << c.url;
  }
}

TEST(AssetHandlerTest, TheWindowOriginIsTheAllowedOrigin) {
  const Response response =
      handle_asset_request("kavri://localhost/", "kavri://localhost", test::fixture_assets());
  ASSERT_EQ(response.headers.size(), 2U);
  EXPECT_EQ(response.headers[0],
            (std::pair<std::string, std::string>{"Access-Control-Allow-Origin", "kavri://localhost"}));
}

TEST(AssetHandlerTest, ACorruptEntryFallsThroughToTheNextCandidate) {
  const AssetStore fixture = test::fixture_assets();
  const std::vector<std::uint8_t> broken = {0x11};
  const std::vector<std::uint8_t> sub = test::fixture_stream("/sub/index.html");
  const std::vector<std::uint8_t> index = test::fixture_stream("/index.html");
  const AssetStore::Entry entries[] = {
      {"/broken", broken},
      {"/broken.html", sub},
      {"/index.html", index},
  };
  const Response response =
      handle_asset_request("http://kavri.localhost/broken", kOrigin, AssetStore(entries));
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(text(response.body), file(fixture, "/sub/index.html"));
}

TEST(AssetHandlerTest, NoCandidateGivesTheFailureResponse) {
  const std::vector<std::uint8_t> page = test::fixture_stream("/index.html");
  const AssetStore::Entry truncated[] = {{"/index.html", std::span(page).first(page.size() - 1)}};
  const struct {
    std::string_view url;
    std::string body;
  } cases[] = {
      {"http://kavri.localhost/", "asset not found: index.html"},
      {"http://kavri.localhost/x%ff%C3%A9/?q", "asset not found: x\xEF\xBF\xBD\xC3\xA9"},
      {"kavri://localhost//a/./b", "asset not found: /a/./b"},
  };
  for (const auto& c : cases) {
    const Response response = handle_asset_request(c.url, kOrigin, AssetStore(truncated));
    EXPECT_EQ(response.status, 500) << c.url;
    EXPECT_EQ(response.headers, (Headers{{"Access-Control-Allow-Origin", std::string(kOrigin)},
                                         {"Content-Type", "text/plain"}}))
        << c.url;
    EXPECT_EQ(text(response.body), c.body) << c.url;
  }
}

TEST(AssetHandlerTest, ConcurrentRequestsEachGetAWholePage) {
  const AssetStore store = test::fixture_assets();
  const std::string index = file(store, "/index.html");
  std::vector<std::string> bodies(4);
  {
    std::vector<std::jthread> threads;
    threads.reserve(bodies.size());
    for (std::string& body : bodies) {
      threads.emplace_back([&store, &body] {
        for (int i = 0; i < 50; ++i) {
          body = text(handle_asset_request("http://kavri.localhost/", kOrigin, store).body);
        }
      });
    }
  }
  for (const std::string& body : bodies) {
    EXPECT_EQ(body, index);
  }
}

TEST(AssetKeyTest, Forms) {
  const struct {
    std::string_view candidate;
    std::optional<std::string> key;
  } cases[] = {
      {"index.html", "/index.html"},
      {"/index.html", "/index.html"},
      {"a//b\\c", "/a/b/c"},
      {"./a/./b/.", "/a/b"},
      {"a/../b", "/a/../b"},
      {"..\\x", "/../x"},
      {"", "/"},
      {"/", "/"},
      {"./", "/"},
      {"1:/x", "/1:/x"},
      {"ab:c", "/ab:c"},
      {"C:", std::nullopt},
      {"c:/index.html", std::nullopt},
      {"C:index.html", std::nullopt},
      {"\\\\server\\share", std::nullopt},
      {"//server/share", std::nullopt},
      {"\\/x", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(asset_key(c.candidate), c.key) << c.candidate;
  }
}

}  // namespace
}  // namespace kavri::assets
