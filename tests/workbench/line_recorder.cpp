// Stands in for kalmora's batch mode: appends its arguments, joined by "|",
// to recorded.txt in its working directory, and fails (status 2) for a
// scenario whose name starts with "fail".
#include <cstring>
#include <fstream>

int main(int argc, char** argv) {
  std::ofstream out("recorded.txt", std::ios::app | std::ios::binary);
  for (int i = 1; i < argc; ++i) out << (i > 1 ? "|" : "") << argv[i];
  out << "\n";
  const char* name = argc > 1 ? std::strrchr(argv[1], '/') : nullptr;
  return name != nullptr && std::strncmp(name + 1, "fail", 4) == 0 ? 2 : 0;
}
