// The vdir layout: root/<calendar>/*.ics or root/<account>/<calendar>/*.ics, with an optional
// "displayname" file in a calendar or account folder. The tree is only read, never written.
//
// "status" lists it in every run, so the listing makes few system calls: folders are opened
// relative to their parent's descriptor and read with getdents64 into one buffer, the entries'
// types stand in for a stat wherever the file system gives them, and a display name is opened
// only when the folder may hold one.
#include "vdir_linux.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "utf8.h"

namespace {

// A folder as the file system knows it, so that a link back to it is recognised.
struct FolderId {
  dev_t device;
  ino_t inode;
  bool operator==(const FolderId&) const = default;
};

// A folder open for reading, closed when it goes.
struct OpenFolder {
  int fd;
  explicit OpenFolder(int descriptor) : fd(descriptor) {}
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;
  ~OpenFolder() {
    if (fd >= 0) close(fd);
  }
};

struct Entry {
  std::string name;
  unsigned char type;  // DT_DIR, DT_LNK, DT_UNKNOWN, ... as the directory gives it
};

// What a folder holds, read only as far as needed: a scan for calendars stops after the read
// that found the first ".ics" file, so a calendar of thousands of events costs one read of its
// folder. Hidden names are left out.
struct FolderContents {
  bool calendarFile = false;
  bool displayName = false;                    // a "displayname" entry was seen
  unsigned char displayNameType = DT_UNKNOWN;  // and its type
  bool complete = false;                       // every entry was read
  std::vector<Entry> entries;                  // the entries seen, unless a calendar file was
};

bool isCalendarFile(std::string_view name) {
  return name.size() > 4 && name.substr(name.size() - 4) == ".ics";
}

// `keepAll`: the names are wanted even once a calendar file has been seen.
void note(FolderContents& contents, const dirent64& entry, bool keepAll) {
  std::string_view name = entry.d_name;
  if (name.front() == '.') return;
  if (isCalendarFile(name)) contents.calendarFile = true;
  if (name == "displayname") {
    contents.displayName = true;
    contents.displayNameType = entry.d_type;
  }
  if (keepAll || !contents.calendarFile)
    contents.entries.push_back({std::string(name), entry.d_type});
}

// Empty contents when the folder cannot be read.
FolderContents scanFolder(int folder, bool stopAtCalendarFile) {
  FolderContents contents;
  alignas(dirent64) char buffer[32768];
  for (;;) {
    ssize_t filled = getdents64(folder, buffer, sizeof buffer);
    if (filled <= 0) {
      contents.complete = filled == 0;
      break;
    }
    for (ssize_t at = 0; at < filled;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      note(contents, *entry, !stopAtCalendarFile);
      at += entry->d_reclen;
    }
    if (stopAtCalendarFile && contents.calendarFile) break;
  }
  return contents;
}

bool isCalendar(const FolderContents& contents) {
  return contents.calendarFile || contents.displayName;
}

bool isLinkOrUnknown(const Entry& entry) {
  return entry.type == DT_LNK || entry.type == DT_UNKNOWN;
}

// Whether the entry of `parent` is a folder to read. Entries whose type the directory gives are
// not asked about again; a link (or an entry of unknown type) is looked at where it leads, and
// is left out when that is one of `ancestors`, a folder being listed.
bool mayBeFolder(int parent, const Entry& entry, const std::vector<FolderId>& ancestors) {
  if (entry.type == DT_DIR) return true;
  if (!isLinkOrUnknown(entry)) return false;
  struct stat info {};
  if (fstatat(parent, entry.name.c_str(), &info, 0) != 0 || !S_ISDIR(info.st_mode)) return false;
  FolderId id{info.st_dev, info.st_ino};
  return std::find(ancestors.begin(), ancestors.end(), id) == ancestors.end();
}

int openFolder(int parent, const Entry& entry, const std::vector<FolderId>& ancestors) {
  if (!mayBeFolder(parent, entry, ancestors)) return -1;
  return openat(parent, entry.name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Opens a display name file at `path` below `folder`. Non-blocking, so that a FIFO in its
// place cannot stall the listing.
int openDisplayName(int folder, const char* path) {
  return openat(folder, path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

// The first line of the display name file open at `fd`, without its line ending, and closes
// it; none when it is not a regular file (`regular`: the folder's entry said it is one),
// cannot be read or its first line is empty.
//
// Read with pread, which a FIFO, a folder or a terminal refuses before any check of the file's
// type is made: the check is made only of a file that gave something to read.
std::optional<std::string> readDisplayName(int fd, bool regular) {
  std::string text;
  char buffer[4096];
  // A title is cut to a few dozen characters later; 64 KiB is more than any line needs. A short
  // read of a regular file is its end.
  while (text.size() < 65536) {
    ssize_t n = pread(fd, buffer, sizeof buffer, static_cast<off_t>(text.size()));
    if (n <= 0) break;
    if (!regular) {
      struct stat info {};
      regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
      if (!regular) break;
    }
    text.append(buffer, static_cast<std::size_t>(n));
    if (std::memchr(buffer, '\n', static_cast<std::size_t>(n)) || n < ssize_t{sizeof buffer}) break;
  }
  close(fd);
  text = text.substr(0, text.find('\n'));
  if (!text.empty() && text.back() == '\r') text.pop_back();
  if (text.empty()) return std::nullopt;
  return text;
}

// The display name of a folder whose contents have been read: opened only when the folder
// may hold one.
std::optional<std::string> displayName(int folder, const FolderContents& contents) {
  if (!contents.displayName && contents.complete) return std::nullopt;
  unsigned char type = contents.displayNameType;
  if (type != DT_REG && type != DT_LNK && type != DT_UNKNOWN) return std::nullopt;
  int fd = openDisplayName(folder, "displayname");
  if (fd < 0) return std::nullopt;
  return readDisplayName(fd, type == DT_REG);
}

// The folders among the entries of the account folder `account` that are calendars, with
// their titles. A folder that holds a display name is a calendar: its name is read first,
// which saves reading the folder itself.
std::vector<Calendar> calendarsIn(const OpenFolder& account, const FolderContents& contents,
                                  std::vector<FolderId> ancestors) {
  std::vector<Calendar> found;
  bool links = std::any_of(contents.entries.begin(), contents.entries.end(), isLinkOrUnknown);
  struct stat own {};
  if (links && fstat(account.fd, &own) == 0) ancestors.push_back({own.st_dev, own.st_ino});
  for (const Entry& entry : contents.entries) {
    if (!mayBeFolder(account.fd, entry, ancestors)) continue;
    int named = openDisplayName(account.fd, (entry.name + "/displayname").c_str());
    if (named >= 0) {
      found.push_back({entry.name, readDisplayName(named, false).value_or(entry.name), ""});
      continue;
    }
    OpenFolder folder(openFolder(account.fd, entry, ancestors));
    if (folder.fd < 0) continue;
    FolderContents inside = scanFolder(folder.fd, true);
    if (isCalendar(inside))
      found.push_back({entry.name, displayName(folder.fd, inside).value_or(entry.name), ""});
  }
  return found;
}

// A byte of a folder name written as "%" and two hex digits in an identifier.
void appendEscaped(std::string& identifier, char byte) {
  static constexpr char hex[] = "0123456789ABCDEF";
  auto value = static_cast<unsigned char>(byte);
  identifier += '%';
  identifier += hex[value >> 4];
  identifier += hex[value & 0xF];
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The relative path that calendarIdentifierOf made `identifier` from.
std::string pathOf(std::string_view identifier) {
  if (!identifier.starts_with('/')) return std::string(identifier);
  std::string path;
  for (std::size_t at = 1; at < identifier.size(); ++at) {
    int high = at + 2 < identifier.size() ? hexValue(identifier[at + 1]) : -1;
    int low = at + 2 < identifier.size() ? hexValue(identifier[at + 2]) : -1;
    if (identifier[at] == '%' && high >= 0 && low >= 0) {
      path += static_cast<char>(high * 16 + low);
      at += 2;
    } else {
      path += identifier[at];
    }
  }
  return path;
}

}  // namespace

std::string calendarIdentifierOf(std::string_view path) {
  if (validUTF8(path) == path) return std::string(path);
  std::string identifier = "/";
  for (std::size_t at = 0; at < path.size();) {
    long length = utf8SequenceAt(path, at);
    std::string_view bytes =
        path.substr(at, static_cast<std::size_t>(length > 0 ? length : -length));
    for (char byte : bytes) {
      if (length > 0 && byte != '%')
        identifier += byte;
      else
        appendEscaped(identifier, byte);
    }
    at += bytes.size();
  }
  return identifier;
}

std::string calendarStoreRoot() {
  // The XDG base-directory rule: a relative XDG_DATA_HOME is invalid and ignored.
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return std::string(data) + "/calendars";
  const char* home = std::getenv("HOME");
  std::string base = home && home[0] ? home : "";
  if (base.empty()) {
    if (const passwd* user = getpwuid(getuid())) base = user->pw_dir;
  }
  return base + "/.local/share/calendars";
}

std::string calendarFolder(const std::string& root, const std::string& calendarIdentifier) {
  return root + "/" + pathOf(calendarIdentifier);
}

std::vector<Calendar> readCalendars(const std::string& root) {
  std::vector<Calendar> calendars;
  OpenFolder rootFolder(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat info {};
  if (rootFolder.fd < 0 || fstat(rootFolder.fd, &info) != 0) return calendars;
  std::vector<FolderId> ancestors{{info.st_dev, info.st_ino}};
  for (const Entry& entry : scanFolder(rootFolder.fd, false).entries) {
    OpenFolder folder(openFolder(rootFolder.fd, entry, ancestors));
    if (folder.fd < 0) continue;
    FolderContents contents = scanFolder(folder.fd, true);
    // A folder with calendar files is a calendar; one whose subfolders are calendars is an
    // account; a folder with only a display name is a new, empty calendar.
    std::vector<Calendar> subCalendars;
    if (!contents.calendarFile) subCalendars = calendarsIn(folder, contents, ancestors);
    std::string title = displayName(folder.fd, contents).value_or(entry.name);
    if (subCalendars.empty()) {
      if (isCalendar(contents)) calendars.push_back({calendarIdentifierOf(entry.name), title, ""});
      continue;
    }
    for (Calendar& sub : subCalendars) {
      sub.calendarIdentifier = calendarIdentifierOf(entry.name + "/" + sub.calendarIdentifier);
      sub.sourceTitle = title;
      calendars.push_back(std::move(sub));
    }
  }
  std::sort(calendars.begin(), calendars.end(), [](const Calendar& a, const Calendar& b) {
    return a.calendarIdentifier < b.calendarIdentifier;
  });
  return calendars;
}
