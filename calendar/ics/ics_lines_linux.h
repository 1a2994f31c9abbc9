// The physical lines of an iCalendar text, from memory or streamed from a file, so that a file
// is never held whole: its memory stays bounded whatever its size or its longest line.
#pragma once

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

// Larger files are not read. Inline attachments make real files tens of megabytes large; a
// file far larger is no calendar file, and reading it would take seconds.
inline constexpr std::int64_t icsFileSizeLimit = std::int64_t{256} << 20;

// A physical line longer than this is given cut to it, and the rest of it is passed over.
inline constexpr size_t icsPhysicalLineLimit = size_t{1} << 20;

// A text being read line by line.
struct IcsLines {
  int fd = -1;             // the file being read, or -1 for a text in memory
  std::string buffer;      // bytes read from the file that are still needed
  std::string_view data;   // the bytes at hand: the text, or the filled part of `buffer`
  size_t pos = 0;          // where the next line begins in `data`
  bool atEnd = false;      // nothing follows `data`
  bool failed = false;     // a read failed, or the file outgrew icsFileSizeLimit
  std::int64_t total = 0;  // bytes read from the file so far
  bool sized = false;      // the file's size is known to be within icsFileSizeLimit
  bool regular = false;    // a regular file: a short read is its end
  std::string cut;         // the kept part of a line that was cut
  // The next CR and LF at or after `pos` in `data` (its size: none there), found once per
  // line end and searched again only when passed, so that a text with only one kind of line end
  // is searched for the other once per read. npos: not searched yet.
  size_t nextCr = std::string_view::npos, nextLf = std::string_view::npos;
  // Once all of the text is at hand, the CR and LF bytes from `endsFrom` to `endsTo` (bit i:
  // byte endsFrom + i; at most 64), found at once for the lines that end there.
  size_t endsFrom = 0, endsTo = 0;
  std::uint64_t ends = 0;
};

// One physical line.
struct IcsLine {
  std::string_view text;  // without its line end; valid until the next call of nextLine
  bool cut = false;       // it was longer than icsPhysicalLineLimit: `text` is its beginning
  bool folded = false;    // the next physical line continues it (starts with a space or tab)
};

// Lines of a text in memory, which must outlive them.
IcsLines linesOfText(std::string_view text);

// The parts of nextLine that stay out of line: the reading of a file not yet at hand whole, the
// first line end at or after `from` of a text at hand (the size of `data` when there is none)
// when the ends found before do not hold it, and a line cut at the limit, copied aside.
bool icsLineRead(IcsLines& lines, IcsLine& line);
size_t icsLineEndAtHand(IcsLines& lines, size_t from);
std::string_view icsCutLine(IcsLines& lines, size_t begin);

// A line of a text whose rest is all at hand (`atEnd`): no read can move or extend it. Inline:
// the scan reads every line of every file of a store with it.
inline bool icsLineAtHand(IcsLines& lines, IcsLine& line) {
  const char* bytes = lines.data.data();
  size_t size = lines.data.size(), begin = lines.pos;
  if (begin == size) {
    line = IcsLine{};
    return false;
  }
  std::uint64_t after =
      begin >= lines.endsFrom && begin < lines.endsTo ? lines.ends >> (begin - lines.endsFrom) : 0;
  size_t end = after != 0 ? begin + static_cast<size_t>(std::countr_zero(after))
                          : icsLineEndAtHand(lines, begin);
  size_t next = end + 1 < size && bytes[end] == '\r' && bytes[end + 1] == '\n' ? end + 2 : end + 1;
  next = std::min(next, size);
  line.folded = next < size && (bytes[next] == ' ' || bytes[next] == '\t');
  line.cut = end - begin > icsPhysicalLineLimit;
  line.text = line.cut ? icsCutLine(lines, begin) : std::string_view(bytes + begin, end - begin);
  lines.pos = next;
  return true;
}

