// The colour dialog: the previews start from the colour tables, a picker that is cancelled
// changes nothing, confirming stores all 36 values, cancelling stores none.
#include <QLabel>
#include <QPushButton>

#include "settings/profile_file.h"
#include "settings/win_colour.h"
#include "ui/grid/adv_grid.h"
#include "ui/dialogs/frm_config.h"
#include "ui/tests/console_fixture.h"

namespace vantrik {
namespace {

// Each test starts from the fixture's temporary directory and Config.ini paths, so the Globals()
// tables and the written file begin from their defaults.
class ColourDialogTest : public ConsoleTest {};

TEST_F(ColourDialogTest, ConfirmWritesAllKeys) {
  TestApp();
  Globals().AgentBackColors[5] = 0x112233;
  TfrmConfig dlg(config_);
  std::vector<int> offered;
  // The picker is replaced: it records each colour it is offered and always answers green,
  // 0x00FF00, which the profile stores as 65280.
  dlg.EditColor = [&](QWidget*, int initial) {
    offered.push_back(initial);
    return 0x00FF00;
  };
  EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("환경설정"));
  EXPECT_EQ(dlg.size(), QSize(402, 486));
  EXPECT_EQ(dlg.channelPreview[8]->objectName(), "Label12");
  EXPECT_EQ(dlg.channelPreview[1]->text(), QString::fromUtf8("대기"));
  EXPECT_EQ(dlg.agentPreview[8]->text(), QString::fromUtf8("통화중"));
  // No Config.ini: button-face backgrounds.
  EXPECT_EQ(dlg.channelPreview[0]->palette().color(QPalette::Window), ColourFromWin(static_cast<int>(0xFF00000Fu)));

  // BackClick(false, 1) picks a channel row, and true picks an agent row, here row 5 set above.
  dlg.BackClick(false, 1);
  dlg.BackClick(true, 5);  // the picker starts from the row's current colour
  ASSERT_EQ(offered.size(), 2u);
  // -16777201 is 0xFF00000F read as a signed int, the same button-face value the channel previews
  // start with.
  EXPECT_EQ(offered[0], -16777201);
  EXPECT_EQ(offered[1], 0x112233);
  EXPECT_EQ(dlg.channelPreview[1]->palette().color(QPalette::Window), QColor(0, 255, 0));
  // Picking only recolours the preview, and the tables change at OK.
  EXPECT_EQ(Globals().BackColors[1], -16777201);  // not yet stored

  dlg.bOKClick();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(Globals().BackColors[1], 0x00FF00);
  EXPECT_EQ(Globals().AgentBackColors[5], 0x00FF00);
  ProfileFile p;
  ASSERT_TRUE(p.Load(config_.write));
  // Each of the four sections must hold keys 0 up to kColourPairs - 1, whether or not its colour
  // changed.
  for (const char* section : {"COLOR", "BACKGROUND", "AGENT COLOR", "AGENT BACKGROUND"}) {
    for (int i = 0; i < kColourPairs; ++i) EXPECT_NE(p.Find(section, std::to_string(i)), nullptr) << section << i;
  }
  EXPECT_EQ(*p.Find("BACKGROUND", "1"), "65280");
  EXPECT_EQ(*p.Find("BACKGROUND", "0"), "-16777201");
  EXPECT_EQ(*p.Find("COLOR", "7"), "7");
}

TEST_F(ColourDialogTest, PickerCancelledAndDialogCancelled) {
  TestApp();
  TfrmConfig dlg(config_);
  // Returning the initial colour is how a cancelled picker looks to the dialog, so the preview
  // keeps its value.
  dlg.EditColor = [](QWidget*, int initial) { return initial; };  // the user cancels the picker
  dlg.FontClick(true, 2);
  EXPECT_EQ(dlg.previewFont[1][2], 2);
  dlg.EditColor = [](QWidget*, int) { return 0x0000FF; };
  dlg.FontClick(false, 0);
  // Cancel discards the blue just picked for row 0 and writes no Config.ini.
  dlg.bCancelClick();
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
  EXPECT_EQ(Globals().FontColors[0], 0);
  EXPECT_FALSE(std::filesystem::exists(config_.write));
}

TEST_F(ColourDialogTest, NewBackgroundReachesTheTilesAtTheNextRepaintNotTheHeader) {
  CreateAndShow();
  const QColor headerBefore = win_->Label_READY->palette().color(QPalette::Window);
  TfrmConfig dlg(config_, win_.get());
  // The low byte is red, so 0x00FFFF becomes QColor(255, 255, 0).
  dlg.EditColor = [](QWidget*, int) { return 0x00FFFF; };  // yellow
  dlg.BackClick(false, 1);
  dlg.bOKClick();
  // A new record repaints the first channel tile with the stored background.
  win_->Screen_Display(Cp("1~1~0~상담원~x"));
  QColor back, font;
  win_->advChannlState->CellColours(0, 0, &back, &font);
  EXPECT_EQ(back, QColor(255, 255, 0));
  EXPECT_EQ(win_->Label_READY->palette().color(QPalette::Window), headerBefore);
}

TEST_F(ColourDialogTest, FailedWriteKeepsTheDialogOpen) {
  TestApp();
  // A directory at the Config.ini path makes the write fail.
  std::filesystem::create_directories(dir_ + "/Config.ini");  // a folder where the file goes
  TfrmConfig dlg(config_);
  QString error;
  dlg.showError = [&](const QString& text) { error = text; };
  dlg.EditColor = [](QWidget*, int) { return 0x0000FF; };
  dlg.FontClick(false, 3);
  // The dialog is opened so its visibility after the failed OK can be checked.
  dlg.open();
  dlg.bOKClick();
  EXPECT_FALSE(error.isEmpty());
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(Globals().FontColors[3], 0x0000FF);  // the tables already hold it
  // This closes the dialog that the failure left open.
  dlg.reject();
}

}  // namespace
}  // namespace vantrik
