// Text services on the web view's own String and RegExp (WebAssembly builds).
// Texts cross the boundary as UTF-8 byte ranges (NUL-safe); results come back
// as malloc'd buffers the C++ side frees.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdlib>

#include "unicode/text_services.h"
#include "unicode/utf8.h"

// clang-format off
// EM_JS bodies lose their backslashes on the way into the module, so the
// letter pattern spells its backslash as a character code.
EM_JS(void, sarn_text_init, (), {
  if (Module.sarnText) return;
  const decoder = new TextDecoder();
  const encoder = new TextEncoder();
  const read = (ptr, len) => decoder.decode(HEAPU8.subarray(ptr, ptr + len));
  const write = (text, outLen) => {
    const bytes = encoder.encode(text);
    const p = _malloc(bytes.length + 1);
    HEAPU8.set(bytes, p);
    HEAP32[outLen >> 2] = bytes.length;
    return p;
  };
  const byteOffsets = (text) => {
    let i16 = 0, i8 = 0;
    return (target) => {
      while (i16 < target) {
        const c = text.codePointAt(i16);
        // UTF-8 length of this code point. In "é😀x" the emoji starts at index 1 and 'x' at index
        // 3, and the two map to byte offsets 2 and 6.
        const n = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        // Code points above U+FFFF fill two UTF-16 units, so the index must step over both halves
        // of the pair.
        i16 += c >= 0x10000 ? 2 : 1;
        i8 += n;
      }
      return i8;
    };
  };
  Module.sarnText = { read, write, byteOffsets, regexes: [], letter: new RegExp("^" + String.fromCharCode(92) + "p{L}$", "u") };
});

// `form` arrives as the numeric value of Form and indexes this array, so the enumerators must keep
// the order NFC, NFD, NFKC, NFKD.
EM_JS(char*, sarn_text_normalize, (const char* ptr, int len, int form, int* outLen), {
  const t = Module.sarnText;
  return t.write(t.read(ptr, len).normalize(["NFC", "NFD", "NFKC", "NFKD"][form]), outLen);
});

EM_JS(char*, sarn_text_lower, (const char* ptr, int len, int* outLen), {
  const t = Module.sarnText;
  return t.write(t.read(ptr, len).toLowerCase(), outLen);
});

EM_JS(int, sarn_text_is_letter, (int cp), {
  return Module.sarnText.letter.test(String.fromCodePoint(cp)) ? 1 : 0;
});

EM_JS(int, sarn_text_regex_compile, (const char* ptr, int len, int ignoreCase), {
  const t = Module.sarnText;
  try {
    // The "g" flag is required by matchAll, which throws without it; "u" makes matching work by
    // whole code points, so spans never split a surrogate pair.
    const re = new RegExp(t.read(ptr, len), ignoreCase ? "giu" : "gu");
    // Reuses a released slot before growing the table: after id 1 of three is released, the next
    // compile returns 1 again.
    const free = t.regexes.indexOf(null);
    if (free >= 0) {
      t.regexes[free] = re;
      return free;
    }
    t.regexes.push(re);
    return t.regexes.length - 1;
  } catch (e) {
    // A syntax error in the pattern is turned into -1 here, which the Regex constructor reports as
    // a RegexError.
    return -1;
  }
});

// The slot is set to null, not removed, because removal would shift the ids other patterns still
// hold.
EM_JS(void, sarn_text_regex_release, (int id), {
  Module.sarnText.regexes[id] = null;
});

// With the "g" flag, test() starts at lastIndex and moves it after a match. Resetting it before
// and after makes each call search from the start, and matchAll, which copies lastIndex, does too.
EM_JS(int, sarn_text_regex_test, (int id, const char* ptr, int len), {
  const t = Module.sarnText;
  const re = t.regexes[id];
  re.lastIndex = 0;
  const found = re.test(t.read(ptr, len));
  re.lastIndex = 0;
  return found ? 1 : 0;
});

// sarn_text_regex_find_all returns [count, start0, end0, start1, end1, ...] as
// int32 values; byteOffsets maps UTF-16 indexes to UTF-8 offsets moving forward.
EM_JS(int32_t*, sarn_text_regex_find_all, (int id, const char* ptr, int len), {
  const t = Module.sarnText;
  const text = t.read(ptr, len);
  const spans = [];
  const at = t.byteOffsets(text);
  for (const m of text.matchAll(t.regexes[id])) {
    // The offset cursor cannot go back, so the start must be asked for before the end. Digits in
    // "é1é2" match at indexes 1 and 3, giving the spans 2-3 and 5-6.
    const s = at(m.index);
    spans.push(s, at(m.index + m[0].length));
  }
  const p = _malloc(4 * (spans.length + 1));
  HEAP32[p >> 2] = spans.length / 2;
  for (let i = 0; i < spans.length; i++) HEAP32[(p >> 2) + 1 + i] = spans[i];
  return p;
});
// clang-format on

namespace sarn::unicode {
namespace {

std::string take(char* p, int len) {
  std::string out(p, static_cast<size_t>(len));
  std::free(p);
  return out;
}

int length(std::string_view text) { return static_cast<int>(text.size()); }

}  // namespace

std::string normalize(std::string_view text, Form form) {
  // ASCII text is the same in all four forms, so it skips the crossing into JavaScript.
  if (isAscii(text)) return std::string(text);
  sarn_text_init();
  int len = 0;
  char* p = sarn_text_normalize(text.data(), length(text), static_cast<int>(form), &len);
  return take(p, len);
}

std::string toLower(std::string_view text) {
  if (isAscii(text)) {
    std::string out(text);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
  }
  sarn_text_init();
  int len = 0;
  char* p = sarn_text_lower(text.data(), length(text), &len);
  return take(p, len);
}

bool isLetter(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  // String.fromCodePoint throws above U+10FFFF, so such values must be turned away first;
  // surrogates are not letters.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  sarn_text_init();
  return sarn_text_is_letter(static_cast<int>(c)) != 0;
}

// Owns one table slot. Copying is deleted because a second destructor could release a slot that
// another pattern has since taken.
struct Regex::Impl {
  int id = -1;  // slot in the JavaScript side's table of compiled patterns
  Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl() {
    if (id >= 0) sarn_text_regex_release(id);
  }
};

Regex::Regex(std::string_view pattern, unsigned flags) : pattern_(pattern), flags_(flags) {
  sarn_text_init();
  auto impl = std::make_shared<Impl>();
  impl->id = sarn_text_regex_compile(pattern.data(), length(pattern), (flags & IgnoreCase) ? 1 : 0);
  // `impl` still holds a negative id here, so its destructor releases nothing when this throws.
  if (impl->id < 0) throw RegexError("Invalid regular expression /" + pattern_ + "/");
  impl_ = std::move(impl);
}

bool Regex::test(std::string_view text) const {
  return sarn_text_regex_test(impl_->id, text.data(), length(text)) != 0;
}

std::vector<Span> Regex::findAll(std::string_view text) const {
  int32_t* p = sarn_text_regex_find_all(impl_->id, text.data(), length(text));
  // p[0] counts the spans, not the integers; span i sits at p[1 + 2i] and p[2 + 2i].
  const int32_t count = p[0];
  std::vector<Span> out;
  out.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i)
    out.push_back({static_cast<size_t>(p[1 + 2 * i]), static_cast<size_t>(p[2 + 2 * i])});
  std::free(p);
  return out;
}

}  // namespace sarn::unicode
