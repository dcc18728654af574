// A program running in a real terminal: a private tmux server runs the
// command; the test reads the screen and types keys.
#pragma once
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

class TmuxSession {
 public:
  static bool Available() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

  // Starts the shell command in a terminal of width by height cells.
  TmuxSession(const std::string& command, int width = 100, int height = 30)
      : tmux_("tmux -L refimport-test-" + std::to_string(getpid()) + "-" + std::to_string(++count_) +
              " -f /dev/null") {
    const std::string run = command + "; " + tmux_ + " wait-for -S done; sleep 30";
    started_ = std::system((tmux_ + " new-session -d -x " + std::to_string(width) + " -y " +
                            std::to_string(height) + " " + Quote(run))
                               .c_str()) == 0;
  }
  ~TmuxSession() { std::system((tmux_ + " kill-server >/dev/null 2>&1").c_str()); }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  bool Started() const { return started_; }

  std::string Screen() const {
    std::string out;
    if (std::FILE* pipe = popen((tmux_ + " capture-pane -p").c_str(), "r")) {
      char buffer[4096];
      for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
      pclose(pipe);
    }
    return out;
  }

  // The pane's state in tmux's format names ("#{alternate_on}"), one line.
  std::string Format(const std::string& format) const {
    std::string out;
    if (std::FILE* pipe = popen((tmux_ + " display-message -p " + Quote(format)).c_str(), "r")) {
      char buffer[256];
      for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
      pclose(pipe);
    }
    return out;
  }

  // Waits, for ten seconds at most, until the screen shows the text.
  bool Shows(const std::string& text) const {
    for (int i = 0; i < 400; ++i) {
      if (Screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }

  // Keys in tmux's names ("Enter", "Escape", "Tab", "BTab", "Space", or text).
  void Type(const std::string& keys) const { std::system((tmux_ + " send-keys " + keys).c_str()); }

  // Makes the terminal width by height cells, as a user resizing its window.
  void Resize(int width, int height) const {
    std::system((tmux_ + " resize-window -x " + std::to_string(width) + " -y " + std::to_string(height)).c_str());
  }

  // Waits until the command has ended (two minutes at most).
  void WaitForEnd() const { std::system(("timeout 120 " + tmux_ + " wait-for done").c_str()); }

  static std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
  }

 private:
  static inline int count_ = 0;
  std::string tmux_;
  bool started_ = false;
};
