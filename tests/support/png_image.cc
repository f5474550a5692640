/*
 * Decodes a PNG held in memory into RGB pixels, with its own inflate. DecodePng walks the chunks,
 * joins the IDAT data, has Inflate unpack it, and then undoes the row filters from top to bottom.
 * Inflate reads blocks through one BitReader and appends them to one output string, which also
 * serves as the history that later blocks copy from. Malformed input ends in an exception, mostly
 * through Fail, so no partial image is returned.
 */
#include "support/png_image.h"

#include <array>
#include <cstdlib>
#include <stdexcept>

namespace tavo::testing {

namespace {

// Marked noreturn, so a function such as DecodeSymbol may end in this call without returning a
// value.
[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error("PNG: " + what); }

std::uint32_t BigEndian32(const std::string& bytes, std::size_t at) {
  if (at + 4 > bytes.size()) Fail("truncated");
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// Deflate (RFC 1951) reads its bits from the least significant end of each byte.
struct BitReader {
  const std::string& bytes;
  std::size_t position = 0;
  // Bits loaded but not yet handed out, the next one lowest; `count` says how many are valid.
  std::uint32_t buffer = 0;
  int count = 0;

  // Loads whole bytes until enough bits are there. From a byte of 5 (binary 101), Bits(1) gives 1
  // and Bits(2) then gives 2. Asking for 0 bits gives 0 and reads nothing, which the tables of
  // extra bits rely on. Fewer than 8 bits remain after a call, because a byte is loaded only when
  // it is needed.
  int Bits(int wanted) {
    while (count < wanted) {
      if (position >= bytes.size()) Fail("deflate stream ends early");
      buffer |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[position++])) << count;
      count += 8;
    }
    const int value = static_cast<int>(buffer & ((1u << wanted) - 1));
    buffer >>= wanted;
    count -= wanted;
    return value;
  }

  // Drops just the rest of the current byte, since fewer than 8 bits are ever left over;
  // `position` already points to the next whole byte.
  void AlignToByte() {
    buffer = 0;
    count = 0;
  }
};

constexpr int kMaxCodeBits = 15;

// A canonical Huffman code: how many codes each length has, and the symbols in code order.
struct Huffman {
  std::array<int, kMaxCodeBits + 1> counts{};
  std::vector<int> symbols;
};

// `lengths` is indexed by symbol, and 0 means the symbol has no code. Lengths 2, 1, 3, 3 give the
// symbols in the order 1, 0, 2, 3, with the codes 10 for symbol 0, 0 for 1, 110 for 2 and 111 for
// 3.
Huffman MakeHuffman(const std::vector<int>& lengths) {
  Huffman code;
  for (const int length : lengths) ++code.counts[length];
  code.counts[0] = 0;
  // Where the symbols of each length start. It has one entry more than `counts`, because the loop
  // writes at length + 1.
  std::array<int, kMaxCodeBits + 2> offsets{};
  for (int length = 1; length <= kMaxCodeBits; ++length) {
    offsets[length + 1] = offsets[length] + code.counts[length];
  }
  code.symbols.resize(lengths.size());
  for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
    // Going through the symbols in rising order keeps those of equal length sorted, as a canonical
    // code requires.
    if (lengths[symbol] != 0) code.symbols[offsets[lengths[symbol]]++] = static_cast<int>(symbol);
  }
  return code;
}

// One symbol, read a bit at a time: codes of each length follow those of the shorter lengths.
int DecodeSymbol(BitReader& in, const Huffman& code) {
  int value = 0;  // the bits read so far
  int first = 0;  // the first code of the current length
  int index = 0;  // the index in `symbols` of that first code
  for (int length = 1; length <= kMaxCodeBits; ++length) {
    value |= in.Bits(1);
    const int count = code.counts[length];
    // With the lengths 2, 1, 3, 3 and the bits 1, 1, 0: value 1 is not below the one code of
    // length 1, value 3 is past the one code 2 of length 2, and at length 3 value 6 equals
    // `first`, so the entry at index 2 is taken, symbol 2.
    if (value - first < count) return code.symbols[index + value - first];
    index += count;
    first = (first + count) << 1;
    value <<= 1;
  }
  // Reached when 15 bits match no code, for instance when the code has no symbols at all.
  Fail("bad Huffman code");
}

// Match lengths for the symbols from 257 on. Symbol 265 is entry 8: base 11 and one extra bit, so
// 11 or 12.
constexpr std::array<int, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                             15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                             67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Distances work the same way: code 4 has base 5 and one extra bit, so 5 or 6.
constexpr std::array<int, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int, 30> kDistanceExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

