#include "occurrences_linux.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <numeric>
#include <queue>
#include <tuple>

#include "folder_entries_linux.h"
#include "ical_linux.h"
#include "ics_extract_linux.h"
#include "ics_lines_linux.h"
#include "ics_linux.h"
#include "ics_parts_linux.h"
#include "ics_scan_linux.h"
#include "ics_time_linux.h"

namespace {

// Files up to this size stay in memory between the scan and the parse; larger ones are read
// again, line by line, when (if ever) they are parsed.
constexpr size_t keptTextLimit = 65536;

// What joins the merge at once: the events of one UID of a file read event by event, or a
// whole file (one whose shape is not plain).
struct Candidate {
  size_t folder = 0;
  size_t file = 0;
  std::string name;
  ScanSeconds earliest = 0;
  bool whole = false;
  // A file of one part that starts after the range does (it may never be reached when the
  // answer fills up): read again, and only then extracted, when the merge reaches it.
  bool later = false;
  std::string text;             // a part's text; a whole file's when it was small, else empty
  std::vector<size_t> indexes;  // a part's places in its file
  std::vector<IcsWrittenDates> written;   // the EXDATEs that its text leaves out, by event
  std::shared_ptr<IcsFileBudget> budget;  // its file's
};

// Equal starts come in calendar order, then by file name, then by place in the file.
struct Pending {
  Instant start;
  size_t folder, file;
  std::uint64_t place;
  size_t series;
  IcsInstance instance;
  ScanSeconds earliest;  // its candidate's: at or before every occurrence of a file unchanged
  bool operator>(const Pending& other) const {
    return std::tie(start, folder, file, place, series) >
           std::tie(other.start, other.folder, other.file, other.place, other.series);
  }
};

bool isEventFileName(const char* name) {
  std::string_view n(name);
  return n.size() > 4 && n.front() != '.' && n.substr(n.size() - 4) == ".ics";
}

// Whether a folder entry may be a calendar file to read. An entry whose type the folder gives is
// taken by it: only regular files are opened, and only links and entries of unknown type are
// looked at where they lead (when opened).
bool mayBeEventFile(const dirent64& entry) {
  bool maybe = entry.d_type == DT_REG || entry.d_type == DT_LNK || entry.d_type == DT_UNKNOWN;
  return maybe && isEventFileName(entry.d_name);
}

// The calendar folders open for the search, closed when it ends.
struct OpenFolders {
  std::vector<int> fds;
  explicit OpenFolders(const std::vector<CalendarFolder>& folders) {
    for (const CalendarFolder& folder : folders)
      fds.push_back(open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  }
  OpenFolders(const OpenFolders&) = delete;
  OpenFolders& operator=(const OpenFolders&) = delete;
  ~OpenFolders() {
    for (int fd : fds)
      if (fd >= 0) close(fd);
  }
};

// The parts of a file of plain shape that the range needs; none when it cannot be read again.
void addParts(const IcsFileScan& scan, const Candidate& file, int folder, std::string_view small,
              ScanSeconds from, ScanSeconds to, std::deque<Candidate>& candidates) {
  std::vector<bool> keep = eventsToRead(scan, from, to);
  // Zones are told apart by libical's zone database, loaded here at the latest.
  if (std::find(keep.begin(), keep.end(), true) == keep.end() || !loadIcal()) return;
  IcsExtract extract;
  bool ok = false;
  auto extractFrom = [&](IcsLines& lines) {
    ok = extractEvents(lines, keep, isSystemZone, extract);
  };
  if (!small.empty()) {
    IcsLines lines = linesOfText(small);
    extractFrom(lines);
  } else if (!readIcsFile(folder, file.name.c_str(), false, extractFrom)) {
    ok = false;
  }
  if (!ok) return;
  for (IcsPart& part : partsOf(scan, extract, from, to))
    candidates.push_back({file.folder, file.file, file.name, part.earliest, false, false,
                          std::move(part.text), std::move(part.indexes), std::move(part.written),
                          file.budget});
}

// The candidates of a search, held where they are made (a store has thousands: they are never
// moved), and the order in which they join the merge.
struct Candidates {
  std::deque<Candidate> all;
  std::vector<size_t> order;
};

// Ties between candidates go by file name: each candidate's `file` becomes its file's place
// among the candidate files of its folder, by name. They join the merge by their earliest start,
// and at equal starts by name (as found, within a file).
void placeByName(Candidates& candidates) {
  std::deque<Candidate>& all = candidates.all;
  std::vector<size_t>& order = candidates.order;
  order.resize(all.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return std::tie(all[a].folder, all[a].name, a) < std::tie(all[b].folder, all[b].name, b);
  });
  size_t place = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    const Candidate& one = all[order[i]];
    const Candidate* before = i > 0 ? &all[order[i - 1]] : nullptr;
    place += before && (one.folder != before->folder || one.name != before->name);
    all[order[i]].file = place;
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return all[a].earliest < all[b].earliest; });
}

