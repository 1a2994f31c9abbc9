#include "ics_lines_linux.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

namespace {

constexpr size_t readSize = 65536;

// The first CR or LF at or after `from`; the size of `data` when there is none. memchr finds
// each kind, and what it found stays known until the lines pass it.
size_t lineEnd(IcsLines& lines, size_t from) {
  const char* base = lines.data.data();
  size_t size = lines.data.size();
  auto find = [&](size_t& known, char byte) {
    if (known != std::string_view::npos && known >= from) return;
    const void* at = from < size ? std::memchr(base + from, byte, size - from) : nullptr;
    known = at ? static_cast<size_t>(static_cast<const char*>(at) - base) : size;
  };
  find(lines.nextCr, '\r');
  find(lines.nextLf, '\n');
  return std::min(lines.nextCr, lines.nextLf);
}

// Whether the file, once known to be larger than one read, is within icsFileSizeLimit: asked of
// the system only then, since most calendar files fit in one read.
bool sizeChecked(IcsLines& lines) {
  struct stat info {};
  if (!lines.sized) lines.sized = fstat(lines.fd, &info) == 0 && info.st_size <= icsFileSizeLimit;
  return lines.sized;
}

// Reads more of the file into `data`, keeping the bytes from `pos` on. When the buffer has no
// room left, those bytes are first moved to its front: gives how far they moved.
size_t readMore(IcsLines& lines) {
  if (lines.atEnd) return 0;
  size_t shift = 0;
  size_t kept = lines.data.size() - lines.pos;
  if (lines.data.size() + readSize > lines.buffer.size()) {
    shift = lines.pos;
    std::memmove(lines.buffer.data(), lines.buffer.data() + shift, kept);
    lines.pos = 0;
    if (lines.buffer.size() < kept + readSize) lines.buffer.resize(kept + 2 * readSize);
  }
  size_t have = lines.data.size() - shift;
  ssize_t n;
  do {
    n = read(lines.fd, lines.buffer.data() + have, readSize);
  } while (n < 0 && errno == EINTR);
  lines.total += std::max<ssize_t>(n, 0);
  lines.failed = n < 0 || lines.total > icsFileSizeLimit ||
                 (lines.total >= std::int64_t{readSize} && !sizeChecked(lines));
  // A regular file read short has been read to its end: no further read is made to hear so.
  if (n <= 0 || lines.failed) n = 0, lines.atEnd = true;
  if (lines.regular && n < static_cast<ssize_t>(readSize)) lines.atEnd = true;
  lines.data = std::string_view(lines.buffer.data(), have + static_cast<size_t>(n));
  lines.nextCr = lines.nextLf = std::string_view::npos;
  lines.endsTo = 0;
  return shift;
}

// Bit i set: byte `from + i` of `data` is a CR or LF, for the 64 bytes from `from` (or fewer, at
// the end of `data`).
std::uint64_t lineEndBits(std::string_view data, size_t from) {
  size_t count = std::min<size_t>(64, data.size() - from);
  const char* bytes = data.data() + from;
  char copy[64];  // the end of the text, padded with zero bytes
  if (count < 64) {
    std::memset(copy, 0, sizeof copy);
    bytes = static_cast<const char*>(std::memcpy(copy, bytes, count));
  }
  std::uint64_t bits = 0;
#if defined(__SSE2__)
  __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  for (int block = 0; block < 4; ++block) {
    __m128i part = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * block));
    __m128i found = _mm_or_si128(_mm_cmpeq_epi8(part, cr), _mm_cmpeq_epi8(part, lf));
    bits |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(found))} << (16 * block);
  }
#else
  for (size_t i = 0; i < 64; ++i) bits |= std::uint64_t{bytes[i] == '\r' || bytes[i] == '\n'} << i;
#endif
  return bits;
}

}  // namespace

