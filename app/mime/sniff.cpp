#include "mime/sniff.h"

#include <algorithm>
#include <array>

namespace kavri::mime {
namespace {

using namespace std::string_view_literals;  // NOLINT(google-build-using-namespace): byte patterns with NULs

using Bytes = std::span<const std::uint8_t>;

// Only the first 1445 bytes of a resource are looked at.
constexpr std::size_t kResourceHeaderSize = 1445;

bool is_whitespace(std::uint8_t b) { return b == 0x09 || b == 0x0A || b == 0x0C || b == 0x0D || b == 0x20; }

bool is_tag_terminating(std::uint8_t b) { return b == 0x20 || b == 0x3E; }

bool is_binary_data_byte(std::uint8_t b) {
  return b <= 0x08 || b == 0x0B || (b >= 0x0E && b <= 0x1A) || (b >= 0x1C && b <= 0x1F);
}

std::uint8_t at(std::string_view s, std::size_t i) { return static_cast<std::uint8_t>(s[i]); }

struct Pattern {
  std::string_view bytes;
  std::string_view mask;  // empty: every byte must match exactly
  std::string_view type;
};

// The pattern matching algorithm, with leading whitespace already skipped where the table asks for it.
bool matches(Bytes input, const Pattern& p) {
  if (input.size() < p.bytes.size()) {
    return false;
  }
  for (std::size_t i = 0; i < p.bytes.size(); ++i) {
    const std::uint8_t mask = p.mask.empty() ? 0xFF : at(p.mask, i);
    if ((input[i] & mask) != at(p.bytes, i)) {
      return false;
    }
  }
  return true;
}

template <std::size_t N>
std::string_view match_table(Bytes input, const std::array<Pattern, N>& table) {
  for (const Pattern& p : table) {
    if (matches(input, p)) {
      return p.type;
    }
  }
  return {};
}

Bytes skip_whitespace(Bytes input) {
  const auto first = std::ranges::find_if_not(input, is_whitespace);
  return input.subspan(static_cast<std::size_t>(first - input.begin()));
}

// The HTML signatures: the tag, ignoring ASCII case, then a space or ">".
std::string_view match_html(Bytes input) {
  static constexpr std::array<std::string_view, 17> kTags = {
      "<!DOCTYPE HTML", "<HTML",  "<HEAD", "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT", "<TABLE", "<A",
      "<STYLE",         "<TITLE", "<B",    "<BODY",   "<BR",     "<P",  "<!--"};
  input = skip_whitespace(input);
  for (const std::string_view tag : kTags) {
    if (input.size() <= tag.size() || !is_tag_terminating(input[tag.size()])) {
      continue;
    }
    const bool same = std::ranges::equal(input.first(tag.size()), tag, [](std::uint8_t b, char t) {
      return (b >= 'a' && b <= 'z' ? b - 0x20 : b) == static_cast<std::uint8_t>(t);
    });
    if (same) {
      return "text/html";
    }
  }
  return {};
}

constexpr std::array<Pattern, 8> kImagePatterns = {{
    {"\x00\x00\x01\x00"sv, {}, "image/x-icon"},
    {"\x00\x00\x02\x00"sv, {}, "image/x-icon"},
    {"BM", {}, "image/bmp"},
    {"GIF87a", {}, "image/gif"},
    {"GIF89a", {}, "image/gif"},
    {"RIFF\x00\x00\x00\x00WEBPVP"sv, "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF\xFF\xFF"sv,
     "image/webp"},
    {"\x89PNG\r\n\x1A\n"sv, {}, "image/png"},
    {"\xFF\xD8\xFF"sv, {}, "image/jpeg"},
}};

constexpr std::array<Pattern, 7> kAudioVideoPatterns = {{
    {".snd", {}, "audio/basic"},
    {"FORM\x00\x00\x00\x00"
     "AIFF"sv,
     "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv, "audio/aiff"},
    {"ID3", {}, "audio/mpeg"},
    {"OggS\x00"sv, {}, "application/ogg"},
    {"MThd\x00\x00\x00\x06"sv, {}, "audio/midi"},
    {"RIFF\x00\x00\x00\x00"
     "AVI "sv,
     "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv, "video/avi"},
    {"RIFF\x00\x00\x00\x00"
     "WAVE"sv,
     "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv, "audio/wave"},
}};

constexpr std::array<Pattern, 6> kFontPatterns = {{
    // 34 bytes of anything, then "LP"
    {"\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0LP"sv,
     "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\xFF\xFF"sv,
     "application/vnd.ms-fontobject"},
    {"\x00\x01\x00\x00"sv, {}, "font/ttf"},
    {"OTTO", {}, "font/otf"},
    {"ttcf", {}, "font/collection"},
    {"wOFF", {}, "font/woff"},
    {"wOF2", {}, "font/woff2"},
}};

constexpr std::array<Pattern, 3> kArchivePatterns = {{
    {"\x1F\x8B\x08"sv, {}, "application/x-gzip"},
    {"PK\x03\x04"sv, {}, "application/zip"},
    {"Rar \x1A\x07\x00"sv, {}, "application/x-rar-compressed"},
}};

std::uint32_t read_u32_be(Bytes b, std::size_t i) {
  return (std::uint32_t{b[i]} << 24) | (std::uint32_t{b[i + 1]} << 16) | (std::uint32_t{b[i + 2]} << 8) |
         std::uint32_t{b[i + 3]};
}

bool equals_at(Bytes input, std::size_t offset, std::string_view s) {
  return offset + s.size() <= input.size() &&
         std::ranges::equal(input.subspan(offset, s.size()), s,
                            [](std::uint8_t b, char c) { return b == static_cast<std::uint8_t>(c); });
}

// "Signature for MP4": an "ftyp" box whose major or a compatible brand begins with "mp4".
bool is_mp4(Bytes input) {
  if (input.size() < 12) {
    return false;
  }
  const std::uint32_t box_size = read_u32_be(input, 0);
  if (input.size() < box_size || box_size % 4 != 0) {
    return false;
  }
  if (!equals_at(input, 4, "ftyp")) {
    return false;
  }
  if (equals_at(input, 8, "mp4")) {
    return true;
  }
  for (std::size_t read = 16; read < box_size; read += 4) {
    if (equals_at(input, read, "mp4")) {
      return true;
    }
  }
  return false;
}

// "Signature for WebM": the EBML header, then within its first 38 bytes a DocType element (0x42 0x82)
// whose value, after zero padding, is "webm".
bool is_webm(Bytes input) {
  if (input.size() < 4 || !equals_at(input, 0, "\x1A\x45\xDF\xA3")) {
    return false;
  }
  for (std::size_t iter = 4; iter < input.size() && iter < 38; ++iter) {
    if (iter + 1 >= input.size() || input[iter] != 0x42 || input[iter + 1] != 0x82) {
      continue;
    }
    iter += 2;
    if (iter >= input.size()) {
      return false;
    }
    // The length of the size field: one more than the leading zero bits of its first byte, at most 8.
    std::size_t number_size = 1;
    for (std::uint8_t mask = 0x80; number_size < 8 && number_size < input.size() && (input[iter] & mask) == 0;
         mask >>= 1) {
      ++number_size;
    }
    iter += number_size;
    if (iter + 4 >= input.size()) {
      return false;
    }
    std::size_t s = iter;
    while (s < input.size() && input[s] == 0) {
      ++s;
    }
    if (equals_at(input, s, "webm")) {
      return true;
    }
  }
  return false;
}

// "Signature for MP3 without ID3": two MPEG audio frame headers, the second where the first frame's
// size says it ends. The standard's text swaps the MPEG-1 and MPEG-2 bit-rate tables and frame-size
// factors and never scales the sample rate for MPEG-2 and 2.5; the sizes here are the real Layer III ones.
constexpr std::array<std::uint32_t, 15> kMpeg1Rates = {0,      32000,  40000,  48000,  56000,
                                                       64000,  80000,  96000,  112000, 128000,
                                                       160000, 192000, 224000, 256000, 320000};
constexpr std::array<std::uint32_t, 15> kMpeg2Rates = {
    0, 8000, 16000, 24000, 32000, 40000, 48000, 56000, 64000, 80000, 96000, 112000, 128000, 144000, 160000};
constexpr std::array<std::uint32_t, 3> kSampleRates = {44100, 48000, 32000};

constexpr int kMpeg1 = 3;     // version bits 11
constexpr int kReserved = 1;  // version bits 01; 00 is MPEG-2.5, 10 MPEG-2

bool is_mp3_header(Bytes input, std::size_t offset) {
  if (input.size() < offset + 4) {
    return false;
  }
  // The frame sync: eleven set bits.
  if (input[offset] != 0xFF || (input[offset + 1] & 0xE0) != 0xE0) {
    return false;
  }
  const int version = (input[offset + 1] & 0x18) >> 3;
  const int layer = (input[offset + 1] & 0x06) >> 1;
  const int bitrate_index = (input[offset + 2] & 0xF0) >> 4;
  const int sample_rate_index = (input[offset + 2] & 0x0C) >> 2;
  return version != kReserved && layer != 0 && bitrate_index != 15 && sample_rate_index != 3;
}

std::size_t mp3_frame_size(Bytes input, std::size_t offset) {
  const int version = (input[offset + 1] & 0x18) >> 3;
  const int bitrate_index = (input[offset + 2] & 0xF0) >> 4;
  const int sample_rate_index = (input[offset + 2] & 0x0C) >> 2;
  const bool padded = (input[offset + 2] & 0x02) != 0;
  const bool mpeg1 = version == kMpeg1;
  const std::size_t bitrate = (mpeg1 ? kMpeg1Rates : kMpeg2Rates)[bitrate_index];
  const std::size_t frequency = kSampleRates[sample_rate_index] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
  return (mpeg1 ? 144 : 72) * bitrate / frequency + (padded ? 1 : 0);
}

bool is_mp3_without_id3(Bytes input) {
  if (!is_mp3_header(input, 0)) {
    return false;
  }
  const std::size_t frame_size = mp3_frame_size(input, 0);
  return frame_size >= 4 && frame_size <= input.size() && is_mp3_header(input, frame_size);
}

std::string_view match_audio_video(Bytes input) {
  if (const std::string_view type = match_table(input, kAudioVideoPatterns); !type.empty()) {
    return type;
  }
  if (is_mp4(input)) {
    return "video/mp4";
  }
  if (is_webm(input)) {
    return "video/webm";
  }
  if (is_mp3_without_id3(input)) {
    return "audio/mpeg";
  }
  return {};
}

// Leading whitespace is skipped for this one.
constexpr Pattern kXml = {"<?xml", {}, "text/xml"};

// PDF is scriptable and checked with the HTML and XML signatures; the rest follow them in the standard.
constexpr std::array<Pattern, 5> kDocumentPatterns = {{
    {"%PDF-", {}, "application/pdf"},
    {"%!PS-Adobe-", {}, "application/postscript"},
    {"\xFE\xFF\x00\x00"sv, "\xFF\xFF\x00\x00"sv, "text/plain"},  // UTF-16BE byte order mark
    {"\xFF\xFE\x00\x00"sv, "\xFF\xFF\x00\x00"sv, "text/plain"},  // UTF-16LE byte order mark
    {"\xEF\xBB\xBF\x00"sv, "\xFF\xFF\xFF\x00"sv, "text/plain"},  // UTF-8 byte order mark
}};

}  // namespace

std::string_view sniff(std::span<const std::uint8_t> resource) {
  const Bytes header = resource.first(std::min(resource.size(), kResourceHeaderSize));

  using Matcher = std::string_view (*)(Bytes);
  static constexpr Matcher kMatchers[] = {
      match_html,
      [](Bytes b) { return matches(skip_whitespace(b), kXml) ? kXml.type : std::string_view{}; },
      [](Bytes b) { return match_table(b, kDocumentPatterns); },
      [](Bytes b) { return match_table(b, kImagePatterns); },
      match_audio_video,
      [](Bytes b) { return match_table(b, kFontPatterns); },
      [](Bytes b) { return match_table(b, kArchivePatterns); },
  };
  for (const Matcher match : kMatchers) {
    if (const std::string_view type = match(header); !type.empty()) {
      return type;
    }
  }
  return std::ranges::any_of(header, is_binary_data_byte) ? "application/octet-stream" : "text/plain";
}

}  // namespace kavri::mime
