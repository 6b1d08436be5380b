/*
 * Counts the processors this process may use, never fewer than 1.
 */
#include "run/processors.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace quillory {

unsigned usable_processors() {
  unsigned count = std::thread::hardware_concurrency();
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    const unsigned usable = static_cast<unsigned>(CPU_COUNT(&allowed));
    // hardware_concurrency gives 0 when unknown; the affinity count alone is then taken.
    count = count == 0 ? usable : std::min(count, usable);
  }
  return std::max(count, 1u);
}

}  // namespace quillory
