#include <cstdio>

int main() {
  std::puts("Talvo Browser: only the foundation is built so far; there is no window to open yet.");
  return 0;
}
