/*
 * Builds the panel's list and hands each log line to an OperationLog writing into it.
 */
#include "ui/main/log_panel.h"

#include <QListWidget>
#include <QVBoxLayout>

#include "ui/main/operation_log.h"

namespace vantrik {

LogPanel::LogPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Panel3"));
  auto* lay = new QVBoxLayout(this);
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  lay->addWidget(ListBox1);
  log_ = std::make_unique<OperationLog>(ListBox1);
}

// Out of line so unique_ptr sees OperationLog complete.
LogPanel::~LogPanel() = default;

void LogPanel::ShowLogView(int level, const std::string& cp949) { log_->ShowLogView(level, cp949); }

}  // namespace vantrik
