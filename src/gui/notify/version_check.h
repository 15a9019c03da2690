// "升级检查": asks the maker's update service on a worker and shows the answer when it
// comes; the window keeps working meanwhile. A check under way makes a second click do
// nothing. When the owner goes first, the answer is dropped.
#pragma once

#include <QObject>
#include <atomic>
#include <memory>

#include "monitor/prompter.h"
#include "system/maker_services.h"
#include "system/program_runner.h"

namespace krv::gui {

class VersionCheck : public QObject {
  Q_OBJECT
 public:
  VersionCheck(Prompter& prompter, ProgramRunner& runner, QObject* parent = nullptr);
  ~VersionCheck() override;

  void Start(const MakerServices& services);
  bool isRunning() const { return running_; }

 signals:
  // The answer was shown (or there was none to show).
  void finished();

 private:
  Prompter& prompter_;
  ProgramRunner& runner_;
  bool running_ = false;
  std::shared_ptr<std::atomic<bool>> cancel_;
};

}  // namespace krv::gui
