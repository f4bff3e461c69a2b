/*
 * Builds a modal settings dialog with three tabs: two colour tabs, one row per colour pair, and an
 * alarm tab. FormCreate copies the global colour tables into the working arrays
 * previewFont/previewBack, indexed [0] for channel rows and [1] for agent rows. Panel clicks pass
 * a value through EditColor into that working copy and repaint the row's preview label. bOKClick
 * checks the alarm page first and only then copies the working colours into Globals(). It then
 * saves colours and alarms together through SaveColours, replaces *alarms_ and closes the dialog;
 * Cancel leaves every table as it was.
 */
#include "ui/dialogs/frm_config.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "settings/text_cp949.h"
#include "settings/win_colour.h"

namespace vantrik {
namespace {

// Every caption and title in this file is a UTF-8 literal; this turns one into a QString without
// going through the local 8-bit code page.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Row i of each tab shows caption i and edits colour index i of the matching global table, so
// these arrays must keep the table's order.
const char* const kChannelCaptions[kColourPairs] = {"유휴상태", "대기", "잠김", "사용", "금일전체콜",
                                                    "인바운드", "아웃바운드", "미연결", "대기고객"};
const char* const kAgentCaptions[kColourPairs] = {"로그아웃", "로그인", "업무처리", "상담대기", "휴식",
                                                  "식사", "화장실", "부재중", "통화중"};
// Object names of the channel preview labels, row by row; the agent tab builds its names from the
// row number instead.
const char* const kChannelPreviewNames[kColourPairs] = {"Label0", "Label1", "Label2", "Label3", "Label4",
                                                        "Label5", "Label6", "Label11", "Label12"};

// A panel that reports a left click, as the dialog's colour panels do.
class ClickPanel : public QLabel {
 public:
  // The two panels of each row are ClickPanels, one for the font colour and one for the
  // background; each carries a callback bound to its tab and row.
  ClickPanel(const QString& text, QWidget* parent, std::function<void()> onClick)
      : QLabel(text, parent), onClick_(std::move(onClick)) {
    setCursor(Qt::PointingHandCursor);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAlignment(Qt::AlignCenter);
    setMinimumHeight(26);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    // The callback fires only when the left button is released inside the panel, so a press
    // dragged off the panel opens no picker.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) onClick_();
  }

