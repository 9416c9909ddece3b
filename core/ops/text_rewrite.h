#pragma once
// Rewriting @mentions and #tags in note text when a handle or tag changes.
#include <string>

namespace sarn::ops {

// Every "@old" (sigil '@') or "#old" (sigil '#') token, matched without regard
// to case and without trailing "-", becomes the sigil and `newKey`. Text in
// fenced code blocks and inline code spans is left alone.
std::string rewriteToken(const std::string& text, char sigil, const std::string& oldKey,
                         const std::string& newKey);

}  // namespace sarn::ops
