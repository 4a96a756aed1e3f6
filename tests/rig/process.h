#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

using command = std::vector<std::string>;

/// A child process with a time limit. It is killed with this object, or with this program, whatever happens.
class process {
 public:
  explicit process(const command& arguments, const std::filesystem::path& folder = ".",
                   std::chrono::seconds time_limit = std::chrono::seconds(120));
  process(const process&) = delete;
  process& operator=(const process&) = delete;
  ~process();

  /// Reads on until the text appears after whatever was last waited for. False if the output or the time ends first.
  bool wait_for(const std::string& text);
  void type(const std::string& text) const;

  /// The exit status, or -1 after a signal or the time limit.
  int finish();

  /// Standard output and standard error, interleaved.
  const std::string& output() const { return output_; }

 private:
  bool read_more();

  pid_t id_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
  std::chrono::steady_clock::time_point deadline_;
  std::string output_;
  size_t consumed_ = 0;
};

struct command_result {
  int status;
  std::string output;
};

command_result run(const command& arguments);

/// Returns the output, and throws it if the command fails.
std::string run_checked(const command& arguments);
