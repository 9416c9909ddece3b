/*
 * Maps a normalization form's name to its enum value by exact, case-sensitive comparison, throwing
 * for any other text.
 */
#include "unicode/text_services.h"

namespace sarn::unicode {

Form formFromName(std::string_view name) {
  if (name == "NFC") return Form::NFC;
  if (name == "NFD") return Form::NFD;
  if (name == "NFKC") return Form::NFKC;
  if (name == "NFKD") return Form::NFKD;
  throw std::invalid_argument("The normalization form must be one of NFC, NFD, NFKC, NFKD.");
}

}  // namespace sarn::unicode
