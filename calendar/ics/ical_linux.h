// libical, loaded when the first calendar file is read rather than when the program starts:
// with the ICU libraries it pulls in, it would add most of a millisecond to every start, and
// only "events" needs it.
#pragma once

#include <libical/ical.h>
#include <unicode/ucal.h>

#include <cstdint>

// The libical functions that the store calls, as pointers with their own signatures.
// clang-format off
#define ICAL_FUNCTIONS(X) \
  X(icalcomponent_add_property) \
  X(icalcomponent_as_ical_string) \
  X(icalcomponent_count_properties) \
  X(icalcomponent_free) \
  X(icalcomponent_get_duration) \
  X(icalcomponent_get_first_component) \
  X(icalcomponent_get_first_property) \
  X(icalcomponent_get_next_component) \
  X(icalcomponent_get_next_property) \
  X(icalcomponent_get_status) \
  X(icalcomponent_get_timezone) \
  X(icalcomponent_get_uid) \
  X(icalcomponent_isa) \
  X(icalcomponent_new_clone) \
  X(icalcomponent_remove_component) \
  X(icalcomponent_remove_property) \
  X(icalerror_clear_errno) \
  X(icalerror_set_errors_are_fatal) \
  X(icalparameter_get_range) \
  X(icalparameter_get_tzid) \
  X(icalparser_parse_string) \
  X(icalproperty_free) \
  X(icalproperty_get_dtstart) \
  X(icalproperty_get_first_parameter) \
  X(icalproperty_get_rdate) \
  X(icalproperty_get_rrule) \
  X(icalproperty_get_summary) \
  X(icalproperty_get_transp) \
  X(icalproperty_get_tzid) \
  X(icalproperty_get_tzoffsetfrom) \
  X(icalproperty_get_tzoffsetto) \
  X(icalproperty_get_value) \
  X(icalproperty_get_x) \
  X(icalproperty_get_x_name) \
  X(icalproperty_new_rdate) \
  X(icalproperty_set_dtstart) \
  X(icalrecurrencetype_day_day_of_week) \
  X(icalrecurrencetype_day_position) \
  X(icalrecurrencetype_month_is_leap) \
  X(icalrecurrencetype_month_month) \
  X(icaltime_convert_to_zone) \
  X(icaltime_is_null_time) \
  X(icaltime_is_utc) \
  X(icaltime_null_time) \
  X(icaltimezone_free) \
  X(icaltimezone_get_builtin_timezone) \
  X(icaltimezone_get_builtin_timezone_from_tzid) \
  X(icaltimezone_get_component) \
  X(icaltimezone_get_utc_timezone) \
  X(icaltimezone_new) \
  X(icaltimezone_set_component) \
  X(icalvalue_get_datetime) \
  X(icalvalue_get_datetimedate)

// ICU's calendars, for rules in other calendar scales.
#define ICU_CALENDAR_FUNCTIONS(X) \
  X(ucal_close) \
  X(ucal_get) \
  X(ucal_getLimit) \
  X(ucal_getType) \
  X(ucal_open) \
  X(ucal_setMillis)
// clang-format on

struct IcuCalendarFunctions {
#define ICU_POINTER(name) decltype(&::name) name = nullptr;
  ICU_CALENDAR_FUNCTIONS(ICU_POINTER)
#undef ICU_POINTER
};

struct IcalLibrary {
#define ICAL_POINTER(name) decltype(&::name) name = nullptr;
  ICAL_FUNCTIONS(ICAL_POINTER)
#undef ICAL_POINTER
  // ICU's Windows zone table (ucal_getTimeZoneIDForWindowsID); null when ICU lacks it.
  int32_t (*windowsZone)(const UChar* winid, int32_t length, const char* region, UChar* id,
                         int32_t capacity, UErrorCode* status) = nullptr;
  // ICU's calendars; `calendarsComplete` is false when ICU lacks one of them.
  IcuCalendarFunctions calendars;
  bool calendarsComplete = false;
};

// Loads libical (and ICU) once per process; false when it cannot be loaded or lacks a
// function, in which case no calendar file can be read.
bool loadIcal();

// The loaded functions; only valid after loadIcal() gave true.
const IcalLibrary& ical();
