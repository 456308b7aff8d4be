/* The size floor of the Windows program: a static C program that makes the
   same GetStdHandle and two WriteFile calls as the program and nothing else. */
#include <windows.h>

int main(void) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD written = 0;
  WriteFile(out, "15\n", 3, &written, NULL);
  WriteFile(out, "15\n", 3, &written, NULL);
  return 0;
}
