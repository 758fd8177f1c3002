#include <cstdio>
int main() {
  std::fprintf(stderr, "ffglhost: not built yet\n");
  return 1;
}
