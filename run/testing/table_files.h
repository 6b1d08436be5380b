#pragma once
// Generated database files for tests, and the real samples folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "run/testing/temp_folder.h"
#include "tools/fixture_builder.h"

namespace quillory::testing {

// Three people, with values that need CSV quoting, one missing value, a
// MacRoman letter (0x8E, e acute) and a creator text.
inline fixture::TableFileSpec people_spec() {
  fixture::TableFileSpec layout;
  layout.creator = "Pro 5.0";
  layout.fields = {{1, "Name", 1}, {2, "City", 1}, {3, "Age", 2}};
  layout.records = {
      {1, {{1, "Ann"}, {2, "Caf\x8E Street"}, {3, "34"}}},
      {2, {{1, "Bo, Jr."}, {3, "41"}}},
      {3, {{1, "Cy \"Q\""}, {2, "Line\rTwo"}, {3, "x"}}},
  };
  return layout;
}

// What the CSV export of people_spec() holds.
inline constexpr std::string_view kPeopleCsv =
    "Name,City,Age\r\n"
    "Ann,Caf\xC3\xA9 Street,34\r\n"
    "\"Bo, Jr.\",,41\r\n"
    "\"Cy \"\"Q\"\"\",\"Line\rTwo\",x\r\n";

inline void write_table_file(const std::filesystem::path& path,
                             const fixture::TableFileSpec& layout) {
  const auto bytes = fixture::build_table_file(layout);
  write_file(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

inline void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  write_file(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The folder of real database files, or nothing when it is missing and the
// build does not require it (the caller then skips).
inline std::filesystem::path samples_folder() { return QUILLORY_SAMPLES_DIR; }

}  // namespace quillory::testing

// Skips the test when the samples are missing, unless they are required.
#define QUILLORY_NEED_SAMPLES()                                                          \
  do {                                                                                   \
    if (!std::filesystem::is_directory(::quillory::testing::samples_folder())) {         \
      if (QUILLORY_REQUIRE_SAMPLES) {                                                    \
        FAIL() << "samples folder missing: " << ::quillory::testing::samples_folder();   \
      } else {                                                                           \
        GTEST_SKIP() << "samples folder missing: " << ::quillory::testing::samples_folder(); \
      }                                                                                  \
    }                                                                                    \
  } while (false)
