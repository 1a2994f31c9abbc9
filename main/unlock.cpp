// unlock: asks the system to confirm the device owner; answers by exit status alone.
#include <cstdlib>

#include "quiet_stderr.h"
#include "unlock.h"

int main() {
  std::exit(unlockOwner());
}
