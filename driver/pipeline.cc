#include "driver/pipeline.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <mutex>
#include <new>
#include <span>

#include "driver/format_lines.h"
#include "format/commands.h"
#include "textio/output_spool.h"

namespace tavo {

namespace {

// Beyond this many workers the reading and writing of the file, not the layout, sets the pace.
constexpr int kMaxWorkers = 6;

// Slots for each worker: one it lays out, and one the reading thread fills meanwhile.
constexpr int kSlotsPerWorker = 2;

// The layout keeps a few lines on its stack.
constexpr std::size_t kThreadStackBytes = 256 * 1024;

// Outputs taken for one write: all that lie ready in order, up to this many.
constexpr std::size_t kMostGathered = 16;

// Block n takes slot n % slotCount: its input from the time it is read until it is laid out, and
// its output from the time a worker starts on it until the output is written. The input is free
// again before the output is written, so that reading runs ahead while output waits. A worker
// updates its slot's spool with every line: each slot has cache lines of its own, so that no
// other thread's slot shares them.
struct alignas(64) Slot {
  platform::Memory<unsigned char> input;  // chunkBytes
  LineBlock block;
  FormatState start;         // the settings at the block's first line
  bool inputInUse = false;   // read and not laid out yet
  LineSpool spool;           // the block's output, written by the writing thread
  std::uint64_t lines = 0;   // lines of the block laid out
  bool outputReady = false;  // the spool holds output to be written
  bool laidOut = false;      // that output ends the block
};

}  // namespace

struct Pipeline {
  std::mutex lock;
  std::condition_variable blockFilled;    // for the workers: a block handed over, or the end
  std::condition_variable outputReady;    // for the writer: an output to write, or the end
  std::condition_variable inputFreed;     // for the reader: a slot's input laid out, or the end
  std::condition_variable outputWritten;  // for the workers: output written, or the end
  std::size_t chunkBytes = 0;
  std::uint64_t slotCount = 0;
  std::array<Slot, kSlotsPerWorker * kMaxWorkers> slots;
  std::uint64_t filled = 0;   // blocks handed over
  std::uint64_t claimed = 0;  // blocks taken by a worker
  std::uint64_t done = 0;     // blocks whose output is written
  std::uint64_t lines = 0;    // lines of the blocks written
  bool inputDone = false;     // the last block is among those handed over
  bool failed = false;        // a read or a write failed: every thread stops
  bool stopping = false;      // the pipeline is being taken down
  platform::File output;
  int workerCount = 0;
  std::array<platform::Thread, kMaxWorkers> workers;
  platform::Thread writer;
};

namespace {

Slot& SlotFor(Pipeline& pipeline, std::uint64_t sequence) {
  return pipeline.slots[sequence % pipeline.slotCount];
}

void FailLocked(Pipeline& pipeline) {
  pipeline.failed = true;
  pipeline.blockFilled.notify_all();
  pipeline.outputReady.notify_all();
  pipeline.inputFreed.notify_all();
  pipeline.outputWritten.notify_all();
}

void Fail(Pipeline& pipeline) {
  const std::lock_guard<std::mutex> guard(pipeline.lock);
  FailLocked(pipeline);
}

// Hands the slot's output to the writer; at the end of the block its input is free. Output
// that does not end the block is waited for, as the spool is needed again. False when the run
// has failed.
bool PassOutput(Pipeline& pipeline, Slot& slot, bool blockEnds) {
  std::unique_lock<std::mutex> guard(pipeline.lock);
  slot.outputReady = true;
  slot.laidOut = blockEnds;
  pipeline.outputReady.notify_one();
  if (blockEnds) {
    slot.inputInUse = false;
    pipeline.inputFreed.notify_one();
  } else {
    pipeline.outputWritten.wait(guard, [&] { return !slot.outputReady || pipeline.failed; });
  }
  return !pipeline.failed;
}

void WorkerLoop(void* shared) {
  Pipeline& pipeline = *static_cast<Pipeline*>(shared);
  for (;;) {
    std::uint64_t sequence = 0;
    {
      std::unique_lock<std::mutex> guard(pipeline.lock);
      pipeline.blockFilled.wait(guard, [&] {
        return pipeline.claimed < pipeline.filled || pipeline.inputDone || pipeline.stopping ||
               pipeline.failed;
      });
      if (pipeline.claimed == pipeline.filled || pipeline.failed) return;
      sequence = pipeline.claimed++;
      // The output of the block before in this slot is written first.
      pipeline.outputWritten.wait(
          guard, [&] { return sequence < pipeline.done + pipeline.slotCount || pipeline.failed; });
      if (pipeline.failed) return;
      SlotFor(pipeline, sequence).lines = 0;
    }
    Slot& slot = SlotFor(pipeline, sequence);
    FormatState format = slot.start;
    if (!FormatBlock(slot.block, format, slot.spool, slot.lines,
                     [&](bool blockEnds) { return PassOutput(pipeline, slot, blockEnds); })) {
      return;
    }
  }
}

// Writes the outputs in the order of their blocks, as many at once as lie ready.
void WriterLoop(void* shared) {
  Pipeline& pipeline = *static_cast<Pipeline*>(shared);
  std::array<Slot*, kMostGathered> slots;
  std::array<std::span<const unsigned char>, kMostGathered> pieces;
  std::unique_lock<std::mutex> guard(pipeline.lock);
  for (;;) {
    pipeline.outputReady.wait(guard, [&] {
      return (pipeline.done < pipeline.filled && SlotFor(pipeline, pipeline.done).outputReady) ||
             (pipeline.inputDone && pipeline.done == pipeline.filled) || pipeline.failed ||
             pipeline.stopping;
    });
    if (pipeline.done == pipeline.filled || pipeline.failed) return;
    if (!SlotFor(pipeline, pipeline.done).outputReady) return;  // taken down
    std::size_t count = 0;
    const std::uint64_t end = std::min(pipeline.filled, pipeline.done + pipeline.slotCount);
    for (std::uint64_t sequence = pipeline.done; sequence < end && count < kMostGathered;
         ++sequence) {
      Slot& slot = SlotFor(pipeline, sequence);
      if (!slot.outputReady) break;
      slots[count] = &slot;
      pieces[count] = {slot.spool.buffer.get(), slot.spool.used};
      ++count;
      if (!slot.laidOut) break;
    }
    guard.unlock();
    const bool wrote = platform::WriteGathered(pipeline.output, {pieces.data(), count});
    guard.lock();
    if (!wrote) {
      FailLocked(pipeline);
      return;
    }
    for (std::size_t i = 0; i < count; ++i) {
      Slot& slot = *slots[i];
      slot.spool.used = 0;
      slot.outputReady = false;
      if (slot.laidOut) {
        pipeline.lines += slot.lines;
        ++pipeline.done;
      }
    }
    pipeline.outputWritten.notify_all();
    if (pipeline.done == pipeline.filled) pipeline.inputFreed.notify_one();
  }
}

// The settings in force after the block's own lines. Only a line with a caret in front of the
// letter of a command that changes the settings can change them: it is taken as the layout takes
// it, and its commands parsed and applied.
FormatState ApplyBlockCommands(const LineBlock& block, FormatState settings) {
  for (std::size_t from = 0; from < block.ownEnd;) {
    // The byte behind a caret of an own line is the block's: that line ends before ownEnd.
    const std::size_t caret = from + FindSettingCaret(block.bytes + from, block.ownEnd - from);
    if (caret >= block.ownEnd) break;
    std::size_t position = LineStartAt(block, caret, from);
    ShortString line;
    TakeLine(block, position, line);
    settings = Apply(settings, ParseCommands(line));
    from = position;
  }
  return settings;
}

}  // namespace

void PipelineDeleter::operator()(Pipeline* pipeline) const {
  {
    const std::lock_guard<std::mutex> guard(pipeline->lock);
    pipeline->stopping = true;
  }
  pipeline->blockFilled.notify_all();
  pipeline->outputReady.notify_all();
  pipeline->inputFreed.notify_all();
  pipeline->outputWritten.notify_all();
  for (int w = 0; w < pipeline->workerCount; ++w) platform::JoinThread(pipeline->workers[w]);
  platform::JoinThread(pipeline->writer);
  pipeline->~Pipeline();
  platform::FreeMemory()(pipeline);
}

int PipelineWorkers(int cpus, std::optional<std::uint64_t> inputSize, std::size_t chunkBytes) {
  if (cpus < 2) return 0;
  int workers = std::min(cpus, kMaxWorkers);
  if (inputSize) {
    const std::uint64_t blocks = *inputSize / chunkBytes + 1;
    if (blocks <= 2) return 0;
    workers =
        static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(workers), blocks));
  }
  return workers;
}

