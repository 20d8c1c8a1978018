/*
 * Runs a command and prints its peak resident set size in KiB, as the kernel
 * counts it for the child (ru_maxrss), on standard error:
 *
 *   vortalix_peak_rss COMMAND [ARGUMENT...]
 *
 * The command's own output is left alone. The exit status is the command's,
 * or 127 when it cannot be started.
 */
#include <errno.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: vortalix_peak_rss COMMAND [ARGUMENT...]\n");
    return 2;
  }
  pid_t child = fork();
  if (child < 0) {
    perror("vortalix_peak_rss: fork");
    return 127;
  }
  if (child == 0) {
    execvp(argv[1], argv + 1);
    perror("vortalix_peak_rss: exec");
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      perror("vortalix_peak_rss: wait4");
      return 127;
    }
  }
  fprintf(stderr, "%ld\n", usage.ru_maxrss);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
