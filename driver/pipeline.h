// The pipeline: formats one input on several threads. Workers claim numbered blocks of whole lines
// in turn and read each, one worker at a time, into memory of their own; each marks its block,
// takes the settings its first line starts from (the settings that the blocks before name, found
// in their command lines alone), and lays it out with the one-thread loop into one of its own
// outputs, which are written in the order of the numbers by whichever worker finds the oldest one
// ready, in writes that end on round offsets of the output. The calling thread waits for the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "format/format_state.h"
#include "textio/line_counts.h"
#include "textio/line_source.h"
#include "textio/platform.h"

namespace tavo {

struct Pipeline;

/// Stops the pipeline's threads and frees its memory.
struct PipelineDeleter {
  void operator()(Pipeline* pipeline) const;
};
using PipelinePtr = std::unique_ptr<Pipeline, PipelineDeleter>;

/// Input bytes of one block: small enough that a block's output nearly always fits its share of
/// the output budget, large enough that handing a block over costs little.
inline constexpr std::size_t kChunkBytes = 40 * 1024;

/// Workers worth starting for an input of `inputSize` bytes (nothing: not known, as for a pipe)
/// on the CPUs this process may use: 0 where one thread does best, on one CPU or for an input
/// of one or two blocks.
int PipelineWorkers(int cpus, std::optional<std::uint64_t> inputSize,
                    std::size_t chunkBytes = kChunkBytes);

/// Takes all the memory of a pipeline of `workers` layout threads (1 to the most that pay, fewer
/// where the output budget is small) and starts its threads, which wait for blocks. The held
/// output stays within `spoolBudget` bytes; blocks are `chunkBytes` (at least kLeastBlockSize).
/// Null, with nothing left running, when the memory or a thread cannot be had.
PipelinePtr StartPipeline(int workers, std::size_t spoolBudget,
                          std::size_t chunkBytes = kChunkBytes);

/// Has the workers read `source` to its end and write the formatted lines to `output`, starting
/// from the settings `format`; adds the lines read and cut to `counts`. After a failed read or
/// write no more is written, and the file holds a front of the output. Fails when reading or
/// writing fails. A pipeline runs once.
[[nodiscard]] platform::IoResult RunPipeline(Pipeline& pipeline, LineSource& source,
                                             const platform::File& output,
                                             const FormatState& format, LineCounts& counts);

}  // namespace tavo
