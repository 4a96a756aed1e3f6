/*
 * Runs a child program with its input on one pipe and both its output streams on another. The
 * constructor forks, and become turns the copy into the program. From then on read_more gathers
 * the output: wait_for calls it until a text turns up, finish until the output ends. One deadline,
 * set at construction, bounds all the waiting together.
 */
#include "tests/rig/process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <tuple>
#include <utility>

using std::chrono::steady_clock;

namespace {

[[noreturn]] void become(const command& arguments, const std::filesystem::path& folder, int input, int output) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // An ignored signal stays ignored across exec, and the constructor has just ignored this one.
  signal(SIGPIPE, SIG_DFL);
  dup2(input, STDIN_FILENO);
  dup2(output, STDOUT_FILENO);
  dup2(output, STDERR_FILENO);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  if (chdir(folder.c_str()) == 0) execvp(argv[0], argv.data());
  perror(argv[0]);
  // Leaves without running static destructors, which in this copy of the parent could delete the
  // parent's scratch folders.
  _exit(127);
}

}  // namespace

process::process(const command& arguments, const std::filesystem::path& folder, std::chrono::seconds time_limit)
    : deadline_(steady_clock::now() + time_limit) {
  signal(SIGPIPE, SIG_IGN);
  int input[2];
  int output[2];
  if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  id_ = fork();
  if (id_ < 0) throw std::runtime_error("fork failed");
  if (id_ == 0) become(arguments, folder, input[0], output[1]);
  close(input[0]);
  // While this end stayed open here, reading would never meet the end of the output.
  close(output[1]);
  to_child_ = input[1];
  from_child_ = output[0];
}

process::~process() {
  if (id_ > 0) {
    kill(id_, SIGKILL);
    waitpid(id_, nullptr, 0);
  }
  close(to_child_);
  close(from_child_);
}

bool process::read_more() {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - steady_clock::now()).count();
  pollfd request = {.fd = from_child_, .events = POLLIN, .revents = 0};
  if (left <= 0 || poll(&request, 1, static_cast<int>(left)) <= 0) return false;

  char buffer[4096];
  const ssize_t count = read(from_child_, buffer, sizeof buffer);
  if (count > 0) output_.append(buffer, count);
  return count > 0;
}

bool process::wait_for(const std::string& text) {
  do {
    // Searches again from the end of the last match, so a text split between two reads is still
    // found.
    if (const size_t position = output_.find(text, consumed_); position != std::string::npos) {
      consumed_ = position + text.size();
      return true;
    }
  } while (read_more());
  return false;
}

void process::type(const std::string& text) const {
  // A child that has gone shows in its output and status.
  std::ignore = write(to_child_, text.data(), text.size());
}

int process::finish() {
  while (read_more()) {
  }
  // The output ends a moment before the process does.
  int status = 0;
  // A child may close its output and run on, so this polls against the deadline instead of
  // blocking. On a timeout the ID stays set, and the destructor kills the child; once reaped, the
  // ID is cleared, since the number may pass to another process.
  while (waitpid(id_, &status, WNOHANG) == 0) {
    if (steady_clock::now() >= deadline_) {
      output_ += "\n[time limit reached]\n";
      return -1;
    }
    usleep(1000);
  }
  id_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

command_result run(const command& arguments) {
  process child(arguments);
  const int status = child.finish();
  return {status, child.output()};
}

std::string run_checked(const command& arguments) {
  command_result result = run(arguments);
  if (result.status != 0) throw std::runtime_error(arguments[0] + " failed:\n" + result.output);
  return std::move(result.output);
}
