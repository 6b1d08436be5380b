#pragma once

namespace quillory {

// The processors this process may run on: the machine's, fewer when the
// process is pinned to some (taskset, a container's CPU set). At least 1.
unsigned usable_processors();

}  // namespace quillory
