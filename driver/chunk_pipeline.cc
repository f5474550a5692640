#include "driver/chunk_pipeline.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <system_error>
#include <thread>
#include <utility>

#include "driver/format_lines.h"
#include "format/commands.h"
#include "textio/input_chunks.h"
#include "textio/input_reader.h"
#include "textio/output_spool.h"

namespace tavo {

namespace {

// A full chunk of this size holds two line starts, or a line longer than any kept that can be
// shortened: two lines of 255 characters and their line ends take 514 bytes.
constexpr std::size_t kLeastChunkBytes = 1024;

// Beyond this many workers the reading and writing of the file, not the layout, sets the pace.
constexpr int kMaxWorkers = 6;

constexpr unsigned char kCtrlZ = 26;

// A chunk's input and what its worker needs to lay it out.
struct Chunk {
  std::unique_ptr<unsigned char[]> bytes;  // chunkBytes
  ChunkCut cut{};                          // the last chunk's cut spans all its bytes
  bool last = false;                       // ends at the end of the input
  FormatState format;                      // the settings at its first line
  bool inUse = false;                      // handed over by the reading thread and not yet laid out
};

// A worker's filled output, held for the writer.
struct Output {
  std::unique_ptr<unsigned char[]> bytes;
  std::size_t size = 0;
  std::uint64_t sequence = 0;  // of its chunk
  bool endsChunk = false;      // the last output of its chunk
};

// A worker takes the next chunk whenever it is free, and fills its spool from it; each time the
// spool is full or a chunk ends, the spool's buffer changes places with that of `held`, which
// waits there for the writer. One held output is enough: by the time the worker has filled its
// spool again, the writer has mostly written the last one.
struct Worker {
  LineSpool spool;
  Output held;
  bool holding = false;  // `held` waits to be written
  std::uint64_t lines = 0;
  std::condition_variable outputWritten;
  std::jthread thread;
};

}  // namespace

struct ChunkPipeline {
  std::mutex lock;
  std::condition_variable readerWake;  // a chunk slot freed, or all output written
  std::condition_variable chunkReady;  // a chunk handed over, or the run ends
  std::condition_variable writerWake;  // an output filled, or the last chunk handed over
  // Chunk `sequence` lives in chunks[sequence % chunkSlots] from the time it is read until it is
  // laid out. The reading thread fills the slots in turn and the workers take them in turn.
  int chunkSlots = 0;
  std::size_t chunkBytes = 0;
  std::unique_ptr<Chunk[]> chunks;
  std::uint64_t chunkCount = 0;  // chunks handed over so far
  bool inputDone = false;        // the last chunk is among them
  std::uint64_t chunksTaken = 0;
  std::uint64_t chunksWritten = 0;
  bool failed = false;    // a read or a write failed: everyone stops
  bool stopping = false;  // the pipeline is being taken down
  platform::File output;
  int workerCount = 0;
  std::unique_ptr<Worker[]> workers;
  std::jthread writer;  // last, so that the threads end before the rest goes
};

namespace {

Chunk& ChunkFor(ChunkPipeline& pipeline, std::uint64_t sequence) {
  return pipeline.chunks[sequence % static_cast<std::uint64_t>(pipeline.chunkSlots)];
}

void Fail(ChunkPipeline& pipeline) {
  {
    const std::lock_guard<std::mutex> guard(pipeline.lock);
    pipeline.failed = true;
  }
  pipeline.readerWake.notify_all();
  pipeline.chunkReady.notify_all();
  pipeline.writerWake.notify_all();
  for (int w = 0; w < pipeline.workerCount; ++w) pipeline.workers[w].outputWritten.notify_all();
}

// Hands the spool's output of chunk `sequence` to the writer, once the worker's last held output
// is written. False when the run has failed.
bool PassOutput(ChunkPipeline& pipeline, Worker& worker, std::uint64_t sequence, bool endsChunk) {
  std::unique_lock<std::mutex> guard(pipeline.lock);
  worker.outputWritten.wait(guard, [&] { return !worker.holding || pipeline.failed; });
  if (pipeline.failed) return false;
  Output& output = worker.held;
  std::swap(output.bytes, worker.spool.buffer);
  output.size = worker.spool.used;
  output.sequence = sequence;
  output.endsChunk = endsChunk;
  worker.spool.used = 0;
  worker.holding = true;
  guard.unlock();
  pipeline.writerWake.notify_one();
  return true;
}

void WorkerLoop(ChunkPipeline& pipeline, Worker& worker) {
  for (;;) {
    std::uint64_t sequence = 0;
    {
      std::unique_lock<std::mutex> guard(pipeline.lock);
      pipeline.chunkReady.wait(guard, [&] {
        return pipeline.chunksTaken < pipeline.chunkCount || pipeline.inputDone ||
               pipeline.stopping || pipeline.failed;
      });
      if (pipeline.chunksTaken == pipeline.chunkCount || pipeline.failed) return;
      sequence = pipeline.chunksTaken++;
    }
    Chunk& chunk = ChunkFor(pipeline, sequence);
    InputReader reader;
    OpenMemoryInput(reader, chunk.bytes.get(), chunk.cut.viewEnd);
    FormatState format = chunk.format;
    const std::size_t stopAt = chunk.last ? kNoStop : chunk.cut.ownEnd;
    const bool laidOut =
        FormatLines(reader, stopAt, format, worker.spool, worker.lines,
                    [&](bool last) { return PassOutput(pipeline, worker, sequence, last); });
    if (!laidOut) return;  // only a failed run stops a memory input
    {
      const std::lock_guard<std::mutex> guard(pipeline.lock);
      chunk.inUse = false;
    }
    pipeline.readerWake.notify_one();
  }
}

// Held outputs taken for one write: all that lie ready in order, up to a limit, so that the
// file takes them in one call.
struct Gathered {
  static constexpr std::size_t kMost = 16;
  std::array<Worker*, kMost> holders;
  std::array<std::span<const unsigned char>, kMost> pieces;
  std::array<bool, kMost> endsChunk;
  std::size_t count = 0;
};

// Gathers the held outputs that follow the last one written, in the order of their chunks. A
// chunk's outputs are held one after the other by the worker that lays it out, so each worker
// gives at most one to a gathering.
void GatherNext(ChunkPipeline& pipeline, Gathered& gathered) {
  gathered.count = 0;
  std::array<bool, kMaxWorkers> taken{};
  std::uint64_t sequence = pipeline.chunksWritten;
  while (gathered.count < Gathered::kMost) {
    int w = 0;
    for (; w < pipeline.workerCount; ++w) {
      const Worker& worker = pipeline.workers[w];
      if (worker.holding && !taken[w] && worker.held.sequence == sequence) break;
    }
    if (w == pipeline.workerCount) return;
    taken[w] = true;
    Worker& worker = pipeline.workers[w];
    const Output& output = worker.held;
    gathered.holders[gathered.count] = &worker;
    gathered.pieces[gathered.count] = {output.bytes.get(), output.size};
    gathered.endsChunk[gathered.count] = output.endsChunk;
    ++gathered.count;
    if (output.endsChunk) ++sequence;
  }
}

// Writes the outputs in order, as many at once as lie ready.
void WriterLoop(ChunkPipeline& pipeline) {
  Gathered gathered;
  std::unique_lock<std::mutex> guard(pipeline.lock);
  for (;;) {
    pipeline.writerWake.wait(guard, [&] {
      GatherNext(pipeline, gathered);
      return gathered.count > 0 ||
             (pipeline.inputDone && pipeline.chunksWritten == pipeline.chunkCount) ||
             pipeline.failed || pipeline.stopping;
    });
    if (pipeline.failed || gathered.count == 0) return;
    guard.unlock();
    if (!platform::WriteGathered(pipeline.output, {gathered.pieces.data(), gathered.count})) {
      Fail(pipeline);
      return;
    }
    guard.lock();
    for (std::size_t i = 0; i < gathered.count; ++i) {
      gathered.holders[i]->holding = false;
      gathered.holders[i]->outputWritten.notify_one();
      if (gathered.endsChunk[i]) ++pipeline.chunksWritten;
    }
    pipeline.readerWake.notify_one();
  }
}

// Carries the commands of the lines that start in bytes[0, cut.ownEnd) into `format`. Only a line
// with a caret in front of the letter of a setting's command can change the settings: it is read
// as the reader reads it, cut and trimmed, and its commands applied to a copy.
void ApplyChunkCommands(const unsigned char* bytes, const ChunkCut& cut, FormatState& format) {
  std::size_t lineStart = 0;  // a line start at or in front of `from`
  std::size_t from = 0;
  while (from < cut.ownEnd) {
    // The byte behind a caret of the chunk is the chunk's: the caret's line ends before viewEnd.
    const std::size_t caret = from + FindSettingCaret(bytes + from, cut.ownEnd + 1 - from);
    if (caret >= cut.ownEnd) return;
    std::size_t start = caret;
    while (start > lineStart && bytes[start - 1] != '\n' && bytes[start - 1] != '\r') --start;
    InputReader reader;
    OpenMemoryInput(reader, bytes + start, cut.viewEnd - start);
    ShortString line;
    (void)ReadTextLine(reader, line);  // a read from memory cannot fail
    format = Apply(format, ParseCommands(line));
    lineStart = from = start + reader.position;
  }
}

// Fills the chunk behind the `filled` bytes it already holds, up to its size or the end of the
// input; a Ctrl-Z ends the input where it stands. False when reading fails.
bool FillChunk(const platform::File& input, std::size_t chunkBytes, Chunk& chunk,
               std::size_t& filled, bool& atEnd) {
  while (!atEnd && filled < chunkBytes) {
    unsigned char* space = chunk.bytes.get() + filled;
    const long got = platform::Read(input, space, chunkBytes - filled);
    if (got < 0) return false;
    if (got == 0) {
      atEnd = true;
      break;
    }
    const auto* ctrlZ = static_cast<const unsigned char*>(
        std::memchr(space, kCtrlZ, static_cast<std::size_t>(got)));
    filled +=
        ctrlZ != nullptr ? static_cast<std::size_t>(ctrlZ - space) : static_cast<std::size_t>(got);
    atEnd = ctrlZ != nullptr;
  }
  return true;
}

// Waits until the slot `chunk` is free; false when the run has failed.
bool WaitForSlot(ChunkPipeline& pipeline, Chunk& chunk) {
  std::unique_lock<std::mutex> guard(pipeline.lock);
  pipeline.readerWake.wait(guard, [&] { return !chunk.inUse || pipeline.failed; });
  return !pipeline.failed;
}

void HandOver(ChunkPipeline& pipeline, Chunk& chunk, bool last) {
  {
    const std::lock_guard<std::mutex> guard(pipeline.lock);
    chunk.last = last;
    chunk.inUse = true;
    ++pipeline.chunkCount;
    pipeline.inputDone = last;
  }
  if (last) {
    pipeline.chunkReady.notify_all();
    pipeline.writerWake.notify_one();
  } else {
    pipeline.chunkReady.notify_one();
  }
}

}  // namespace

void ChunkPipelineDeleter::operator()(ChunkPipeline* pipeline) const {
  {
    const std::lock_guard<std::mutex> guard(pipeline->lock);
    pipeline->stopping = true;
  }
  pipeline->chunkReady.notify_all();
  pipeline->writerWake.notify_all();
  delete pipeline;  // joins the threads
}

int PipelineWorkers() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores < 2 ? 0 : static_cast<int>(std::min<unsigned>(cores, kMaxWorkers));
}

