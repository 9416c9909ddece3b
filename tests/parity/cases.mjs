// One table of text cases run through the native engine and the WebAssembly
// build. Each case is [function name, arguments]; some also pin the answer.

const samples = [
  'Crème brûlée',
  'Đurđa & Łukasz',
  'đĐ łŁ ßẞ øØ',
  'Čevapčiči, šumnik ŽGANCI, ćevap, Đoković',
  'e\u0301 a\u0308 o\u030c\u0327',
  '\u212b \u00c5 A\u030a',
  'ﬁ ﬂ ① ㎏ ¼ Ⅻ ｆｕｌｌ',
  '한국어 日本語 Ελληνικά ΟΔΟΣ',
  'İstanbul ǅemal ŉ',
  '👍🏽 family 👨‍👩‍👧',
  '  tabs\tand\u00a0no-break\u2003em\u3000ideographic\ufeffbom  ',
  '',
];

const idPatterns = [
  ['(?:passport|potn(?:i|ega) list|osebn(?:a|e) izkaznic|ID[- ]card|identity card)\\p{L}*(?:\\s+(?:no|number|št|številka))?\\.?\\s*(?:[:#]\\s*)?[A-Z]{0,2}\\s?\\d(?:\\s?\\d){5,8}(?!\\d)', 'i'],
  ['(?:davčn\\p{L}* (?:številk\\p{L}*|št)|(?<![\\p{L}\\d])DŠ(?![\\p{L}\\d])|ID za DDV|VAT ID|tax number|tax no|tax[\\s_-]?id)[\\s|:.#=-]*(?:SI[\\s-]?)?\\d(?:[\\s.]?\\d){7}(?!\\d)', 'i'],
  ['(?:matičn\\p{L}* (?:številk\\p{L}*|št)|(?<![\\p{L}\\d])MŠ(?![\\p{L}\\d])|registration number|reg\\. no)[\\s|:.#=-]*\\d(?:[\\s.]?\\d){6,9}(?!\\d)', 'i'],
  ['(?<![\\p{L}\\d])SI[\\s-]?\\d{8}(?!\\d)', ''],
  ['(?<![\\p{L}\\d])(?:taxNo|regNo|taxId|davčn\\p{L}*|matičn\\p{L}*)[\\s"\'`:=|]*(?:SI[\\s-]?)?\\d(?:\\s?\\d){4,}', 'i'],
  ['(?<!\\d[\\s-]?)\\d(?:[\\s-]?\\d){12}(?![\\s-]?\\d)', ''],
];

const idTexts = [
  'Passport no. AB 1234567',
  'passport photo from 2019',
  'Številka potnega lista: PA1234567',
  'osebna izkaznica št. 123456789',
  'ID-card 12 34 56 78',
  'identity card #AB123456',
  'paſsport 1234567',
  'paßport 1234567',
  'PASSPORT NUMBER 987654321',
  'Davčna številka: 12345678',
  'DAVČNA ŠT. 1234 5678',
  'DŠ 12345678',
  'dš:12345678',
  'XDŠ 12345678',
  'VAT ID SI-12345678',
  'tax_id=12345678',
  'Tax no. 1234 5678',
  'tax number 1.2.3.4.5.6.7.8',
  'Matična številka 1234567',
  'MŠ: 1234567890',
  'reg. no 1234567',
  'registration number 12345678901',
  'SI12345678',
  'SI 12345678',
  'si12345678',
  'XSI12345678',
  'ŠSI12345678',
  'SI123456789',
  'taxNo: \'12345\'',
  'regNo="SI 12 345"',
  'matična=12345',
  '{"taxId": "SI12345"}',
  'EMŠO 0101990500006',
  'EMŠO 0101990 500006',
  '01019905000061',
  '1 0101990500006',
  '0101-990-500-006-x',
  'Call me at 041 123 456',
  'Invoice 2026-0042 paid',
  'Plačano 12.3.2026, znesek 1.234,56 €',
  '\u212aey 1234567 passport',
];

const letters = 'aZ šĐłßø 日ǅ 1-٣€\u0301 한ᄀ ΣΩ';

export const cases = [
  ...samples.flatMap((s) => ['NFC', 'NFD', 'NFKC', 'NFKD'].map((form) => ['textNormalize', [s, form]])),
  ...samples.map((s) => ['textLowerCase', [s]]),
  ['textLowerCase', ['İ ΟΔΟΣ ẞ']],
  ['textLetters', [letters]],
  ...samples.map((s) => ['normalizeText', [s]]),
  ...samples.map((s) => ['slugify', [s]]),
  ...idPatterns.flatMap(([pattern, flags]) => idTexts.map((text) => ['textRegex', [pattern, flags, text]])),
  ['textRegex', ['(?<=č)\\p{Lu}+', '', 'ččŠŽ čab Čx']],
  ['textRegex', ['x*', '', 'a😀x']],
];

// Answers both builds must give.
export const pinned = [
  ['slugify', ['Đurđa & Łukasz'], 'durda-lukasz'],
  ['slugify', ['***'], 'untitled'],
  ['normalizeText', ['đĐ łŁ ßẞ øØ'], 'dd ll ssß oo'],
  ['textNormalize', ['ﬁ①', 'NFKD'], 'fi1'],
  ['textLowerCase', ['İ'], 'i\u0307'],
];