PipelinePtr StartPipeline(int workers, std::size_t spoolBudget, std::size_t chunkBytes) {
  // Every slot's share of the output budget takes at least one longest line.
  const auto most = static_cast<int>(std::clamp<std::size_t>(
      spoolBudget / (kSlotsPerWorker * kLargestSpooledLine), 1, kMaxWorkers));
  workers = std::clamp(workers, 1, most);
  void* const memory = platform::AllocateMemory(sizeof(Pipeline), alignof(Pipeline));
  if (memory == nullptr) return nullptr;
  PipelinePtr pipeline(new (memory) Pipeline);
  pipeline->chunkBytes = std::max(chunkBytes, kLeastBlockSize);
  pipeline->slotCount = static_cast<std::uint64_t>(kSlotsPerWorker * workers);
  const std::size_t outputBytes = spoolBudget / pipeline->slotCount;
  for (std::uint64_t s = 0; s < pipeline->slotCount; ++s) {
    Slot& slot = pipeline->slots[s];
    slot.input = platform::Allocate<unsigned char>(pipeline->chunkBytes);
    if (slot.input == nullptr || !ReserveSpool(slot.spool, outputBytes)) return nullptr;
  }
  // Threads started are counted as they start, so that the deleter joins them if a later one
  // cannot start.
  if (!platform::StartThread(pipeline->writer, WriterLoop, pipeline.get(), kThreadStackBytes)) {
    return nullptr;
  }
  for (int w = 0; w < workers; ++w) {
    if (!platform::StartThread(pipeline->workers[w], WorkerLoop, pipeline.get(),
                               kThreadStackBytes)) {
      return nullptr;
    }
    pipeline->workerCount = w + 1;
  }
  return pipeline;
}

