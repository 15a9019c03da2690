// SIGTERM and SIGINT as an orderly end on the window thread: the handler only writes a
// byte into a socket pair, and a notifier on the other end emits quitRequested() from
// the event loop, where the client saves and removes its tray icon before it ends.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace krv::gui {

class QuitSignals : public QObject {
  Q_OBJECT
 public:
  // One object per process; the former handlers come back when it goes.
  explicit QuitSignals(QObject* parent = nullptr);
  ~QuitSignals() override;

 signals:
  void quitRequested(int signal_number);

 private:
  void Drain();

  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace krv::gui
