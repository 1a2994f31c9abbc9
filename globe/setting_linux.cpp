// The function-key setting from dconf: domain "com.apple.HIToolbox" lives at the path
// /com/apple/HIToolbox/, the key under it. Only the client's read path is used: it opens the
// database files directly, without a D-Bus connection or a GLib worker thread (which only
// watching or writing would start).
//
// The read path rereads a database only when the flag that the dconf service raises after each
// write says so, and it looks for that flag under the reader's runtime folder: a watcher whose
// XDG_RUNTIME_DIR is unset or differs from the service's (a host started through su, cron or an
// SSH session) would never see it and keep the first value for good. So the folder of the
// databases is looked at before each read as well (one stat), and a change there gets a fresh
// client, which reads the databases anew.
#include <dconf.h>
#include <sys/stat.h>

#include <cstdint>
#include <limits>
#include <string>

#include "globe/platform.h"

namespace globe {
namespace {

DConfClient* client = nullptr;  // made on first use, made anew when the databases changed

// What the folder of the user's databases is now: its identity and its times of change, all
// zero when it is not there. The service writes a database into a new file that it then renames
// over the old one, which changes the folder's times at each write, whatever the database's name
// (a profile may give another than "user").
struct Stamp {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  timespec changed{};
  bool operator==(const Stamp& other) const {
    return device == other.device && inode == other.inode &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
           changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
  }
};

Stamp databasesNow() {
  std::string folder = std::string(g_get_user_config_dir()) + "/dconf";
  struct stat status {};
  if (stat(folder.c_str(), &status) != 0) return {};
  return {status.st_dev, status.st_ino, status.st_mtim, status.st_ctim};
}

Stamp clientDatabases;  // as the folder was when `client` was made

// GLib would print criticals (an unusable runtime directory, say) on standard error, which
// this program never writes to.
GLogWriterOutput discardLog(GLogLevelFlags, const GLogField*, gsize, gpointer) {
  return G_LOG_WRITER_HANDLED;
}

std::optional<std::int64_t> integerOf(GVariant* value) {
  switch (g_variant_classify(value)) {
    case G_VARIANT_CLASS_BYTE:
      return g_variant_get_byte(value);
    case G_VARIANT_CLASS_INT16:
      return g_variant_get_int16(value);
    case G_VARIANT_CLASS_UINT16:
      return g_variant_get_uint16(value);
    case G_VARIANT_CLASS_INT32:
      return g_variant_get_int32(value);
    case G_VARIANT_CLASS_UINT32:
      return g_variant_get_uint32(value);
    case G_VARIANT_CLASS_INT64:
      return g_variant_get_int64(value);
    case G_VARIANT_CLASS_UINT64: {
      guint64 number = g_variant_get_uint64(value);
      if (number > static_cast<guint64>(std::numeric_limits<std::int64_t>::max()))
        return std::nullopt;
      return static_cast<std::int64_t>(number);
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<std::int64_t> readIntegerSetting(const std::string& domain, const std::string& key) {
  if (!client) g_log_set_writer_func(discardLog, nullptr, nullptr);
  Stamp databases = databasesNow();
  if (!client || !(databases == clientDatabases)) {
    if (client) g_object_unref(client);
    client = dconf_client_new();
    clientDatabases = databases;
  }
  std::string path = "/";
  for (char c : domain) path += c == '.' ? '/' : c;
  path += "/" + key;
  if (!dconf_is_key(path.c_str(), nullptr)) return std::nullopt;
  GVariant* value = dconf_client_read(client, path.c_str());
  if (!value) return std::nullopt;
  std::optional<std::int64_t> number = integerOf(value);
  g_variant_unref(value);
  return number;
}

}  // namespace globe
