#include "driver/pipeline.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <mutex>
#include <new>
#include <span>

#include "textio/aligned_writer.h"
#include "textio/format_lines.h"
#include "textio/output_spool.h"

namespace tavo {

namespace {

// Beyond this many workers the reading and writing of the file, not the layout, sets the pace,
// and each more costs more CPU time in handing blocks over than it saves in time: on 100 MB a
// fifth worker gave no shorter run than four, at 3 to 5% more CPU time; three took a quarter
// longer.
constexpr int kMaxWorkers = 4;

// Blocks read for each worker: enough that the reading thread, which sleeps until half of them
// are free again, never leaves a worker without one.
constexpr int kInputsPerWorker = 4;

// Outputs held for each worker: the one it fills, and one waiting to be written. Each takes a
// share of the output budget.
constexpr int kOutputsPerWorker = 2;

// The layout keeps a few lines on its stack.
constexpr std::size_t kThreadStackBytes = 256 * 1024;

// Outputs taken for one write: all that lie ready in order, up to this many.
constexpr std::size_t kMostGathered = kMostAlignedPieces;

// A block's input, from the time it is read until its own lines are laid out.
struct Input {
  BlockBuffer buffer;  // of chunkBytes
  LineBlock block;
  FormatState start;   // the settings at the block's first line
  bool inUse = false;  // read and not laid out yet
};

// A block's output, from the time a worker claims the block until the output is written. A
// worker updates its output's spool with every line: each output has cache lines of its own, so
// that no other thread's output shares them.
struct alignas(64) Output {
  LineSpool spool;
  LineCounts counts;     // of the block laid out
  bool ready = false;    // the spool holds output to be written
  bool laidOut = false;  // that output ends the block
  int waiters = 0;       // workers waiting for it to be written
  std::condition_variable written;
};

// The numbered blocks read and handed to the workers, which claim them in turn: block n lies in
// slot n % count.
struct InputSlots {
  std::array<Input, kInputsPerWorker * kMaxWorkers> slots;
  std::uint64_t count = 0;
  std::uint64_t filled = 0;             // blocks handed over
  std::uint64_t claimed = 0;            // blocks taken by a worker
  std::uint64_t free = 0;               // slots not in use
  bool ended = false;                   // the last block is among those handed over
  bool readerWaits = false;             // the reader sleeps until half the slots are free
  std::condition_variable blockFilled;  // for the workers: a block handed over, or the end
};

// The numbered blocks' output, written to the file in the order of the numbers, in writes that
// end on round offsets: block n's output lies in slot n % count.
struct OutputSlots {
  std::array<Output, kOutputsPerWorker * kMaxWorkers> slots;
  std::uint64_t count = 0;
  std::uint64_t written = 0;  // blocks whose output is written
  bool writing = false;       // a worker is writing output
  platform::File file;
  AlignedWriter writer;  // used by the worker that writes
  LineCounts counts;     // of the blocks written, in order
};

}  // namespace

// Waking a thread costs more than a block's handing over: the reading thread sleeps until half
// the inputs are free, and the worker that finds the oldest output ready writes it, with every
// output ready behind it, so that no thread is woken only to write. One lock guards both rings.
struct Pipeline {
  std::mutex lock;
  std::size_t chunkBytes = 0;
  InputSlots inputs;
  OutputSlots outputs;
  std::condition_variable readerWakes;  // inputs free, all output written, or a failure
  bool failed = false;                  // a read or a write failed: every thread stops
  platform::IoResult failure;           // the read or write that failed
  bool stopping = false;                // the pipeline is being taken down
  int workerCount = 0;
  std::array<platform::Thread, kMaxWorkers> workers;
};

namespace {

Input& InputFor(Pipeline& pipeline, std::uint64_t sequence) {
  return pipeline.inputs.slots[sequence % pipeline.inputs.count];
}

Output& OutputFor(Pipeline& pipeline, std::uint64_t sequence) {
  return pipeline.outputs.slots[sequence % pipeline.outputs.count];
}

// Every thread that waits is woken: to stop, or to see the failure.
void WakeEveryone(Pipeline& pipeline) {
  pipeline.inputs.blockFilled.notify_all();
  pipeline.readerWakes.notify_all();
  for (Output& output : pipeline.outputs.slots) output.written.notify_all();
}

void FailLocked(Pipeline& pipeline, const platform::IoResult& failure) {
  pipeline.failed = true;
  pipeline.failure = failure;
  WakeEveryone(pipeline);
}

// Writes the oldest outputs while they lie ready, as many at once as lie ready in order. Called
// with the lock held by the one thread that writes; the lock is let go during each write.
void WriteReadyOutput(Pipeline& pipeline, std::unique_lock<std::mutex>& guard) {
  InputSlots& inputs = pipeline.inputs;
  OutputSlots& outputs = pipeline.outputs;
  std::array<Output*, kMostGathered> ready;
  std::array<std::span<const unsigned char>, kMostGathered> pieces;
  while (!pipeline.failed && outputs.written < inputs.filled &&
         OutputFor(pipeline, outputs.written).ready) {
    std::size_t count = 0;
    const std::uint64_t end = std::min(inputs.filled, outputs.written + outputs.count);
    for (std::uint64_t sequence = outputs.written; sequence < end && count < kMostGathered;
         ++sequence) {
      Output& output = OutputFor(pipeline, sequence);
      if (!output.ready) break;
      ready[count] = &output;
      pieces[count] = {output.spool.buffer.get(), output.spool.used};
      ++count;
      if (!output.laidOut) break;
    }
    const bool last =
        inputs.ended && ready[count - 1]->laidOut && outputs.written + count == inputs.filled;
    guard.unlock();
    const platform::IoResult wrote =
        WriteAligned(outputs.writer, outputs.file, {pieces.data(), count}, last);
    guard.lock();
    if (!wrote) {
      FailLocked(pipeline, wrote);
      return;
    }
    for (std::size_t i = 0; i < count; ++i) {
      Output& output = *ready[i];
      output.spool.used = 0;
      output.ready = false;
      if (output.laidOut) {
        AddCounts(outputs.counts, output.counts);
        ++outputs.written;
      }
      if (output.waiters > 0) output.written.notify_all();
    }
    if (outputs.written == inputs.filled && inputs.ended) pipeline.readerWakes.notify_one();
  }
}

// Hands the block's output on, and writes it with whatever lies ready in front and behind it
// when no other worker is writing; at the end of the block its input is free. Output that does
// not end the block is waited for, as the spool is needed again. Fails when the run has failed.
platform::IoResult PassOutput(Pipeline& pipeline, Input& input, Output& output, bool blockEnds) {
  std::unique_lock<std::mutex> guard(pipeline.lock);
  InputSlots& inputs = pipeline.inputs;
  output.ready = true;
  output.laidOut = blockEnds;
  if (blockEnds) {
    input.inUse = false;
    ++inputs.free;
    if (inputs.readerWaits && inputs.free >= inputs.count / 2 &&
        !InputFor(pipeline, inputs.filled).inUse) {
      inputs.readerWaits = false;
      pipeline.readerWakes.notify_one();
    }
  }
  if (!pipeline.outputs.writing) {
    pipeline.outputs.writing = true;
    WriteReadyOutput(pipeline, guard);
    pipeline.outputs.writing = false;
  }
  if (!blockEnds) {
    ++output.waiters;
    output.written.wait(guard, [&] { return !output.ready || pipeline.failed; });
    --output.waiters;
  }
  return pipeline.failed ? pipeline.failure : platform::IoResult{};
}

// Claims the next block once its output slot is free: false when there is none to claim, or the
// run has failed.
bool ClaimBlock(Pipeline& pipeline, std::uint64_t& sequence) {
  std::unique_lock<std::mutex> guard(pipeline.lock);
  InputSlots& inputs = pipeline.inputs;
  inputs.blockFilled.wait(guard, [&] {
    return inputs.claimed < inputs.filled || inputs.ended || pipeline.stopping || pipeline.failed;
  });
  if (inputs.claimed == inputs.filled || pipeline.failed) return false;
  sequence = inputs.claimed++;
  // The block before that used this output is written first.
  Output& output = OutputFor(pipeline, sequence);
  ++output.waiters;
  output.written.wait(guard, [&] {
    return sequence < pipeline.outputs.written + pipeline.outputs.count || pipeline.failed;
  });
  --output.waiters;
  if (pipeline.failed) return false;
  output.counts = {};
  return true;
}

void WorkerLoop(void* shared) {
  Pipeline& pipeline = *static_cast<Pipeline*>(shared);
  for (std::uint64_t sequence = 0; ClaimBlock(pipeline, sequence);) {
    Input& input = InputFor(pipeline, sequence);
    Output& output = OutputFor(pipeline, sequence);
    MarkBlock(input.buffer, input.block);
    FormatState format = input.start;
    if (!FormatBlock(input.block, format, output.spool, output.counts, [&](bool blockEnds) {
          return PassOutput(pipeline, input, output, blockEnds);
        })) {
      return;
    }
  }
}

}  // namespace

void PipelineDeleter::operator()(Pipeline* pipeline) const {
  {
    const std::lock_guard<std::mutex> guard(pipeline->lock);
    pipeline->stopping = true;
  }
  WakeEveryone(*pipeline);
  for (int w = 0; w < pipeline->workerCount; ++w) platform::JoinThread(pipeline->workers[w]);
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
  // The writes' carry takes its part of the budget, and every output's share of the rest at
  // least one longest line.
  const std::size_t alignment = WriteAlignmentFor(spoolBudget);
  const std::size_t outputBudget = spoolBudget - alignment;
  const auto most = static_cast<int>(std::clamp<std::size_t>(
      outputBudget / (kOutputsPerWorker * kLargestSpooledLine), 1, kMaxWorkers));
  workers = std::clamp(workers, 1, most);
  void* const memory = platform::AllocateMemory(sizeof(Pipeline), alignof(Pipeline));
  if (memory == nullptr) return nullptr;
  PipelinePtr pipeline(new (memory) Pipeline);
  pipeline->chunkBytes = std::max(chunkBytes, kLeastBlockSize);
  InputSlots& inputs = pipeline->inputs;
  inputs.count = static_cast<std::uint64_t>(kInputsPerWorker * workers);
  inputs.free = inputs.count;
  for (std::uint64_t i = 0; i < inputs.count; ++i) {
    if (!ReserveBlockBuffer(inputs.slots[i].buffer, pipeline->chunkBytes)) return nullptr;
  }
  OutputSlots& outputs = pipeline->outputs;
  outputs.count = static_cast<std::uint64_t>(kOutputsPerWorker * workers);
  if (!ReserveAlignedWriter(outputs.writer, alignment)) return nullptr;
  const std::size_t outputBytes = outputBudget / outputs.count;
  for (std::uint64_t o = 0; o < outputs.count; ++o) {
    if (!ReserveSpool(outputs.slots[o].spool, outputBytes)) return nullptr;
  }
  // Threads started are counted as they start, so that the deleter joins them if a later one
  // cannot start.
  for (int w = 0; w < workers; ++w) {
    if (!platform::StartThread(pipeline->workers[w], WorkerLoop, pipeline.get(),
                               kThreadStackBytes)) {
      return nullptr;
    }
    pipeline->workerCount = w + 1;
  }
  return pipeline;
}

platform::IoResult RunPipeline(Pipeline& pipeline, LineSource& source, const platform::File& output,
                               const FormatState& format, LineCounts& counts) {
  InputSlots& inputs = pipeline.inputs;
  {
    // Set before the first block is handed over, which the workers see under the lock.
    const std::lock_guard<std::mutex> guard(pipeline.lock);
    pipeline.outputs.file = output;
  }
  FormatState settings = format;
  for (std::uint64_t sequence = 0;; ++sequence) {
    Input& input = InputFor(pipeline, sequence);
    {
      std::unique_lock<std::mutex> guard(pipeline.lock);
      // Woken once, when half the inputs are free (the flag is cleared then), or on a failure.
      while (input.inUse && !pipeline.failed) {
        inputs.readerWaits = true;
        pipeline.readerWakes.wait(guard);
      }
      inputs.readerWaits = false;
      if (pipeline.failed) return pipeline.failure;
    }
    if (const platform::IoResult read = ReadUnmarkedBlock(source, input.buffer, input.block);
        !read) {
      const std::lock_guard<std::mutex> guard(pipeline.lock);
      FailLocked(pipeline, read);
      return read;
    }
    input.start = settings;
    if (!input.block.last) settings = SettingsAfterBlock(input.buffer, input.block, settings);
    const bool last = input.block.last;
    {
      const std::lock_guard<std::mutex> guard(pipeline.lock);
      input.inUse = true;
      --inputs.free;
      ++inputs.filled;
      inputs.ended = last;
    }
    // Woken after the lock is let go, a worker does not wait for it at once.
    if (last) {
      inputs.blockFilled.notify_all();
    } else {
      inputs.blockFilled.notify_one();
    }
    if (last) break;
  }
  std::unique_lock<std::mutex> guard(pipeline.lock);
  pipeline.readerWakes.wait(
      guard, [&] { return pipeline.outputs.written == inputs.filled || pipeline.failed; });
  if (pipeline.failed) return pipeline.failure;
  AddCounts(counts, pipeline.outputs.counts);
  return {};
}

}  // namespace tavo
