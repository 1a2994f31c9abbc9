// Stand-in for the root class and protocol (objc/NSObject.h). Declarations only.
#pragma once

#import <objc/objc.h>

@protocol NSObject
@end

__attribute__((objc_root_class))
@interface NSObject <NSObject>
+ (instancetype)alloc;
+ (instancetype)new;
- (instancetype)init;
@end
