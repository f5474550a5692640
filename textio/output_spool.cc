#include "textio/output_spool.h"

#include <algorithm>
#include <cstring>

namespace tavo {

namespace {

// A node is one block of memory: the link to the next node, a length byte, then exactly that
// many characters.
inline constexpr std::size_t kLargestNode = NodeSize(kMaxShortLength);

unsigned char* NextNode(const unsigned char* node) {
  unsigned char* next = nullptr;
  std::memcpy(&next, node, kNodeLinkSize);
  return next;
}

void SetNextNode(unsigned char* node, unsigned char* next) {
  std::memcpy(node, &next, kNodeLinkSize);
}

std::uint8_t NodeLength(const unsigned char* node) { return node[kNodeLinkSize]; }

const unsigned char* NodeChars(const unsigned char* node) { return node + kNodeLinkSize + 1; }

// Appends bytes to the write buffer, handing it to the file each time it fills.
bool WriteBytes(LineSpool& spool, const unsigned char* bytes, std::size_t size) {
  while (size > 0) {
    const std::size_t take = std::min(size, spool.buffer.size() - spool.buffered);
    std::memcpy(spool.buffer.data() + spool.buffered, bytes, take);
    spool.buffered += take;
    bytes += take;
    size -= take;
    if (spool.buffered == spool.buffer.size()) {
      spool.buffered = 0;
      if (!platform::WriteBlock(spool.file, spool.buffer.data(), spool.buffer.size())) {
        return false;
      }
    }
  }
  return true;
}

// Releases the oldest node; its budget is worked out again from its stored length byte.
void ReleaseHead(LineSpool& spool) {
  unsigned char* node = spool.head;
  spool.head = NextNode(node);
  spool.used -= NodeSize(NodeLength(node));
  --spool.count;
  delete[] node;
  if (spool.head == nullptr) spool.tail = nullptr;
}

}  // namespace

bool OpenOutput(LineSpool& spool, const std::string& name, std::size_t budget) {
  spool = LineSpool{};
  spool.budget = budget;
  spool.file = platform::CreateWrite(name);
  return spool.file != nullptr;
}

bool SpoolLine(LineSpool& spool, const ShortString& text, bool endOfInput) {
  auto* node = new unsigned char[kNodeLinkSize + 1 + text.length];
  SetNextNode(node, nullptr);
  node[kNodeLinkSize] = text.length;
  std::memcpy(node + kNodeLinkSize + 1, text.chars.data(), text.length);
  if (spool.count == 0) {
    spool.head = node;
  } else {
    SetNextNode(spool.tail, node);
  }
  spool.tail = node;
  ++spool.count;
  spool.used += NodeSize(text.length);
  // Checked after every append, so the next line always finds room for a node of any length.
  const bool roomForAnother = spool.used + kLargestNode <= spool.budget;
  return !endOfInput && roomForAnother ? true : FlushSpool(spool);
}

bool FlushSpool(LineSpool& spool) {
  static constexpr unsigned char kLineEnd[] = {13, 10};
  while (spool.head != nullptr) {
    const unsigned char* node = spool.head;
    if (!WriteBytes(spool, NodeChars(node), NodeLength(node)) ||
        !WriteBytes(spool, kLineEnd, sizeof kLineEnd)) {
      return false;
    }
    ReleaseHead(spool);
  }
  return true;
}

bool CloseOutput(LineSpool& spool) {
  bool ok = FlushSpool(spool);
  if (ok && spool.buffered > 0)
    ok = platform::WriteBlock(spool.file, spool.buffer.data(), spool.buffered);
  spool.buffered = 0;
  if (!ok) {
    AbandonOutput(spool);
    return false;
  }
  ok = platform::CloseFile(spool.file);
  spool.file = nullptr;
  return ok;
}

void AbandonOutput(LineSpool& spool) {
  while (spool.head != nullptr) ReleaseHead(spool);
  // The run has already failed; what the file system accepted stays in the file.
  if (spool.file != nullptr) (void)platform::CloseFile(spool.file);
  spool.file = nullptr;
}

}  // namespace tavo
