// Stand-in for the Grand Central Dispatch queues that the .mm files use. With Objective-C's
// automatic reference counting, dispatch objects are Objective-C objects, as in the SDK.
// Declarations only.
#pragma once

#import <objc/NSObject.h>

#include <stdint.h>
#include <sys/qos.h>

typedef void (^dispatch_block_t)(void);

@protocol OS_dispatch_object <NSObject>
@end
@protocol OS_dispatch_queue <OS_dispatch_object>
@end
@protocol OS_dispatch_queue_global <OS_dispatch_queue>
@end
@protocol OS_dispatch_queue_serial <OS_dispatch_queue>
@end
@protocol OS_dispatch_queue_main <OS_dispatch_queue_serial>
@end

typedef NSObject<OS_dispatch_queue>* dispatch_queue_t;
typedef NSObject<OS_dispatch_queue_global>* dispatch_queue_global_t;
typedef NSObject<OS_dispatch_queue_main>* dispatch_queue_main_t;

extern "C" {

dispatch_queue_global_t dispatch_get_global_queue(intptr_t identifier, uintptr_t flags);
// An inline function in the SDK; a declaration serves the check.
dispatch_queue_main_t dispatch_get_main_queue(void);
void dispatch_async(dispatch_queue_t queue, dispatch_block_t block);

}  // extern "C"
