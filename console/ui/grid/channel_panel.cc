/*
 * Builds one channel monitor from a ChannelPanelKind: a wrapping toolbar of the four state labels
 * and read-only count boxes, the column-count and row-height boxes and the owner's own widgets,
 * then the hidden stale banner, then the grid, which takes the remaining height. The kind's member
 * pointers pick the console-state fields for columns, rows, column choice, table and shown count,
 * so the CTI and IVR panels share this code over separate state.
 */
#include "ui/grid/channel_panel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "settings/app_texts.h"
#include "settings/header_figures.h"
#include "settings/reg_util.h"
#include "ui/grid/adv_grid.h"
#include "ui/grid/channel_view.h"
#include "ui/widgets/health_bar.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/paint_pair.h"
#include "tiles/tile_text.h"

namespace vantrik {

// Field order follows ChannelPanelKind: panel name, count-box suffix, grid name, registry value,
// then the console-state fields and the channel limit.
const ChannelPanelKind kCtiPanelKind = {
    "Panel1", "", "advChannlState", "CTI",
    &ConsoleState::CtiColumns, &ConsoleState::CtiRows, &ConsoleState::CtiColumnChoice,
    &ConsoleState::CtiChannels, &ConsoleState::CtiShownCount, kCtiChannels};
const ChannelPanelKind kIvrPanelKind = {
    "Panel_IVR", "_IVR", "advChannlState_IVR", "IVR",
    &ConsoleState::IvrColumns, &ConsoleState::IvrRows, &ConsoleState::IvrColumnChoice,
    &ConsoleState::IvrChannels, &ConsoleState::IvrShownCount, kIvrChannels};

namespace {

// A caption for one state count; it fills its own background so that ApplyLabelColours can paint
// it later in its colour pair.
QLabel* ToolLabel(QWidget* parent, const char* name, const char* text) {
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setAlignment(Qt::AlignCenter);
  l->setMinimumWidth(56);
  l->setAutoFillBackground(true);
  return l;
}

// The object name is the base name plus the kind's suffix, so the IVR panel's boxes end in "_IVR"
// and the CTI panel's keep the bare names.
QLineEdit* CountBox(QWidget* parent, const char* name, const char* suffix) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name) + QString::fromLatin1(suffix));
  e->setReadOnly(true);
  e->setFixedWidth(40);
  return e;
}

}  // namespace

ChannelPanel::ChannelPanel(const ChannelPanelKind& kind, QWidget* parent)
    : QWidget(parent), kind_(kind) {
  setObjectName(QString::fromLatin1(kind.panelName));
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(1, 1, 1, 1);
  lay->setSpacing(2);
  Panel2 = new QWidget(this);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  toolbar_ = new FlowLayout(Panel2, 4);
  toolbar_->setContentsMargins(2, 2, 2, 2);
  // Labels and boxes are made in the order idle, ready, busy, block from entries 0 to 3 of
  // kChannelCountLabels, the same index order ApplyLabelColours uses.
  Label_IDLE = ToolLabel(Panel2, kChannelCountLabels[0].panel, kChannelCountLabels[0].caption);
  eIdle = CountBox(Panel2, "eChannelState_Idle", kind.countSuffix);
  Label_READY = ToolLabel(Panel2, kChannelCountLabels[1].panel, kChannelCountLabels[1].caption);
  eReady = CountBox(Panel2, "eChannelState_Ready", kind.countSuffix);
  Label_BUSY = ToolLabel(Panel2, kChannelCountLabels[2].panel, kChannelCountLabels[2].caption);
  eBusy = CountBox(Panel2, "eChannelState_Busy", kind.countSuffix);
  Label_BLOCK = ToolLabel(Panel2, kChannelCountLabels[3].panel, kChannelCountLabels[3].caption);
  eBlock = CountBox(Panel2, "eChannelState_Block", kind.countSuffix);
  for (QWidget* w : {static_cast<QWidget*>(Label_IDLE), static_cast<QWidget*>(eIdle),
                     static_cast<QWidget*>(Label_READY), static_cast<QWidget*>(eReady),
                     static_cast<QWidget*>(Label_BUSY), static_cast<QWidget*>(eBusy),
                     static_cast<QWidget*>(Label_BLOCK), static_cast<QWidget*>(eBlock)}) {
    toolbar_->addWidget(w);
  }
  toolbar_->addSpacing(8);
  toolbar_->addWidget(new QLabel(QString::fromUtf8("컬럼개수"), Panel2));
  cbColCount = new QComboBox(Panel2);
  cbColCount->setObjectName(QStringLiteral("cbColCount"));
  FillColumnCountItems(cbColCount);
  toolbar_->addWidget(cbColCount);
  toolbar_->addWidget(new QLabel(QString::fromUtf8("컬럼넢이"), Panel2));
  cbColHight = new QComboBox(Panel2);
  cbColHight->setObjectName(QStringLiteral("cbColHight"));
  FillRowHeightItems(cbColHight);
  toolbar_->addWidget(cbColHight);
  lay->addWidget(Panel2);
  staleBanner = MakeStaleBanner(this);
  lay->addWidget(staleBanner);

  grid = new AdvGrid(this);
  grid->setObjectName(QString::fromLatin1(kind.gridName));
  grid->SetCellColourRule(ChannelTileColours);
  lay->addWidget(grid, 1);

  // Both boxes react to activated, which Qt emits only for a user's choice, so selecting an item
  // from code neither redraws nor writes the registry.
  connect(cbColCount, QOverload<int>::of(&QComboBox::activated), this, &ChannelPanel::cbColCountChange);
  connect(cbColHight, QOverload<int>::of(&QComboBox::activated), this, &ChannelPanel::cbColHightChange);
}