bool RunPipeline(Pipeline& pipeline, LineSource& source, const platform::File& output,
                 const FormatState& format, std::uint64_t& lineCount) {
  {
    // Set before the first block is handed over, which the writer sees under the lock.
    const std::lock_guard<std::mutex> guard(pipeline.lock);
    pipeline.output = output;
  }
  FormatState settings = format;
  for (std::uint64_t sequence = 0;; ++sequence) {
    Slot& slot = SlotFor(pipeline, sequence);
    {
      std::unique_lock<std::mutex> guard(pipeline.lock);
      pipeline.inputFreed.wait(guard, [&] { return !slot.inputInUse || pipeline.failed; });
      if (pipeline.failed) return false;
    }
    if (!ReadBlock(source, {slot.input.get(), pipeline.chunkBytes}, slot.block)) {
      Fail(pipeline);
      return false;
    }
    slot.start = settings;
    if (!slot.block.last) settings = ApplyBlockCommands(slot.block, settings);
    const bool last = slot.block.last;
    {
      const std::lock_guard<std::mutex> guard(pipeline.lock);
      slot.inputInUse = true;
      ++pipeline.filled;
      pipeline.inputDone = last;
      if (last) {
        pipeline.blockFilled.notify_all();
        pipeline.outputReady.notify_one();
      } else {
        pipeline.blockFilled.notify_one();
      }
    }
    if (last) break;
  }
  std::unique_lock<std::mutex> guard(pipeline.lock);
  pipeline.inputFreed.wait(guard,
                           [&] { return pipeline.done == pipeline.filled || pipeline.failed; });
  if (pipeline.failed) return false;
  lineCount += pipeline.lines;
  return true;
}

}  // namespace tavo
