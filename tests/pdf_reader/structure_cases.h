#pragma once
#include <string>
#include <vector>

namespace pdf::reader::testing {

// Small hand-made files whose structure once misled the reader: updates,
// tables that name other objects than the file holds, sections that a
// /Prev misses by a few blanks, objects that only an object stream holds.
struct TStructureCase {
  const char* Name;
  std::string File;
  // What the one page's content stream holds.
  std::string Content;
  // The cross-reference data can't be used: the table is rebuilt.
  bool Rebuilt;
  // qpdf --check's exit status: 0 for a sound file, 3 when it warns and
  // repairs the damage, 2 when it gives up (other readers still show it).
  int QpdfStatus;
};

std::vector<TStructureCase> StructureCases();

}  // namespace pdf::reader::testing