void ChannelPanel::AddToToolbar(QWidget* widget) {
  widget->setParent(Panel2);
  toolbar_->addWidget(widget);
}

void ChannelPanel::AddToToolbarSpacing(int pixels) { toolbar_->addSpacing(pixels); }

void ChannelPanel::FinishToolbar() { Panel2->updateGeometry(); }

// The banner text is rewritten only while stale; once hidden it keeps its last text until the next
// stale call replaces it.
void ChannelPanel::ShowStale(bool stale, std::time_t since) {
  if (stale) {
    staleBanner->setText(QString::fromUtf8("  %1 이후 채널 상태를 받지 못했습니다. 아래 타일은 그 시각의 상태입니다.")
                             .arg(HealthTime(since, std::time(nullptr))));
  }
  staleBanner->setVisible(stale);
}

void ChannelPanel::ShowCounts(const ChannelCounts& counts) {
  eIdle->setText(QString::number(counts.idle));
  eReady->setText(QString::number(counts.ready));
  eBlock->setText(QString::number(counts.block));
  eBusy->setText(QString::number(counts.busy));
}

void ChannelPanel::ApplyLabelColours() {
  const ConsoleState& g = Globals();
  QLabel* const labels[4] = {Label_IDLE, Label_READY, Label_BUSY, Label_BLOCK};
  for (int i = 0; i < 4; ++i) {
    const int pair = kChannelCountLabels[i].pair;
    PaintPair(labels[i], g.BackColors[pair], g.FontColors[pair]);
  }
}

void ChannelPanel::Init_Screen_Grid() {
  const ConsoleState& g = Globals();
  RedrawChannelGrid(grid, g.*kind_.columns, g.*kind_.rows, g.*kind_.table, g.*kind_.shownCount,
                    kind_.channels);
}

void ChannelPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PanelResize();
}

void ChannelPanel::PanelResize() {
  const int columns = Globals().*kind_.columns;
  // A 980-pixel-wide panel with 8 columns gets (980 - 20) / 8 = 120 pixels per column; a column
  // count of zero or less counts as 1, so nothing divides by zero.
  grid->SetDefaultColWidth((width() - 20) / (columns > 0 ? columns : 1));
}

void ChannelPanel::cbColCountChange(int index) {
  try {
    ConsoleState& g = Globals();
    if (index < 0) return;
    // Cells are cleared first because a new column count moves every entry to another cell, and
    // RedrawChannelGrid leaves the cells past the shown entries as they were.
    grid->ClearCells();
    g.*kind_.columns = cbColCount->itemText(index).toInt();
    grid->SetColCount(g.*kind_.columns);
    grid->SetDefaultColWidth((width() - 20) / g.*kind_.columns);
    g.*kind_.rows = RowsFor(g.*kind_.columns);
    Init_Screen_Grid();
    // The registry and the console state keep the item index, not the column count; ColumnItemFor
    // turns a stored index back into the item to select.
    RegWriteInteger(kMonitorKey, kind_.registryValue, index);
    g.*kind_.columnChoice = index;
  } catch (...) {
  }
}

void ChannelPanel::cbColHightChange(int index) { grid->SetDefaultRowHeight(RowHeightForItem(index)); }

}  // namespace vantrik
