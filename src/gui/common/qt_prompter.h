// Message boxes of the windows behind the rules' Prompter. A rule may ask from a worker
// thread: the box then opens on the window thread and only the worker waits for the
// answer. Server texts are shown as plain text.
//
// Tests answer boxes without a modal loop: SetNextAnswer queues the answer of the next
// box (used once), which is then not shown at all; ShownPrompts lists every box asked
// for, answered or not, with its caption, text and icon. ResetPromptHook in the test's
// cleanup forgets both.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <vector>

#include "monitor/prompter.h"
#include "system/user_message.h"

namespace krv::gui {

struct ShownPrompt {
  QString caption;
  QString text;
  PromptIcon icon = PromptIcon::Information;
  bool question = false;  // Yes/No rather than one OK button
};

// The icon of a service's message.
PromptIcon ToPromptIcon(MessageIcon icon);

class QtPrompter : public QObject, public Prompter {
  Q_OBJECT
 public:
  // Boxes open over parent (may be null or go away meanwhile). Make it on the window
  // thread.
  explicit QtPrompter(QWidget* parent = nullptr);

  void ShowMessage(std::string_view caption, PromptIcon icon, std::string_view text) override;
  bool AskYesNo(std::string_view caption, std::string_view text) override;

  static void SetNextAnswer(bool yes);
  static std::vector<ShownPrompt> ShownPrompts();
  static void ResetPromptHook();

 private:
  // On the window thread: the box, or the queued answer.
  bool Prompt(const ShownPrompt& prompt);

  QPointer<QWidget> parent_;
};

}  // namespace krv::gui
