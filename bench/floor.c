/* The start-up floor: a static C program that makes the same two writes as
   the program and nothing else. */
#include <unistd.h>

int main(void) {
  write(STDOUT_FILENO, "15\n", 3);
  write(STDOUT_FILENO, "15\n", 3);
  return 0;
}
