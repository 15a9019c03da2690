/*
 * Implements the rules' Prompter with QMessageBox. ShowMessage and AskYesNo convert the GBK
 * caption and text, and both go through Prompt. Prompt moves to the prompter's own thread when
 * called from another thread, records the prompt in a process-wide hook, and then either takes a
 * queued test answer or runs a modal box. A mutex guards the hook because answers can be queued
 * and read from any thread.
 */
#include "gui/common/qt_prompter.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QThread>
#include <deque>
#include <mutex>

#include "gui/common/gbk_text.h"

namespace krv::gui {
namespace {

// Shared by every QtPrompter in the process, since the test helpers are static.
struct PromptHook {
  std::mutex mutex;
  std::deque<bool> answers;
  std::vector<ShownPrompt> shown;
};

PromptHook& Hook() {
  static PromptHook hook;
  return hook;
}

QMessageBox::Icon ToBoxIcon(PromptIcon icon) {
  switch (icon) {
    case PromptIcon::Error:
      return QMessageBox::Critical;
    case PromptIcon::Warning:
      return QMessageBox::Warning;
    case PromptIcon::Question:
      return QMessageBox::Question;
    case PromptIcon::Information:
      break;
  }
  // Information, and any value the switch doesn't list, falls back to the information icon.
  return QMessageBox::Information;
}

}  // namespace

PromptIcon ToPromptIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Error:
      return PromptIcon::Error;
    case MessageIcon::Warning:
      return PromptIcon::Warning;
    case MessageIcon::Question:
      return PromptIcon::Question;
    case MessageIcon::Information:
      break;
  }
  return PromptIcon::Information;
}

QtPrompter::QtPrompter(QWidget* parent) : parent_(parent) {}

void QtPrompter::ShowMessage(std::string_view caption, PromptIcon icon, std::string_view text) {
  Prompt({FromGbk(caption), FromGbk(text), icon, false});
}

bool QtPrompter::AskYesNo(std::string_view caption, std::string_view text) {
  return Prompt({FromGbk(caption), FromGbk(text), PromptIcon::Question, true});
}

bool QtPrompter::Prompt(const ShownPrompt& prompt) {
  if (QThread::currentThread() != thread()) {
    // A worker asks: the box belongs to the window thread; only the worker waits.
    bool answer = false;
    // Blocking queued: the worker sleeps until the window thread has run Prompt and written
    // answer. The thread check above keeps this call away from the object's own thread, where it
    // would deadlock.
    QMetaObject::invokeMethod(
        this, [this, prompt] { return Prompt(prompt); }, Qt::BlockingQueuedConnection, &answer);
    return answer;
  }
  {
    PromptHook& hook = Hook();
    const std::lock_guard lock(hook.mutex);
    // Recorded before any answer is taken, so ShownPrompts also lists boxes that a test answered.
    hook.shown.push_back(prompt);
    if (!hook.answers.empty()) {
      const bool answer = hook.answers.front();
      hook.answers.pop_front();
      return answer;
    }
  }
  QMessageBox box(ToBoxIcon(prompt.icon), prompt.caption, prompt.text,
                  prompt.question ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok,
                  parent_.data());
  box.setTextFormat(Qt::PlainText);
  if (prompt.question) {
    // Yes is the default button, No answers Esc and the close button.
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
  }
  box.exec();
  // A plain message has only OK, so it always reports true.
  return true;
}

void QtPrompter::SetNextAnswer(bool yes) {
  PromptHook& hook = Hook();
  const std::lock_guard lock(hook.mutex);
  hook.answers.push_back(yes);
}

std::vector<ShownPrompt> QtPrompter::ShownPrompts() {
  PromptHook& hook = Hook();
  const std::lock_guard lock(hook.mutex);
  return hook.shown;
}

void QtPrompter::ResetPromptHook() {
  PromptHook& hook = Hook();
  const std::lock_guard lock(hook.mutex);
  hook.answers.clear();
  hook.shown.clear();
}

}  // namespace krv::gui
