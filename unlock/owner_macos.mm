// Device-owner authentication on macOS: LocalAuthentication's device-owner policy (Touch ID,
// a paired watch or the account password), with the system's own prompt.
#import <Foundation/Foundation.h>
#import <LocalAuthentication/LocalAuthentication.h>

#include <string>

#include "owner.h"

struct OwnerContext {
  LAContext* context;
};

OwnerContext* createOwnerContext() {
  // Lives until the process ends, as does the LAContext it holds.
  return new OwnerContext{[[LAContext alloc] init]};
}

bool ownerAuthenticationAvailable(OwnerContext* owner) {
  @autoreleasepool {
    // Why not is of no use to the caller, so the error is not asked for.
    return [owner->context canEvaluatePolicy:LAPolicyDeviceOwnerAuthentication error:nil];
  }
}

void startOwnerEvaluation(OwnerContext* owner, const std::string& reason, OwnerReply reply) {
  @autoreleasepool {
    NSString* text = [[NSString alloc] initWithBytes:reason.data()
                                              length:reason.size()
                                            encoding:NSUTF8StringEncoding];
    // evaluatePolicy throws on a nil or empty reason; bytes that decode to nothing (invalid
    // UTF-8, a lone byte order mark) end here with a reply instead.
    if (text.length == 0) {
      reply(0, "the reason is not UTF-8 text");
      return;
    }
    // The reply comes on a thread of LocalAuthentication's own.
    [owner->context
         evaluatePolicy:LAPolicyDeviceOwnerAuthentication
        localizedReason:text
                  reply:^(BOOL success, NSError* error) {
                    reply(static_cast<long>(success),
                          error == nil ? nullptr : error.localizedDescription.UTF8String);
                  }];
  }
}
