#include "textio/aligned_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace tavo {

std::size_t WriteAlignmentFor(std::size_t budget) {
  return std::min(kWriteAlignment, std::bit_floor(std::max<std::size_t>(budget / 8, 1)));
}

bool ReserveAlignedWriter(AlignedWriter& writer, std::size_t alignment) {
  writer.carry = platform::Allocate<unsigned char>(alignment);
  writer.alignment = writer.carry != nullptr ? alignment : 0;
  writer.carried = 0;
  return writer.carry != nullptr;
}

platform::IoResult WriteAligned(AlignedWriter& writer, const platform::File& file,
                                std::span<const std::span<const unsigned char>> pieces, bool last) {
  std::size_t total = writer.carried;
  for (const std::span<const unsigned char> piece : pieces) total += piece.size();
  const std::size_t writeSize = last ? total : total & ~(writer.alignment - 1);
  // Less than the alignment waits: a write of any size takes all of it first.
  if (writeSize > 0) {
    std::array<std::span<const unsigned char>, kMostAlignedPieces + 1> gathered;
    std::size_t count = 0;
    if (writer.carried > 0) gathered[count++] = {writer.carry.get(), writer.carried};
    for (std::size_t i = 0, left = writeSize - writer.carried; i < pieces.size() && left > 0; ++i) {
      const std::size_t taken = std::min(pieces[i].size(), left);
      gathered[count++] = pieces[i].first(taken);
      left -= taken;
    }
    if (const platform::IoResult written = platform::WriteGathered(file, {gathered.data(), count});
        !written) {
      return written;
    }
  }
  // The pieces' bytes from `skip` on wait: behind those that wait already when nothing was
  // written, at the front of the carry otherwise.
  std::size_t skip = writeSize > 0 ? writeSize - writer.carried : 0;
  std::size_t kept = writeSize > 0 ? 0 : writer.carried;
  for (const std::span<const unsigned char> piece : pieces) {
    if (skip >= piece.size()) {
      skip -= piece.size();
      continue;
    }
    std::memcpy(writer.carry.get() + kept, piece.data() + skip, piece.size() - skip);
    kept += piece.size() - skip;
    skip = 0;
  }
  writer.carried = kept;
  return {};
}

}  // namespace tavo
