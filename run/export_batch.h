#pragma once
// The exports of one source file, saved in their order, made side by side
// where the machine and the disk allow it.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>

#include "run/export_saving.h"
#include "run/run_error.h"

namespace quillory {

struct ExportJob {
  std::filesystem::path target;
  ExportProducer produce;
  std::uint64_t size_floor = 0;    // the fewest bytes it can take
  std::uint64_t size_ceiling = 0;  // the most bytes it can take
};

using SaveOutcome = std::expected<std::filesystem::path, RunError>;
// Takes the outcome of each job, in job order; false stops the batch.
using TakeOutcome = std::function<bool(std::size_t job, SaveOutcome outcome)>;

// Saves the jobs one after another with save_export_stream, handing each
// outcome to `take`, until it says stop; later jobs then leave nothing on
// disk. Where more than one processor is free to use, every target lies in
// one folder that takes unnamed files, and that disk has room for every job
// at its ceiling, the jobs are made side by side first and then saved in
// the same order, with the same names, outcomes and files left behind.
// What a producer threw is thrown at its turn.
void save_exports(std::span<const ExportJob> jobs, const TakeOutcome& take);

// The processors this process may run on.
unsigned export_threads();

}  // namespace quillory