// The ends of 64 bytes are found at once and kept for the next lines; a long line is searched
// with memchr (lineEnd) once its first bytes hold no end.
size_t icsLineEndAtHand(IcsLines& lines, size_t from) {
  constexpr int nearBlocks = 4;
  size_t size = lines.data.size();
  for (int block = 0; block < nearBlocks; ++block) {
    if (from >= lines.endsTo) {
      if (from >= size) return size;
      lines.ends = lineEndBits(lines.data, from);
      lines.endsFrom = from;
      lines.endsTo = std::min(from + 64, size);
    }
    std::uint64_t after = lines.ends >> (from - lines.endsFrom);
    if (after != 0) return from + static_cast<size_t>(std::countr_zero(after));
    from = lines.endsTo;
  }
  return from < size ? lineEnd(lines, from) : size;
}

std::string_view icsCutLine(IcsLines& lines, size_t begin) {
  lines.cut.assign(lines.data.substr(begin, icsPhysicalLineLimit));
  return lines.cut;
}

IcsLines linesOfText(std::string_view text) {
  IcsLines lines;
  lines.data = text;
  lines.atEnd = true;
  return lines;
}

// While a line is being found, `pos` stays at its start, so that reading more keeps it; a line
// cut at the limit is copied aside and its rest is dropped from the buffer as it is passed over.
bool icsLineRead(IcsLines& lines, IcsLine& line) {
  line = IcsLine{};
  if (lines.pos == lines.data.size()) readMore(lines);
  if (lines.atEnd) return icsLineAtHand(lines, line);
  if (lines.pos == lines.data.size()) return false;
  size_t end = lineEnd(lines, lines.pos);
  while (end == lines.data.size() && !lines.atEnd && end - lines.pos <= icsPhysicalLineLimit) {
    size_t searched = end - readMore(lines);
    end = lineEnd(lines, searched);
  }
  size_t begin = lines.pos;
  line.cut = end - begin > icsPhysicalLineLimit;
  if (line.cut) {
    lines.cut.assign(lines.data.substr(begin, icsPhysicalLineLimit));
    for (lines.pos = end; end == lines.data.size() && !lines.atEnd; lines.pos = end) {
      size_t searched = end - readMore(lines);
      end = lineEnd(lines, searched);
    }
    begin = lines.pos;
  }
  // A CR that ends the bytes at hand may be the first half of a CRLF.
  if (end + 1 == lines.data.size() && lines.data[end] == '\r' && !lines.atEnd) {
    size_t shift = readMore(lines);
    end -= shift, begin -= shift;
  }
  bool crlf = end + 1 < lines.data.size() && lines.data[end] == '\r' && lines.data[end + 1] == '\n';
  size_t next = std::min(end + (crlf ? 2 : 1), lines.data.size());
  if (next == lines.data.size() && !lines.atEnd) {
    size_t shift = readMore(lines);
    end -= shift, begin -= shift, next -= shift;
  }
  line.folded = next < lines.data.size() && (lines.data[next] == ' ' || lines.data[next] == '\t');
  line.text = line.cut ? std::string_view(lines.cut) : lines.data.substr(begin, end - begin);
  lines.pos = next;
  return true;
}

void appendFolds(IcsLines& lines, IcsLine& physical, std::string* line, size_t limit, bool& cut) {
  for (bool more = physical.folded; more && nextLine(lines, physical);) {
    more = physical.folded;
    if (!line) continue;
    std::string_view fold = physical.text.substr(1);
    cut = cut || physical.cut || line->size() + fold.size() > limit;
    if (!cut) line->append(fold);
  }
}

bool nextContentLine(IcsLines& lines, std::string& line, size_t limit, bool& cut) {
  IcsLine physical;
  if (!nextLine(lines, physical)) return false;
  line.assign(physical.text.substr(0, limit));
  cut = physical.cut || physical.text.size() > limit;
  appendFolds(lines, physical, &line, limit, cut);
  return true;
}

std::string_view restAtHand(IcsLines& lines) {
  if (lines.pos == lines.data.size() && lines.fd >= 0) readMore(lines);
  return lines.atEnd ? lines.data.substr(lines.pos) : std::string_view();
}

void passAtHand(IcsLines& lines, size_t count) {
  lines.pos += count;
}

