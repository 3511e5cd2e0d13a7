// Stands in for the application that Windows starts for a registered scheme: appends each argument that
// the system's command line gave it to the file named by the first one, one a line, so a test sees how
// many arguments the handed-off text became.
#include <fstream>

int main(int argc, char** argv) {
  if (argc < 2) {
    return 2;
  }
  std::ofstream record(argv[1], std::ios::app);
  for (int i = 2; i < argc; ++i) {
    record << argv[i] << '\n';
  }
  return record ? 0 : 1;
}
