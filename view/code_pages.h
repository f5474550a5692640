// The PC code pages the viewer shows a file's bytes from: 437, the original PC character set,
// and 850, the Western European one. Every code has a glyph, as on a PC text screen: the codes
// below the space and 127 are symbols there (16 is a right-pointing triangle), 0 is blank.
#pragma once

#include <cstdint>

namespace tavo {

enum class CodePage : std::uint8_t { k437, k850 };

/// The Unicode character, in the Basic Multilingual Plane, that `page` draws for `code`: never a
/// control character, never a character that takes no column.
char16_t GlyphOf(CodePage page, unsigned char code);

}  // namespace tavo