// The next physical line of `lines`; false when none is left. A line ends at CR, LF or CRLF
// alike: calendar programs write all three. Never fails; a read error ends the lines and sets
// `failed`. Most texts are at hand whole from their first line on: a file that fit in one read.
inline bool nextLine(IcsLines& lines, IcsLine& line) {
  return lines.atEnd ? icsLineAtHand(lines, line) : icsLineRead(lines, line);
}

// The bytes from the next line to the end of the text when all of them are at hand (read now
// when none were yet: the first read of a file), else the empty view; passAtHand passes over
// `count` of them, which must end where a line begins.
std::string_view restAtHand(IcsLines& lines);
void passAtHand(IcsLines& lines, size_t count);

// Files of one calendar program begin alike: the calendar's lines and the same zones, which the
// scan and the extraction read once and remember, up to this many bytes.
inline constexpr size_t icsPrefixLimit = 8192;
// Whether `text` begins with the lines `prefix` (not empty): its bytes, and then a line that
// neither continues the last of them (a fold) nor ends it otherwise (the LF of a CRLF).
bool beginsWithLines(std::string_view text, std::string_view prefix);

// Reads the physical lines that continue `physical` (a fold: they start with a space or tab),
// appending each without that first character to `line` (when not null) as long as it stays
// within `limit`; sets `cut` when a fold would take it past, and leaves out the rest. `physical`
// is then the last line read.
void appendFolds(IcsLines& lines, IcsLine& physical, std::string* line, size_t limit, bool& cut);

// The next content line, its folds joined, in `line`; false when none is left. libical joins
// them alike, also after an empty line. A line longer than `limit` is cut (`cut` is set).
bool nextContentLine(IcsLines& lines, std::string& line, size_t limit, bool& cut);

// The whole text when all of it is still at hand (a text in memory, or a file that fit in one
// read, once read to its end); else the empty view.
std::string_view wholeText(const IcsLines& lines);

// Opens the regular file `name` relative to the folder open at `folder` (AT_FDCWD: `name` is a
// path) without blocking on a FIFO named like one, for `lines`; false when it cannot be opened,
// is no regular file or is larger than icsFileSizeLimit. `regular` says that the caller already
// knows it to be a regular file (the folder's entry said so): no stat is made then.
bool openIcsFile(int folder, const char* name, bool regular, IcsLines& lines);
// Closes the file of `lines`; false when it could not be read to its end.
bool closeIcsFile(IcsLines& lines);

// Opens the file (openIcsFile), hands its lines to `use` and closes it. False when it could not
// be opened or read to its end (whatever `use` did meanwhile).
template <class Use>
bool readIcsFile(int folder, const char* name, bool regular, Use&& use) {
  IcsLines lines;
  if (!openIcsFile(folder, name, regular, lines)) return false;
  use(lines);
  return closeIcsFile(lines);
}
template <class Use>
bool readIcsFile(const std::string& path, bool regular, Use&& use) {
  return readIcsFile(AT_FDCWD, path.c_str(), regular, use);
}

// The first byte of `text` at or after `from` that is `a` or `b`; npos when there is none.
// Names are short: two calls of memchr, one per byte, cost more than such a name.
size_t icsFindEither(std::string_view text, size_t from, char a, char b);

// Content lines, read as libical reads them: the name ends at the first semicolon or colon
// (npos: the line has neither) and is taken without trailing white space or zero bytes; the
// value follows the first colon outside double quotes; names ignore case. A BEGIN or END line
// names a component of `kind` when all that follows its name's semicolon or colon, parameters
// included, starts with the kind's name.
size_t icsNameEnd(std::string_view line);
std::string_view icsNameOf(std::string_view line);
bool icsComponentIs(std::string_view line, std::string_view kind);
std::optional<std::string_view> icsValueOf(std::string_view line);

