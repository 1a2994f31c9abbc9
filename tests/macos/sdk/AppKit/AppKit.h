// Stand-in for the parts of AppKit that the globe key watcher uses, with the SDK's types,
// selectors and documented constant values. Declarations only.
#pragma once

#import <Foundation/Foundation.h>

// The single-declaration form of extern "C" also implies extern, so a variable marked with it,
// such as NSApp, is declared under its unmangled C name and not defined here.
#define APPKIT_EXTERN extern "C"

typedef NS_ENUM(NSInteger, NSApplicationActivationPolicy){
    NSApplicationActivationPolicyRegular = 0,
    NSApplicationActivationPolicyAccessory = 1,
    NSApplicationActivationPolicyProhibited = 2,
};

@interface NSResponder : NSObject
@end

@interface NSApplication : NSResponder
@property(class, readonly, strong) __kindof NSApplication* sharedApplication;
- (BOOL)setActivationPolicy:(NSApplicationActivationPolicy)activationPolicy;
- (void)run;
@end

APPKIT_EXTERN __kindof NSApplication* NSApp;

typedef NS_ENUM(NSUInteger, NSEventType){
    NSEventTypeKeyDown = 10,
    NSEventTypeKeyUp = 11,
    NSEventTypeFlagsChanged = 12,
};

// Each bit position is the event type's own number, so the masks follow any change to NSEventType:
// NSEventTypeFlagsChanged is 12, which makes its mask 1 << 12, or 4096.
typedef NS_OPTIONS(unsigned long long, NSEventMask){
    NSEventMaskKeyDown = 1ULL << NSEventTypeKeyDown,
    NSEventMaskKeyUp = 1ULL << NSEventTypeKeyUp,
    NSEventMaskFlagsChanged = 1ULL << NSEventTypeFlagsChanged,
};

// The single modifiers take bits 16 to 23 and so fall inside the device-independent mask, which
// covers bits 16 to 31. Function, for example, is 1 << 23, or 0x800000.
typedef NS_OPTIONS(NSUInteger, NSEventModifierFlags){
    NSEventModifierFlagCapsLock = 1 << 16,
    NSEventModifierFlagShift = 1 << 17,
    NSEventModifierFlagControl = 1 << 18,
    NSEventModifierFlagOption = 1 << 19,
    NSEventModifierFlagCommand = 1 << 20,
    NSEventModifierFlagNumericPad = 1 << 21,
    NSEventModifierFlagHelp = 1 << 22,
    NSEventModifierFlagFunction = 1 << 23,
    NSEventModifierFlagDeviceIndependentFlagsMask = 0xffff0000UL,
};

@interface NSEvent : NSObject
@property(readonly) NSEventModifierFlags modifierFlags;
+ (id)addGlobalMonitorForEventsMatchingMask:(NSEventMask)mask
                                    handler:(void (^)(NSEvent* event))block;
@end
