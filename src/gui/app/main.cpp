// KrvSafeUI: the administrator's window client.
#include <QApplication>

#include "gui/monitor/client_application.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return krv::gui::RunClient(app);
}
