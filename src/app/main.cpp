#include <cstdio>

int main() {
  std::puts("mathtest: the windows are not built yet; there is nothing to show.");
  return 0;
}
