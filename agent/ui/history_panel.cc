/*
 * Fills a table from the session's history calls and lets the agent narrow, redial and annotate
 * them. ShowCalls stores the calls and the day start, then calls Fill. Fill also runs on every
 * change of the search text, and each time it rebuilds all rows from calls_, filtered by Matches
 * and capped at kMaxRows. Each row's number cell holds the redial number in Qt::UserRole, and its
 * note cell holds the call's id there, so PickRow and the itemChanged handler read them back
 * without going to calls_. ShowUnavailable empties the list and disables it until the next
 * ShowCalls.
 */
#include "ui/history_panel.h"

#include <QDateTime>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTime>
#include <QVBoxLayout>

#include "session/caller_text.h"

namespace desk {
namespace {

// What an agent reads first on the left; the call ID, for a question to the switch, last.
enum Column { kTime, kKind, kNumber, kTalk, kNote, kCode, kCallId, kColumns };
// Cap on a note edited in place; longer text is cut before noteEdited is sent.
constexpr int kNoteColumnChars = 1000;

// Converts UTF-8 from the history to QString and passes it through PlainField with a limit of
// `chars`.
QString Plain(const std::string& utf8, int chars) { return PlainField(QString::fromStdString(utf8), chars); }

// Case-insensitive substring search over the numbers, call ID, wrap-up code, note and every caller
// field; an empty search matches every call. Example: "1588" finds an incoming call whose dnis is
// 1588, even when its caller number differs.
bool Matches(const HistoryCall& c, const QString& want) {
  if (want.isEmpty()) return true;
  for (const std::string* s : {&c.ani, &c.dnis, &c.number, &c.callId, &c.wrapUpCode, &c.note})
    if (QString::fromStdString(*s).contains(want, Qt::CaseInsensitive)) return true;
  for (const std::string& f : c.fields)
    if (QString::fromStdString(f).contains(want, Qt::CaseInsensitive)) return true;
  return false;
}

}  // namespace

// For an outbound call this is the dialled number, otherwise the caller's ANI, at most 32
// characters and trimmed; an empty result makes PickRow dial nothing.
QString RedialNumber(const HistoryCall& call) {
  return Plain(call.outbound ? call.number : call.ani, 32).trimmed();
}

HistoryPanel::HistoryPanel(QWidget* parent) : QWidget(parent) {
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  search_ = new QLineEdit(this);
  search_->setObjectName("historySearch");
  search_->setPlaceholderText(QStringLiteral("검색: 번호, 콜 ID, 고객 정보, 메모"));
  search_->setAccessibleName(QStringLiteral("통화 이력 검색"));
  search_->setClearButtonEnabled(true);
  box->addWidget(search_);
  state_ = new QLabel(this);
  state_->setObjectName("historyState");
  state_->setTextFormat(Qt::PlainText);
  state_->setWordWrap(true);
  state_->hide();
  box->addWidget(state_);
  table_ = new QTableWidget(0, kColumns, this);
  table_->setObjectName("historyTable");
  table_->setHorizontalHeaderLabels({QStringLiteral("시각"), QStringLiteral("구분"), QStringLiteral("번호"),
                                     QStringLiteral("통화"), QStringLiteral("메모"), QStringLiteral("후처리"),
                                     QStringLiteral("콜 ID")});
  table_->verticalHeader()->hide();
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Only by a double click: F2 answers a call, and digits typed go to the number field.
  table_->setEditTriggers(QAbstractItemView::DoubleClicked);
  table_->horizontalHeader()->setStretchLastSection(false);
  // Column widths from the rows in view, not from every row of the list.
  table_->horizontalHeader()->setResizeContentsPrecision(40);
  table_->setAccessibleName(QStringLiteral("통화 이력 (Enter: 다시 걸기, 메모 칸 두 번 누르기: 메모 고치기)"));
  table_->installEventFilter(this);
  box->addWidget(table_, 1);

  // Each keystroke in the search box rebuilds the whole table from calls_.
  connect(search_, &QLineEdit::textChanged, this, &HistoryPanel::Fill);
  // Down from the search box goes to the list, where Enter dials.
  search_->installEventFilter(this);
  // A double click on the note cell opens its editor, the only edit trigger, so only the other
  // columns redial.
  connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
    if (column != kNote) PickRow(row);
  });
  // Fill sets items with signals blocked and filling_ set, so only an agent's edit gets through
  // here; the id is the one Fill stored in the note cell's UserRole.
  connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (filling_ || item->column() != kNote) return;
    const qint64 id = item->data(Qt::UserRole).toLongLong();
    QString note = item->text().left(kNoteColumnChars);
    emit noteEdited(id, note);
  });
}

