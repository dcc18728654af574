// Front ends render boxes and dialogs and deliver the user's keys. The batch
// front end answers everything with its default; the scripted one takes a list
// of key names.
#pragma once
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/messagebox.h"

namespace platform {

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // Answers the id of the button chosen, 0 when the box could not be shown.
  virtual int ShowMessageBox(const MessageBoxRequest& box) = 0;
};

// The front end every box and dialog goes to; the batch one unless set.
FrontEnd& CurrentFrontEnd() noexcept;
// Installs a front end (null: back to the batch one); answers the previous one.
FrontEnd* SetFrontEnd(FrontEnd* frontEnd) noexcept;

// Prints each box to standard error and answers it with its default button.
class BatchFrontEnd : public FrontEnd {
 public:
  int ShowMessageBox(const MessageBoxRequest& box) override;
};

// Answers from a list of key names ("Enter", "Escape", "Tab", "Shift+Tab",
// "Space", "Close", or a letter for a mnemonic); once the list is used up it
// answers as the batch front end does.
class ScriptedFrontEnd : public FrontEnd {
 public:
  explicit ScriptedFrontEnd(std::vector<std::string> keys);
  // Splits a text of key names separated by blanks.
  static std::vector<std::string> ParseKeys(const std::string& text);

  int ShowMessageBox(const MessageBoxRequest& box) override;

  bool HasKeys() const { return !keys_.empty(); }
  std::string NextKey();
  // What was shown, one entry per box, for tests.
  const std::vector<MessageBoxRequest>& Shown() const { return shown_; }

 private:
  std::deque<std::string> keys_;
  std::vector<MessageBoxRequest> shown_;
  BatchFrontEnd batch_;
};

}  // namespace platform
