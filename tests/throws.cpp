// A program that throws, the input the exception-runtime and import checks
// must refuse: its object names the exception runtime, and on Windows,
// linked as a compiler links by default, it imports GCC's runtime DLLs.
int main(int argc, char**) {
  if (argc > 99) {
    throw argc;
  }
  return 0;
}
