// The function-key setting from dconf: domain "com.apple.HIToolbox" lives at the path
// /com/apple/HIToolbox/, the key under it. Only the client's read path is used: it opens the
// database files directly and, before every read, checks the shared-memory flag that the
// dconf service raises after each write, so a read sees other processes' changes without a
// D-Bus connection or a GLib worker thread (which only watching or writing would start).
#include <dconf.h>

#include <cstdint>
#include <limits>

#include "globe/platform.h"

namespace globe {
namespace {

DConfClient* client = nullptr;  // made on first use, kept for the life of the process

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
  if (!client) {
    g_log_set_writer_func(discardLog, nullptr, nullptr);
    client = dconf_client_new();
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