// A line of a VTIMEZONE, from its BEGIN line on (`name`: icsNameOf; `depth`: the components open
// inside the zone, -1 before that BEGIN line). Its value when it is a TZID of the zone itself
// that is not blank: libical knows a zone by the first of these, never by one of a part of it.
std::optional<std::string_view> icsZoneTzid(std::string_view line, std::string_view name,
                                            bool begin, bool end, int& depth);

// Inline: the scan compares a few names on most lines of every file.
inline bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if ((x >= 'a' && x <= 'z' ? x - 32 : x) != (y >= 'a' && y <= 'z' ? y - 32 : y)) return false;
  }
  return true;
}

// A name prepared for icsNameIs, which compares it with a line's first bytes a word at a time:
// its first and last eight bytes with letters in lower case (`head`, `tail`), 0x20 where a byte
// is a letter (`headFold`, `tailFold`: a byte ORed with it is a letter of either case in lower
// case), and the bytes that the head holds of it (`headMask`).
struct IcsNamePattern {
  size_t size = 0;
  std::uint64_t head = 0, headFold = 0, headMask = 0, tail = 0, tailFold = 0;
};

// `name`: 1 to 16 bytes, upper-case letters, digits or '-'.
consteval IcsNamePattern icsNamePattern(std::string_view name) {
  auto word = [&](size_t from, bool fold) {
    std::array<unsigned char, 8> bytes{};
    for (size_t i = 0; i < 8 && from + i < name.size(); ++i) {
      char c = name[from + i];
      bool letter = c >= 'A' && c <= 'Z';
      bytes[i] = static_cast<unsigned char>(fold ? (letter ? 0x20 : 0) : (letter ? c | 0x20 : c));
    }
    return std::bit_cast<std::uint64_t>(bytes);
  };
  std::array<unsigned char, 8> mask{};
  for (size_t i = 0; i < 8 && i < name.size(); ++i) mask[i] = 0xff;
  size_t tailFrom = name.size() > 8 ? name.size() - 8 : 0;
  return {name.size(),           word(0, false),
          word(0, true),         std::bit_cast<std::uint64_t>(mask),
          word(tailFrom, false), word(tailFrom, true)};
}

// Eight bytes of `text` from `at` in the order of memory, zero bytes past its end.
inline std::uint64_t icsWordAt(std::string_view text, size_t at) {
  std::array<char, 8> bytes{};
  if (at + 8 <= text.size()) {
    std::memcpy(bytes.data(), text.data() + at, 8);
  } else {
    for (size_t i = 0; at + i < text.size(); ++i) bytes[i] = text[at + i];
  }
  return std::bit_cast<std::uint64_t>(bytes);
}

// Whether `text` begins with the name of `name`, ignoring case.
inline bool icsStartsWith(std::string_view text, const IcsNamePattern& name) {
  if (text.size() < name.size) return false;
  if (((icsWordAt(text, 0) | name.headFold) & name.headMask) != name.head) return false;
  return name.size <= 8 || (icsWordAt(text, name.size - 8) | name.tailFold) == name.tail;
}

// Whether `line` has a name end (icsNameEnd) and its name (icsNameOf) is `name`, ignoring case;
// when it is, `nameEnd` is set to the name end. Inline and without a search: the scan asks it of
// most lines of every file.
inline bool icsNameIs(std::string_view line, const IcsNamePattern& name, size_t& nameEnd) {
  if (line.size() <= name.size || !icsStartsWith(line, name)) return false;
  size_t at = name.size;  // the trailing white space and zero bytes that icsNameOf leaves out
  while (at < line.size() &&
         (line[at] == ' ' || line[at] == '\0' || (line[at] >= '\t' && line[at] <= '\r')))
    ++at;
  if (at == line.size() || (line[at] != ';' && line[at] != ':')) return false;
  nameEnd = at;
  return true;
}

// icsComponentIs for a kind prepared with icsNamePattern.
inline bool icsComponentIs(std::string_view line, size_t nameEnd, const IcsNamePattern& kind) {
  return nameEnd != std::string_view::npos && icsStartsWith(line.substr(nameEnd + 1), kind);
}
