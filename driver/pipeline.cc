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

// Beyond this many workers the reading and writing of the file, not the layout, sets the pace.
// Measured on 100 MB written to a file, in alternated pairs against five: four took 1.15x the
// time at 0.99x the CPU time; six took twice the time, as each output's share of the budget is
// then smaller than a block's output, and the workers wait for each other's writes.
constexpr int kMaxWorkers = 5;

// Outputs of each worker: the one it fills, and one waiting to be written. Each takes a share of
// the output budget.
constexpr int kOutputsPerWorker = 2;

// The layout keeps a few lines on its stack.
constexpr std::size_t kThreadStackBytes = 256 * 1024;

// Outputs taken for one write: all that lie ready in order, up to this many.
constexpr std::size_t kMostGathered = kMostAlignedPieces;

// A block's output, from the time a worker claims the block until the output is written. Each
// output has cache lines of its own, so that no other thread's output shares them.
struct alignas(64) Output {
  LineSpool spool;
  LineCounts counts;     // of the block laid out
  bool inUse = false;    // holds a block whose output is not all written
  bool ready = false;    // the spool holds output to be written
  bool laidOut = false;  // that output ends the block
  int waiters = 0;       // workers waiting for it to be written
  std::condition_variable written;
};

// A worker and the memory that only it fills: the block it reads and lays out, and its outputs,
// used in turn. A block is read, marked and laid out, and its output made, in the cache of the
// one core that runs the worker, which holds them from block to block.
struct alignas(64) Worker {
  struct Pipeline* pipeline = nullptr;
  BlockBuffer buffer;  // of the pipeline's block size
  LineBlock block;
  std::array<Output, kOutputsPerWorker> outputs;
  int nextOutput = 0;  // the output the next block fills
  platform::Thread thread;
};

// The numbered blocks, claimed in turn by the workers; each reads the block it claims once the
// block before is read, as a read takes the line that the block before left over.
struct Blocks {
  std::uint64_t claimed = 0;  // blocks claimed by a worker
  std::uint64_t read = 0;     // blocks read
  std::uint64_t settled = 0;  // blocks whose settings at their first line are known
  bool ended = false;         // the last block is among those read
  FormatState next;           // the settings at the first line of block `settled`
  LineSource* source = nullptr;
  int waiters = 0;               // workers waiting for their turn to read or to be settled
  std::condition_variable turn;  // for them: a block read or settled, the start, or the end
};

// Blocks that a worker can hold at once: one it reads or lays out, and one in each output.
constexpr int kBlocksPerWorker = kOutputsPerWorker + 1;

// The numbered blocks' outputs, written to the file in the order of the numbers, in writes that
// end on round offsets: block n's output is found in place n % places. No two blocks not written
// yet share a place, as the workers hold no more blocks than there are places.
struct Outputs {
  std::array<Output*, kBlocksPerWorker * kMaxWorkers> bySequence{};
  std::uint64_t places = 0;
  std::uint64_t written = 0;  // blocks whose output is written
  bool writing = false;       // a worker is writing output
  platform::File file;
  AlignedWriter writer;  // used by the worker that writes
  LineCounts counts;     // of the blocks written, in order
};

}  // namespace

// Waking a thread costs more than a block's handing over: each worker reads the block it claims,
// and the worker that finds the oldest output ready writes it, with every output ready behind
// it, so that no thread is woken only to read or to write. The workers come to read in turn
// mostly without waiting, as each reads for a short while and lays out for a long one. One lock
// guards the blocks and the outputs.
struct Pipeline {
  std::mutex lock;
  Blocks blocks;
  Outputs outputs;
  bool running = false;              // the input is there to be read
  std::condition_variable finished;  // for the calling thread: all output written, or a failure
  bool failed = false;               // a read or a write failed: every thread stops
  platform::IoResult failure;        // the read or write that failed
  bool stopping = false;             // the pipeline is being taken down
  int workerCount = 0;
  std::array<Worker, kMaxWorkers> workers;
};

