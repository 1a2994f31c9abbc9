/*
 * Fills one process-wide table of function pointers from libical and ICU at run time. A missing
 * libical function makes the whole load fail, while missing ICU parts only leave windowsZone null
 * or calendarsComplete false. Neither library is closed, since the table keeps pointing into them.
 */
#include "ical_linux.h"

#include <dlfcn.h>
#include <unicode/ucal.h>
#include <unicode/uversion.h>

namespace {

IcalLibrary library;

// Two steps are needed because # does not expand its argument: ICAL_NAME expands the macro first,
// so a version macro yields its number, not its own name.
#define ICAL_TEXT(x) #x
#define ICAL_NAME(x) ICAL_TEXT(x)

bool loaded() {
  void* handle = dlopen("libical.so.3", RTLD_NOW | RTLD_LOCAL);
  if (!handle) return false;
  bool complete = true;
#define ICAL_LOAD(name)                                                          \
  library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, #name)); \
  complete = complete && library.name;
  ICAL_FUNCTIONS(ICAL_LOAD)
#undef ICAL_LOAD
  // libical links ICU, so this finds the copy that is already loaded. ICU's headers give the
  // function its versioned name (ucal_getTimeZoneIDForWindowsID_72), which is the symbol's.
  if (void* icu =
          dlopen("libicui18n.so." ICAL_NAME(U_ICU_VERSION_MAJOR_NUM), RTLD_NOW | RTLD_LOCAL)) {
    library.windowsZone = reinterpret_cast<decltype(library.windowsZone)>(
        dlsym(icu, ICAL_NAME(ucal_getTimeZoneIDForWindowsID)));
    bool calendars = true;
#define ICU_LOAD(name)                                                                 \
  library.calendars.name =                                                             \
      reinterpret_cast<decltype(library.calendars.name)>(dlsym(icu, ICAL_NAME(name))); \
  calendars = calendars && library.calendars.name;
    ICU_CALENDAR_FUNCTIONS(ICU_LOAD)
#undef ICU_LOAD
    library.calendarsComplete = calendars;
  }
  if (complete) library.icalerror_set_errors_are_fatal(0);
  return complete;
}

}  // namespace

bool loadIcal() {
  // The static's initializer runs once, so a failed load is remembered and not tried again.
  static const bool ready = loaded();
  return ready;
}

const IcalLibrary& ical() {
  return library;
}
