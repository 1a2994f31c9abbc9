// Stand-in for the parts of EventKit that the calendar store uses, with the SDK's types,
// selectors and documented constant values. Declarations only.
#pragma once

#import <Foundation/Foundation.h>

typedef NS_ENUM(NSUInteger, EKEntityType){
    EKEntityTypeEvent,
    EKEntityTypeReminder,
};

// Values count up from 0, so Restricted is 1, Denied 2, FullAccess 3 and WriteOnly 4. Authorized
// is a second name for 3, and a switch that lists both it and FullAccess does not compile.
typedef NS_ENUM(NSInteger, EKAuthorizationStatus){
    EKAuthorizationStatusNotDetermined = 0,
    EKAuthorizationStatusRestricted,
    EKAuthorizationStatusDenied,
    EKAuthorizationStatusFullAccess,
    EKAuthorizationStatusWriteOnly,
    EKAuthorizationStatusAuthorized = EKAuthorizationStatusFullAccess,
};

// The -1 needs the signed base type. Counting resumes from Busy at 0, so Free is 1, Tentative 2
// and Unavailable 3.
typedef NS_ENUM(NSInteger, EKEventAvailability){
    EKEventAvailabilityNotSupported = -1, EKEventAvailabilityBusy = 0,
    EKEventAvailabilityFree,              EKEventAvailabilityTentative,
    EKEventAvailabilityUnavailable,
};

// Unrelated to EKEventAvailability although the numbers overlap: 3 means canceled here but
// unavailable there, so the two must not be compared or converted.
typedef NS_ENUM(NSInteger, EKEventStatus){
    EKEventStatusNone = 0,
    EKEventStatusConfirmed,
    EKEventStatusTentative,
    EKEventStatusCanceled,
};

// EventKit calls this on a queue of its own choosing, so code that waits for the answer on another
// thread has to pass the result across safely.
typedef void (^EKEventStoreRequestAccessCompletionHandler)(BOOL granted, NSError* error);

@interface EKObject : NSObject
@end

@interface EKSource : EKObject
@property(nonatomic, readonly) NSString* title;
@end

@interface EKCalendar : EKObject
@property(nonatomic, readonly) NSString* calendarIdentifier;
@property(nonatomic, copy) NSString* title;
@property(nonatomic, strong) EKSource* source;
@end

@interface EKCalendarItem : EKObject
@property(nonatomic, readonly) NSString* calendarItemIdentifier;
@property(nonatomic, copy) NSString* title;
@property(nonatomic, strong) EKCalendar* calendar;
@end

@interface EKEvent : EKCalendarItem
@property(nonatomic, readonly) NSString* eventIdentifier;
// The getter's selector is isAllDay, so a message send must use that name, while dot syntax still
// reads event.allDay.
@property(nonatomic, getter=isAllDay) BOOL allDay;
@property(nonatomic, copy) NSDate* startDate;
@property(nonatomic, copy) NSDate* endDate;
@property(nonatomic) EKEventAvailability availability;
@property(nonatomic, readonly) EKEventStatus status;
// Occurrences of a repeating event can share one eventIdentifier; this date helps tell them apart,
// so an identifier alone is not a unique key.
@property(nonatomic, readonly) NSDate* occurrenceDate;
@end

@interface EKEventStore : NSObject
+ (EKAuthorizationStatus)authorizationStatusForEntityType:(EKEntityType)entityType;
// macOS 14 and later.
- (void)requestFullAccessToEventsWithCompletion:
    (EKEventStoreRequestAccessCompletionHandler)completion;
// Before macOS 14.
- (void)requestAccessToEntityType:(EKEntityType)entityType
                       completion:(EKEventStoreRequestAccessCompletionHandler)completion;
- (NSArray<EKCalendar*>*)calendarsForEntityType:(EKEntityType)entityType;
- (NSPredicate*)predicateForEventsWithStartDate:(NSDate*)startDate
                                        endDate:(NSDate*)endDate
                                      calendars:(NSArray<EKCalendar*>*)calendars;
- (NSArray<EKEvent*>*)eventsMatchingPredicate:(NSPredicate*)predicate;
@end
