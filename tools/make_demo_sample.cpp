// Writes the bundled demo database: a small club membership file in the
// FileMaker Pro 5 layout, with MacRoman accents, a long note stored in
// pieces and a number field.
#include <cstdio>
#include <fstream>

#include "tools/fixture_builder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo_sample <output.fp5>\n");
    return 2;
  }
  using quillory::fixture::FieldSpec;
  using quillory::fixture::RecordSpec;
  quillory::fixture::TableFileSpec layout;
  layout.creator = "Pro 5.0";
  layout.fields = {FieldSpec{1, "Member", 1}, FieldSpec{2, "Town", 1}, FieldSpec{3, "Joined", 1},
                 FieldSpec{4, "Dues", 2}, FieldSpec{5, "Notes", 1}};
  // Names and towns hold MacRoman bytes: \x8E is e-acute, \x9A o-umlaut, \x8A a-umlaut.
  layout.records = {
      RecordSpec{1, {{1, "Ada Brook"}, {2, "Oslo"}, {3, "1994-03-12"}, {4, "25.00"}, {5, "Founding member"}}},
      RecordSpec{2, {{1, "Ren\x8E" "e Faure"}, {2, "Lyon"}, {3, "1995-07-01"}, {4, "25"}}},
      RecordSpec{3, {{1, "J\x9Arg M\x8A" "kel\x8A"}, {2, "Turku"}, {3, "1996-01-20"}, {4, "12.5"},
                     {5, "Keeps the pear trees.\rAsk about grafting."}}},
      RecordSpec{4, {{1, "Lynch, M.D."}, {2, "Cambridge"}, {3, "1996-11-02"}, {4, "n/a"}}},
      RecordSpec{5, {{1, "Sam \"Orchard\" Lee"}, {2, "Dunedin"}, {3, "1998-05-30"}, {4, "30"},
                     {5, "Treasurer 1998-2001. Ran the cider press every autumn and kept the "
                         "minutes of every meeting in a blue notebook."}}},
  };
  layout.piece_threshold = 60;
  const auto bytes = quillory::fixture::build_table_file(layout);
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return out ? 0 : 1;
}
