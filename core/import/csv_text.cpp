/*
 * Walks the text once, byte by byte, gathering bytes into a field, fields into a record and
 * records into the result. Quoted stretches are consumed by an inner loop, so separators inside
 * them never reach the outer one. The line count runs alongside, so each record and the error for
 * an open quote can name a line.
 */
#include "import/csv_text.h"

#include "import/import_rules.h"
#include "records/op_error.h"

namespace sarn::imports {

std::vector<CsvRecord> splitCsv(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<CsvRecord> out;
  CsvRecord current;
  std::string field;
  std::size_t line = 1, i = 0;
  bool inRecord = false;
  auto endField = [&] {
    current.fields.push_back(std::move(field));
    field.clear();
  };
  auto endRecord = [&] {
    endField();
    // A blank line is one empty field: no record.
    if (!(current.fields.size() == 1 && current.fields[0].empty())) {
      // Tested before the push, so exactly kMaxImportRows records pass and blank lines do not
      // count.
      if (out.size() >= kMaxImportRows)
        throw OpError("invalid", "The file has more than " + std::to_string(kMaxImportRows) +
                                     " rows; split it and import the parts");
      out.push_back(std::move(current));
    }
    current = CsvRecord();
    inRecord = false;
  };
  while (i < text.size()) {
    if (!inRecord) {
      current.line = line;
      inRecord = true;
    }
    const char c = text[i];
    // A quote opens a quoted field only at its start; in a"b it is an ordinary character.
    if (c == '"' && field.empty()) {
      // A quoted field runs to the quote that is not doubled.
      const std::size_t opened = line;
      ++i;
      bool closed = false;
      while (i < text.size()) {
        const char q = text[i];
        if (q == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            field.push_back('"');
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        // A CR LF inside quotes counts once, by its LF, and both bytes stay in the field.
        if (q == '\n') ++line;
        field.push_back(q);
        ++i;
      }
      if (!closed)
        throw OpError("invalid", "A quoted field on line " + std::to_string(opened) + " never ends");
      // Anything between the closing quote and the next comma is kept as written.
      while (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r') field.push_back(text[i++]);
      continue;
    }
    if (c == ',') {
      endField();
      ++i;
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      endRecord();
      i += 2;
      ++line;
    } else if (c == '\n' || c == '\r') {
      endRecord();
      ++i;
      ++line;
    } else {
      field.push_back(c);
      ++i;
    }
  }
  // The last line may lack a line break; after a final break inRecord is false and no extra record
  // appears.
  if (inRecord) endRecord();
  return out;
}

}  // namespace sarn::imports