void InflateBlock(BitReader& in, const Huffman& lengths, const Huffman& distances,
                  std::string& out) {
  constexpr int kEndOfBlock = 256;
  for (;;) {
    const int symbol = DecodeSymbol(in, lengths);
    if (symbol < kEndOfBlock) {
      out += static_cast<char>(symbol);
      continue;
    }
    if (symbol == kEndOfBlock) return;
    const std::size_t lengthCode = static_cast<std::size_t>(symbol - kEndOfBlock - 1);
    // The fixed code can produce the symbols 286 and 287, which lie beyond the table.
    if (lengthCode >= kLengthBase.size()) Fail("bad length code");
    // The order of reads is set by the format: extra bits of the length, then the distance code,
    // then its extra bits.
    const int length = kLengthBase[lengthCode] + in.Bits(kLengthExtra[lengthCode]);
    const std::size_t distanceCode = static_cast<std::size_t>(DecodeSymbol(in, distances));
    if (distanceCode >= kDistanceBase.size()) Fail("bad distance code");
    const auto distance = static_cast<std::size_t>(kDistanceBase[distanceCode] +
                                                   in.Bits(kDistanceExtra[distanceCode]));
    if (distance > out.size()) Fail("distance beyond the start");
    // Copies byte by byte because the source may run into bytes written by this same loop:
    // distance 1 with length 5 repeats the last byte five times. The string grows with each step,
    // so the same distance reaches one byte further on.
    for (int i = 0; i < length; ++i) out += out[out.size() - distance];
  }
}

void InflateFixed(BitReader& in, std::string& out) {
  std::vector<int> lengths(288);
  for (int symbol = 0; symbol < 288; ++symbol) {
    lengths[symbol] = symbol < 144 ? 8 : symbol < 256 ? 9 : symbol < 280 ? 7 : 8;
  }
  InflateBlock(in, MakeHuffman(lengths), MakeHuffman(std::vector<int>(30, 5)), out);
}

void InflateDynamic(BitReader& in, std::string& out) {
  const int lengthCount = in.Bits(5) + 257;
  const int distanceCount = in.Bits(5) + 1;
  const int codeLengthCount = in.Bits(4) + 4;
  constexpr std::array<int, 19> kOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                          11, 4,  12, 3, 13, 2, 14, 1, 15};
  std::vector<int> codeLengths(19);
  // The lengths arrive in this fixed order; those not sent stay 0 and so have no code.
  for (int i = 0; i < codeLengthCount; ++i) codeLengths[kOrder[i]] = in.Bits(3);
  const Huffman codeLengthCode = MakeHuffman(codeLengths);
  std::vector<int> lengths;
  // Literal and distance lengths form a single sequence, so a repeat may run across the border
  // between them; they are split after the loop.
  while (static_cast<int>(lengths.size()) < lengthCount + distanceCount) {
    const int symbol = DecodeSymbol(in, codeLengthCode);
    if (symbol < 16) {
      lengths.push_back(symbol);
      continue;
    }
    int repeat = 0;
    int value = 0;
    if (symbol == 16) {
      if (lengths.empty()) Fail("repeat with nothing before it");
      value = lengths.back();
      repeat = 3 + in.Bits(2);
    } else {
      // Symbol 17 stands for 3 to 10 zeros, symbol 18 for 11 to 138.
      repeat = symbol == 17 ? 3 + in.Bits(3) : 11 + in.Bits(7);
    }
    lengths.insert(lengths.end(), repeat, value);
  }
  // A repeat can overshoot the end, as the loop tests the size only between symbols.
  if (static_cast<int>(lengths.size()) != lengthCount + distanceCount) Fail("too many lengths");
  const std::vector<int> literal(lengths.begin(), lengths.begin() + lengthCount);
  const std::vector<int> distance(lengths.begin() + lengthCount, lengths.end());
  InflateBlock(in, MakeHuffman(literal), MakeHuffman(distance), out);
}

