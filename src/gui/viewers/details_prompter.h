// The viewers' details box: the entry's text stays open beside the window, selectable so
// that Ctrl+C copies it, and always plain text (it comes from servers and files). It
// does not wait for an answer, so no event loop runs inside the window's commands.
#pragma once

#include <QPointer>
#include <QWidget>

#include "monitor/prompter.h"

namespace krv::gui {

class DetailsPrompter : public Prompter {
 public:
  // Boxes open over parent. Used on the window's thread only.
  explicit DetailsPrompter(QWidget* parent) : parent_(parent) {}

  void ShowMessage(std::string_view caption, PromptIcon icon, std::string_view text) override;
  // The viewers ask their questions through the window's QtPrompter.
  bool AskYesNo(std::string_view, std::string_view) override { return false; }

 private:
  QPointer<QWidget> parent_;
};

}  // namespace krv::gui
