#pragma once
// Whether a source file changed while the run worked on it.

#include <optional>

#include "run/fs_platform.h"

namespace quillory {

// True when both snapshots exist and the size, the creation time (where
// both have one) or the last-write time differ.
bool source_changed(const std::optional<platform::FileSnapshot>& before,
                    const std::optional<platform::FileSnapshot>& after);

}  // namespace quillory