namespace {

Output*& OutputFor(Pipeline& pipeline, std::uint64_t sequence) {
  return pipeline.outputs.bySequence[sequence % pipeline.outputs.places];
}

// Takes the lock held by `guard`, trying for a while before sleeping on it: a thread holds it for
// a few dozen instructions, far fewer than a sleep and a wake cost, so that a thread that finds it
// taken nearly always has it a moment later.
void Lock(std::unique_lock<std::mutex>& guard) {
  constexpr int kTries = 256;
  for (int i = 0; i < kTries; ++i) {
    if (guard.try_lock()) return;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  guard.lock();
}

// The pipeline's lock, taken as Lock takes it.
std::unique_lock<std::mutex> Locked(Pipeline& pipeline) {
  std::unique_lock<std::mutex> guard(pipeline.lock, std::defer_lock);
  Lock(guard);
  return guard;
}

// Every thread that waits is woken: to stop, or to see the failure.
void WakeEveryone(Pipeline& pipeline) {
  pipeline.blocks.turn.notify_all();
  pipeline.finished.notify_all();
  for (Worker& worker : pipeline.workers) {
    for (Output& output : worker.outputs) output.written.notify_all();
  }
}

void FailLocked(Pipeline& pipeline, const platform::IoResult& failure) {
  pipeline.failed = true;
  pipeline.failure = failure;
  WakeEveryone(pipeline);
}

// Writes the oldest outputs while they lie ready, as many at once as lie ready in order. Called
// with the lock held by the one thread that writes; the lock is let go during each write.
void WriteReadyOutput(Pipeline& pipeline, std::unique_lock<std::mutex>& guard) {
  Blocks& blocks = pipeline.blocks;
  Outputs& outputs = pipeline.outputs;
  std::array<Output*, kMostGathered> ready;
  std::array<std::span<const unsigned char>, kMostGathered> pieces;
  const auto readyAt = [&](std::uint64_t sequence) {
    const Output* const output = OutputFor(pipeline, sequence);
    return output != nullptr && output->ready;
  };
  while (!pipeline.failed && outputs.written < blocks.read && readyAt(outputs.written)) {
    std::size_t count = 0;
    const std::uint64_t end = std::min(blocks.read, outputs.written + outputs.places);
    for (std::uint64_t sequence = outputs.written;
         sequence < end && count < kMostGathered && readyAt(sequence); ++sequence) {
      Output& output = *OutputFor(pipeline, sequence);
      ready[count] = &output;
      pieces[count] = {output.spool.buffer.get(), output.spool.used};
      ++count;
      if (!output.laidOut) break;
    }
    const bool last =
        blocks.ended && ready[count - 1]->laidOut && outputs.written + count == blocks.read;
    guard.unlock();
    const platform::IoResult wrote =
        WriteAligned(outputs.writer, outputs.file, {pieces.data(), count}, last);
    Lock(guard);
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
        output.inUse = false;
        OutputFor(pipeline, outputs.written) = nullptr;
        ++outputs.written;
      }
      if (output.waiters > 0) output.written.notify_all();
    }
    if (outputs.written == blocks.read && blocks.ended) pipeline.finished.notify_one();
  }
}

