// The chunk pipeline: formats one input on several threads. The calling thread reads the input in
// chunks of whole lines and works out the settings each chunk starts with from the commands in the
// chunks before it; worker threads lay the chunks out side by side, and each writes its output
// only once every chunk in front of its own has been written, so the file fills front to back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "format/format_state.h"
#include "textio/platform.h"

namespace tavo {

struct ChunkPipeline;

/// Stops the pipeline's workers and frees its memory.
struct ChunkPipelineDeleter {
  void operator()(ChunkPipeline* pipeline) const;
};
using ChunkPipelinePtr = std::unique_ptr<ChunkPipeline, ChunkPipelineDeleter>;

/// Input bytes read for one chunk: small enough that a chunk's output nearly always fits one of
/// its worker's output buffers (each a share of the output budget), large enough that handing a
/// chunk over costs next to nothing.
inline constexpr std::size_t kChunkBytes = 32 * 1024;

/// Workers worth starting on this machine: 0 where one thread does best.
int PipelineWorkers();

/// Takes all the memory of a pipeline of `workers` layout threads and a writing thread, and starts
/// the threads, which wait for chunks. The held output stays within `spoolBudget` bytes; the
/// workers are held between 1 and the most that pay, fewer where the budget is small. Null when
/// the memory or a thread cannot be had. Chunks of `chunkBytes` (at least 1 KiB) are read.
ChunkPipelinePtr StartPipeline(int workers, std::size_t spoolBudget,
                               std::size_t chunkBytes = kChunkBytes);

/// Reads `input` to its end (or to a Ctrl-Z) and writes the formatted lines to `output`, starting
/// from the settings `format`; adds the lines read to `lineCount`. After a failed read or write no
/// more is written and the file holds output up to a line end. False when reading or writing
/// fails. A pipeline runs once.
[[nodiscard]] bool RunPipeline(ChunkPipeline& pipeline, const platform::File& input,
                               const platform::File& output, const FormatState& format,
                               std::uint64_t& lineCount);

}  // namespace tavo
