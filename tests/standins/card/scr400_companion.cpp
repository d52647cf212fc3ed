// SCR400.exe for tests: the vendor's companion program, which only has to
// run until it is ended.
#include <windows.h>

int main() {
  for (;;) Sleep(1000);
}
