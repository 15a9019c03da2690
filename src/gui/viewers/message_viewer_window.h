// The message viewer window: the notifications the scan stored in the local message
// logs, by server, day and kind. It reads local files only, on a worker.
#pragma once

#include <memory>
#include <string>

#include "gui/viewers/viewer_window.h"

class QComboBox;

namespace krv::gui {

struct MessageViewerSession;

class MessageViewerWindow : public ViewerWindow {
  Q_OBJECT

 public:
  // server_address: the server to show first, or empty for the first bound server. The
  // day shown first is today when the server has a message log of today, else the
  // newest day.
  explicit MessageViewerWindow(const std::string& server_address, QWidget* parent = nullptr);
  ~MessageViewerWindow() override;

  QComboBox* serverBox() const { return server_box_; }
  QComboBox* kindBox() const { return kind_box_; }
  void showDayOf(int model_row) { showDay(model_row); }

 protected:
  void showDay(int model_row) override;
  void search(const QString& keyword) override;
  void followPageLink(PageLink link) override;
  void showEntryDetails(int row) override;
  void openLogFolder(int model_row) override;
  void reloadDays() override;
  void addDayMenuEntries(QMenu& menu, int model_row) override;
  QString reloadEntryText() const override;

 private:
  void run(std::function<void(MessageViewerSession&)> command, bool deferred = false);
  void takeBoxes();

  std::shared_ptr<MessageViewerSession> session_;
  QComboBox* server_box_ = nullptr;
  QComboBox* kind_box_ = nullptr;
};

// Opens the message viewer of server_address (empty: the first bound server) on its own,
// beside parent, showing today's messages when there are any. The window deletes itself
// when closed.
MessageViewerWindow* OpenMessageViewer(const std::string& server_address, QWidget* parent);

}  // namespace krv::gui
