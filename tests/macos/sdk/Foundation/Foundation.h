// Stand-in for the parts of Foundation that the .mm files use, with the SDK's types, selectors
// and documented constant values. Declarations only.
#pragma once

#import <objc/NSObject.h>

typedef long NSInteger;
typedef unsigned long NSUInteger;
typedef double NSTimeInterval;

// As in the SDK's C++ branch: an enum with a fixed underlying type, and a plain integer type
// with anonymous constants for option sets.
#define NS_ENUM(_type, _name) \
  enum _name : _type _name;   \
  enum _name : _type
// The typedef before the macro names only the integer type; the constants sit in a separate
// anonymous enum. Two of them joined with | therefore assign to the option type without a cast,
// which C++ refuses for an NS_ENUM type.
#define NS_OPTIONS(_type, _name) \
  _type _name;                   \
  enum : _type

#define FOUNDATION_EXPORT extern "C"

// NSString's dataUsingEncoding: returns NSData, whose interface comes only after NSString's.
@class NSData;
@class NSString;

// The compiler itself fills and reads this struct for a for-in loop, so field order and types must
// stay as they are. It walks the batch at itemsPtr, watches the value at mutationsPtr for changes
// during the loop, and asks for another batch until the count is 0.
typedef struct {
  unsigned long state;
  id __unsafe_unretained* itemsPtr;
  unsigned long* mutationsPtr;
  unsigned long extra[5];
} NSFastEnumerationState;

@protocol NSFastEnumeration
- (NSUInteger)countByEnumeratingWithState:(NSFastEnumerationState*)state
                                  objects:(id __unsafe_unretained[])buffer
                                    count:(NSUInteger)len;
@end

typedef NSUInteger NSStringEncoding;
enum : NSStringEncoding {
  NSASCIIStringEncoding = 1,
  NSUTF8StringEncoding = 4,
};

@interface NSString : NSObject
- (instancetype)initWithBytes:(const void*)bytes
                       length:(NSUInteger)len
                     encoding:(NSStringEncoding)encoding;
- (NSData*)dataUsingEncoding:(NSStringEncoding)encoding allowLossyConversion:(BOOL)lossy;
// The text ends at the first NUL, so a string with an embedded NUL looks shorter through this
// pointer. The pointer must not outlive the string.
@property(readonly) const char* UTF8String;
@end

@interface NSData : NSObject
@property(readonly) NSUInteger length;
// Not NUL-terminated; read exactly length bytes.
@property(readonly) const void* bytes;
@end

@interface NSArray<__covariant ObjectType> : NSObject <NSFastEnumeration>
@property(readonly) NSUInteger count;
+ (instancetype)array;
@end

@interface NSMutableArray<ObjectType> : NSArray<ObjectType>
- (void)addObject:(ObjectType)anObject;
@end

@interface NSDate : NSObject
@property(readonly) NSTimeInterval timeIntervalSince1970;
+ (instancetype)dateWithTimeIntervalSinceNow:(NSTimeInterval)secs;
+ (instancetype)dateWithTimeIntervalSince1970:(NSTimeInterval)secs;
@end

@interface NSError : NSObject
@property(readonly, copy) NSString* localizedDescription;
@end

@interface NSPredicate : NSObject
@end

typedef struct {
  // Brace initialization relies on this order: {14, 0, 0} means version 14.0.0.
  NSInteger majorVersion;
  NSInteger minorVersion;
  NSInteger patchVersion;
} NSOperatingSystemVersion;

@interface NSProcessInfo : NSObject
@property(class, readonly, strong) NSProcessInfo* processInfo;
- (BOOL)isOperatingSystemAtLeastVersion:(NSOperatingSystemVersion)version;
@end

typedef NSString* NSRunLoopMode;
FOUNDATION_EXPORT NSRunLoopMode const NSDefaultRunLoopMode;

// runMode:beforeDate: may return after handling one input source, well before limitDate, so
// waiting for a condition takes a loop that checks it again.
@interface NSRunLoop : NSObject
@property(class, readonly, strong) NSRunLoop* currentRunLoop;
- (BOOL)runMode:(NSRunLoopMode)mode beforeDate:(NSDate*)limitDate;
@end

@interface NSTimer : NSObject
+ (NSTimer*)scheduledTimerWithTimeInterval:(NSTimeInterval)interval
                                   repeats:(BOOL)repeats
                                     block:(void (^)(NSTimer* timer))block;
- (void)invalidate;
@end
