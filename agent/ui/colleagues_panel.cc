/*
 * Builds the side panel of queue figures above a read-only, one-row-select table of colleagues,
 * and turns the activation of a row into a transfer target. ShowColleagues and SetSelf store the
 * full list and the signed-in agent, and each filter keystroke also ends in Fill. Fill asks
 * ArrangeColleagues for the rows to show and rebuilds the table, keeping the current pick. Each
 * row's extension cell carries the extension with a limit of 63 in its item data, apart from the
 * shorter text shown. FindByExtension and the activation handler both use that longer form. The
 * constructor ends with SetSignedIn(false), so the panel starts with refresh off and dashes for
 * the figures.
 */
#include "ui/colleagues_panel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "session/caller_text.h"
#include "session/colleague_list.h"
#include "ui/state_badge.h"

namespace desk {
namespace {

// A queue figure is a bold, centred label at 1.4 times the font size. It shows "-" until ShowQueue
// sets a number, and its object name lets it be found by name.
QLabel* Figure(QWidget* parent, const char* name) {
  auto* l = new QLabel(QStringLiteral("-"), parent);
  l->setObjectName(name);
  l->setAlignment(Qt::AlignCenter);
  QFont f = l->font();
  f.setBold(true);
  f.setPointSizeF(f.pointSizeF() * 1.4);
  l->setFont(f);
  return l;
}

}  // namespace

ColleaguesPanel::ColleaguesPanel(QWidget* parent) : QWidget(parent) {
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  auto* figures = new QHBoxLayout();
  waiting_ = Figure(this, "queueWaiting");
  ready_ = Figure(this, "queueReady");
  loggedIn_ = Figure(this, "queueLoggedIn");
  // The captions are paired with their labels in display order, one column of caption over figure
  // each.
  const std::pair<QLabel*, const char*> kCaptions[] = {
      {waiting_, "대기고객"}, {ready_, "상담대기"}, {loggedIn_, "로그인"}};
  for (const auto& [label, caption] : kCaptions) {
    auto* column = new QVBoxLayout();
    auto* c = new QLabel(QString::fromUtf8(caption), this);
    c->setAlignment(Qt::AlignCenter);
    column->addWidget(c);
    column->addWidget(label);
    figures->addLayout(column);
  }
  box->addLayout(figures);

  auto* head = new QHBoxLayout();
  head->addWidget(new QLabel(QStringLiteral("동료 상담원"), this));
  head->addStretch();
  refresh_ = new QPushButton(QStringLiteral("새로고침"), this);
  refresh_->setObjectName("refreshColleagues");
  head->addWidget(refresh_);
  box->addLayout(head);
  filter_ = new QLineEdit(this);
  filter_->setObjectName("colleagueFilter");
  filter_->setPlaceholderText(QStringLiteral("찾기: ID, 이름, 내선, 그룹"));
  filter_->setAccessibleName(QStringLiteral("동료 찾기"));
  filter_->setClearButtonEnabled(true);
  box->addWidget(filter_);
  // Every keystroke in the filter rebuilds the table from all_, so the filter needs no list of its
  // own.
  connect(filter_, &QLineEdit::textChanged, this, &ColleaguesPanel::Fill);

  // Column 3 is the extension. Both the activation handler and Fill depend on that index.
  table_ = new QTableWidget(0, 5, this);
  table_->setObjectName("colleagues");
  table_->setHorizontalHeaderLabels(
      {QStringLiteral("ID"), QStringLiteral("이름"), QStringLiteral("그룹"), QStringLiteral("내선"), QStringLiteral("상태")});
  table_->verticalHeader()->hide();
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->horizontalHeader()->setStretchLastSection(true);
  box->addWidget(table_, 1);

  connect(refresh_, &QPushButton::clicked, this, &ColleaguesPanel::refreshAsked);
  refresh_->setAccessibleName(QStringLiteral("동료 목록 새로고침"));
  table_->setAccessibleName(QStringLiteral("동료 상담원 목록"));
  // A double click or Enter on a row picks the colleague, so the keyboard can too.
  connect(table_, &QTableWidget::cellActivated, this, [this](int row, int) {
    // This reads the item's data (the limit-63 form) rather than its shown text (limit 12), so a
    // long extension reaches the transfer field whole.
    if (QTableWidgetItem* ext = table_->item(row, 3)) emit targetPicked(ext->data(Qt::UserRole).toString());
  });
  SetSignedIn(false);
}

void ColleaguesPanel::ShowColleagues(const std::vector<Colleague>& list) {
  all_ = list;
  Fill();
}

void ColleaguesPanel::SetSelf(const QByteArray& agentId) {
  // Refreshing the desk calls this every second, so an unchanged ID returns before rebuilding the
  // table.
  if (self_ == agentId) return;
  self_ = agentId;
  Fill();
}

// An empty extension never matches. The pointer points into all_ and is only good until the next
// ShowColleagues replaces the list.
const Colleague* ColleaguesPanel::FindByExtension(const QString& extension) const {
  for (const Colleague& c : all_)
    if (!extension.isEmpty() && PlainField(c.extension, 63) == extension) return &c;
  return nullptr;
}

int ColleaguesPanel::shownRows() const { return table_->rowCount(); }

void ColleaguesPanel::Fill() {
  const std::vector<Colleague> list = ArrangeColleagues(all_, self_, filter_->text());
  // The picked colleague stays picked across a refresh that reorders the list.
  const QString picked = table_->currentRow() >= 0 && table_->item(table_->currentRow(), 0) != nullptr
                             ? table_->item(table_->currentRow(), 0)->text()
                             : QString();
  // Rows beyond the new count are dropped. Every remaining cell gets a new item, which setItem
  // puts in place of the old one.
  table_->setRowCount(static_cast<int>(list.size()));
  for (int row = 0; row < static_cast<int>(list.size()); ++row) {
    const Colleague& c = list[static_cast<std::size_t>(row)];
    const QString cells[] = {PlainField(c.agentId, 20), PlainField(c.name, 20), PlainField(c.groupName, 20),
                             PlainField(c.extension, 12), StateText(c.state)};
    for (int col = 0; col < 5; ++col) {
      auto* item = new QTableWidgetItem(cells[col]);
      // Only the extension cell carries data, with a longer limit than the 12 used for display.
      if (col == 3) item->setData(Qt::UserRole, PlainField(c.extension, 63));
      table_->setItem(row, col, item);
    }
    // Colleagues who are not ready are drawn in grey, in every cell of their row.
    if (!ColleagueReady(c))
      for (int col = 0; col < 5; ++col) table_->item(row, col)->setForeground(QColor(0x75, 0x75, 0x75));
    if (!picked.isEmpty() && cells[0] == picked) table_->setCurrentCell(row, 0);
  }
  table_->resizeColumnsToContents();
}

void ColleaguesPanel::ShowQueue(const QueueFigures& f) {
  waiting_->setText(QString::number(f.waiting));
  ready_->setText(QString::number(f.ready));
  loggedIn_->setText(QString::number(f.loggedIn));
  // The waiting count turns red while any caller waits. The empty sheet puts the normal colour
  // back at zero.
  waiting_->setStyleSheet(f.waiting > 0 ? "color: #c62828" : "");
}

void ColleaguesPanel::SetSignedIn(bool signedIn) {
  refresh_->setEnabled(signedIn);
  if (!signedIn) {
    // Signing out puts the figures back to dashes so old counts do not stay on screen. Signing in
    // leaves them until the next ShowQueue.
    for (QLabel* l : {waiting_, ready_, loggedIn_}) l->setText(QStringLiteral("-"));
  }
}

}  // namespace desk
