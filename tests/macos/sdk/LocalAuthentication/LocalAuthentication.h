// Stand-in for the parts of LocalAuthentication that unlock uses, with the SDK's types,
// selectors and documented constant values. Declarations only.
#pragma once

#import <Foundation/Foundation.h>

typedef NS_ENUM(NSInteger, LAPolicy){
    LAPolicyDeviceOwnerAuthenticationWithBiometrics = 1,
    LAPolicyDeviceOwnerAuthentication = 2,
};

@interface LAContext : NSObject
- (BOOL)canEvaluatePolicy:(LAPolicy)policy error:(NSError**)error;
- (void)evaluatePolicy:(LAPolicy)policy
       localizedReason:(NSString*)localizedReason
                 reply:(void (^)(BOOL success, NSError* error))reply;
@end
