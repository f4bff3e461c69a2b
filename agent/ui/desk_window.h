// The agent desk's window: the state badge with the time in state, ready and the not-ready
// reasons, the call panel (who calls, answer, hang up, hold, mute, dial pad, make call,
// transfer and conference, the call timer), the colleagues and the queue figures, the
// connection state, and a message line that says every refusal and failure once, as text.
//
// Keyboard first: every action has a key, shown on its button and in the key line (F2 answer,
// F3 hang up, F4 hold / retrieve, F5 ready, F6 not ready then the reason, F7 transfer, F8
// conference, F9 mute, F12 or Enter dial, Ctrl+S close the wrap-up, Ctrl+L / Ctrl+Shift+L
// sign in and out); during a call the digits, * and # go out as tones, otherwise into the
// number field. Every control is reached with Tab and has an accessible name. Commands that
// cannot work while signed out are disabled. Quitting, closing or signing out during a ring or
// a call asks first.
//
// The window owns its DeskSession and with it the control; closing the window logs out.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <string>

#include "session/desk_memory.h"
#include "session/desk_session.h"
#include "settings/console_state.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSystemTrayIcon;
class QTabWidget;

namespace desk {

class ColleaguesPanel;
class DialPad;
class FiguresPanel;
class HistoryPanel;
class SignInDialog;
class StateBadge;
class WrapUpPanel;

class DeskWindow : public QMainWindow {
  Q_OBJECT
 public:
  struct Options {
    std::string control = "{6D93F0B2-57A1-4C8E-9B3D-A41E6F2C0857}";  // class ID (or ProgID)
    std::string configPath;  // Config.ini with the agent colour pairs; empty: the console's
    std::string settingsPath;  // the desk's settings (desk_settings.h); empty: DeskSettingsPath()
    // Opens the screen pop's address; empty: the user's browser (QDesktopServices).
    std::function<bool(const QUrl&)> openUrl;
  };
  // Colleagues are read again this often while the desk is in front with their list showing.
  static constexpr int kColleagueRefreshMs = 3000;
  explicit DeskWindow(const Options& options, QWidget* parent = nullptr);
  ~DeskWindow() override;

  DeskSession& session() { return *session_; }
  // Signs in without the dialog (the command line's form); `remember` is stored on success.
  void SignInNow(const SignInData& in, const RememberedSignIn& remember);
  void OpenSignIn();
  // The message line: the last refusal or failure, or what the desk is doing.
  QString message() const;
  // The text of the last ring notification (tray or desktop).
  QString notification() const { return notification_; }
  // Reads the history and the day's figures again.
  void ReloadHistory();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Build();
  void BuildMenus();
  void Say(const QString& text, bool problem);
  void Refresh();
  void UpdateEnabled();
  void ShowRing(const RingInfo& ring);
  void TransferTo(bool conference);
  void Key(QChar key);
  void Notify();
  void ShowCall();
  void ScreenPop();
  QString CallerNumbers() const;
  // During a ring or a call: asks whether to end it anyway; true to go on.
  bool MayEndCall();
  QString KeyLine() const;

  Options options_;
  vantrik::ConsoleState colours_;
  DeskSession* session_;
  RememberedSignIn pendingRemember_;
  QPointer<SignInDialog> dialog_;
  QSystemTrayIcon* tray_ = nullptr;
  bool controlMissing_ = false;

  StateBadge* badge_;
  QLabel* agentLine_;
  QLabel* linkLabel_;
  QLabel* callTitle_;
  QLabel* callTimer_;
  QLabel* holdTimer_;
  QLabel* callId_;
  QLabel* callNumbers_;
  QLabel* ringData_;
  QLabel* messageLine_;
  QLabel* pendingLabel_;
  QLabel* heldReasonLabel_;
  WrapUpPanel* wrapUp_;
  int shownCall_ = 0;
  QLineEdit* number_;
  QLineEdit* target_;
  DialPad* pad_;
  ColleaguesPanel* colleagues_;
  HistoryPanel* history_;
  FiguresPanel* figures_;
  QTabWidget* side_;
  QTimer colleagueTimer_;
  QTimer figuresTimer_;
  int poppedCall_ = 0;
  QString notification_;
  QString historyProblem_;
  QMenu* reasons_;
  QPushButton* notReadyButton_;

  QAction* signIn_;
  QAction* signOut_;
  QAction* answer_;
  QAction* hangUp_;
  QAction* hold_;
  QAction* mute_;
  QAction* ready_;
  QAction* notReady_;
  QAction* transfer_;
  QAction* conference_;
  QAction* makeCall_;
  QAction* finishWrapUp_;
  QAction* quit_;
  QList<QAction*> reasonActions_;
};

}  // namespace desk
