// Measures how long the window thread was kept from its event loop: a timer that should
// fire every interval records the longest gap between two of its ticks.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace krv::gui {

class HeartbeatProbe : public QObject {
  Q_OBJECT
 public:
  explicit HeartbeatProbe(int interval_ms = 10, QObject* parent = nullptr);

  void Start();
  void Stop();
  // Forgets the gaps seen so far.
  void Reset();

  // The longest gap between two ticks (or since Start/Reset), in milliseconds.
  qint64 LongestGapMs() const { return longest_gap_ms_; }
  qint64 Ticks() const { return ticks_; }

 private:
  void Tick();

  QTimer timer_;
  QElapsedTimer since_last_;
  qint64 longest_gap_ms_ = 0;
  qint64 ticks_ = 0;
};

}  // namespace krv::gui