// The files are read in the order that their folder lists them, with no list of their names:
// only the names of the files that the range needs are kept.
Candidates candidatesFor(Instant start, Instant end, const OpenFolders& folders) {
  ScanSeconds from = scanSecondsOf(start, false), to = scanSecondsOf(end, true);
  Candidates candidates;
  static IcsFileScan scan;
  for (size_t f = 0; f < folders.fds.size(); ++f) {
    if (folders.fds[f] < 0) continue;
    forEachEntry(folders.fds[f], [&](const dirent64& entry) {
      if (!mayBeEventFile(entry)) return true;
      Candidate file{f, 0, {}, 0, true, false, {}, {}, {}, nullptr};
      bool wanted = false;
      bool read =
          readIcsFile(folders.fds[f], entry.d_name, entry.d_type == DT_REG, [&](IcsLines& lines) {
            scanEvents(lines, scan);
            ScanBounds bounds = fileBounds(scan);
            wanted = bounds.hasEvents && bounds.latest >= from && bounds.earliest < to;
            file.earliest = bounds.earliest;
            std::string_view whole = wholeText(lines);
            // Only a file read short in one read is at hand whole when read again; a larger one
            // would then be read whole by libical, every event of it.
            auto one = wanted && scan.shape.plain && !whole.empty() && whole.size() < keptTextLimit
                           ? onePartEarliest(scan, from, to)
                           : std::nullopt;
            file.later = one && *one > from;
            if (file.later) file.earliest = *one;
            if (wanted && !file.later && whole.size() <= keptTextLimit) file.text = whole;
          });
      if (!read || !wanted) return true;
      file.name = entry.d_name;
      // A file read later has its budget when it is read.
      if (!file.later) file.budget = std::make_shared<IcsFileBudget>();
      if (scan.shape.plain && !file.later)
        addParts(scan, file, folders.fds[f], file.text, from, to, candidates.all);
      else
        candidates.all.push_back(std::move(file));
      return true;
    });
  }
  placeByName(candidates);
  return candidates;
}

// The series of a candidate, with their places in its file.
std::vector<IcsSeries> readCandidate(Candidate& file, const CalendarFolder& folder, int fd,
                                     Instant start, Instant end,
                                     std::vector<std::uint64_t>& places) {
  std::vector<IcsSeries> read;
  if (file.later) {
    file.budget = std::make_shared<IcsFileBudget>();
    readIcsFile(fd, file.name.c_str(), false, [&](IcsLines& lines) {
      std::string_view text = restAtHand(lines);
      if (!text.empty())
        read = readIcsEvents(text, *folder.calendar, file.name, file.budget, start, end, places);
      else  // it grew past one read since it was scanned
        read = readIcsWhole(lines, *folder.calendar, file.name, file.budget, start, end, places);
    });
  } else if (!file.whole) {
    read = readIcsPart(file.text, *folder.calendar, file.name, file.indexes, file.written,
                       file.budget, start, end, places);
  } else if (!file.text.empty()) {
    IcsLines lines = linesOfText(file.text);
    read = readIcsWhole(lines, *folder.calendar, file.name, file.budget, start, end, places);
  } else {
    readIcsFile(fd, file.name.c_str(), false, [&](IcsLines& lines) {
      read = readIcsWhole(lines, *folder.calendar, file.name, file.budget, start, end, places);
    });
  }
  std::string().swap(file.text);
  return read;
}

}  // namespace

void searchFolders(Instant start, Instant end, const std::vector<CalendarFolder>& folders,
                   const std::function<bool(const Event&)>& take) {
  OpenFolders open(folders);
  Candidates candidates = candidatesFor(start, end, open);
  std::deque<IcsSeries> series;
  std::priority_queue<Pending, std::vector<Pending>, std::greater<>> queue;
  size_t nextFile = 0;
  std::vector<std::uint64_t> places;
  bool taken = false;
  Instant lastTaken{};
  for (;;) {
    // A part joins the merge before any occurrence that could come after its first one.
    while (nextFile < candidates.order.size() &&
           (queue.empty() || scanSecondsOf(queue.top().start, false) >=
                                 candidates.all[candidates.order[nextFile]].earliest)) {
      Candidate& file = candidates.all[candidates.order[nextFile++]];
      places.clear();
      std::vector<IcsSeries> read =
          readCandidate(file, folders[file.folder], open.fds[file.folder], start, end, places);
      for (size_t i = 0; i < read.size(); ++i) {
        auto first = nextOccurrence(read[i], start, end);
        if (!first) continue;  // nothing in the range: its memory goes now
        series.push_back(std::move(read[i]));
        queue.push({first->start, file.folder, file.file, places[i], series.size() - 1, *first,
                    file.earliest});
      }
      std::vector<size_t>().swap(file.indexes);
      std::vector<IcsWrittenDates>().swap(file.written);
    }
    if (queue.empty()) return;
    Pending next = queue.top();
    queue.pop();
    IcsSeries& source = series[next.series];
    // A file read again when the merge reaches it may have changed since its scan: an occurrence
    // that it now gives before one already taken is left out, and the answer stays in order. Only
    // one before its scanned bound: a series of a file unchanged may give one start after a later
    // one (instances moved onto a skipped hour), and every occurrence of it is answered.
    bool late = taken && next.start < lastTaken && scanSecondsOf(next.start, false) < next.earliest;
    if (!late && !take(occurrenceEvent(source, next.instance))) return;
    if (!late) taken = true, lastTaken = std::max(lastTaken, next.start);
    if (auto more = nextOccurrence(source, start, end))
      queue.push(
          {more->start, next.folder, next.file, next.place, next.series, *more, next.earliest});
    else
      source = IcsSeries{};
  }
}
