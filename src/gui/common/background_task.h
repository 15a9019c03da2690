// Slow work (an exchange with a server, HTTP, a large file) off the window thread: the
// task runs on Qt's thread pool with copies of its inputs, and its result comes back to
// done on the window thread through a QFutureWatcher owned by owner. When owner is gone
// first, the result is dropped and done never runs. The task must not touch widgets
// nor capture the window.
#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>
#include <type_traits>
#include <utility>

namespace krv::gui {

template <typename Task, typename Done>
void RunInBackground(QObject* owner, Task task, Done done) {
  using Result = std::invoke_result_t<Task>;
  auto* watcher = new QFutureWatcher<Result>(owner);
  QObject::connect(watcher, &QFutureWatcherBase::finished, owner,
                   [watcher, done = std::move(done)]() mutable {
                     if constexpr (std::is_void_v<Result>) {
                       done();
                     } else {
                       done(watcher->result());
                     }
                     watcher->deleteLater();
                   });
  watcher->setFuture(QtConcurrent::run(std::move(task)));
}

}  // namespace krv::gui