 private:
  std::function<void()> onClick_;
};

}  // namespace

// The tabs and labels are built before FormCreate runs, because Paint writes into the preview
// labels that BuildTab creates.
TfrmConfig::TfrmConfig(const ConfigPaths& config, QWidget* parent) : QDialog(parent), config_(config) {
  setObjectName(QStringLiteral("frmConfig"));
  setWindowTitle(U("환경설정"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFixedSize(402, 486);
  setModal(true);

  auto* lay = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  // The channel tab is added first and the agent tab second, so tab 0 and tab 1 line up with the
  // index t = 0/1 used by BuildTab, Paint and the click handlers.
  PageControl1->addTab(BuildTab(false), U("CTI / IVR/기타 색상 설정"));
  PageControl1->addTab(BuildTab(true), U("상담원 색상 설정"));
  PageControl1->widget(0)->setObjectName(QStringLiteral("TabSheet1"));
  PageControl1->widget(1)->setObjectName(QStringLiteral("TabSheet2"));
  PageControl1->addTab(BuildAlarmTab(), U("알람 설정"));
  PageControl1->widget(2)->setObjectName(QStringLiteral("TabSheet3"));
  lay->addWidget(PageControl1, 1);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  bOK = new QPushButton(U("설정"), this);
  bOK->setObjectName(QStringLiteral("bOK"));
  bCancel = new QPushButton(U("취소"), this);
  bCancel->setObjectName(QStringLiteral("bCancel"));
  buttons->addWidget(bOK);
  buttons->addWidget(bCancel);
  lay->addLayout(buttons);
  connect(bOK, &QPushButton::clicked, this, &TfrmConfig::bOKClick);
  connect(bCancel, &QPushButton::clicked, this, &TfrmConfig::bCancelClick);

  // Colours are kept as Windows colour integers. The picker gets the converted QColor, and a
  // cancelled picker returns an invalid colour, which leaves `initial` unchanged.
  EditColor = [](QWidget* owner, int initial) {
    const QColor chosen = QColorDialog::getColor(ColourFromWin(initial), owner);
    return chosen.isValid() ? WinFromColour(chosen) : initial;
  };
  // The critical box shows failures: a refused alarm value or a failed save.
  showError = [this](const QString& text) { QMessageBox::critical(this, windowTitle(), text); };
  // Loads the working copy from the global tables and paints every preview.
  FormCreate();
}

QWidget* TfrmConfig::BuildTab(bool agent) {
  // t selects the first index of fontPanel/backPanel and of the working arrays: 0 for the channel
  // tab, 1 for the agent tab.
  const int t = agent ? 1 : 0;
  auto* tab = new QWidget();
  auto* outer = new QVBoxLayout(tab);
  auto* frame = new QGroupBox(U("색상"), tab);
  outer->addWidget(frame);
  auto* grid = new QGridLayout(frame);
  grid->addWidget(new QLabel(U("글자 색상"), frame), 0, 0, Qt::AlignCenter);
  grid->addWidget(new QLabel(U("배경 색상"), frame), 0, 1, Qt::AlignCenter);
  grid->addWidget(new QLabel(U("적용상태"), frame), 0, 2, Qt::AlignCenter);
  // Each row gets the font panel in column 0, the background panel in column 1 and the preview
  // label in column 2; row 0 holds the headings, so pair i sits on grid row i + 1.
  for (int i = 0; i < kColourPairs; ++i) {
    const QString caption = U(agent ? kAgentCaptions[i] : kChannelCaptions[i]);
    // The lambda captures the row by value, so each panel edits only its own entry.
    auto* f = new ClickPanel(caption, frame, [this, agent, i] { FontClick(agent, i); });
    f->setObjectName(agent ? QStringLiteral("pFont_Agent_%1").arg(i) : QStringLiteral("pFontColor%1").arg(i));
    auto* b = new ClickPanel(caption, frame, [this, agent, i] { BackClick(agent, i); });
    b->setObjectName(agent ? QStringLiteral("pBack_Agent_%1").arg(i) : QStringLiteral("pBackColor%1").arg(i));
    // The preview needs autoFillBackground so that the Window colour that Paint sets is actually
    // drawn.
    auto* p = new QLabel(caption, frame);
    p->setObjectName(agent ? QStringLiteral("Label_Agnet_%1").arg(i) : QString::fromLatin1(kChannelPreviewNames[i]));
    p->setAlignment(Qt::AlignCenter);
    p->setAutoFillBackground(true);
    p->setFrameShape(QFrame::Panel);
    p->setFrameShadow(QFrame::Sunken);
    grid->addWidget(f, i + 1, 0);
    grid->addWidget(b, i + 1, 1);
    grid->addWidget(p, i + 1, 2);
    fontPanel[t][i] = f;
    backPanel[t][i] = b;
    (agent ? agentPreview : channelPreview)[i] = p;
  }
  return tab;
}

void TfrmConfig::FormCreate() {
  // Reopens on the first tab and reloads the working copy from Globals(), so a later call drops
  // any colour picks that were not confirmed.
  PageControl1->setCurrentIndex(0);
  const ConsoleState& g = Globals();
  for (int i = 0; i < kColourPairs; ++i) {
    previewFont[0][i] = g.FontColors[i];
    previewBack[0][i] = g.BackColors[i];
    previewFont[1][i] = g.AgentFontColors[i];
    previewBack[1][i] = g.AgentBackColors[i];
    Paint(false, i);
    Paint(true, i);
  }
}

// Applies the working copy of one row to its preview: the background goes to the Window role and
// the font colour to WindowText.
void TfrmConfig::Paint(bool agent, int row) {
  const int t = agent ? 1 : 0;
  QLabel* label = agent ? agentPreview[row] : channelPreview[row];
  QPalette pal = label->palette();
  pal.setColor(QPalette::Window, ColourFromWin(previewBack[t][row]));
  pal.setColor(QPalette::WindowText, ColourFromWin(previewFont[t][row]));
  label->setPalette(pal);
}

// A cancelled picker writes back the same value, so the repaint changes nothing.
void TfrmConfig::FontClick(bool agent, int row) {
  const int t = agent ? 1 : 0;
  previewFont[t][row] = EditColor(this, previewFont[t][row]);
  Paint(agent, row);
}

void TfrmConfig::BackClick(bool agent, int row) {
  const int t = agent ? 1 : 0;
  previewBack[t][row] = EditColor(this, previewBack[t][row]);
  Paint(agent, row);
}

// The state fields fill two column pairs, label then edit. With rows = (n + 1) / 2 and n = 9, rows
// is 5, and entry 6 lands on row 1, label in column 2 and edit in column 3. With no state texts
// the loop never runs, so the modulo by a zero rows count is never reached.
QWidget* TfrmConfig::BuildAlarmTab() {
  auto* tab = new QWidget();
  auto* outer = new QVBoxLayout(tab);
  auto* queue = new QGroupBox(U("대기고객 알람"), tab);
  auto* q = new QGridLayout(queue);
  q->addWidget(new QLabel(U("대기고객 수 (0: 사용 안 함)"), queue), 0, 0);
  eQueueAlarm = new QLineEdit(queue);
  eQueueAlarm->setObjectName(QStringLiteral("eQueueAlarm"));
  eQueueAlarm->setMaximumWidth(60);
  q->addWidget(eQueueAlarm, 0, 1);
  cbAlarmSound = new QCheckBox(U("알람 시작 시 소리"), queue);
  cbAlarmSound->setObjectName(QStringLiteral("cbAlarmSound"));
  q->addWidget(cbAlarmSound, 1, 0, 1, 2);
  outer->addWidget(queue);
  auto* states = new QGroupBox(U("상태 유지 시간 알람 (분, 0: 사용 안 함)"), tab);
  auto* g = new QGridLayout(states);
  const std::vector<std::string>& texts = AgentStateTexts();
  const int rows = static_cast<int>(texts.size() + 1) / 2;
  for (int i = 0; i < static_cast<int>(texts.size()); ++i) {
    auto* e = new QLineEdit(states);
    e->setObjectName(QStringLiteral("eStateAlarm%1").arg(i));
    e->setMaximumWidth(50);
    g->addWidget(new QLabel(FromCp949(texts[static_cast<std::size_t>(i)]), states), i % rows, (i / rows) * 2);
    g->addWidget(e, i % rows, (i / rows) * 2 + 1);
    // eStateAlarm follows the order of AgentStateTexts(); SetAlarms and ReadAlarmPage index both
    // by the same position.
    eStateAlarm.push_back(e);
  }
  outer->addWidget(states, 1);
  return tab;
}

// With a null pointer the fields stay empty and bOKClick neither checks nor saves the alarm page.
void TfrmConfig::SetAlarms(AlarmSettings* alarms) {
  alarms_ = alarms;
  if (alarms == nullptr) return;
  eQueueAlarm->setText(QString::number(alarms->queueThreshold));
  cbAlarmSound->setChecked(alarms->sound);
  const std::vector<std::string>& texts = AgentStateTexts();
  for (std::size_t i = 0; i < texts.size(); ++i) eStateAlarm[i]->setText(QString::number(alarms->MinutesFor(texts[i])));
}

// Parses into a local AlarmSettings, so *out stays untouched when a field is refused. It stops at
// the first bad field, and the message names the allowed range from 0 to that field's limit.
bool TfrmConfig::ReadAlarmPage(AlarmSettings* out, QString* why) const {
  AlarmSettings a;
  if (!ParseAlarmNumber(eQueueAlarm->text().toStdString(), kMaxQueueThreshold, &a.queueThreshold)) {
    *why = U("대기고객 알람 값이 올바르지 않습니다: 0부터 %1까지의 숫자를 입력하세요.").arg(kMaxQueueThreshold);
    return false;
  }
  a.sound = cbAlarmSound->isChecked();
  const std::vector<std::string>& texts = AgentStateTexts();
  for (std::size_t i = 0; i < texts.size(); ++i) {
    int minutes = 0;
    if (!ParseAlarmNumber(eStateAlarm[i]->text().toStdString(), kMaxStateMinutes, &minutes)) {
      *why = U("'%1' 알람 값이 올바르지 않습니다: 0부터 %2까지의 분을 입력하세요.")
                 .arg(FromCp949(texts[i]))
                 .arg(kMaxStateMinutes);
      return false;
    }
    // The limits are stored in AgentStateTexts() order, each paired with its state text.
    a.stateLimits.push_back({texts[i], minutes});
  }
  *out = std::move(a);
  return true;
}

// The order matters: validate, copy the colours into the global tables, write the file, and only
// then replace *alarms_ and close.
void TfrmConfig::bOKClick() {
  // The alarm page is checked before anything changes: a refused value saves nothing.
  AlarmSettings alarms;
  if (alarms_ != nullptr) {
    QString why;
    if (!ReadAlarmPage(&alarms, &why)) {
      showError(why);
      return;
    }
  }
  ConsoleState& g = Globals();
  for (int i = 0; i < kColourPairs; ++i) {
    g.FontColors[i] = previewFont[0][i];
    g.BackColors[i] = previewBack[0][i];
    g.AgentFontColors[i] = previewFont[1][i];
    g.AgentBackColors[i] = previewBack[1][i];
  }
  std::string error;
  // SaveColours is handed this callback so the alarm settings go into the same profile write as
  // the colours; nothing is added when no alarm settings were set.
  const auto writeAlarms = [&](ProfileFile* profile) {
    if (alarms_ != nullptr) WriteAlarmSettings(alarms, profile);
  };
  if (!SaveColours(config_, g, &error, writeAlarms)) {
    // The save error arrives as a local 8-bit string and is converted with that code page.
    showError(QString::fromLocal8Bit(error.c_str()));
    return;  // the dialog stays open; the tables already hold the new colours
  }
  // *alarms_ changes only after the file write succeeded, so a failed save leaves the live alarm
  // settings as they were.
  if (alarms_ != nullptr) *alarms_ = alarms;
  accept();
}

// Cancel only rejects: Globals() and *alarms_ are written nowhere but in bOKClick, so nothing
// picked in the dialog survives.
void TfrmConfig::bCancelClick() { reject(); }

}  // namespace vantrik
