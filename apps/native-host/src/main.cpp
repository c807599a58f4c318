// orvanta-host: started by the browser for the companion extension. Arguments (the caller's origin) are ignored.
#include "native-host/host.h"

int main() {
  try {
    return vtn::host::host_main();
  } catch (...) {
    // Nothing may reach the browser but frames; any failure ends the connection quietly.
    return 0;
  }
}
