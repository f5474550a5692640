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

// Beyond this many workers the reading and writing of the file, not the layout, sets the pace,
// and each more costs more CPU time in handing blocks over than it saves in time.
constexpr int kMaxWorkers = 5;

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

// Block n takes input n % inputCount from the time it is read until it is laid out, and output
// n % outputCount from the time a worker starts on it until its output is written.
struct Input {
  platform::Memory<unsigned char> bytes;  // chunkBytes
  LineBlock block;
  FormatState start;   // the settings at the block's first line
  bool inUse = false;  // read and not laid out yet
};

// A worker updates its output's spool with every line: each output has cache lines of its own,
// so that no other thread's output shares them.
struct alignas(64) Output {
  LineSpool spool;
  LineCounts counts;     // of the block laid out
  bool ready = false;    // the spool holds output to be written
  bool laidOut = false;  // that output ends the block
  int waiters = 0;       // workers waiting for it to be written
  std::condition_variable written;
};

}  // namespace

// Waking a thread costs more than a block's handing over: the reading thread sleeps until half
// the inputs are free, and the worker that finds the oldest output ready writes it, with every
// output ready behind it, so that no thread is woken only to write.
struct Pipeline {
  std::mutex lock;
  std::condition_variable blockFilled;  // for the workers: a block handed over, or the end
  std::condition_variable inputFreed;   // for the reader: inputs free, or all output written
  std::size_t chunkBytes = 0;
  std::uint64_t inputCount = 0;
  std::uint64_t outputCount = 0;
  std::array<Input, kInputsPerWorker * kMaxWorkers> inputs;
  std::array<Output, kOutputsPerWorker * kMaxWorkers> outputs;
  std::uint64_t filled = 0;      // blocks handed over
  std::uint64_t claimed = 0;     // blocks taken by a worker
  std::uint64_t done = 0;        // blocks whose output is written
  LineCounts counts;             // of the blocks written, in order
  std::uint64_t inputsFree = 0;  // inputs not in use
  bool readerWaits = false;      // the reader sleeps until half the inputs are free
  bool writing = false;          // a worker is writing output
  bool inputDone = false;        // the last block is among those handed over
  bool failed = false;           // a read or a write failed: every thread stops
  int systemError = 0;           // the system's code for a write that failed
  bool stopping = false;         // the pipeline is being taken down
  platform::File output;
  AlignedWriter writer;  // used by the worker that writes
  int workerCount = 0;
  std::array<platform::Thread, kMaxWorkers> workers;
};

