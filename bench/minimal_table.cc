// The memory floor of the console's load benchmark: a minimal Qt Widgets window holding one
// table, left running for the same time as the console.
//
//   minimal_table SECONDS
#include <QApplication>
#include <QMainWindow>
#include <QTableWidget>
#include <QTimer>
#include <cstdlib>

#include "load_figures.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  QMainWindow win;
  auto* table = new QTableWidget(30, 8, &win);
  table->setItem(0, 0, new QTableWidgetItem(QStringLiteral("001")));
  win.setCentralWidget(table);
  win.resize(975, 568);
  win.show();
  LoadFigures figures;
  QTimer::singleShot(5000, [&] { figures.Start(); });
  QTimer::singleShot(5000 + seconds * 1000, [&] {
    figures.Report("floor, minimal window with one table");
    app.quit();
  });
  return app.exec();
}
