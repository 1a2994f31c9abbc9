// Stand-in for the parts of Core Foundation that the .mm files use: types, numbers, strings
// and the application preferences. Declarations only, values as documented.
#pragma once

#include <MacTypes.h>

// The typedef written before the macro applies to the first enum declaration, and the second opens
// the body that follows. The fixed underlying type is what lets C++ name the enum before its
// constants are known.
#define CF_ENUM(_type, _name) \
  enum _name : _type _name;   \
  enum _name : _type

extern "C" {

typedef signed long CFIndex;
typedef unsigned long CFTypeID;
// Any of the reference types below converts to this without a cast, but not back. Compare
// CFGetTypeID with the wanted type's ID before casting down.
typedef const void* CFTypeRef;
typedef CFTypeRef CFPropertyListRef;
typedef const struct __CFAllocator* CFAllocatorRef;
typedef const struct __CFString* CFStringRef;
typedef const struct __CFNumber* CFNumberRef;

typedef UInt32 CFStringEncoding;
typedef CF_ENUM(CFStringEncoding, CFStringBuiltInEncodings){
    kCFStringEncodingMacRoman = 0,
    kCFStringEncodingASCII = 0x0600,
    kCFStringEncodingUTF8 = 0x08000100,
};

typedef CF_ENUM(CFIndex, CFNumberType){
    kCFNumberSInt8Type = 1,     kCFNumberSInt16Type = 2,  kCFNumberSInt32Type = 3,
    kCFNumberSInt64Type = 4,    kCFNumberFloat32Type = 5, kCFNumberFloat64Type = 6,
    kCFNumberLongLongType = 11, kCFNumberDoubleType = 13,
};

extern const CFAllocatorRef kCFAllocatorDefault;

CFTypeID CFGetTypeID(CFTypeRef cf);
// Under the Create/Copy naming rule the caller owns those results and must release them once;
// passing null here crashes.
void CFRelease(CFTypeRef cf);

CFStringRef CFStringCreateWithBytes(CFAllocatorRef alloc, const UInt8* bytes, CFIndex numBytes,
                                    CFStringEncoding encoding, Boolean isExternalRepresentation);

CFTypeID CFNumberGetTypeID(void);
Boolean CFNumberIsFloatType(CFNumberRef number);
// theType must match the variable behind valuePtr, since it decides how many bytes are written:
// kCFNumberSInt64Type writes eight.
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType theType, void* valuePtr);

Boolean CFPreferencesAppSynchronize(CFStringRef applicationID);
CFPropertyListRef CFPreferencesCopyAppValue(CFStringRef key, CFStringRef applicationID);

}  // extern "C"