// A zlib stream (RFC 1950): a two-byte header, deflate blocks, and the Adler-32 of the data.
std::string Inflate(const std::string& stream) {
  if (stream.size() < 6 || (static_cast<unsigned char>(stream[0]) & 0x0F) != 8) {
    Fail("not a deflate stream");
  }
  // Starts behind the two header bytes.
  BitReader in{stream, 2};
  std::string out;
  for (bool last = false; !last;) {
    last = in.Bits(1) == 1;
    switch (in.Bits(2)) {
      case 0: {
        // A stored block begins on a byte boundary with its length, low byte first, and the
        // complement of it; the data follows 4 bytes on. The bit buffer is empty now, so moving
        // `position` is enough to pass the block.
        in.AlignToByte();
        const std::size_t at = in.position;
        if (at + 4 > stream.size()) Fail("truncated stored block");
        const std::size_t length = static_cast<unsigned char>(stream[at]) |
                                   static_cast<unsigned char>(stream[at + 1]) << 8;
        if (at + 4 + length > stream.size()) Fail("truncated stored block");
        out.append(stream, at + 4, length);
        in.position = at + 4 + length;
        break;
      }
      case 1:
        InflateFixed(in, out);
        break;
      case 2:
        InflateDynamic(in, out);
        break;
      default:
        Fail("bad block type");
    }
  }
  // Two running sums modulo 65521, the first starting at 1: for the single byte 97 both become 98.
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (const char c : out) {
    a = (a + static_cast<unsigned char>(c)) % 65521;
    b = (b + a) % 65521;
  }
  // The checksum follows the last block, from the next whole byte.
  if (BigEndian32(stream, in.position - static_cast<std::size_t>(in.count / 8)) != (b << 16 | a)) {
    Fail("Adler-32 does not match");
  }
  return out;
}

// Picks the neighbour closest to a + b - c, preferring a, then b, on a tie. With a = 50, b = 60
// and c = 50 the estimate is 60, so b is returned.
int Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

}  // namespace

PngImage DecodePng(const std::string& bytes) {
  if (bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) Fail("no PNG signature");
  PngImage image;
  int channels = 0;
  std::string stream;
  for (std::size_t at = 8;;) {
    const std::uint32_t length = BigEndian32(bytes, at);
    // The 12 bytes around the data are the length, the type and the CRC, which is stepped over.
    if (at + 12 + length > bytes.size()) Fail("truncated chunk");
    const std::string type = bytes.substr(at + 4, 4);
    const std::string data = bytes.substr(at + 8, length);
    at += 12 + length;
    if (type == "IHDR") {
      image.width = static_cast<int>(BigEndian32(data, 0));
      image.height = static_cast<int>(BigEndian32(data, 4));
      const int depth = static_cast<unsigned char>(data.at(8));
      const int colourType = static_cast<unsigned char>(data.at(9));
      const int interlace = static_cast<unsigned char>(data.at(12));
      if (depth != 8 || (colourType != 2 && colourType != 6) || interlace != 0) {
        Fail("only 8-bit RGB or RGBA, not interlaced");
      }
      channels = colourType == 2 ? 3 : 4;
    } else if (type == "IDAT") {
      // The zlib stream may be split between IDAT chunks at any byte, so it is joined before
      // anything is unpacked.
      stream += data;
    } else if (type == "IEND") {
      break;
    }
  }
  if (channels == 0) Fail("no IHDR");
  const std::string raw = Inflate(stream);
  const std::size_t stride = static_cast<std::size_t>(image.width) * channels;
  // Each row has a filter byte in front: an RGB image 2 pixels wide takes 6 + 1 bytes a row. This
  // check keeps the reads from `raw` below within bounds.
  if (raw.size() != (stride + 1) * image.height) Fail("image data of the wrong size");
  // The row above the first one counts as zeros.
  std::vector<int> previous(stride, 0);
  std::vector<int> row(stride, 0);
  image.pixels.reserve(static_cast<std::size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y) {
    const std::size_t start = y * (stride + 1);
    const int filter = static_cast<unsigned char>(raw[start]);
    for (std::size_t i = 0; i < stride; ++i) {
      // The same channel of the pixel to the left, already restored, or 0 at the left edge; `b` is
      // the byte above and `c` the one above to the left.
      const int a = i >= static_cast<std::size_t>(channels) ? row[i - channels] : 0;
      const int b = previous[i];
      const int c = i >= static_cast<std::size_t>(channels) ? previous[i - channels] : 0;
      int predicted = 0;
      switch (filter) {
        case 0:
          break;
        case 1:
          predicted = a;
          break;
        case 2:
          predicted = b;
          break;
        case 3:
          predicted = (a + b) / 2;
          break;
        case 4:
          predicted = Paeth(a, b, c);
          break;
        default:
          Fail("bad filter type");
      }
      // The sum wraps at 256: 250 + 10 gives 4.
      row[i] = (static_cast<unsigned char>(raw[start + 1 + i]) + predicted) & 0xFF;
    }
    for (int x = 0; x < image.width; ++x) {
      const std::size_t i = static_cast<std::size_t>(x) * channels;
      // Takes the first three channels, so the alpha of an RGBA image is dropped.
      image.pixels.push_back(Rgb{static_cast<std::uint8_t>(row[i]),
                                 static_cast<std::uint8_t>(row[i + 1]),
                                 static_cast<std::uint8_t>(row[i + 2])});
    }
    // The old contents now in `row` do no harm, as the next pass writes each byte before reading
    // it.
    previous.swap(row);
  }
  return image;
}

}  // namespace tavo::testing
