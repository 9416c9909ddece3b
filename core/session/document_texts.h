#pragma once
// The JSON text of each record, body and activity entry of the document the
// session holds, kept beside it so that writing the document after a commit
// joins the texts of what did not change and writes only what did; and which
// records are known to have passed the record checks since they last changed.
//
// The lists follow the document's `recs`, `bodies` and `activity` position by
// position: a commit's log says which positions it replaced, appended and
// removed. When the lists and the document disagree in length (anything
// unforeseen) every text is written afresh and every record checked again.
#include <cstddef>
#include <string>
#include <vector>

#include "json/json.h"

namespace sarn::session {

class CommitLog;
struct HeldDocument;

class DocumentTexts {
 public:
  // Forgets every text; the records of `document`, just validated, are valid.
  void reset(const HeldDocument& document);
  void clear();

  // Follows a commit applied to the document (the texts of the entries it
  // replaced or removed are kept until `settle` or `undo`).
  void applied(const CommitLog& log);
  // Takes back the last `applied` (call before the log's own undo, and
  // `trimActivity` after it).
  void undo(const CommitLog& log);
  void trimActivity(const Json& shell);
  // The last applied commit stays.
  void settle() { saved_.clear(); }

  // Whether the record at that position passed the record checks unchanged.
  bool knownValid(std::size_t index) const { return index < recs_.size() && recs_[index].valid; }
  // Every record of the document passed.
  void allValid(const HeldDocument& document);

  // JSON.stringify(document), writing only the entries whose text is not
  // kept, and keeping the texts it writes.
  std::string write(const HeldDocument& document);

 
  struct Rec {
    std::string text;  // empty until written
    bool valid = false;
  };

 private:
  std::vector<Rec> recs_;
  std::vector<std::string> bodies_;
  std::vector<std::string> activity_;
  std::vector<Rec> saved_;  // entries a pending commit replaced or removed, in log order
  std::size_t lastSize_ = 0;
};

}  // namespace sarn::session
