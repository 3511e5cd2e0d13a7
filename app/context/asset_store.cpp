/*
 * Finds an asset by a linear search of the entry table and decompresses it anew on each call;
 * nothing is cached. The store holds only a view of the table, which must therefore outlive it.
 */
#include "context/asset_store.h"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

namespace kavri {
namespace {

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};
using Decoder = std::unique_ptr<BrotliDecoderState, DecoderDeleter>;

// Decodes one whole Brotli stream. Absent when it is corrupt, ends early or is followed by other bytes.
std::optional<std::vector<std::uint8_t>> decode(std::span<const std::uint8_t> compressed) {
  const Decoder decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> out;
  // The compressed size is just a first guess; the loop grows the buffer as needed.
  out.reserve(compressed.size());
  const std::uint8_t* next_in = compressed.data();
  std::size_t available_in = compressed.size();
  while (true) {
    // Doubles a full buffer. The minimum of 256 also covers empty input, where doubling a capacity
    // of 0 would give the decoder no room.
    if (out.size() == out.capacity()) {
      out.reserve(std::max<std::size_t>(out.capacity() * 2, 256));
    }
    const std::size_t written = out.size();
    // Opens the whole capacity to the decoder; the resize after the call trims what it left
    // unused. With 1000 bytes written, room for 2000 and 300 left over, the size becomes 1700.
    out.resize(out.capacity());
    std::uint8_t* next_out = out.data() + written;
    std::size_t available_out = out.size() - written;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in,
                                                                     &available_out, &next_out, nullptr);
    out.resize(out.size() - available_out);
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        if (available_in != 0) {
          return std::nullopt;
        }
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        // Continues the while loop, which makes more room; the decoder keeps its place in the
        // input.
        continue;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // all input given: the stream ends early
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
    return std::nullopt;
  }
}

}  // namespace

std::optional<std::vector<std::uint8_t>> AssetStore::get(std::string_view key) const {
  const auto entry = std::ranges::find(entries_, key, &Entry::key);
  if (entry == entries_.end()) {
    return std::nullopt;
  }
  return decode(entry->compressed);
}

}  // namespace kavri
