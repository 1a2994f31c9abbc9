// The text forms of instants: RFC 3339 date-times, read in two forms and written in one.
#pragma once

#include <optional>
#include <string>

#include "instant.h"

// Reads "YYYY-MM-DDTHH:MM:SS" with an optional fraction ("." and 1 to 9 digits, kept to the
// millisecond, finer digits cut off) and a zone "Z" or "+HH:MM"/"-HH:MM", which is applied.
// None when the text is absent, empty or in neither form; the text is never trimmed and "T" and
// "Z" must be upper case. Needs no locale and no time zone setting.
std::optional<Instant> parseDate(const std::optional<std::string>& text);

// The instant in UTC as "YYYY-MM-DDTHH:MM:SS.mmmZ" (24 characters for years 0000 to 9999;
// other years are written with a sign and at least four digits). Cannot fail.
std::string formatDate(Instant instant);
