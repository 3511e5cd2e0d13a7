/*
 * Feeds short byte strings to the sniffer and compares the media type it returns with the expected
 * one. The tests build tables of labelled cases, some of them assembled by helpers that add a box
 * length or repeat a frame header, and hand them to one loop that does the comparing. Near misses
 * sit beside the matches: they pin the fallback when no signature fits, which is text/plain or
 * application/octet-stream depending on the bytes.
 */
#include "mime/sniff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavri::mime {
namespace {

using namespace std::string_literals;  // NOLINT(google-build-using-namespace): byte strings with NULs

// The length travels with the pointer, so a NUL is data like any other byte and does not end the
// input.
std::string_view sniff_text(const std::string& bytes) {
  return sniff({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

struct Case {
  const char* name;
  // Bytes with a NUL inside need the s suffix on the literal. Without it the string is built from
  // a char pointer and stops at the first NUL, so "abc\0" would hold three bytes instead of four.
  std::string bytes;
  std::string_view type;
};

// A mismatch is reported under the case's name and the loop goes on, so one run shows every
// failing row.
void expect_all(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(sniff_text(c.bytes), c.type) << c.name;
  }
}

TEST(SniffTest, HtmlSignatures) {
  std::vector<Case> cases;
  // Seventeen openings, each tried with a space and with a greater-than sign as the terminating
  // byte, give 34 cases.
  for (const char* tag : {"<!DOCTYPE HTML", "<HTML", "<HEAD", "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT",
                          "<TABLE", "<A", "<STYLE", "<TITLE", "<B", "<BODY", "<BR", "<P", "<!--"}) {
    cases.push_back({tag, tag + " "s, "text/html"});
    cases.push_back({tag, tag + ">"s, "text/html"});
  }
  expect_all(cases);
  // The rows that miss fall back by content: a newline or a byte order mark still gives
  // text/plain, while a vertical tab counts as a binary byte.
  expect_all({
      {"any case", "<!doctype Html>", "text/html"},
      {"leading whitespace", " \t\n\f\r<html>", "text/html"},
      {"needs the terminating byte", "<html", "text/plain"},
      {"a longer tag name", "<htmlx>", "text/plain"},
      {"newline is no terminator", "<b\n", "text/plain"},
      {"not the tag list", "<span>", "text/plain"},
      {"vertical tab is not skipped", "\v<html>", "application/octet-stream"},
      {"byte order mark is not skipped", "\xEF\xBB\xBF<html>", "text/plain"},
  });
}

TEST(SniffTest, OnlyTheResourceHeaderIsRead) {
  // The header is the first 1445 bytes. 1439 spaces and the six bytes of "<html>" fill it exactly;
  // with one more space the closing ">" is byte 1446 and goes unseen. The NUL after 1445 letters
  // is left out in the same way.
  expect_all({
      {"tag ends the header", std::string(1439, ' ') + "<html>", "text/html"},
      {"terminator past the header", std::string(1440, ' ') + "<html>", "text/plain"},
      {"binary byte past the header", std::string(1445, 'a') + '\0', "text/plain"},
  });
}

TEST(SniffTest, XmlPdfPostScriptAndByteOrderMarks) {
  // XML may follow whitespace, PDF may not. A signature or a byte order mark outweighs control
  // bytes after it, so EF BB BF 01 is text/plain although 01 alone would make the data binary. The
  // last row has three bytes, one fewer than the UTF-16 rows that match.
  expect_all({
      {"xml", "<?xml version=\"1.0\"?>", "text/xml"},
      {"xml after whitespace", "\n <?xml", "text/xml"},
      {"pdf", "%PDF-1.7\n\x80\x01", "application/pdf"},
      {"pdf with whitespace", " %PDF-1.7", "text/plain"},
      {"postscript", "%!PS-Adobe-3.0", "application/postscript"},
      {"utf-16be", "\xFE\xFF\x00\x41"s, "text/plain"},
      {"utf-16le", "\xFF\xFE\x41\x00"s, "text/plain"},
      {"utf-8", "\xEF\xBB\xBF\x01"s, "text/plain"},
      {"byte order mark alone is too short", "\xFF\xFE\x00"s, "application/octet-stream"},
  });
}

TEST(SniffTest, Images) {
  // WebP opens with RIFF as AVI and WAVE do, so the letters after the four size bytes decide. The
  // GIF row with the unknown version contains control bytes, hence a binary answer and not text.
  expect_all({
      {"icon", "\x00\x00\x01\x00\x01\x00"s, "image/x-icon"},
      {"cursor", "\x00\x00\x02\x00\x01\x00"s, "image/x-icon"},
      {"bmp", "BM\x36\x00\x00\x00"s, "image/bmp"},
      {"gif87a", "GIF87a\x01\x00"s, "image/gif"},
      {"gif89a", "GIF89a\x01\x00"s, "image/gif"},
      {"webp", "RIFF\x24\x00\x00\x00WEBPVP8 "s, "image/webp"},
      {"png", "\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR"s, "image/png"},
      {"jpeg", "\xFF\xD8\xFF\xE0\x00\x10JFIF"s, "image/jpeg"},
      {"gif version unknown", "GIF88a\x01\x00"s, "application/octet-stream"},
  });
}

// Puts a four-byte big-endian length in front of the box, counting those four bytes too: a 20-byte
// box gets 24. Only the last length byte is filled in, so a box may have at most 251 bytes.
std::string mp4(const std::string& box) {
  const auto size = static_cast<char>(box.size() + 4);
  return "\x00\x00\x00"s + size + box;
}

// Lays out one whole frame, padded with zeros, then a second header exactly frame_size bytes after
// the first, and 16 spare bytes. frame_size must not be smaller than the header, or the unsigned
// subtraction wraps around.
std::string mp3_frames(const std::string& header, std::size_t frame_size) {
  std::string bytes = header + std::string(frame_size - header.size(), '\0') + header;
  return bytes + std::string(16, '\0');
}

TEST(SniffTest, AudioAndVideo) {
  // Stops right before the document type's name, so the WebM and Matroska rows differ only in the
  // name appended.
  const std::string webm_header =
      "\x1A\x45\xDF\xA3\x9F\x42\x86\x81\x01\x42\xF7\x81\x01\x42\xF2\x81\x04\x42\xF3\x81\x08\x42\x82\x84"s;
  // The frame length is 144 * 128000 / 44100 = 417.96, cut to 417. MPEG-2 uses 72 as the factor:
  // 72 * 64000 / 24000 = 192.
  const std::string mpeg1 = "\xFF\xFB\x90\x64"s;  // Layer III, 128 kbit/s, 44.1 kHz: 417-byte frames
  const std::string mpeg2 = "\xFF\xF3\x84\x64"s;  // Layer III, 64 kbit/s, 24 kHz: 192-byte frames
  // The oversized box claims 0x40 = 64 bytes but has 16. The misplaced frame starts at 416, one
  // byte before the place its header implies.
  expect_all({
      {"basic", ".snd\x00\x00\x00\x18"s, "audio/basic"},
      {"aiff",
       "FORM\x00\x00\x10\x00"
       "AIFFCOMM"s,
       "audio/aiff"},
      {"mp3 with id3", "ID3\x03\x00"s, "audio/mpeg"},
      {"ogg", "OggS\x00\x02"s, "application/ogg"},
      {"midi", "MThd\x00\x00\x00\x06\x00\x01"s, "audio/midi"},
      {"avi",
       "RIFF\x00\x10\x00\x00"
       "AVI LIST"s,
       "video/avi"},
      {"wave", "RIFF\x24\x00\x00\x00WAVEfmt "s, "audio/wave"},
      {"mp4 major brand", mp4("ftypmp42\x00\x00\x00\x00mp42isom"s), "video/mp4"},
      {"mp4 compatible brand", mp4("ftypisom\x00\x00\x02\x00isomiso2mp41"s), "video/mp4"},
      {"quicktime is not mp4", mp4("ftypqt  \x00\x00\x00\x00qt  "s), "application/octet-stream"},
      {"box larger than the data",
       "\x00\x00\x00\x40"
       "ftypmp42\x00\x00\x00\x00"s,
       "application/octet-stream"},
      {"webm", webm_header + "webm\x42\x87\x81\x02"s, "video/webm"},
      {"matroska is not webm", webm_header + "matroska\x42\x87\x81\x02"s, "application/octet-stream"},
      {"mpeg-1 frames", mp3_frames(mpeg1, 417), "audio/mpeg"},
      {"mpeg-2 frames", mp3_frames(mpeg2, 192), "audio/mpeg"},
      {"second frame misplaced", mp3_frames(mpeg1, 416), "application/octet-stream"},
      {"one frame only", mpeg1 + std::string(500, '\0'), "application/octet-stream"},
  });
}

TEST(SniffTest, FontsAndArchives) {
  // Embedded OpenType has its mark "LP" at offset 34, not at the start, hence the 34 filler bytes.
  expect_all({
      {"embedded opentype", std::string(34, '\x01') + "LP\x00\x00"s, "application/vnd.ms-fontobject"},
      {"truetype", "\x00\x01\x00\x00\x00\x10"s, "font/ttf"},
      {"opentype", "OTTO\x00\x10"s, "font/otf"},
      {"collection", "ttcf\x00\x02"s, "font/collection"},
      {"woff", "wOFF\x00\x01"s, "font/woff"},
      {"woff2", "wOF2\x00\x01"s, "font/woff2"},
      {"gzip", "\x1F\x8B\x08\x00"s, "application/x-gzip"},
      {"zip", "PK\x03\x04\x14\x00"s, "application/zip"},
      {"rar", "Rar \x1A\x07\x00\x01"s, "application/x-rar-compressed"},
  });
}

TEST(SniffTest, TextOrBinary) {
  // Escape, form feed and bytes from 0x80 up count as text; NUL and 0x1F do not. Empty input has
  // no binary byte and is text.
  expect_all({
      {"empty", "", "text/plain"},
      {"text", "body { color: red; }\r\n", "text/plain"},
      {"escape and form feed are text", "\x1B[0m\f", "text/plain"},
      {"utf-8 text", "caf\xC3\xA9", "text/plain"},
      {"nul", "abc\0"s, "application/octet-stream"},
      {"control byte", "abc\x1F", "application/octet-stream"},
  });
}

}  // namespace
}  // namespace kavri::mime
