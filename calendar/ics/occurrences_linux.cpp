#include "occurrences_linux.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <queue>
#include <tuple>

#include "folder_entries_linux.h"
#include "ics_lines_linux.h"
#include "ics_linux.h"
#include "ics_scan_linux.h"

namespace {

// Files up to this size stay in memory between the scan and the parse; larger ones are read
// again, line by line, when (if ever) they are parsed.
constexpr size_t keptTextLimit = 65536;

struct Candidate {
  size_t folder = 0;
  size_t file = 0;
  std::string name;
  ScanSeconds earliest = 0;
  std::string text;
};

struct Pending {
  Instant start;
  size_t folder, file, series;
  IcsInstance instance;
  bool operator>(const Pending& other) const {
    return std::tie(start, folder, file, series) >
           std::tie(other.start, other.folder, other.file, other.series);
  }
};

bool isEventFileName(const char* name) {
  std::string_view n(name);
  return n.size() > 4 && n.front() != '.' && n.substr(n.size() - 4) == ".ics";
}

struct FileName {
  std::string name;
  bool regular = false;  // the directory entry says: a regular file
  bool operator<(const FileName& other) const { return name < other.name; }
};

// The calendar files of the folder open at `folder`. An entry whose type the folder gives is
// taken by it: only regular files are opened, and only links and entries of unknown type are
// looked at where they lead (when opened).
std::vector<FileName> eventFileNames(int folder) {
  std::vector<FileName> names;
  forEachEntry(folder, [&](const dirent64& entry) {
    bool regular = entry.d_type == DT_REG;
    bool maybe = regular || entry.d_type == DT_LNK || entry.d_type == DT_UNKNOWN;
    if (maybe && isEventFileName(entry.d_name)) names.push_back({entry.d_name, regular});
    return true;
  });
  std::sort(names.begin(), names.end());
  return names;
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

std::vector<Candidate> candidatesFor(Instant start, Instant end, const OpenFolders& folders) {
  ScanSeconds from = std::chrono::floor<std::chrono::seconds>(start).time_since_epoch().count();
  ScanSeconds to = std::chrono::ceil<std::chrono::seconds>(end).time_since_epoch().count();
  std::vector<Candidate> candidates;
  for (size_t f = 0; f < folders.fds.size(); ++f) {
    if (folders.fds[f] < 0) continue;
    std::vector<FileName> names = eventFileNames(folders.fds[f]);
    for (size_t n = 0; n < names.size(); ++n) {
      Candidate file{f, n, std::move(names[n].name), 0, {}};
      bool wanted = false;
      bool read =
          readIcsFile(folders.fds[f], file.name.c_str(), names[n].regular, [&](IcsLines& lines) {
            ScanBounds bounds = scanBounds(lines);
            wanted = bounds.hasEvents && bounds.latest >= from && bounds.earliest < to;
            file.earliest = bounds.earliest;
            std::string_view whole = wholeText(lines);
            if (wanted && whole.size() <= keptTextLimit) file.text = whole;
          });
      if (read && wanted) candidates.push_back(std::move(file));
    }
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.earliest < b.earliest; });
  return candidates;
}

}  // namespace

void searchFolders(Instant start, Instant end, const std::vector<CalendarFolder>& folders,
                   const std::function<bool(const Event&)>& take) {
  OpenFolders open(folders);
  std::vector<Candidate> candidates = candidatesFor(start, end, open);
  std::deque<IcsSeries> series;
  std::priority_queue<Pending, std::vector<Pending>, std::greater<>> queue;
  size_t nextFile = 0;
  for (;;) {
    // A file joins the merge before any occurrence that could come after its first one.
    while (
        nextFile < candidates.size() &&
        (queue.empty() ||
         std::chrono::floor<std::chrono::seconds>(queue.top().start).time_since_epoch().count() >=
             candidates[nextFile].earliest)) {
      Candidate& file = candidates[nextFile++];
      const CalendarFolder& folder = folders[file.folder];
      std::vector<IcsSeries> read;
      if (!file.text.empty())
        read = readIcsSeries(file.text, *folder.calendar, file.name, start, end);
      else
        readIcsFile(open.fds[file.folder], file.name.c_str(), false, [&](IcsLines& lines) {
          read = readIcsSeries(lines, *folder.calendar, file.name, start, end);
        });
      for (IcsSeries& one : read) {
        series.push_back(std::move(one));
        if (auto first = nextOccurrence(series.back(), start, end))
          queue.push({first->start, file.folder, file.file, series.size() - 1, *first});
      }
      std::string().swap(file.text);
    }
    if (queue.empty()) return;
    Pending next = queue.top();
    queue.pop();
    IcsSeries& source = series[next.series];
    if (!take(occurrenceEvent(source, next.instance))) return;
    if (auto more = nextOccurrence(source, start, end))
      queue.push({more->start, next.folder, next.file, next.series, *more});
    else
      source = IcsSeries{};
  }
}