namespace {

Input& InputFor(Pipeline& pipeline, std::uint64_t sequence) {
  return pipeline.inputs[sequence % pipeline.inputCount];
}

Output& OutputFor(Pipeline& pipeline, std::uint64_t sequence) {
  return pipeline.outputs[sequence % pipeline.outputCount];
}

void FailLocked(Pipeline& pipeline) {
  pipeline.failed = true;
  pipeline.blockFilled.notify_all();
  pipeline.inputFreed.notify_all();
  for (Output& output : pipeline.outputs) output.written.notify_all();
}

void Fail(Pipeline& pipeline) {
  const std::lock_guard<std::mutex> guard(pipeline.lock);
  FailLocked(pipeline);
}

// Writes the oldest outputs while they lie ready, as many at once as lie ready in order. Called
// with the lock held by the one thread that writes; the lock is let go during each write.
void WriteReadyOutput(Pipeline& pipeline, std::unique_lock<std::mutex>& guard) {
  std::array<Output*, kMostGathered> outputs;
  std::array<std::span<const unsigned char>, kMostGathered> pieces;
  while (!pipeline.failed && pipeline.done < pipeline.filled &&
         OutputFor(pipeline, pipeline.done).ready) {
    std::size_t count = 0;
    const std::uint64_t end = std::min(pipeline.filled, pipeline.done + pipeline.outputCount);
    for (std::uint64_t sequence = pipeline.done; sequence < end && count < kMostGathered;
         ++sequence) {
      Output& output = OutputFor(pipeline, sequence);
      if (!output.ready) break;
      outputs[count] = &output;
      pieces[count] = {output.spool.buffer.get(), output.spool.used};
      ++count;
      if (!output.laidOut) break;
    }
    const bool last = pipeline.inputDone && outputs[count - 1]->laidOut &&
                      pipeline.done + count == pipeline.filled;
    guard.unlock();
    const bool wrote = WriteAligned(pipeline.writer, pipeline.output, {pieces.data(), count}, last);
    // Taken before the lock, which may change the system's last error on Windows.
    const int error = wrote ? 0 : platform::LastError();
    guard.lock();
    if (!wrote) {
      pipeline.systemError = error;
      FailLocked(pipeline);
      return;
    }
    for (std::size_t i = 0; i < count; ++i) {
      Output& output = *outputs[i];
      output.spool.used = 0;
      output.ready = false;
      if (output.laidOut) {
        AddCounts(pipeline.counts, output.counts);
        ++pipeline.done;
      }
      if (output.waiters > 0) output.written.notify_all();
    }
    if (pipeline.done == pipeline.filled && pipeline.inputDone) pipeline.inputFreed.notify_one();
  }
}

// Hands the block's output on, and writes it with whatever lies ready in front and behind it
// when no other worker is writing; at the end of the block its input is free. Output that does
// not end the block is waited for, as the spool is needed again. False when the run has failed.
bool PassOutput(Pipeline& pipeline, Input& input, Output& output, bool blockEnds) {
  std::unique_lock<std::mutex> guard(pipeline.lock);
  output.ready = true;
  output.laidOut = blockEnds;
  if (blockEnds) {
    input.inUse = false;
    ++pipeline.inputsFree;
    if (pipeline.readerWaits && pipeline.inputsFree >= pipeline.inputCount / 2 &&
        !InputFor(pipeline, pipeline.filled).inUse) {
      pipeline.readerWaits = false;
      pipeline.inputFreed.notify_one();
    }
  }
  if (!pipeline.writing) {
    pipeline.writing = true;
    WriteReadyOutput(pipeline, guard);
    pipeline.writing = false;
  }
  if (!blockEnds) {
    ++output.waiters;
    output.written.wait(guard, [&] { return !output.ready || pipeline.failed; });
    --output.waiters;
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
      // The block before that used this output is written first.
      Output& output = OutputFor(pipeline, sequence);
      ++output.waiters;
      output.written.wait(guard, [&] {
        return sequence < pipeline.done + pipeline.outputCount || pipeline.failed;
      });
      --output.waiters;
      if (pipeline.failed) return;
      output.counts = {};
    }
    Input& input = InputFor(pipeline, sequence);
    Output& output = OutputFor(pipeline, sequence);
    FormatState format = input.start;
    if (!FormatBlock(input.block, format, output.spool, output.counts, [&](bool blockEnds) {
          return PassOutput(pipeline, input, output, blockEnds);
        })) {
      return;
    }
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
    (void)TakeLine(block, position, line);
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
  pipeline->inputFreed.notify_all();
  for (Output& output : pipeline->outputs) output.written.notify_all();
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
  pipeline->inputCount = static_cast<std::uint64_t>(kInputsPerWorker * workers);
  pipeline->outputCount = static_cast<std::uint64_t>(kOutputsPerWorker * workers);
  pipeline->inputsFree = pipeline->inputCount;
  for (std::uint64_t i = 0; i < pipeline->inputCount; ++i) {
    Input& input = pipeline->inputs[i];
    input.bytes = platform::Allocate<unsigned char>(pipeline->chunkBytes);
    if (input.bytes == nullptr) return nullptr;
  }
  if (!ReserveAlignedWriter(pipeline->writer, alignment)) return nullptr;
  const std::size_t outputBytes = outputBudget / pipeline->outputCount;
  for (std::uint64_t o = 0; o < pipeline->outputCount; ++o) {
    if (!ReserveSpool(pipeline->outputs[o].spool, outputBytes)) return nullptr;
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

bool RunPipeline(Pipeline& pipeline, LineSource& source, const platform::File& output,
                 const FormatState& format, LineCounts& counts, int& systemError) {
  {
    // Set before the first block is handed over, which the workers see under the lock.
    const std::lock_guard<std::mutex> guard(pipeline.lock);
    pipeline.output = output;
  }
  FormatState settings = format;
  for (std::uint64_t sequence = 0;; ++sequence) {
    Input& input = InputFor(pipeline, sequence);
    {
      std::unique_lock<std::mutex> guard(pipeline.lock);
      // Woken once, when half the inputs are free (the flag is cleared then), or on a failure.
      while (input.inUse && !pipeline.failed) {
        pipeline.readerWaits = true;
        pipeline.inputFreed.wait(guard);
      }
      pipeline.readerWaits = false;
      if (pipeline.failed) {
        systemError = pipeline.systemError;
        return false;
      }
    }
    if (!ReadBlock(source, {input.bytes.get(), pipeline.chunkBytes}, input.block)) {
      systemError = platform::LastError();
      Fail(pipeline);
      return false;
    }
    input.start = settings;
    if (!input.block.last) settings = ApplyBlockCommands(input.block, settings);
    const bool last = input.block.last;
    {
      const std::lock_guard<std::mutex> guard(pipeline.lock);
      input.inUse = true;
      --pipeline.inputsFree;
      ++pipeline.filled;
      pipeline.inputDone = last;
    }
    // Woken after the lock is let go, a worker does not wait for it at once.
    if (last) {
      pipeline.blockFilled.notify_all();
    } else {
      pipeline.blockFilled.notify_one();
    }
    if (last) break;
  }
  std::unique_lock<std::mutex> guard(pipeline.lock);
  pipeline.inputFreed.wait(guard,
                           [&] { return pipeline.done == pipeline.filled || pipeline.failed; });
  if (pipeline.failed) {
    systemError = pipeline.systemError;
    return false;
  }
  AddCounts(counts, pipeline.counts);
  return true;
}

}  // namespace tavo