bool HistoryPanel::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // An open note editor has the keyboard itself; Enter there ends the edit, not here.
    if (watched == table_ && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
      // Returning true keeps the table from handling Enter itself, such as moving the current row.
      PickRow(table_->currentRow());
      return true;
    }
    // Down only moves when there is a row, and it puts the cursor on row 0's number cell so that
    // Enter there dials it.
    if (watched == search_ && key->key() == Qt::Key_Down && table_->rowCount() > 0) {
      table_->setFocus();
      table_->setCurrentCell(0, kNumber);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Reads the number stored in the number cell's UserRole; row -1 (no current row), a missing item
// or an empty number do nothing.
void HistoryPanel::PickRow(int row) {
  if (row < 0) return;
  QTableWidgetItem* number = table_->item(row, kNumber);
  if (number == nullptr) return;
  const QString n = number->data(Qt::UserRole).toString();
  if (!n.isEmpty()) emit redial(n);
}

// Turns back on what ShowUnavailable turned off; the search text is kept, so the new list comes up
// already filtered.
void HistoryPanel::ShowCalls(std::vector<HistoryCall> calls, std::int64_t dayStartMs) {
  calls_ = std::move(calls);
  dayStartMs_ = dayStartMs;
  state_->hide();
  table_->setEnabled(true);
  search_->setEnabled(true);
  Fill();
}

// Clears the calls and the rows but not the search text; the panel stays disabled until ShowCalls.
void HistoryPanel::ShowUnavailable(const QString& why) {
  calls_.clear();
  state_->setText(QStringLiteral("통화 이력을 쓸 수 없습니다: ") + why);
  state_->setStyleSheet("color: #b71c1c");
  state_->show();
  table_->setRowCount(0);
  table_->setEnabled(false);
  search_->setEnabled(false);
}

int HistoryPanel::shownRows() const { return table_->rowCount(); }

void HistoryPanel::Fill() {
  filling_ = true;
  const QString want = search_->text().trimmed();
  std::vector<const HistoryCall*> rows;
  for (const HistoryCall& c : calls_) {
    // The cap counts matches, not calls read: with a search, calls are scanned from the newest
    // until kMaxRows of them match.
    if (static_cast<int>(rows.size()) >= kMaxRows) break;
    if (Matches(c, want)) rows.push_back(&c);
  }
  // The selection is kept by row index, not by call, so after a new filter the same index may hold
  // another call.
  const int current = table_->currentRow();
  // One layout and one paint for the whole list, not one per cell.
  table_->setUpdatesEnabled(false);
  const bool blocked = table_->blockSignals(true);
  table_->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const HistoryCall& c = *rows[static_cast<std::size_t>(r)];
    const QDateTime began = QDateTime::fromMSecsSinceEpoch(c.beganMs);
    // An outbound call is labelled outgoing whatever its answered flag; an inbound one is either
    // answered or missed.
    const QString kind = c.outbound ? QStringLiteral("발신") : c.answered ? QStringLiteral("수신") : QStringLiteral("부재중");
    QString number = c.outbound ? Plain(c.number, 20) : Plain(c.ani, 20);
    // Incoming calls show the dialled number after the caller's, e.g. "0212345678 → 1588".
    if (!c.outbound && !c.dnis.empty()) number += QStringLiteral(" → ") + Plain(c.dnis, 12);
    // A call from before dayStartMs_ shows its date. With the day starting at 08:00, a call at
    // 17:30 the evening before reads as "MM-dd 17:30" and one at 09:15 today as "09:15:00". Missed
    // calls leave the talk cell blank.
    const QString cells[kColumns] = {
        began.toString(c.beganMs >= dayStartMs_ ? QStringLiteral("HH:mm:ss") : QStringLiteral("MM-dd HH:mm")),
        kind,
        number,
        c.answered || c.outbound ? QTime(0, 0).addMSecs(static_cast<int>(c.talkMs)).toString("mm:ss") : QString(),
        QString::fromStdString(c.note),
        Plain(c.wrapUpCode, 20),
        Plain(c.callId, 32),
    };
    for (int col = 0; col < kColumns; ++col) {
      auto* item = new QTableWidgetItem(cells[col]);
      // Only the note cell is editable.
      if (col != kNote) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
      if (col == kNote) item->setData(Qt::UserRole, QVariant::fromValue<qint64>(c.id));
      if (col == kNumber) item->setData(Qt::UserRole, RedialNumber(c));
      // Every cell of a missed call is drawn red, not just its kind.
      if (!c.answered && !c.outbound) item->setForeground(QColor(0xc6, 0x28, 0x28));
      table_->setItem(r, col, item);
    }
  }
  table_->blockSignals(blocked);
  // The old row index is restored only if the new list still reaches it.
  if (current >= 0 && current < table_->rowCount()) table_->setCurrentCell(current, kNumber);
  // Widths are recomputed on each fill from the sampled rows.
  table_->resizeColumnsToContents();
  table_->setUpdatesEnabled(true);
  filling_ = false;
}

}  // namespace desk
