// The web board as the console holds it: reads the "WEB BOARD" section of Config.ini, makes
// and stores a token when none is set, loads the server module, starts the server and feeds
// it the board's messages as the console's models change. Made by the main window at first
// showing, and only when the section enables the board: a console without one makes nothing
// of it and loads none of its libraries.
//
// Changes are told with Changed(sections); they are gathered and sent once the event loop
// comes round, so a burst of events (a monitoring round, a poll) makes one message. While no
// viewer is connected they are only noted, and read when the state is next asked for.
// The host owns the model, the server and the module; it lives on the GUI thread.
#pragma once

#include <QLibrary>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "settings/settings.h"
#include "web/board_model.h"
#include "web/board_server.h"
#include "web/board_settings.h"

namespace vantrik {

class WebBoard : public QObject {
  Q_OBJECT
 public:
  struct Hooks {
    std::function<void(const std::string& cp949)> log;  // a line of the operation log
    std::function<void(const QString& text)> message;   // a message to the user, once
    std::function<BoardInputs()> inputs;                // what the board shows, as of now
    // Set by a service: the token is kept in this file (0600), never in the settings file.
    std::string tokenFile;
    // Set by a service: most viewers at once, over the section's (0: the section's).
    int maxViewers = 0;
  };

  // Null when the section does not enable the board, when its values are wrong, or when
  // the server cannot start (the port in use): each of the last two says so once in the
  // log and in a message, and the console runs on without a board.
  static std::unique_ptr<WebBoard> Open(const ConfigPaths& paths, const Hooks& hooks);
  ~WebBoard() override;

  void Changed(int sections);
  // Sends what has been gathered now (tests and the bench).
  void Flush();

  const BoardSettings& Settings() const { return settings_; }
  BoardServer* Server() const { return server_; }
  const BoardModel& Model() const { return model_; }
  // Where the module is looked for: beside the program, then where it is installed.
  static QString ModulePath(const std::string& programDir);

 private:
  WebBoard(const BoardSettings& settings, const Hooks& hooks);
  void Log(const QString& text) const;

  BoardSettings settings_;
  Hooks hooks_;
  BoardModel model_;
  QLibrary module_;
  BoardServer* server_ = nullptr;  // owned; made by the module
  QTimer gather_;
  int pending_ = 0;
  qint64 firstChangeMs_ = 0;  // when the oldest change not yet sent was told
};

}  // namespace vantrik
