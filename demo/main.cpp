// wendril-demo: the library's demonstration program. It reads no arguments and shows nothing but
// the screen; it ends with status 0 when a key that it does not handle is pressed.
#include "demo.h"

int main() { return wendril::demo::run_demo(wendril::demo::DemoOptions{}); }
