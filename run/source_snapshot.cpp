/*
 * Compares two snapshots of one source file. A missing snapshot never counts as a change, and
 * creation time matters only when both snapshots record one.
 */
#include "run/source_snapshot.h"

namespace quillory {

bool source_changed(const std::optional<platform::FileSnapshot>& before,
                    const std::optional<platform::FileSnapshot>& after) {
  if (!before || !after) return false;
  if (before->size != after->size || before->modified != after->modified) return true;
  return before->created && after->created && *before->created != *after->created;
}

}  // namespace quillory
