// Runs one program with standard input from a file and standard output to a file (for
// example /dev/null), and prints on one line its wall-clock time in seconds, its peak
// resident memory in KiB (ru_maxrss of the child), its exit status and its processor
// time (user + system) in seconds.
//
//   run_measured INPUT OUTPUT PROGRAM [ARGUMENT...]

#include <cstdio>
#include <ctime>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fputs("usage: run_measured INPUT OUTPUT PROGRAM [ARGUMENT...]\n", stderr);
    return 2;
  }
  const int input = ::open(argv[1], O_RDONLY);
  const int output = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (input < 0 || output < 0) {
    std::perror("run_measured");
    return 2;
  }

  timespec start{};
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t child = ::fork();
  if (child < 0) {
    std::perror("run_measured: fork");
    return 2;
  }
  if (child == 0) {
    ::dup2(input, 0);
    ::dup2(output, 1);
    ::close(input);
    ::close(output);
    ::execv(argv[3], argv + 3);
    std::perror("run_measured: exec");
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (::wait4(child, &status, 0, &usage) != child) {
    std::perror("run_measured: wait4");
    return 2;
  }
  timespec stop{};
  ::clock_gettime(CLOCK_MONOTONIC, &stop);

  const double seconds = static_cast<double>(stop.tv_sec - start.tv_sec) +
                         static_cast<double>(stop.tv_nsec - start.tv_nsec) * 1e-9;
  const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  const auto cpu = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  std::printf("%.6f %ld %d %.6f\n", seconds, usage.ru_maxrss, exitStatus,
              cpu(usage.ru_utime) + cpu(usage.ru_stime));
  return 0;
}
