// The vdir layout: root/<calendar>/*.ics or root/<account>/<calendar>/*.ics, with an optional
// "displayname" file in a calendar or account folder. The tree is only read, never written.
#include "vdir_linux.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "utf8.h"

namespace {

// A folder as the file system knows it, so that a link back to it is recognised.
struct FolderId {
  dev_t device;
  ino_t inode;
  bool operator==(const FolderId&) const = default;
};

// The folder at `path`, following links; none when it is not a folder or cannot be looked at.
std::optional<FolderId> folderAt(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  return FolderId{info.st_dev, info.st_ino};
}

// What a folder holds, read only as far as needed: a scan for calendars stops at the first ".ics"
// file, so a calendar of thousands of events costs one directory read. Hidden names are left
// out.
struct FolderContents {
  bool calendarFile = false;
  bool displayName = false;
  std::vector<std::string> names;  // the names seen before the scan stopped
};

bool isCalendarFile(std::string_view name) {
  return name.size() > 4 && name.substr(name.size() - 4) == ".ics";
}

// Empty contents when the folder cannot be read.
FolderContents scanFolder(const std::string& folder, bool stopAtCalendarFile = true) {
  FolderContents contents;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return contents;
  while (const dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name.front() == '.') continue;
    if (isCalendarFile(name)) {
      contents.calendarFile = true;
      if (stopAtCalendarFile) break;
    }
    if (name == "displayname") contents.displayName = true;
    contents.names.emplace_back(name);
  }
  closedir(dir);
  return contents;
}

bool isCalendar(const FolderContents& contents) {
  return contents.calendarFile || contents.displayName;
}

// The first line of a folder's "displayname" file, without its line ending; none when the file
// is missing, not a regular file, unreadable or its first line is empty.
std::optional<std::string> displayName(const std::string& folder) {
  std::string path = folder + "/displayname";
  // Non-blocking, so a FIFO in place of the file cannot stall the listing.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  std::string text;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    char buffer[4096];
    // A title is cut to a few dozen characters later; 64 KiB is more than any line needs.
    while (text.size() < 65536 && text.find('\n') == std::string::npos) {
      ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
    }
  }
  close(fd);
  text = text.substr(0, text.find('\n'));
  if (!text.empty() && text.back() == '\r') text.pop_back();
  if (text.empty()) return std::nullopt;
  return text;
}

// The calendar folders among `names` inside `account`, skipping links back to `ancestors`.
std::vector<std::string> calendarFoldersIn(const std::string& account,
                                           const std::vector<std::string>& names,
                                           const std::vector<FolderId>& ancestors) {
  std::vector<std::string> found;
  for (const std::string& name : names) {
    std::string path = account + "/" + name;
    std::optional<FolderId> folder = folderAt(path);
    if (!folder || std::find(ancestors.begin(), ancestors.end(), *folder) != ancestors.end())
      continue;
    if (isCalendar(scanFolder(path))) found.push_back(name);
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
  std::optional<FolderId> rootFolder = folderAt(root);
  if (!rootFolder) return calendars;
  for (const std::string& name : scanFolder(root, false).names) {
    std::string path = root + "/" + name;
    std::optional<FolderId> folder = folderAt(path);
    if (!folder || *folder == *rootFolder) continue;
    FolderContents contents = scanFolder(path);
    // A folder with calendar files is a calendar; one whose subfolders are calendars is an
    // account; a folder with only a display name is a new, empty calendar.
    std::vector<std::string> subCalendars;
    if (!contents.calendarFile)
      subCalendars = calendarFoldersIn(path, contents.names, {*rootFolder, *folder});
    if (subCalendars.empty()) {
      if (isCalendar(contents))
        calendars.push_back({calendarIdentifierOf(name), displayName(path).value_or(name), ""});
      continue;
    }
    std::string source = displayName(path).value_or(name);
    for (const std::string& sub : subCalendars) {
      std::string subPath = path + "/" + sub;
      calendars.push_back(
          {calendarIdentifierOf(name + "/" + sub), displayName(subPath).value_or(sub), source});
    }
  }
  std::sort(calendars.begin(), calendars.end(), [](const Calendar& a, const Calendar& b) {
    return a.calendarIdentifier < b.calendarIdentifier;
  });
  return calendars;
}
