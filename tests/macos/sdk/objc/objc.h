// Stand-in for the Objective-C runtime's basic types as the macOS SDK documents them, for the
// syntax check of the .mm files on hosts without the SDK. Declarations only.
#pragma once

// BOOL is a C++ bool on Apple silicon and a signed char on Intel Macs.
#if defined(__arm64__) || defined(__aarch64__)
typedef bool BOOL;
#else
typedef signed char BOOL;
#endif

#define YES __objc_yes
#define NO __objc_no

#ifndef nil
#define nil nullptr
#endif