// Hands the block's output on, and writes it with whatever lies ready in front and behind it
// when no other worker is writing. Output that does not end the block is waited for, as the
// spool is needed again. Fails when the run has failed.
platform::IoResult PassOutput(Pipeline& pipeline, Output& output, bool blockEnds) {
  std::unique_lock<std::mutex> guard = Locked(pipeline);
  output.ready = true;
  output.laidOut = blockEnds;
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

// Claims the next block and reads it into the worker's buffer once the block before is read;
// marks it, takes its settings from the block before once that block's are known, and gives it
// the worker's next output once the block that output held is written. Null when there is no
// block to claim, or the run has failed. The reading is done in turn, and is short; the marking
// and the search for settings are done side by side, as the settings a block names do not depend
// on those it starts from.
Output* ClaimBlock(Worker& worker, FormatState& start) {
  Pipeline& pipeline = *worker.pipeline;
  std::unique_lock<std::mutex> guard = Locked(pipeline);
  Blocks& blocks = pipeline.blocks;
  const auto waitForTurn = [&](auto ready) {
    if (ready()) return true;
    ++blocks.waiters;
    blocks.turn.wait(guard, [&] { return ready() || pipeline.stopping || pipeline.failed; });
    --blocks.waiters;
    return !pipeline.stopping && !pipeline.failed;
  };
  if (!waitForTurn([&] { return pipeline.running; }) || blocks.ended) return nullptr;
  const std::uint64_t sequence = blocks.claimed++;
  if (!waitForTurn([&] { return blocks.ended || blocks.read == sequence; }) || blocks.ended) {
    return nullptr;
  }
  // The reading is this worker's alone until it counts the block read.
  guard.unlock();
  if (const platform::IoResult read =
          ReadUnmarkedBlock(*blocks.source, worker.buffer, worker.block);
      !read) {
    Lock(guard);
    FailLocked(pipeline, read);
    return nullptr;
  }
  Lock(guard);
  ++blocks.read;
  blocks.ended = worker.block.last;
  if (blocks.waiters > 0) blocks.turn.notify_all();
  guard.unlock();
  MarkBlock(worker.buffer, worker.block);
  const LineCommands settings = worker.block.last ? LineCommands{} : SettingsOfBlock(worker.block);
  Lock(guard);
  if (!waitForTurn([&] { return blocks.settled == sequence; })) return nullptr;
  start = blocks.next;
  blocks.next = Apply(start, settings);
  ++blocks.settled;
  if (blocks.waiters > 0) blocks.turn.notify_all();
  // The worker's output that the block before the last one filled, once that block is written.
  Output& output = worker.outputs[static_cast<std::size_t>(worker.nextOutput)];
  worker.nextOutput = (worker.nextOutput + 1) % kOutputsPerWorker;
  ++output.waiters;
  output.written.wait(guard, [&] { return !output.inUse || pipeline.failed; });
  --output.waiters;
  if (pipeline.failed) return nullptr;
  output.inUse = true;
  output.counts = {};
  OutputFor(pipeline, sequence) = &output;
  return &output;
}

void WorkerLoop(void* seat) {
  Worker& worker = *static_cast<Worker*>(seat);
  Pipeline& pipeline = *worker.pipeline;
  FormatState format;
  while (Output* const output = ClaimBlock(worker, format)) {
    if (!FormatBlock(worker.block, format, output->spool, output->counts,
                     [&](bool blockEnds) { return PassOutput(pipeline, *output, blockEnds); })) {
      return;
    }
  }
}

}  // namespace

void PipelineDeleter::operator()(Pipeline* pipeline) const {
  {
    const std::unique_lock<std::mutex> guard = Locked(*pipeline);
    pipeline->stopping = true;
  }
  WakeEveryone(*pipeline);
  for (int w = 0; w < pipeline->workerCount; ++w) platform::JoinThread(pipeline->workers[w].thread);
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
  const std::size_t blockBytes = std::max(chunkBytes, kLeastBlockSize);
  Outputs& outputs = pipeline->outputs;
  outputs.places = static_cast<std::uint64_t>(kBlocksPerWorker * workers);
  if (!ReserveAlignedWriter(outputs.writer, alignment)) return nullptr;
  const std::size_t outputBytes =
      outputBudget / static_cast<std::size_t>(kOutputsPerWorker * workers);
  for (int w = 0; w < workers; ++w) {
    Worker& worker = pipeline->workers[w];
    worker.pipeline = pipeline.get();
    if (!ReserveBlockBuffer(worker.buffer, blockBytes)) return nullptr;
    for (Output& output : worker.outputs) {
      if (!ReserveSpool(output.spool, outputBytes)) return nullptr;
    }
  }
  // Threads started are counted as they start, so that the deleter joins them if a later one
  // cannot start.
  for (int w = 0; w < workers; ++w) {
    if (!platform::StartThread(pipeline->workers[w].thread, WorkerLoop, &pipeline->workers[w],
                               kThreadStackBytes)) {
      return nullptr;
    }
    pipeline->workerCount = w + 1;
  }
  return pipeline;
}

platform::IoResult RunPipeline(Pipeline& pipeline, LineSource& source, const platform::File& output,
                               const FormatState& format, LineCounts& counts) {
  std::unique_lock<std::mutex> guard = Locked(pipeline);
  Blocks& blocks = pipeline.blocks;
  pipeline.outputs.file = output;
  blocks.source = &source;
  blocks.next = format;
  pipeline.running = true;
  blocks.turn.notify_all();
  pipeline.finished.wait(guard, [&] {
    return (blocks.ended && pipeline.outputs.written == blocks.read) || pipeline.failed;
  });
  if (pipeline.failed) return pipeline.failure;
  AddCounts(counts, pipeline.outputs.counts);
  return {};
}

}  // namespace tavo