ChunkPipelinePtr StartPipeline(int workers, std::size_t spoolBudget, std::size_t chunkBytes) {
  // The output budget is shared among all the workers' buffers, each taking at least one
  // longest line.
  constexpr std::size_t buffersPerWorker = 2;  // the spool and the held output
  const auto most = static_cast<int>(std::clamp<std::size_t>(
      spoolBudget / (buffersPerWorker * kLargestSpooledLine), 1, kMaxWorkers));
  workers = std::clamp(workers, 1, most);
  const std::size_t bufferSize =
      spoolBudget / (buffersPerWorker * static_cast<std::size_t>(workers));
  ChunkPipelinePtr pipeline(new (std::nothrow) ChunkPipeline);
  if (pipeline == nullptr) return nullptr;
  pipeline->workers.reset(new (std::nothrow) Worker[static_cast<std::size_t>(workers)]);
  if (pipeline->workers == nullptr) return nullptr;
  for (int w = 0; w < workers; ++w) {
    Worker& worker = pipeline->workers[w];
    if (!ReserveSpool(worker.spool, bufferSize)) return nullptr;
    worker.held.bytes.reset(new (std::nothrow) unsigned char[worker.spool.budget]);
    if (worker.held.bytes == nullptr) return nullptr;
  }
  // One chunk for each worker to lay out and one more each for the reading thread to fill.
  pipeline->chunkSlots = 2 * workers;
  pipeline->chunkBytes = std::max(chunkBytes, kLeastChunkBytes);
  pipeline->chunks.reset(new (std::nothrow) Chunk[static_cast<std::size_t>(pipeline->chunkSlots)]);
  if (pipeline->chunks == nullptr) return nullptr;
  for (int c = 0; c < pipeline->chunkSlots; ++c) {
    pipeline->chunks[c].bytes.reset(new (std::nothrow) unsigned char[pipeline->chunkBytes]);
    if (pipeline->chunks[c].bytes == nullptr) return nullptr;
  }
  // Threads started so far are counted, so that the deleter stops them if a later one fails.
  try {
    for (int w = 0; w < workers; ++w) {
      ChunkPipeline& shared = *pipeline;
      Worker& worker = pipeline->workers[w];
      worker.thread = std::jthread([&shared, &worker] { WorkerLoop(shared, worker); });
      pipeline->workerCount = w + 1;
    }
    ChunkPipeline& shared = *pipeline;
    pipeline->writer = std::jthread([&shared] { WriterLoop(shared); });
  } catch (const std::system_error&) {
    return nullptr;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return pipeline;
}

bool RunPipeline(ChunkPipeline& pipeline, const platform::File& input, const platform::File& output,
                 const FormatState& format, std::uint64_t& lineCount) {
  {
    // Set before the first chunk is handed over, which the workers see under the lock.
    const std::lock_guard<std::mutex> guard(pipeline.lock);
    pipeline.output = output;
  }
  FormatState settings = format;
  Chunk* chunk = &ChunkFor(pipeline, 0);
  std::size_t filled = 0;
  bool atEnd = false;
  for (;;) {
    if (!FillChunk(input, pipeline.chunkBytes, *chunk, filled, atEnd)) {
      Fail(pipeline);
      return false;
    }
    if (atEnd) {
      chunk->cut = ChunkCut{filled, filled};
      chunk->format = settings;
      HandOver(pipeline, *chunk, true);
      break;
    }
    const std::optional<ChunkCut> cut = CutChunk(chunk->bytes.get(), filled);
    if (!cut) {
      // A full chunk with fewer than two line starts holds a line far longer than any kept.
      filled = ShortenOverlongLines(chunk->bytes.get(), filled);
      continue;
    }
    chunk->cut = *cut;
    chunk->format = settings;
    ApplyChunkCommands(chunk->bytes.get(), *cut, settings);
    HandOver(pipeline, *chunk, false);
    // The look-ahead line and the bytes behind it begin the next chunk. Its worker only reads
    // them, and this slot is not filled again before the copy.
    Chunk& next = ChunkFor(pipeline, pipeline.chunkCount);
    if (!WaitForSlot(pipeline, next)) return false;
    filled -= cut->ownEnd;
    std::memcpy(next.bytes.get(), chunk->bytes.get() + cut->ownEnd, filled);
    chunk = &next;
  }
  std::unique_lock<std::mutex> guard(pipeline.lock);
  pipeline.readerWake.wait(
      guard, [&] { return pipeline.chunksWritten == pipeline.chunkCount || pipeline.failed; });
  if (pipeline.failed) return false;
  // Every line was counted before its output was handed on: the counts are final.
  for (int w = 0; w < pipeline.workerCount; ++w) lineCount += pipeline.workers[w].lines;
  return true;
}

}  // namespace tavo