bool beginsWithLines(std::string_view text, std::string_view prefix) {
  size_t size = prefix.size();
  if (size == 0 || text.size() <= size || text.compare(0, size, prefix) != 0) return false;
  char next = text[size];
  return next != ' ' && next != '\t' && !(text[size - 1] == '\r' && next == '\n');
}

std::string_view wholeText(const IcsLines& lines) {
  bool whole = lines.fd < 0 || (lines.atEnd && !lines.failed &&
                                lines.total == static_cast<std::int64_t>(lines.data.size()));
  return whole ? lines.data : std::string_view();
}

namespace {

// The buffer is kept for the next file: most files fit in it, and a store has thousands.
std::string spare;

}  // namespace

bool openIcsFile(int folder, const char* name, bool regular, IcsLines& lines) {
  int fd = openat(folder, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  if (!regular) {
    struct stat info {};
    lines.sized =
        fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= icsFileSizeLimit;
    if (!lines.sized) {
      close(fd);
      return false;
    }
  }
  lines.fd = fd;
  lines.regular = true;
  lines.buffer.swap(spare);
  if (lines.buffer.size() < 2 * readSize) lines.buffer.resize(2 * readSize);
  lines.data = std::string_view(lines.buffer.data(), 0);
  return true;
}

bool closeIcsFile(IcsLines& lines) {
  spare.swap(lines.buffer);
  close(lines.fd);
  lines.fd = -1;
  lines.data = {};
  return !lines.failed;
}

// Sixteen bytes are compared at a time where the processor can, else one.
size_t icsFindEither(std::string_view text, size_t from, char a, char b) {
  const char* bytes = text.data();
  size_t size = text.size();
#if defined(__SSE2__)
  if (size >= 16) {
    __m128i aBytes = _mm_set1_epi8(a), bBytes = _mm_set1_epi8(b);
    for (size_t at = from; at < size; at += 16) {
      size_t load = std::min(at, size - 16);  // the last block overlaps the one before
      __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + load));
      __m128i equal = _mm_or_si128(_mm_cmpeq_epi8(block, aBytes), _mm_cmpeq_epi8(block, bBytes));
      unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(equal)) >> (at - load);
      if (hits != 0) return at + static_cast<size_t>(std::countr_zero(hits));
    }
    return std::string_view::npos;
  }
#endif
  for (size_t at = from; at < size; ++at)
    if (bytes[at] == a || bytes[at] == b) return at;
  return std::string_view::npos;
}

size_t icsNameEnd(std::string_view line) {
  return icsFindEither(line, 0, ';', ':');
}

std::string_view icsNameOf(std::string_view line) {
  std::string_view name = line.substr(0, icsNameEnd(line));
  // libical is given zero bytes as spaces (see essentialText).
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0' ||
                           (name.back() >= '\t' && name.back() <= '\r')))
    name.remove_suffix(1);
  return name;
}

bool icsComponentIs(std::string_view line, std::string_view kind) {
  size_t at = icsNameEnd(line);
  if (at == std::string_view::npos) return false;
  std::string_view rest = line.substr(at + 1);
  return rest.size() >= kind.size() && equalsNoCase(rest.substr(0, kind.size()), kind);
}

std::optional<std::string_view> icsValueOf(std::string_view line) {
  size_t at = icsNameEnd(line);
  if (at != std::string_view::npos && line[at] == ':') return line.substr(at + 1);
  bool quoted = false;
  for (size_t i = at == std::string_view::npos ? line.size() : at; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == ':' && !quoted) return line.substr(i + 1);
  }
  return std::nullopt;
}

std::optional<std::string_view> icsZoneTzid(std::string_view line, std::string_view name,
                                            bool begin, bool end, int& depth) {
  depth = begin ? depth + 1 : end ? std::max(0, depth - 1) : depth;
  if (depth != 0 || !equalsNoCase(name, "TZID")) return std::nullopt;
  auto value = icsValueOf(line);
  // libical drops a TZID of white space alone.
  if (!value || value->find_first_not_of(" \t\n\v\f\r") == std::string_view::npos)
    return std::nullopt;
  return value;
}
