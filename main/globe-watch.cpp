// globe-watch: reports the globe (function) key, Control and the globe-key setting as lines on
// standard output until standard input ends.
#include "globe/watcher.h"
#include "quiet_stderr.h"

int main() {
  return globe::runWatcher();
}
